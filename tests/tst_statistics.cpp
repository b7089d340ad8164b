// The statistics windows over documents saved by the real save code: the
// grouping combo and its fallback, the criteria, the totals bar counting
// groups, the order, expense and production members, the export, and every
// window opened from its menu item and run.
#include "app/formlist.h"
#include "documents/effects.h"
#include "lists/groupread.h"
#include "shell/dbmessages.h"
#include "shell/forms.h"
#include "shell/frmmain.h"
#include "shell/schema/schema.h"
#include "statistics/statwindow.h"
#include "tests/testkit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

using stats::StatWindow;

// Qt Test runs each private slot below as one test function. A slot ending in `_data` only adds
// rows for the slot of the same name, which QTest then runs once per row, with each row's columns
// read back through QFETCH.
class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void purchaseGrouping_data();
    void purchaseGrouping();
    void comboAndCriteria();
    void orderDueDate_data();
    void orderDueDate();
    void expenseCountsDocuments();
    void requisitionerAndHandler();
    void salesCustomersByName();
    void salesItemsByName_data();
    void salesItemsByName();
    void productionSumsHeaders();
    void exportSheets();
    void everyWindowFromItsMenu_data();
    void everyWindowFromItsMenu();
    void partsGiveTheOneStatement_data();
    void partsGiveTheOneStatement();
    void partsMergeKindsAndSpellings_data();
    void partsMergeKindsAndSpellings();
    void titleSortOfTheGroups();
    void failedRunClearsTheBar_data();
    void failedRunClearsTheBar();
};

namespace {

// Saves a document of any type through docs::save, numbered on `date`;
// header columns not given take plain defaults, quantity and amount the
// lines' sums.
QString saveDoc(reg::Doc doc, const QString &date, QVariantMap header, const QVector<docs::Line> &lines = {})
{
    // The type description supplies the item side, which picks the default warehouse: 商品仓库 for
    // product-side documents and 材料仓库 for the rest.
    const reg::DocType &t = reg::get(doc);
    // The header's theCount and theMoney default to the sums of the lines, so the header agrees
    // with its lines unless a test overrides them. For example, lines {steel, 11, 2, 22} and
    // {screw, 0.4, 50, 20} give theCount 52 and theMoney 42.
    double count = 0, money = 0;
    for (const docs::Line &l : lines) {
        count += l.count;
        money += l.money;
    }
    // The defaults cover the header columns of every document type at once, so one helper can save
    // purchases, orders, expenses and productions. Columns a type does not have simply ride along
    // in the map.
    const QVariantMap defaults{
        {"myDate", date}, {"theCK", t.itemSide == reg::Side::Product ? "商品仓库" : "材料仓库"}, {"theJSR", "店小二"},
        {"theCount", count}, {"theMoney", money}, {"theSJ", 0}, {"theMW", "掌柜"}, {"theMT", "现金"}, {"Remark", ""},
        {"JHDate", date}, {"SHDate", date}, {"theLYR", "掌柜"}, {"theGHR", "掌柜"}, {"theCL", "否"},
        {"theCLCK", "材料仓库"}, {"theWCR", "掌柜"}, {"CLCK", "材料仓库"}, {"SPCK", "商品仓库"}, {"CLCount", 0},
        {"CLMoney", 0}, {"SPCount", 0}, {"SPMoney", 0}, {"theOType", "水费"}, {"theOMemo", ""}, {"UID", 0}};
    // Only keys missing from `header` are filled in, so any value the caller passes wins over the
    // default, including an empty or zero one.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!header.contains(it.key()))
            header.insert(it.key(), it.value());
    // The work date is swapped for `date` during the save and put back afterwards. The saved
    // number carries that day, as in CG2401050001 for a purchase saved on 2024-01-05.
    const QString work = rt.theWorkDate;
    rt.theWorkDate = date;
    docs::NewDocument d;
    d.type = &t;
    d.header = header;
    d.lines[0] = lines;
    QString num;
    // Any failure in runAction ends the whole test program through qFatal, instead of failing only
    // the current test, because every later expectation depends on the seeded documents.
    if (!dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }))
        qFatal("document not saved");
    // The work date is restored only on success; on failure qFatal has already ended the process.
    rt.theWorkDate = work;
    return num;
}

// Removes a saved document through docs::remove. purchaseGrouping still finds five UCG rows after
// one removal, so the removed document stays in the table and only drops out of the live sums.
void deleteDoc(reg::Doc doc, const QString &num)
{
    if (!dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, reg::get(doc), num); }))
        qFatal("document not deleted");
}

// The grid as "key|sum|sum…", sorted: no statement orders the groups.
QStringList groups(const StatWindow &w)
{
    // Each row becomes its cells joined by '|', such as "宏达五金|55|78". Sorting the list makes
    // comparisons independent of the order the grid shows.
    QStringList out;
    const auto *m = w.headerModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->data(m->index(r, c)).toString();
        out << cells.join('|');
    }
    out.sort();
    return out;
}

QString title(const StatWindow &w, int column = 0)
{
    // Reads the horizontal header caption; the default column 0 is the grouping column, whose
    // caption follows the chosen grouping item.
    return w.headerModel()->headerData(column, Qt::Horizontal).toString();
}

QStringList bar(const StatWindow &w, int labels)
{
    // Takes the first `labels` texts of the totals bar. mid returns fewer texts if the bar holds
    // fewer, so a missing label shows up as a shorter list in the comparison.
    return w.totalTexts().mid(0, labels);
}

// 宏达五金 (two purchases, one of them from 二号库), 华丰 (one live, one
// deleted), 旧供应商 (its partner row deleted later; handled by 掌柜).
struct Purchases {
    // Ids returned by addPartner and addItem, kept so tests can aim criteria or updates at one
    // record; they stay 0 until seedPurchases fills them.
    qint64 hd = 0, hf = 0, old = 0, steel = 0, screw = 0;
};

Purchases seedPurchases(testkit::Env &env)
{
    // The live purchases total 156 in quantity (100 + 3 + 2 + 50 + 1) and 138 in money (50 + 36 +
    // 22 + 20 + 10). The removed 2024-01-04 purchase of 5 units for 50 is not included.
    // purchaseGrouping expects these two totals under every grouping.
    Purchases p;
    p.hd = env.addPartner("宏达五金", "供应商");
    p.hf = env.addPartner("华丰", "供应商");
    p.old = env.addPartner("旧供应商", "供应商");
    // Sets an input code for 宏达五金 so that a partner criterion such as "hdwj" can match it by code
    // rather than by name.
    env.conn().exec("UPDATE SUnits SET thePY = 'HDWJ' WHERE ID = ?", {p.hd});
    p.steel = env.addItem("UCL", "CL000001", "钢板", 10);
    p.screw = env.addItem("UCL", "CL000002", "螺丝", 1);
    // Units and input codes for the two materials; the 单位 grouping and the "4=LS" item criterion
    // in comboAndCriteria rely on them.
    env.conn().exec("UPDATE UCL SET theUnit = '张', thePY = 'GB' WHERE ID = ?", {p.steel});
    env.conn().exec("UPDATE UCL SET theUnit = '个', thePY = 'LS' WHERE ID = ?", {p.screw});
    // Line fields are item, price, quantity, money. 华丰's December purchase of 100 screws for 50
    // becomes the 2023-12 and 2023 groups on its own.
    saveDoc(reg::Doc::CG, "2023-12-20", {{"UID", p.hf}}, {{p.screw, 0.5, 100, 50}});
    saveDoc(reg::Doc::CG, "2024-01-03", {{"UID", p.hd}, {"theCK", "二号库"}}, {{p.steel, 12, 3, 36}});
    // The purchase is saved and removed at once, so it takes a number and a row but must never
    // reach a sum.
    deleteDoc(reg::Doc::CG, saveDoc(reg::Doc::CG, "2024-01-04", {{"UID", p.hf}}, {{p.steel, 10, 5, 50}}));
    saveDoc(reg::Doc::CG, "2024-01-05", {{"UID", p.hd}}, {{p.steel, 11, 2, 22}, {p.screw, 0.4, 50, 20}});
    // This is the only purchase handled by 掌柜, which gives the 经手人 grouping its 掌柜|1|10 row.
    saveDoc(reg::Doc::CG, "2024-02-01", {{"UID", p.old}, {"theJSR", "掌柜"}}, {{p.steel, 10, 1, 10}});
    // The partner is flagged deleted only after its purchase is saved; the 旧供应商|1|10 row shows
    // such a purchase still counts.
    env.conn().exec("UPDATE SUnits SET theDel = '是' WHERE ID = ?", {p.old});
    // The screw is flagged deleted after use, so the 螺丝 group checks that a deleted item's lines
    // still count.
    env.conn().exec("UPDATE UCL SET theDel = '是' WHERE ID = ?", {p.screw});
    return p;
}

// Documents of many sizes over three months for the reads in parts:
// purchases (1 to 3 lines, fractional figures) from partners whose names
// differ only in the case of Latin letters, of items of such names and
// units, by handlers of such names; some deleted; one whose partner row is
// gone; expenses and productions.
void seedMany(testkit::Env &env)
{
    // Partner names differ only in Latin case ("Alpha" and "ALPHA"). A case-folding grouping can
    // merge them while a byte-wise one keeps them apart, which is why the tests compare folded
    // keys.
    const qint64 partners[] = {env.addPartner("Alpha", "供应商"), env.addPartner("ALPHA", "供应商"),
                               env.addPartner("beta", "供应商"), env.addPartner("宏达", "供应商"),
                               env.addPartner("旧户", "供应商")};
    const qint64 items[] = {env.addItem("UCL", "CL000001", "Bolt", 1), env.addItem("UCL", "cl000002", "BOLT", 2),
                            env.addItem("UCL", "CL000003", "钢板", 3), env.addItem("UCL", "CL000004", "螺丝", 4)};
    // Units pair with items by index; the fourth item gets an empty unit, so one unit group has an
    // empty key.
    const char *units[] = {"pcs", "PCS", "张", ""};
    for (int i = 0; i < 4; ++i)
        env.conn().exec("UPDATE UCL SET theUnit = ? WHERE ID = ?", {QString::fromUtf8(units[i]), items[i]});
    // Handlers include three case variants of one name and an empty string, so handler groupings
    // hit case folding and the empty key. They are used by index d % 5.
    const char *handlers[] = {"Li", "LI", "店小二", "", "li"};
    const char *stores[] = {"材料仓库", "二号库", "B库", "b库"};
    // There are 23 purchases, four days apart, from 2023-12-01 to 2024-02-27, each with d % 3 + 1
    // lines. For example, d = 4 gives two lines with quantities 0.5 and 0.5 + 1/3, the second
    // rounded by db::roundMoney, at prices 1.1 and 1.47.
    for (int d = 0; d < 23; ++d) {
        QVector<docs::Line> lines;
        // The item index (d + l) % 4 rotates the items through the lines. Prices rise by 0.37 per
        // line, so the sums are fractional.
        for (int l = 0; l <= d % 3; ++l) {
            const double count = 0.1 * (d + 1) + l / 3.0, price = 1.1 + 0.37 * l;
            lines.append({items[(d + l) % 4], price, db::roundMoney(count), db::roundMoney(price * count)});
        }
        const QString date = QDate(2023, 12, 1).addDays(d * 4).toString("yyyy-MM-dd");
        const QString num = saveDoc(reg::Doc::CG, date,
                                    {{"UID", partners[d % 5]}, {"theJSR", QString::fromUtf8(handlers[d % 5])},
                                     {"theCK", QString::fromUtf8(stores[d % 4])}},
                                    lines);
        // Documents d = 3, 10 and 17 are removed after saving, three in all.
        if (d % 7 == 3)
            deleteDoc(reg::Doc::CG, num);
    }
    // The row of partner index 4 is deleted outright rather than flagged, which affects purchases
    // d = 4, 9, 14 and 19.
    env.conn().exec("DELETE FROM SUnits WHERE ID = ?", {partners[4]});   // its purchases drop out
    // There are eleven expenses, five days apart from 2024-01-01. Those with d divisible by 3 (0,
    // 3, 6, 9) are 电费 and the rest 水费. Money is 10.01·d + 0.3, for example 20.32 for d = 2, and
    // memo and payer cycle through the case-varied handler names.
    for (int d = 0; d < 11; ++d) {
        saveDoc(reg::Doc::FY, QDate(2024, 1, 1).addDays(d * 5).toString("yyyy-MM-dd"),
                {{"theOType", d % 3 ? "水费" : "电费"}, {"theMoney", db::roundMoney(10.01 * d + 0.3)},
                 {"theOMemo", QString::fromUtf8(handlers[d % 5])}, {"theMW", QString::fromUtf8(handlers[(d + 1) % 5])}});
        // There are eleven productions, three days apart from 2024-01-02. Their material warehouse
        // cycles through the four stores and the four header totals grow with d; for d = 3 they
        // are 3, 3.3, 1.5 and 6.06.
        saveDoc(reg::Doc::SC, QDate(2024, 1, 2).addDays(d * 3).toString("yyyy-MM-dd"),
                {{"CLCK", QString::fromUtf8(stores[d % 4])}, {"CLCount", d}, {"CLMoney", db::roundMoney(1.1 * d)},
                 {"SPCount", 0.5 * d}, {"SPMoney", db::roundMoney(2.02 * d)}});
    }
}

// Rows "cell|cell…" in order, the grouping column folded.
QStringList foldedRows(const QStringList &rows)
{
    // Only the first '|' section is passed through testkit::folded; section(1) keeps everything
    // after the first separator unchanged. Two rows then compare equal when their keys differ only
    // in what folding removes and their sums agree.
    QStringList out;
    for (const QString &r : rows)
        out << testkit::folded(r.section('|', 0, 0)) + '|' + r.section('|', 1);
    return out;
}

// The rows of a model as they show, "cell|cell…", in order.
QStringList shown(const QAbstractItemModel &m)
{
    // Unlike groups(), this keeps the model's own row order, so tests can check the order the grid
    // shows.
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c)
            cells << m.data(m.index(r, c)).toString();
        out << cells.join('|');
    }
    return out;
}

StatWindow *open(const QString &form)
{
    // Forms are registered before the lookup by name. qobject_cast yields null if the form is
    // missing or is not a StatWindow, which callers catch with QVERIFY.
    app::registerForms();
    return qobject_cast<StatWindow *>(forms::create(form, nullptr));
}

} // namespace

void TestStatistics::purchaseGrouping_data()
{
    // `text` is what gets typed into the grouping combo, with a null string meaning untouched.
    // `caption` is the expected grouping caption, and `rows` the expected sorted groups over
    // seedPurchases.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("rows");
    // 宏达五金 sums its two live purchases: 3 + 2 + 50 = 55 in quantity and 36 + 22 + 20 = 78 in
    // money.
    const QStringList bySupplier{"华丰|100|50", "宏达五金|55|78", "旧供应商|1|10"};
    QTest::newRow("untouched: per supplier") << QString() << "供应商" << bySupplier;
    QTest::newRow("month: seven-character keys")
        << "采购月份" << "采购月份" << QStringList{"2023-12|100|50", "2024-01|55|78", "2024-02|1|10"};
    // The 2024 year group holds 55 + 1 = 56 in quantity and 78 + 10 = 88 in money, because 宏达五金's
    // January purchases and 旧供应商's February purchase share the year.
    QTest::newRow("year: four-character keys") << "采购年份" << "采购年份" << QStringList{"2023|100|50", "2024|56|88"};
    QTest::newRow("date") << "采购日期" << "采购日期"
                          << QStringList{"2023-12-20|100|50", "2024-01-03|3|36", "2024-01-05|52|42", "2024-02-01|1|10"};
    QTest::newRow("number") << "单号" << "单号"
                            << QStringList{"CG2312200001|100|50", "CG2401030001|3|36", "CG2401050001|52|42",
                                           "CG2402010001|1|10"};
    // Only the 2024-01-03 purchase is stored in 二号库. The rest, 100 + 52 + 1 = 153 in quantity and
    // 50 + 42 + 10 = 102 in money, fall under the default 材料仓库.
    QTest::newRow("warehouse") << "材料仓库" << "材料仓库" << QStringList{"二号库|3|36", "材料仓库|153|102"};
    QTest::newRow("handler") << "经手人" << "经手人" << QStringList{"店小二|155|128", "掌柜|1|10"};
    // The steel lines sum to 3 + 2 + 1 = 6 and 36 + 22 + 10 = 68. The screw lines sum to 100 + 50
    // = 150 and 50 + 20 = 70.
    QTest::newRow("item code") << "材料编号" << "材料编号" << QStringList{"CL000001|6|68", "CL000002|150|70"};
    QTest::newRow("item name, a deleted item still counts") << "材料名称" << "材料名称" << QStringList{"螺丝|150|70", "钢板|6|68"};
    QTest::newRow("unit") << "单位" << "单位" << QStringList{"个|150|70", "张|6|68"};
    const QStringList byNumber{"CG2312200001|100|50", "CG2401030001|3|36", "CG2401050001|52|42", "CG2402010001|1|10"};
    // Text that names no grouping item falls back to grouping by number, and the caption becomes
    // 单号.
    QTest::newRow("typed unknown text: by number") << "客户" << "单号" << byNumber;
    // Captions must match exactly, so "单位 " with a trailing blank falls back to 单号 like any
    // unknown text.
    QTest::newRow("a caption with a trailing blank is no caption") << "单位 " << "单号" << byNumber;
    // Typed text is only compared against captions and never reaches the statement, so the run
    // still groups by number; the unchanged UCG count at the end confirms the table is intact.
    QTest::newRow("typed SQL stays text") << "theName); DROP TABLE UCG; --" << "单号" << byNumber;
}

// 材料采购统计 groups the live purchases' lines; "记录：" counts the groups.
void TestStatistics::purchaseGrouping()
{
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(QStringList, rows);
    // Each data row gets a fresh environment and seeds it again, so no row sees another row's
    // state.
    testkit::Env env;
    seedPurchases(env);
    std::unique_ptr<StatWindow> w(open("TfrmTJ_CG"));
    QVERIFY(w);
    // A null text leaves the combo at its initial item, which the expected caption shows to be
    // 供应商.
    if (!text.isNull())
        w->groupCombo()->setEditText(text);
    w->BitBtn1Click();
    QCOMPARE(groups(*w), rows);
    QCOMPARE(title(*w), caption);
    QCOMPARE(w->myGroupCap(), caption);
    // The number of groups changes with the grouping, but the quantity and money totals stay 156
    // and 138 under every grouping. The fourth label stays empty for purchases.
    QCOMPARE(bar(*w, 4), (QStringList{QString("记录：%1").arg(rows.size()), "数量：156", "金额：138", ""}));
    QVERIFY(env.messages.boxes.isEmpty());
    // Five purchases were saved, one of them removed, and all five rows are still in UCG after the
    // run.
    QCOMPARE(env.count("UCG"), 5);
}

void TestStatistics::comboAndCriteria()
{
    testkit::Env env;
    seedPurchases(env);
    std::unique_ptr<StatWindow> w(open("TfrmTJ_CG"));
    QCOMPARE(w->windowTitle(), QStringLiteral("材料采购统计"));
    QCOMPARE(w->runButton()->text(), QStringLiteral("统计"));
    // Export stays disabled until a run has produced results.
    QVERIFY(!w->excelButton()->isEnabled());
    // All five total labels exist but are blank before the first run.
    QCOMPARE(w->totalTexts(), QStringList(5, QString()));
    QCOMPARE(w->headerModel()->rowCount(), 0);   // nothing runs before 统计
    QCOMPARE(w->groupCheckBox()->text(), QStringLiteral("统计的项"));
    QCOMPARE(w->groupCheckBox()->objectName(), QStringLiteral("CheckBox6"));

    // The grouping box is ticked; unticked, the run is grouped all the same,
    // and changing the combo ticks it again.
    w->groupCheckBox()->setChecked(false);
    // Even with the grouping box unticked, the run groups per supplier, giving the three rows 华丰,
    // 宏达五金 and 旧供应商.
    w->BitBtn1Click();
    QCOMPARE(w->headerModel()->rowCount(), 3);
    QVERIFY(w->excelButton()->isEnabled());
    // Picking an item from the list ticks the grouping box again.
    w->groupCombo()->setCurrentIndex(w->groupCombo()->findText("单位"));
    QVERIFY(w->groupCheckBox()->isChecked());
    // The combo keeps exactly its ten built-in items, whether text is typed over it or not.
    QCOMPARE(w->groupCombo()->count(), 10);   // a typed text is never added as an item
    w->groupCombo()->setEditText("自定义");
    QCOMPARE(w->groupCombo()->count(), 10);

    // Criteria in the order of their clauses, whatever the screen order;
    // every value bound.
    w->groupCombo()->setEditText("材料名称");
    // Each action is "index=value" for one criterion of the filter panel; "1=from..to" fills a
    // date range. The criteria are applied in a scrambled order to show that the clause order does
    // not follow it.
    for (const char *action : {"6=店小二", "5=材料仓库", "4=LS", "2=hdwj", "1=2023-12-01..2024-01-31", "0=2401"})
        testkit::applyFilter(*w, action);
    w->BitBtn1Click();
    // Clauses follow the criterion index 0, 1, 2, 4, 5, 6. The name-or-code criteria bind their
    // value twice, once for the name column and once for the input-code column.
    QCOMPARE(w->myWhere().sql, QStringLiteral(" AND (UCG_List.theNum LIKE '%' || ? || '%') "
                                              " AND (UCG.myDate BETWEEN ? AND ?) "
                                              " AND (SUnits.theName LIKE '%' || ? || '%' OR SUnits.thePY LIKE '%' || ? || '%') "
                                              " AND (UCL.theName LIKE '%' || ? || '%' OR UCL.thePY LIKE '%' || ? || '%') "
                                              " AND (UCG.theCK = ?) "
                                              " AND (UCG.theJSR = ?) "));
    // Only the 2024-01-05 purchase matches number 2401, supplier code hdwj, the date range, 材料仓库
    // and 店小二. Of its lines only the screw matches LS, which gives 螺丝|50|20.
    QCOMPARE(w->myWhere().params, (QVariantList{"2401", "2023-12-01", "2024-01-31", "hdwj", "hdwj", "LS", "LS",
                                                "材料仓库", "店小二"}));
    QCOMPARE(groups(*w), QStringList{"螺丝|50|20"});
    QCOMPARE(bar(*w, 3), (QStringList{"记录：1", "数量：50", "金额：20"}));

    // A ticked lookup without a value matches nothing; a quote in a typed
    // text is just a character.
    for (int i = 0; i < w->panel()->count(); ++i)
        w->panel()->checkBox(i)->setChecked(false);
    // After every box is unticked, typing a name with a quote into criterion 2 still yields a
    // clean run with no match and no error box, so the quote only takes part as text.
    w->panel()->edit(2)->setText("O'Brien");
    w->BitBtn1Click();
    QCOMPARE(bar(*w, 3), (QStringList{"记录：0", "数量：0", "金额：0"}));
    w->panel()->checkBox(2)->setChecked(false);
    // The handler combo has no selection while its box is ticked; the run then matches nothing
    // rather than ignoring the criterion.
    w->panel()->combo(6)->setCurrentIndex(-1);
    w->panel()->checkBox(6)->setChecked(true);
    w->BitBtn1Click();
    QCOMPARE(bar(*w, 3), (QStringList{"记录：0", "数量：0", "金额：0"}));
    // None of the runs above raised a message box.
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestStatistics::orderDueDate_data()
{
    // The two order windows differ in the due-date column their fifth criterion and grouping read:
    // JHDate for product orders and SHDate for material orders.
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("doc");
    QTest::addColumn<QString>("dueColumn");
    QTest::addColumn<QString>("dueCaption");
    QTest::newRow("product orders") << "TfrmTJ_DD" << int(reg::Doc::DD) << "JHDate" << "交货日期";
    QTest::newRow("material orders") << "TfrmTJ_CDD" << int(reg::Doc::CDD) << "SHDate" << "收货日期";
}

// The order windows' third picker starts at the work date + 7 days; ticked
// by hand and untouched it keeps the orders due on exactly that day.
void TestStatistics::orderDueDate()
{
    QFETCH(QString, form);
    QFETCH(int, doc);
    QFETCH(QString, dueColumn);
    QFETCH(QString, dueCaption);
    // The work date 2024-01-05 puts the due-date picker at 2024-01-12, which is seven days later.
    testkit::Env env("2024-01-05");
    const qint64 a = env.addPartner("甲", "两者皆是"), b = env.addPartner("乙", "两者皆是");
    const bool material = doc == int(reg::Doc::CDD);
    const qint64 item = env.addItem(material ? "UCL" : "USP", "X000001", "货品");
    const reg::Doc d = reg::Doc(doc);
    // Orders for 甲 and 乙 are due on 2024-01-12; 乙's is dated 2023-11-01, outside the default
    // order-date range. A third order, from 乙, is due on 2024-01-13.
    saveDoc(d, "2024-01-02", {{"UID", a}, {dueColumn, "2024-01-12"}}, {{item, 1, 2, 2}});
    saveDoc(d, "2024-01-03", {{"UID", b}, {dueColumn, "2024-01-13"}}, {{item, 1, 3, 3}});
    saveDoc(d, "2023-11-01", {{"UID", b}, {dueColumn, "2024-01-12"}}, {{item, 1, 4, 4}});

    std::unique_ptr<StatWindow> w(open(form));
    lists::FilterPanel *p = w->panel();
    QCOMPARE(p->checkBox(5)->text(), dueCaption);
    QCOMPARE(p->dateFrom(5)->date(), QDate(2024, 1, 12));
    // The due-date criterion starts unticked; the test ticks it by hand without touching the
    // picker.
    QVERIFY(!p->checkBox(5)->isChecked());
    p->checkBox(5)->setChecked(true);
    w->BitBtn1Click();
    // Only orders due exactly on 2024-01-12 remain: 甲 with 2 for 2, and 乙's older order with 4 for
    // 4.
    QCOMPARE(groups(*w), (QStringList{"乙|4|4", "甲|2|2"}));
    QCOMPARE(bar(*w, 3), (QStringList{"记录：2", "数量：6", "金额：6"}));
    // With the order dates ticked as well (one month back to the work date).
    p->checkBox(1)->setChecked(true);
    // The order-date range, one month back to 2024-01-05, excludes 乙's 2023-11-01 order and leaves
    // only 甲's.
    w->BitBtn1Click();
    QCOMPARE(groups(*w), QStringList{"甲|2|2"});
    // Grouped by the due date itself.
    p->checkBox(1)->setChecked(false);
    p->checkBox(5)->setChecked(false);
    w->groupCombo()->setEditText(dueCaption);
    w->BitBtn1Click();
    // With both criteria off, the two orders due on 2024-01-12 merge into one group of 2 + 4 = 6
    // in quantity and 6 in money.
    QCOMPARE(groups(*w), (QStringList{"2024-01-12|6|6", "2024-01-13|3|3"}));
    QVERIFY(env.messages.boxes.isEmpty());
}

// 费用统计 counts documents: 数量 is the number of expenses, not an amount.
void TestStatistics::expenseCountsDocuments()
{
    // Expenses carry no lines. Each saved document sets only its type, its money and, for some,
    // its memo, payer and handler.
    testkit::Env env("2024-01-05");
    for (const auto &[date, money] : {std::pair{"2023-12-20", 10.0}, {"2024-01-02", 20.0}, {"2024-01-02", 30.5}})
        saveDoc(reg::Doc::FY, date, {{"theOType", "水费"}, {"theMoney", money}, {"theOMemo", "一月水费"}});
    saveDoc(reg::Doc::FY, "2024-01-03", {{"theOType", "电费"}, {"theMoney", 100}, {"theMW", "店小二"}, {"theJSR", "掌柜"}});
    // The removed 1000 expense shares a date and type with live ones, so its absence from every
    // sum shows that removed documents are left out.
    deleteDoc(reg::Doc::FY, saveDoc(reg::Doc::FY, "2024-01-03", {{"theOType", "水费"}, {"theMoney", 1000}}));

    std::unique_ptr<StatWindow> w(open("TfrmTJ_FY"));
    QCOMPARE(w->groupCombo()->currentText(), QStringLiteral("费用日期"));
    w->BitBtn1Click();
    // 2024-01-02 holds two expenses, so its count is 2 and its money 20 + 30.5 = 50.5. The bar
    // counts 3 groups, 4 documents and 160.5 in money.
    QCOMPARE(groups(*w), (QStringList{"2023-12-20|1|10", "2024-01-02|2|50.5", "2024-01-03|1|100"}));
    QCOMPARE(bar(*w, 4), (QStringList{"记录：3", "数量：4", "金额：160.5", ""}));

    w->groupCombo()->setEditText("费用名称");
    w->BitBtn1Click();
    QCOMPARE(groups(*w), (QStringList{"水费|3|60.5", "电费|1|100"}));
    // The second column is still captioned 数量 even though it holds a count of documents.
    QCOMPARE(title(*w, 1), QStringLiteral("数量"));
    w->groupCombo()->setEditText("费用月份");
    w->BitBtn1Click();
    QCOMPARE(groups(*w), (QStringList{"2023-12|1|10", "2024-01|3|150.5"}));

    // Payer and handler read their own combos.
    testkit::applyFilter(*w, "4=店小二");
    // Criterion 4 reads the payer combo and criterion 6 the handler combo. Only the 电费 expense has
    // payer 店小二 and handler 掌柜.
    testkit::applyFilter(*w, "6=掌柜");
    w->groupCombo()->setEditText("费用说明");
    w->BitBtn1Click();
    // Two clauses, payer first and handler second, each binding its own value.
    QCOMPARE(w->myWhere().sql, QStringLiteral(" AND (UFY.theMW = ?)  AND (UFY.theJSR = ?) "));
    // The matching expense has the default empty memo, so grouping by 费用说明 gives a group whose key
    // is the empty string.
    QCOMPARE(groups(*w), QStringList{"|1|100"});
    // Adding type 水费 to the payer and handler criteria leaves nothing, since the one match is 电费.
    testkit::applyFilter(*w, "2=水费");
    w->BitBtn1Click();
    QCOMPARE(groups(*w), QStringList{});
    QCOMPARE(bar(*w, 3), (QStringList{"记录：0", "数量：0", "金额：0"}));
    QVERIFY(env.messages.boxes.isEmpty());
}

// The requisitioner and the handler are two criteria over two combos of the
// same staff list; each reads its own.
void TestStatistics::requisitionerAndHandler()
{
    // Each requisition carries one combination of requisitioner and handler, so each criterion's
    // effect can be seen on its own.
    testkit::Env env("2024-01-05");
    const qint64 m = env.addItem("UCL", "CL000001", "钢板");
    saveDoc(reg::Doc::CLY, "2024-01-02", {{"theLYR", "掌柜"}, {"theJSR", "店小二"}}, {{m, 1, 2, 2}});
    saveDoc(reg::Doc::CLY, "2024-01-03", {{"theLYR", "店小二"}, {"theJSR", "掌柜"}}, {{m, 1, 3, 3}});
    saveDoc(reg::Doc::CLY, "2024-01-04", {{"theLYR", "掌柜"}, {"theJSR", "掌柜"}}, {{m, 1, 4, 4}});

    std::unique_ptr<StatWindow> w(open("TfrmTJ_LY"));
    lists::FilterPanel *p = w->panel();
    // Choosing a value in a criterion's combo ticks that criterion's box, here the handler's only.
    testkit::choose(p->combo(4), "掌柜");   // 经  手  人
    QVERIFY(p->checkBox(4)->isChecked());
    QVERIFY(!p->checkBox(3)->isChecked());
    w->groupCombo()->setEditText("领用人");
    w->BitBtn1Click();
    // Handler 掌柜 keeps the 2024-01-03 and 2024-01-04 requisitions, which fall under their
    // requisitioners 店小二 and 掌柜.
    QCOMPARE(groups(*w), (QStringList{"店小二|3|3", "掌柜|4|4"}));
    // Adding the requisitioner criterion leaves only the requisition where both names are 掌柜.
    testkit::choose(p->combo(3), "掌柜");   // 领  用  人
    w->BitBtn1Click();
    QCOMPARE(groups(*w), QStringList{"掌柜|4|4"});
    QVERIFY(env.messages.boxes.isEmpty());
}

// Customers are grouped by name, not by key; the criterion matches the name
// or the input code.
void TestStatistics::salesCustomersByName()
{
    testkit::Env env("2024-01-05");
    // Two separate partner records share one name; grouping by name must merge them.
    const qint64 a = env.addPartner("同名商行", "客户"), b = env.addPartner("同名商行", "客户"),
                 c = env.addPartner("别家", "客户");
    env.conn().exec("UPDATE SUnits SET thePY = 'BJ' WHERE ID = ?", {c});
    const qint64 sp = env.addItem("USP", "SP000001", "桌子");
    for (const auto &[partner, count] : {std::pair{a, 1.0}, {b, 2.0}, {c, 4.0}})
        saveDoc(reg::Doc::XS, "2024-01-02", {{"UID", partner}}, {{sp, 10, count, 10 * count}});

    std::unique_ptr<StatWindow> w(open("TfrmTJ_XS"));
    w->BitBtn1Click();
    // The two 同名商行 sales merge into one group of 1 + 2 = 3 units worth 30, next to 别家's 4 units
    // worth 40.
    QCOMPARE(groups(*w), (QStringList{"别家|4|40", "同名商行|3|30"}));
    QCOMPARE(bar(*w, 3), (QStringList{"记录：2", "数量：7", "金额：70"}));
    // Lower-case "bj" matches the stored code 'BJ', so the criterion compares without regard to
    // Latin case.
    testkit::applyFilter(*w, "2=bj");
    w->BitBtn1Click();
    QCOMPARE(groups(*w), QStringList{"别家|4|40"});
}

// Items are grouped by what the combo names, not by the item: two products
// of one name make one row, as do two of one unit; a criterion on the item
// still applies.
void TestStatistics::salesItemsByName_data()
{
    // Product 桌子 has two records, units 张 and 个, and 椅子 has one in 张. Sales are 桌子 张 4 units for
    // 40, 桌子 个 2 for 40 and 椅子 张 4 for 20.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("count");
    QTest::newRow("name") << "商品名称" << QString() << QStringList{"桌子|6|80", "椅子|4|20"} << "数量：10";
    // By unit, 张 sums 4 + 4 = 8 units and 40 + 20 = 60 in money across the two product names.
    QTest::newRow("unit") << "单位" << QString() << QStringList{"个|2|40", "张|8|60"} << "数量：10";
    QTest::newRow("code") << "商品编号" << QString() << QStringList{"SP000001|4|40", "SP000002|2|40", "SP000003|4|20"}
                          << "数量：10";
    // With the name criterion 桌子, 椅子's 张 line drops out: 张 keeps 4 for 40 and the total quantity
    // falls to 6.
    QTest::newRow("unit of the products named 桌子") << "单位" << "4=桌子" << QStringList{"个|2|40", "张|4|40"} << "数量：6";
}

void TestStatistics::salesItemsByName()
{
    QFETCH(QString, group);
    QFETCH(QString, criterion);
    QFETCH(QStringList, rows);
    QFETCH(QString, count);
    // Each data row seeds its own database, so the same two sales are grouped afresh under each
    // grouping item.
    testkit::Env env("2024-01-05");
    const qint64 cu = env.addPartner("别家", "客户");
    const qint64 a = env.addItem("USP", "SP000001", "桌子"), b = env.addItem("USP", "SP000002", "桌子"),
                 c = env.addItem("USP", "SP000003", "椅子");
    for (const auto &[item, unit] : {std::pair{a, "张"}, {b, "个"}, {c, "张"}})
        env.conn().exec("UPDATE USP SET theUnit = ? WHERE ID = ?", {QString::fromUtf8(unit), item});
    saveDoc(reg::Doc::XS, "2024-01-02", {{"UID", cu}}, {{a, 10, 1, 10}, {b, 20, 2, 40}});
    saveDoc(reg::Doc::XS, "2024-01-03", {{"UID", cu}}, {{c, 5, 4, 20}, {a, 10, 3, 30}});

    std::unique_ptr<StatWindow> w(open("TfrmTJ_XS"));
    w->groupCombo()->setEditText(group);
    if (!criterion.isEmpty())
        testkit::applyFilter(*w, criterion);
    w->BitBtn1Click();
    QCOMPARE(groups(*w), rows);
    // The bar's record count equals the number of groups, and its quantity covers every line the
    // criterion keeps.
    QCOMPARE(bar(*w, 2), (QStringList{QString("记录：%1").arg(rows.size()), count}));
}

// 生产统计 groups the production headers and sums their four totals.
void TestStatistics::productionSumsHeaders()
{
    // Production headers carry their totals directly; there are no lines to sum.
    testkit::Env env("2024-01-05");
    saveDoc(reg::Doc::SC, "2024-01-02", {{"CLCK", "材料仓库"}, {"CLCount", 10}, {"CLMoney", 100}, {"SPCount", 2},
                                         {"SPMoney", 300}, {"Remark", "急件"}});
    saveDoc(reg::Doc::SC, "2024-01-03", {{"CLCK", "二号库"}, {"CLCount", 5}, {"CLMoney", 50.5}, {"SPCount", 1},
                                         {"SPMoney", 150}});
    // The removed production with 99s would change every sum if it were counted.
    deleteDoc(reg::Doc::SC, saveDoc(reg::Doc::SC, "2024-01-04", {{"CLCount", 99}, {"SPCount", 99}}));

    std::unique_ptr<StatWindow> w(open("TfrmTJ_SC"));
    QCOMPARE(w->groupCombo()->currentText(), QStringLiteral("生产日期"));
    w->groupCombo()->setEditText("材料仓库");
    w->BitBtn1Click();
    // Each warehouse group carries all four header totals, in the order material quantity,
    // material money, product quantity, product money.
    QCOMPARE(groups(*w), (QStringList{"二号库|5|50.5|1|150", "材料仓库|10|100|2|300"}));
    QCOMPARE(bar(*w, 5), (QStringList{"记录：2", "材料数量：15", "材料金额：150.5", "商品数量：3", "商品金额：450"}));
    QStringList titles;
    // Each caption is joined with its column width: the grouping column is 120 wide, quantity
    // columns 80 and money columns 100.
    for (int c = 0; c < 5; ++c)
        titles << title(*w, c) + QString::number(w->headerGrid()->columnWidth(c));
    QCOMPARE(titles, (QStringList{"材料仓库120", "材料数量80", "材料金额100", "商品数量80", "商品金额100"}));

    // Neither production set SPCK, so both use the default 商品仓库 and merge into a single group.
    w->groupCombo()->setEditText("商品仓库");
    w->BitBtn1Click();
    QCOMPARE(groups(*w), QStringList{"商品仓库|15|150.5|3|450"});

    // The remark criterion matches "急" inside "急件" and keeps only the first production.
    testkit::applyFilter(*w, "5=急");   // 备注
    w->BitBtn1Click();
    QCOMPARE(groups(*w), QStringList{"商品仓库|10|100|2|300"});

    testkit::applyFilter(*w, "0=没有这个单号");
    w->BitBtn1Click();
    QCOMPARE(w->headerModel()->rowCount(), 0);
    // A run with no match shows zeros in every label, not blanks.
    QCOMPARE(bar(*w, 5), (QStringList{"记录：0", "材料数量：0", "材料金额：0", "商品数量：0", "商品金额：0"}));
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestStatistics::exportSheets()
{
    testkit::Env env;
    seedPurchases(env);
    // The company name prefixes the sheet's title.
    rt.theCompany = QStringLiteral("星辰机械");
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/统计.xlsx";

    std::unique_ptr<StatWindow> w(open("TfrmTJ_CG"));
    w->BitBtn1Click();
    // Changing the combo without a run changes nothing in the export.
    w->groupCombo()->setEditText("采购月份");
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    xlsx::Sheet s = testkit::readBack(path);
    // The title spans the four columns A to D: 序号, the grouping column and the two sums.
    QCOMPARE(s.merged, QStringList{"A1:D1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械材料采购统计表"));
    QCOMPARE(testkit::rowTexts(s, 1, 4), (QStringList{"序号", "供应商", "数量", "金额"}));
    QStringList body;
    // Body rows 2 to 4 are compared sorted, without their 序号, because the group order is not
    // fixed.
    for (int r = 2; r < 5; ++r)
        body << testkit::rowTexts(s, r, 4).mid(1).join('|');
    body.sort();
    QCOMPARE(body, (QStringList{"华丰|100|50", "宏达五金|55|78", "旧供应商|1|10"}));
    // 序号 numbers the body rows from 1 to 3.
    QCOMPARE(testkit::rowTexts(s, 2, 1), QStringList{"1"});
    QCOMPARE(testkit::rowTexts(s, 4, 1), QStringList{"3"});
    // The 合计 row follows the body, and its sums equal the bar's 156 and 138.
    QCOMPARE(testkit::rowTexts(s, 5, 4), (QStringList{"合计", "", "156", "138"}));
    QCOMPARE(s.lastRow, 5);
    QVERIFY(s.cell(5, 3).border);

    // Grouped by month: the keys stay text.
    w->BitBtn1Click();
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    s = testkit::readBack(path);
    QCOMPARE(s.text(1, 1), QStringLiteral("采购月份"));
    // Month keys are written as text cells of seven characters, such as 2023-12, so a spreadsheet
    // does not turn them into dates.
    QVERIFY(s.cell(2, 1).isText);
    QCOMPARE(s.text(2, 1).size(), 7);

    // No match: the 合计 row in row 3 with empty sums.
    testkit::applyFilter(*w, "0=无此单");
    w->BitBtn1Click();
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    s = testkit::readBack(path);
    QCOMPARE(testkit::rowTexts(s, 1, 4), (QStringList{"序号", "采购月份", "数量", "金额"}));
    // With no group, the 合计 row directly follows the header and every sum cell is empty.
    QCOMPARE(testkit::rowTexts(s, 2, 4), (QStringList{"合计", "", "", ""}));
    QCOMPARE(s.lastRow, 2);

    // Expenses without a match: a count of 0, an empty amount.
    std::unique_ptr<StatWindow> fy(open("TfrmTJ_FY"));
    fy->BitBtn1Click();
    QCOMPARE(fy->myExcel(path), lists::ExportResult::Written);
    s = testkit::readBack(path);
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械费用统计表"));
    QCOMPARE(testkit::rowTexts(s, 1, 4), (QStringList{"序号", "费用日期", "数量", "金额"}));
    QCOMPARE(testkit::rowTexts(s, 2, 4), (QStringList{"合计", "", "0", ""}));

    // Production exports its five columns under 生产统计表.
    saveDoc(reg::Doc::SC, "2024-01-02", {{"CLCount", 10}, {"CLMoney", 100}, {"SPCount", 2}, {"SPMoney", 300}});
    std::unique_ptr<StatWindow> sc(open("TfrmTJ_SC"));
    sc->BitBtn1Click();
    QCOMPARE(sc->myExcel(path), lists::ExportResult::Written);
    s = testkit::readBack(path);
    // Production has four sums, so with 序号 and the grouping column the title spans the six columns
    // A to F.
    QCOMPARE(s.merged, QStringList{"A1:F1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械生产统计表"));
    QCOMPARE(testkit::rowTexts(s, 1, 6), (QStringList{"序号", "生产日期", "材料数量", "材料金额", "商品数量", "商品金额"}));
    QCOMPARE(testkit::rowTexts(s, 2, 6), (QStringList{"1", "2024-01-02", "10", "100", "2", "300"}));
    QCOMPARE(testkit::rowTexts(s, 3, 6), (QStringList{"合计", "", "10", "100", "2", "300"}));

    // Without the export right nothing is written and nothing is said.
    QFile::remove(path);
    // Turning off the user's export right makes myExcel return Denied, without writing a file and
    // without any message box.
    rt.theUserE = QStringLiteral("否");
    QCOMPARE(sc->myExcel(path), lists::ExportResult::Denied);
    QVERIFY(!QFile::exists(path));
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestStatistics::everyWindowFromItsMenu_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    // A pipe-joined list that must equal the filter panel's check-box captions.
    QTest::addColumn<QString>("pairs");    // check-box captions in clause order
    QTest::addColumn<QString>("items");    // the grouping combo's items
    QTest::addColumn<QString>("initial");
    // Template for the trade windows: %1 is the date word, %2 the partner caption and %3 the side,
    // 材料 or 商品.
    const QString trade = "单号|%1日期|%1月份|%1年份|%2|%3仓库|经手人|%3编号|%3名称|单位";
    // %2 here is the partner caption padded with blanks as the check box shows it, such as 供  应
    // 商, which differs from the plain combo item 供应商.
    const QString tradePairs = "单        号|%1日期|%2|%3编号|%3名称|%3仓库|经  手  人";
    const QString sup = "供  应  商", cus = "客        户";
    // Builds one row from the templates. The partner caption is also the expected initial grouping
    // item, so for TfrmTJ_CG the combo starts at 供应商.
    auto tradeRow = [&](const char *form, const char *item, const char *caption, const QString &word,
                        const QString &partner, const QString &partnerBox, const QString &side) {
        QTest::newRow(form) << form << item << caption << tradePairs.arg(word, partnerBox, side)
                            << trade.arg(word, partner, side) << partner;
    };
    // Order windows do not fit the trade template: their sixth grouping item and fifth criterion
    // are the due date, where the trade windows have a warehouse.
    QTest::newRow("TfrmTJ_DD") << "TfrmTJ_DD" << "N145" << "商品订单统计"
                               << "单        号|订单日期|客        户|商品编号|商品名称|交货日期|经  手  人"
                               << "单号|订单日期|订单月份|订单年份|客户|交货日期|经手人|商品编号|商品名称|单位" << "客户";
    QTest::newRow("TfrmTJ_CDD") << "TfrmTJ_CDD" << "N178" << "材料订单统计"
                                << "单        号|订单日期|供  应  商|材料编号|材料名称|收货日期|经  手  人"
                                << "单号|订单日期|订单月份|订单年份|供应商|收货日期|经手人|材料编号|材料名称|单位" << "供应商";
    tradeRow("TfrmTJ_CG", "N80", "材料采购统计", "采购", "供应商", sup, "材料");
    tradeRow("TfrmTJ_CT", "N81", "材料采购退货统计", "退货", "供应商", sup, "材料");
    tradeRow("TfrmTJ_SCG", "N168", "商品采购统计", "采购", "供应商", sup, "商品");
    tradeRow("TfrmTJ_SCT", "N169", "商品采购退货统计", "退货", "供应商", sup, "商品");
    // Production has no item or unit, so it has six criteria and seven grouping items.
    QTest::newRow("TfrmTJ_SC") << "TfrmTJ_SC" << "N82" << "生产统计"
                               << "单        号|生产日期|材料仓库|商品仓库|经  手  人|备        注"
                               << "单号|生产日期|生产月份|生产年份|材料仓库|商品仓库|经手人" << "生产日期";
    QTest::newRow("TfrmTJ_LY") << "TfrmTJ_LY" << "N129" << "材料领用统计"
                               << "单        号|领用日期|材料仓库|领  用  人|经  手  人|材料编号|材料名称"
                               << "单号|领用日期|领用月份|领用年份|材料仓库|领用人|经手人|材料编号|材料名称|单位" << "领用日期";
    QTest::newRow("TfrmTJ_WC") << "TfrmTJ_WC" << "N130" << "商品完成统计"
                               << "单        号|完成日期|商品编号|商品名称|商品仓库|经  手  人"
                               << "单号|完成日期|完成月份|完成年份|商品仓库|经手人|商品编号|商品名称|单位" << "完成日期";
    QTest::newRow("TfrmTJ_GH") << "TfrmTJ_GH" << "N143" << "材料归还统计"
                               << "单        号|归还日期|材料仓库|归  还  人|经  手  人|材料编号|材料名称"
                               << "单号|归还日期|归还月份|归还年份|材料仓库|归还人|经手人|材料编号|材料名称|单位" << "归还日期";
    tradeRow("TfrmTJ_XS", "N83", "商品销售统计", "销售", "客户", cus, "商品");
    tradeRow("TfrmTJ_XT", "N84", "商品销售退货统计", "退货", "客户", cus, "商品");
    tradeRow("TfrmTJ_CXS", "N151", "材料销售统计", "销售", "客户", cus, "材料");
    tradeRow("TfrmTJ_CXT", "N157", "材料销售退货统计", "退货", "客户", cus, "材料");
    QTest::newRow("TfrmTJ_CBS") << "TfrmTJ_CBS" << "N102" << "材料报损统计"
                                << "单        号|报损日期|材料编号|材料名称|材料仓库|经  手  人"
                                << "单号|报损日期|报损月份|报损年份|材料仓库|经手人|材料编号|材料名称|单位" << "报损日期";
    QTest::newRow("TfrmTJ_SBS") << "TfrmTJ_SBS" << "N103" << "商品报损统计"
                                << "单        号|报损日期|商品编号|商品名称|商品仓库|经  手  人"
                                << "单号|报损日期|报损月份|报损年份|商品仓库|经手人|商品编号|商品名称|单位" << "报损日期";
    // The expense window has no item grouping; instead its items cover the expense name, the memo,
    // the payer and the payment method.
    QTest::newRow("TfrmTJ_FY") << "TfrmTJ_FY" << "N132" << "费用统计"
                               << "单        号|费用日期|费用名称|费用说明|付  款  人|付款方式|经  手  人"
                               << "单号|费用日期|费用月份|费用年份|费用名称|费用说明|付款人|付款方式|经手人" << "费用日期";
}

// Each window opens from its menu item on a fresh database and runs without
// an error box; with one document of every type saved, each sums only its
// own type, under every grouping item.
void TestStatistics::everyWindowFromItsMenu()
{
    QFETCH(QString, form);
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, pairs);
    QFETCH(QString, items);
    QFETCH(QString, initial);
    // Each row starts from an empty database, so the first run must show zeros.
    testkit::Env env("2024-01-05");
    app::registerForms();
    TfrmMain main;
    // The menu item is made visible before being triggered, and the window it opens is then looked
    // up by form name.
    main.menuItem(item)->setVisible(true);
    main.menuItem(item)->trigger();
    auto *w = forms::last<StatWindow>(form);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(main.menuItem(item)->text(), caption);
    const stats::Member &m = w->member();

    QStringList boxes;
    // Collects every check-box caption. Where a caption ends in 仓库, the criterion's combo must
    // list that same name first.
    for (int i = 0; i < w->panel()->count(); ++i) {
        boxes << w->panel()->checkBox(i)->text();
        // Warehouse lists follow their caption (the initial lists hold one name each).
        QComboBox *c = w->panel()->combo(i);
        if (c && boxes.last().endsWith("仓库"))
            QCOMPARE(c->itemText(0), boxes.last());
    }
    QCOMPARE(boxes.join('|'), pairs);
    QStringList combo;
    for (int i = 0; i < w->groupCombo()->count(); ++i)
        combo << w->groupCombo()->itemText(i);
    QCOMPARE(combo.join('|'), items);
    QCOMPARE(w->groupCombo()->currentText(), initial);
    QVERIFY(w->groupCheckBox()->isChecked());

    // Production shows five labels, 记录 plus four sums; every other window shows three.
    const bool production = m.measures == stats::Measures::Production;
    const int labels = production ? 5 : 3;
    w->BitBtn1Click();
    const QStringList zeros = production ? QStringList{"记录：0", "材料数量：0", "材料金额：0", "商品数量：0", "商品金额：0"}
                                         : QStringList{"记录：0", "数量：0", "金额：0"};
    QCOMPARE(bar(*w, labels), zeros);
    // Export becomes enabled after a run, even one that found nothing.
    QVERIFY(w->excelButton()->isEnabled());
    QVERIFY(env.messages.boxes.isEmpty());

    // One live document of every member's type, the count and amount told
    // apart by the type's id, and one deleted document of this type.
    const qint64 partner = env.addPartner("往来甲");
    const qint64 material = env.addItem("UCL", "CL000001", "材料甲"), product = env.addItem("USP", "SP000001", "商品甲");
    // k marks each document by its type's id: money 10k, quantity k, product quantity k + 1 and
    // product money 10k + 1. Only types with lines that are not productions get a line, of item
    // quantity k.
    auto save = [&](reg::Doc d, double k) {
        const reg::DocType &t = reg::get(d);
        const qint64 it = t.itemSide == reg::Side::Product ? product : material;
        return saveDoc(d, "2024-01-02",
                       {{"UID", partner}, {"theMoney", 10 * k}, {"CLCount", k}, {"CLMoney", 10 * k}, {"SPCount", k + 1},
                        {"SPMoney", 10 * k + 1}},
                       t.lines[0] && t.shape != reg::Shape::Production ? QVector<docs::Line>{{it, 10, k, 10 * k}}
                                                                       : QVector<docs::Line>{});
    };
    QString number;
    // Saving one document of every member's type shows that a window sums only its own type. The
    // number of this window's own document is kept for the 单号 check below.
    for (const stats::Member &other : stats::members()) {
        const QString n = save(other.doc, int(other.doc));
        if (other.doc == m.doc)
            number = n;
    }
    // A removed document with k = 1000 of this window's type must leave every sum untouched.
    deleteDoc(m.doc, save(m.doc, 1000));

    const int k = int(m.doc);
    // If int(m.doc) were 3, a trade window would expect 数量：3 and 金额：30, and production would
    // expect 3, 30, 4 and 31. An expense always counts 1 document.
    const QStringList expected =
        production ? QStringList{"记录：1", QString("材料数量：%1").arg(k), QString("材料金额：%1").arg(10 * k),
                                 QString("商品数量：%1").arg(k + 1), QString("商品金额：%1").arg(10 * k + 1)}
        : m.measures == stats::Measures::Expense
            ? QStringList{"记录：1", "数量：1", QString("金额：%1").arg(10 * k)}
            : QStringList{"记录：1", QString("数量：%1").arg(k), QString("金额：%1").arg(10 * k)};
    // The unknown item 无此项 is run as well; it must fall back to the 单号 grouping and caption.
    const QStringList texts = items.split('|') << QStringLiteral("无此项");
    for (const QString &text : texts) {
        w->groupCombo()->setEditText(text);
        w->BitBtn1Click();
        QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(text + ": " + env.messages.last()));
        QCOMPARE(bar(*w, labels), expected);
        QCOMPARE(title(*w), text == "无此项" ? QStringLiteral("单号") : text);
        // Under 单号 the single group's key is the number of this window's saved document.
        if (text == "无此项" || text == "单号")
            QCOMPARE(w->headerModel()->text(0, stats::kGroupAlias), number);
    }
    // Every criterion ticked: each clause runs; the lookups chose nothing,
    // so nothing matches.
    for (int i = 0; i < w->panel()->count(); ++i)
        w->panel()->checkBox(i)->setChecked(true);
    w->BitBtn1Click();
    QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
    QCOMPARE(w->totalTexts().first(), QStringLiteral("记录：0"));
    // With every box ticked, each criterion contributes exactly one " AND (" clause to the where
    // text.
    QCOMPARE(w->myWhere().sql.count(QStringLiteral(" AND (")), w->panel()->count());

    // Closing frees the window.
    QPointer<StatWindow> gone(w);
    // The BitBtn2 button closes the window. The QPointer becomes null once the object is
    // destroyed, which is waited for up to kWaitMs.
    w->findChild<QPushButton *>("BitBtn2")->click();
    QTRY_VERIFY_WITH_TIMEOUT(gone.isNull(), testkit::kWaitMs);
}

void TestStatistics::partsGiveTheOneStatement_data()
{
    // `keys` is the number of documents per part; `criteria` are filter actions applied before the
    // runs.
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("keys");
    QTest::addColumn<QStringList>("criteria");
    // Parts of 1, 2, 3 and 5 documents split the 23 purchases into many or few parts.
    for (int keys : {1, 2, 3, 5})
        QTest::addRow("purchases, parts of %d documents", keys) << "TfrmTJ_CG" << keys << QStringList{};
    QTest::newRow("purchases of a period by a partner's name, parts of 2")
        << "TfrmTJ_CG" << 2 << QStringList{"1=2023-12-10..2024-02-20", "2=alpha"};
    QTest::newRow("purchases of an item name, parts of 3") << "TfrmTJ_CG" << 3 << QStringList{"4=bolt"};
    // A criterion matching nothing checks that parts of an empty set merge into no group and zero
    // totals.
    QTest::newRow("no purchase matches") << "TfrmTJ_CG" << 2 << QStringList{"0=无此单"};
    for (int keys : {1, 4}) {
        QTest::addRow("expenses, parts of %d documents", keys) << "TfrmTJ_FY" << keys << QStringList{};
        QTest::addRow("productions, parts of %d documents", keys) << "TfrmTJ_SC" << keys << QStringList{};
    }
    QTest::newRow("no expense matches") << "TfrmTJ_FY" << 1 << QStringList{"0=无此单"};
}

// 统计 reads its groups in parts of a few documents each; under every
// grouping item the grid, its order, "记录：" and the totals bar are those
// of the one grouped statement of plain SQL (and its totals statement),
// and the bar is the sum of the rows.
void TestStatistics::partsGiveTheOneStatement()
{
    QFETCH(QString, form);
    QFETCH(int, keys);
    QFETCH(QStringList, criteria);
    // The work date 2024-02-29 follows the last seeded document.
    testkit::Env env("2024-02-29");
    seedMany(env);
    // The part size is process-wide, so the scope guard restores 0 even when a failed QCOMPARE
    // returns early.
    lists::setPartKeys(keys);
    auto restore = qScopeGuard([] { lists::setPartKeys(0); });
    std::unique_ptr<StatWindow> w(open(form));
    for (const QString &c : criteria)
        testkit::applyFilter(*w, c);
    // The bar shows 记录 plus one label per total of the window's description.
    const int labels = int(w->desc().totals.size()) + 1;
    for (int i = 0; i < w->groupCombo()->count(); ++i) {
        const QString item = w->groupCombo()->itemText(i);
        w->groupCombo()->setCurrentIndex(i);
        const quint64 before = env.conn().statementCount();
        w->BitBtn1Click();
        QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
        // More than two statements per run shows the run really read in parts rather than through
        // one grouped statement and one totals statement.
        QVERIFY(env.conn().statementCount() - before > 2);   // read in parts indeed

        // The same select with its part table cleared gives the single grouped statement that
        // serves as the reference.
        lists::Select one = w->desc().list;
        one.partTable.clear();
        const QStringList rows = env.rows(lists::selectSql(one, w->myWhere()), w->myWhere().params);
        // The grouping item heads both lists, so a mismatch names the grouping under which it
        // occurred.
        QCOMPARE(QStringList{item} + foldedRows(shown(*w->headerModel())), QStringList{item} + foldedRows(rows));
        // The totals statement returns one row. An empty cell is shown as 0 in the bar, as after a
        // run with no match.
        const QStringList totals =
            env.rows(lists::totalsSql(one, w->desc().totals, w->myWhere()), w->myWhere().params).value(0).split('|');
        QStringList expected{QString("记录：%1").arg(rows.size())};
        for (int t = 0; t < w->desc().totals.size(); ++t)
            expected << w->desc().list.column(w->desc().totals.at(t).column)->caption + "：" +
                            (totals.value(t).isEmpty() ? QStringLiteral("0") : totals.value(t));
        QCOMPARE(bar(*w, labels), expected);
    }
}

void TestStatistics::partsMergeKindsAndSpellings_data()
{
    // `groupBy` is the grouping expression. A non-empty preKey and preTable make the group read in
    // two stages by the item key, and `apart` multiplies the item keys.
    QTest::addColumn<QString>("groupBy");
    QTest::addColumn<QString>("preKey");
    QTest::addColumn<QString>("preTable");
    QTest::addColumn<int>("collation");
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("apart");   // the items' keys multiplied by it
    // The CASE mixes every kind of key: NULL, the whole number 2, the fraction 1.5, the negative
    // number -3 and warehouse texts.
    const QString kinds = "CASE UCG.theJSR WHEN 'Li' THEN NULL WHEN 'LI' THEN 2 WHEN 'li' THEN 1.5 "
                          "WHEN '' THEN -3 ELSE UCG.theCK END";
    // Binary compares byte by byte and NoCase ignores Latin case; the CASE mixture and the
    // expression use Binary.
    const int binary = int(lists::Collation::Binary), noCase = int(lists::Collation::NoCase);
    for (int keys : {1, 2, 6}) {
        QTest::addRow("NULL, numbers and texts, parts of %d", keys) << kinds << "" << "" << binary << keys << 1;
        QTest::addRow("a text column, spellings, parts of %d", keys) << "UCG.theJSR" << "" << "" << noCase << keys << 1;
        QTest::addRow("an expression of it, byte by byte, parts of %d", keys)
            << "UCG.theJSR || ''" << "" << "" << binary << keys << 1;
        QTest::addRow("a quantity, parts of %d", keys) << "UCG_List.theCount" << "" << "" << binary << keys << 1;
        // The first stage groups by UCG_List.theID and the names are then read from UCL by those
        // keys.
        QTest::addRow("two stages by the item, parts of %d", keys)
            << "UCL.theName" << "UCG_List.theID" << "UCL" << noCase << keys << 1;
        QTest::addRow("two stages by the unit, parts of %d", keys)
            << "UCL.theUnit" << "UCG_List.theID" << "UCL" << noCase << keys << 1;
        // Names read by their keys rather than by a range of them.
        QTest::addRow("two stages by the item, records far apart, parts of %d", keys)
            << "UCL.theName" << "UCG_List.theID" << "UCL" << noCase << keys << 1000;
    }
}

// The merge of the parts' groups against one statement over values of
// every kind: NULL first, numbers by value (whole and fractional), texts of
// a text column without regard to Latin case and of an expression byte by
// byte; sums and counts added up, the totals the sums of the groups.
void TestStatistics::partsMergeKindsAndSpellings()
{
    QFETCH(QString, groupBy);
    QFETCH(QString, preKey);
    QFETCH(QString, preTable);
    QFETCH(int, collation);
    QFETCH(int, keys);
    QFETCH(int, apart);
    testkit::Env env("2024-02-29");
    seedMany(env);
    // Item ids and line references are multiplied alike, so the join UCG_List.theID = UCL.ID still
    // holds. With apart = 1 nothing changes.
    env.conn().exec("UPDATE UCL SET ID = ID * ?", {apart});
    env.conn().exec("UPDATE UCG_List SET theID = theID * ?", {apart});
    lists::setPartKeys(keys);
    auto restore = qScopeGuard([] { lists::setPartKeys(0); });
    // A hand-built select of group key, line count, quantity sum and money sum over the live
    // purchases, read in parts of UCG documents.
    lists::Select s;
    s.columns = {lists::col("g", groupBy, "组"), lists::col("n", "COUNT(UCG_List.ID)", "行数"),
                 lists::col("q", "SUM(UCG_List.theCount)", "数量"), lists::col("m", "SUM(UCG_List.theMoney)", "金额")};
    s.columns[0].collation = lists::Collation(collation);
    s.from = lists::partFrom("UCG", {{"UCG_List", "UCG_List.theNum = UCG.theNum"}, {"UCL", "UCG_List.theID = UCL.ID"}});
    s.where = "UCG.theDel = '否'";
    s.groupBy = groupBy;
    s.preKey = preKey;
    s.preTable = preTable;
    s.partTable = "UCG";
    // Each total names its column alias and repeats that column's aggregate expression.
    const QVector<lists::Total> totals{{"n", s.columns.at(1).expr}, {"q", s.columns.at(2).expr}, {"m", s.columns.at(3).expr}};
    // Clearing the part table yields the single-statement reference built from the same select.
    lists::Select one = s;
    one.partTable.clear();
    // Three where clauses are tried: none, dates before 2024-01-15, and one that matches nothing.
    for (const lists::Where &where : {lists::Where{}, lists::Where{" AND (UCG.myDate < ?) ", {"2024-01-15"}},
                                      lists::Where{" AND (UCG.myDate > ?) ", {"2099-01-01"}}}) {
        const lists::Groups g = lists::readGroups(env.conn(), s, where, totals);
        QStringList rows;
        for (qsizetype i = 0; i < g.rows.size(); ++i) {
            QStringList cells;
            for (const QVariant &v : g.rows.at(i))
                cells << db::valueToText(v);
            rows << cells.join('|');
        }
        QCOMPARE(foldedRows(rows), foldedRows(env.rows(lists::selectSql(one, where), where.params)));
        QStringList sums;
        for (const QVariant &v : g.totals)
            sums << db::valueToText(v);
        // Totals must equal the reference totals statement, cell by cell, as one '|'-joined row.
        QCOMPARE(sums.join('|'), env.rows(lists::totalsSql(one, totals, where), where.params).value(0));
    }
}

// The groups shown sort both ways as the grid's model sorts any rows (a
// 统计's titles do not sort it), ties in the order the statement gives
// them; the current row reads the row it shows; the next 查询, under
// another grouping, shows that grouping's groups in the statement's order,
// and the one after it the first grouping's again.
void TestStatistics::titleSortOfTheGroups()
{
    // The seeded purchases give enough rows under every grouping for sorting to be meaningful.
    testkit::Env env("2024-02-29");
    seedMany(env);
    std::unique_ptr<StatWindow> w(open("TfrmTJ_CG"));
    // Reference rows come from the single grouped statement under the window's current where
    // clause, with keys folded.
    auto oneStatement = [&] {
        lists::Select one = w->desc().list;
        one.partTable.clear();
        return foldedRows(env.rows(lists::selectSql(one, w->myWhere()), w->myWhere().params));
    };
    // Sorts by the numeric value of one column. stable_sort keeps equal values in the statement's
    // order, which is what the model must show for ties.
    auto sortedBy = [](QStringList rows, int column, bool ascending) {
        std::stable_sort(rows.begin(), rows.end(), [&](const QString &a, const QString &b) {
            const double x = a.section('|', column, column).toDouble(), y = b.section('|', column, column).toDouble();
            return ascending ? x < y : x > y;
        });
        return rows;
    };
    // The grouping changes from 单号 to 供应商 and back, so each run must replace the previous sort and
    // show the statement's order again.
    for (const char *group : {"单号", "供应商", "单号"}) {
        w->groupCombo()->setCurrentText(QString::fromUtf8(group));
        w->BitBtn1Click();
        const QStringList rows = oneStatement();
        // At least three groups, so both sort directions give distinguishable orders.
        QVERIFY(rows.size() >= 3);
        QCOMPARE(foldedRows(shown(*w->headerModel())), rows);
        // The money sum is the last column.
        const int money = w->headerModel()->columnCount() - 1;
        w->headerModel()->sort(money, Qt::AscendingOrder);
        QCOMPARE(foldedRows(shown(*w->headerModel())), sortedBy(rows, money, true));
        w->headerModel()->sort(money, Qt::DescendingOrder);
        const QStringList descending = sortedBy(rows, money, false);
        QCOMPARE(foldedRows(shown(*w->headerModel())), descending);
        w->headerGrid()->setCurrentIndex(w->headerModel()->index(1, 0));
        // After sorting, row 1 of the grid reads the key of the second row in descending order,
        // not the row that was second before sorting.
        QCOMPARE(testkit::folded(w->current(w->headerModel()->columns().value(0))), descending.at(1).section('|', 0, 0));
    }
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestStatistics::failedRunClearsTheBar_data()
{
    // `how` tells testkit::replaceDatabaseFile how to replace the database file under the open
    // connection.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("how");
    QTest::newRow("purchases, file moved away") << "TfrmTJ_CG" << "move";
    QTest::newRow("purchases, another file renamed over it") << "TfrmTJ_CG" << "rename";
    QTest::newRow("productions, file deleted") << "TfrmTJ_SC" << "delete";
}

// A 统计 refused because the file was replaced under the program: the error
// box, no group, and a blank totals bar; the export writes no row and an
// empty 合计, not the sums of the run before.
void TestStatistics::failedRunClearsTheBar()
{
    QFETCH(QString, form);
    QFETCH(QString, how);
    testkit::Env env;
    seedPurchases(env);
    // A production is saved as well, so the production window also has rows before the file is
    // replaced.
    saveDoc(reg::Doc::SC, "2024-01-02", {{"CLCount", 10}, {"CLMoney", 100}, {"SPCount", 2}, {"SPMoney", 300}});
    rt.theCompany = QStringLiteral("星辰机械");
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/统计.xlsx";
    std::unique_ptr<StatWindow> w(open(form));
    // The export adds 序号 in front of the description's columns.
    const int columns = int(w->desc().list.columns.size()) + 1;   // with 序号
    // The first run succeeds, so the bar and the grid hold results that the failed run must clear.
    w->BitBtn1Click();
    QVERIFY(w->headerModel()->rowCount() > 0);
    QVERIFY(w->totalTexts().first() != "记录：0");

    testkit::replaceDatabaseFile(env, how);
    w->BitBtn1Click();
    // The refused run shows exactly one box, an error whose text starts with shell::kFileReplaced.
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.last().kind, ui::BoxKind::Error);
    QVERIFY2(env.messages.last().startsWith(shell::kFileReplaced), qPrintable(env.messages.last()));
    QCOMPARE(w->headerModel()->rowCount(), 0);
    // Every bar label is blank after the failure, not 0 and not the earlier totals.
    for (const QString &text : w->totalTexts())
        QCOMPARE(text, QString());
    QVERIFY(w->totals().isEmpty());

    // Export still writes a file after the failure, but with no body row.
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    QCOMPARE(s.lastRow, 2);
    QStringList total{"合计"};
    // The expected 合计 row is padded with empty cells to the full column count, including 序号.
    while (total.size() < columns)
        total << "";
    QCOMPARE(testkit::rowTexts(s, 2, columns), total);
}

// QTEST_MAIN supplies main(), which creates the application object and runs every test slot of
// TestStatistics.
QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
