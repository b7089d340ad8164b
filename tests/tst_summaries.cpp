// The material and product summaries: the quantities per item and the
// stock over all warehouses, the 营业日期 box, the item criteria, the
// workbook (columns A to N, 合计), the export right and the menu.
#include "app/formlist.h"
#include "documents/effects.h"
#include "documents/ledger/ledger.h"
#include "lists/filterpanel.h"
#include "lists/groupread.h"
#include "reports/summary.h"
#include "shell/frmmain.h"
#include "tests/testkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

// Tests for the material and product summary dialogs, TfrmBB_CL and TfrmBB_SP. Each slot opens an
// Env on a fixed business date and seeds items and a partner with seed(). It then saves documents
// through docs::save, so that their ledger effects update stock, and calls myRun. myRun reads the
// item list and, when rt.theUserE allows the export, writes the workbook that testkit::readBack
// opens. Company and rights are set on rt before myRun. The last slot checks that reading in
// parts, sized by lists::setPartKeys, gives the same quantities as one plain SQL statement.
class TestSummaries : public QObject {
    Q_OBJECT
private slots:
    void dialogAndEmptySheet();
    void materialQuantities();
    void periodBox();
    void criteria_data();
    void criteria();
    void productSummary();
    void noExportRight();
    void menuOpensDialogs();
    void partsGiveTheOneStatement_data();
    void partsGiveTheOneStatement();
};

namespace {

// Item and partner ids returned by the Env helpers; 0 means not seeded.
struct Fx {
    qint64 plate = 0, screw = 0, paint = 0, gone = 0, desk = 0, chair = 0, partner = 0;
};

// Materials, newest last: plate (code 000123), screw, paint, a deleted
// one; products desk and chair; one partner.
Fx seed(testkit::Env &env)
{
    Fx f;
    for (const char *n : {"板材", "五金"})
        env.conn().exec("INSERT INTO ST_CL (theName, Remark) VALUES (?, '')", {QString::fromUtf8(n)});
    env.conn().exec("INSERT INTO SU_CL (theName, Remark) VALUES ('张', '')");
    // The code "000123" starts with zeros, to show that the sheet writes codes as text.
    f.plate = env.addItem("UCL", "000123", "钢板", 2.5);
    f.screw = env.addItem("UCL", "CL000002", "螺丝", 0.1);
    f.paint = env.addItem("UCL", "CL000003", "油漆", 10);
    f.gone = env.addItem("UCL", "CL000004", "旧料", 1);
    f.desk = env.addItem("USP", "SP000001", "书桌", 100);
    f.chair = env.addItem("USP", "SP000002", "椅子", 50);
    env.conn().exec("UPDATE UCL SET theType = '板材', theUnit = '张', theF3 = 'Q235', theF4 = '2mm', Remark = '进口', "
                    "thePY = 'GB' WHERE ID = ?", {f.plate});
    env.conn().exec("UPDATE UCL SET theType = '五金', thePY = 'LS' WHERE ID = ?", {f.screw});
    // The soft-deleted material never lists, though its lines and stock rows still exist.
    env.conn().exec("UPDATE UCL SET theDel = '是' WHERE ID = ?", {f.gone});
    // The default partner of every document that save() is not given another partner for.
    f.partner = env.addPartner("星辰商贸");
    return f;
}

// A live document of `code` dated `date` with the given lines (production:
// `lines` for the materials, `products` for the products).
QString save(const Fx &f, const char *code, const QString &date, const QVector<docs::Line> &lines,
             const QVector<docs::Line> &products = {}, qint64 partner = -1)
{
    docs::NewDocument d;
    // reg::byCode gives the document type for a code such as "CG" or "SC".
    d.type = reg::byCode(QString::fromLatin1(code));
    // One header serves every document kind, so it carries the fields of all of them.
    d.header = {{"myDate", date}, {"UID", partner < 0 ? f.partner : partner}, {"theCK", "材料仓库"}, {"theJSR", ""},
                {"theCount", 0}, {"theMoney", 0}, {"theSJ", 0}, {"theMW", ""}, {"theMT", "现金"}, {"Remark", ""},
                {"theLYR", ""}, {"theCL", "否"}, {"theCLCK", "材料仓库"}, {"theWCR", ""}, {"CLCK", "材料仓库"},
                {"SPCK", "商品仓库"}, {"CLCount", 0}, {"CLMoney", 0}, {"SPCount", 0}, {"SPMoney", 0}, {"JHDate", date},
                {"theRK", "二号库"}, {"theGHR", ""}, {"theCKR", ""}, {"theRKR", ""}, {"theJGS", ""}, {"theWLF", 0},
                {"theJGF", 0}};
    // lines[0] holds the material lines and lines[1] the product lines.
    d.lines[0] = lines;
    d.lines[1] = products;
    QString num;
    // If the save fails, a warning is logged and the empty number is returned;
    // partsGiveTheOneStatement checks for that.
    if (!dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }))
        qWarning() << "save failed" << code;
    return num;
}

docs::Line line(qint64 item, double count)
{
    // The second field is 1 and count fills the last two; the purchases in materialQuantities then
    // show the plate at price 1.
    return {item, 1, count, count};
}

QString exportPath(testkit::Env &env)
{
    QDir().mkpath(env.home() + "Export");
    return env.home() + "Export/hz.xlsx";
}

// "code:J,K,L,M,N" of every item row of a sheet.
QStringList sheetRows(const xlsx::Sheet &s)
{
    QStringList out;
    // Item rows start at row 2, after the title and headings, and stop at 合计; mid(9) keeps columns
    // J to N, e.g. "CL000002:100,0,0,7,93".
    for (int r = 2; r <= s.lastRow && s.text(r, 0) != "合计"; ++r)
        out << s.text(r, 2) + ":" + testkit::rowTexts(s, r, 14).mid(9).join(",");
    return out;
}

QStringList listed(const summary::SummaryDialog &d)
{
    QStringList out;
    for (int r = 0; r < d.items()->rowCount(); ++r)
        out << d.items()->text(r, "theNum");
    return out;
}

} // namespace

// The dialog as it opens, and a run that lists nothing: title, headings,
// 合计 in row 3 with 0 under J to N.
void TestSummaries::dialogAndEmptySheet()
{
    // The business date 2024-03-31 fixes the default period.
    testkit::Env env("2024-03-31");
    rt.theCompany = QStringLiteral("星辰机械");
    TfrmBB_CL d;
    QCOMPARE(d.windowTitle(), QStringLiteral("材料汇总统计"));
    QCOMPARE(d.size(), QSize(720, 200));
    QCOMPARE(d.panel()->title(), QStringLiteral("统计条件"));
    QStringList boxes;
    for (int i = 0; i < d.panel()->count(); ++i)
        boxes << d.panel()->checkBox(i)->objectName() + "=" + d.panel()->checkBox(i)->text() +
                     (d.panel()->checkBox(i)->isChecked() ? "✓" : "");
    QCOMPARE(boxes, (QStringList{"CheckBox1=营业日期", "CheckBox2=材料分类", "CheckBox3=材料编号", "CheckBox4=材料名称",
                                 "CheckBox5=" + rt.theCLF3, "CheckBox6=" + rt.theCLF4, "CheckBox7=单        位",
                                 "CheckBox8=备        注"}));
    // The default start is one month before the business date, limited to February's last day:
    // 2024-02-29.
    QCOMPARE(d.panel()->dateFrom(summary::kPeriod)->date(), QDate(2024, 2, 29));
    QCOMPARE(d.panel()->dateTo(summary::kPeriod)->date(), QDate(2024, 3, 31));
    QVERIFY(d.BitBtn1->isDefault());

    const QString path = exportPath(env);
    QCOMPARE(d.myRun(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    // The title spans A to N, one column for each of the fourteen headings.
    QCOMPARE(s.merged, QStringList{"A1:N1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械材料汇总表"));
    QCOMPARE(testkit::rowTexts(s, 1, 15), (QStringList{"序号", "材料分类", "材料编号", "材料名称", rt.theCLF3, rt.theCLF4, "单位",
                                              "单价", "备注", "采购数量", "生产数量", "领用数量", "报损数量", "库存数量", ""}));
    // With no items, 合计 comes right after the headings with 0 under each quantity.
    QCOMPARE(testkit::rowTexts(s, 2, 14), (QStringList{"合计", "", "", "", "", "", "", "", "", "0", "0", "0", "0", "0"}));
    QCOMPARE(s.lastRow, 2);
    QVERIFY(s.cell(2, 13).border);
    const QList<double> widths{4, 10, 10, 28, 10, 10, 8, 8, 10, 8, 8, 8, 8, 8};
    for (int c = 0; c < widths.size(); ++c)   // characters plus Excel's padding
        QVERIFY2(s.widths.value(c) >= widths.at(c) && s.widths.value(c) < widths.at(c) + 1, qPrintable(QString::number(c)));
    QVERIFY(env.messages.boxes.isEmpty());
}

// Each quantity from its own document kind, live documents only; stock
// summed over the warehouses; a purchase counts while its partner row
// exists, deleted or not; other kinds never count.
void TestSummaries::materialQuantities()
{
    testkit::Env env("2024-03-31");
    const Fx f = seed(env);
    const qint64 dropped = env.addPartner("旧客户");
    // The plate's 采购数量 becomes 2.5 + 1 = 3.5; the 1000 and 500 purchases below drop out.
    save(f, "CG", "2024-03-01", {line(f.plate, 2.5), line(f.screw, 100)});
    save(f, "CG", "2024-03-02", {line(f.plate, 1)});
    save(f, "CG", "2024-03-03", {line(f.plate, 1000)}, {}, dropped);
    env.conn().exec("DELETE FROM SUnits WHERE ID = ?", {dropped});   // that purchase drops out
    env.conn().exec("UPDATE SUnits SET theDel = '是' WHERE ID = ?", {f.partner});   // these stay
    const QString gone = save(f, "CG", "2024-03-04", {line(f.plate, 500)});
    // The removed purchase is no longer live, so its 500 does not count.
    QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, *reg::byCode("CG"), gone); }));
    save(f, "SC", "2024-03-05", {line(f.plate, 4), line(f.paint, 0.5)}, {line(f.desk, 1)});
    save(f, "CLY", "2024-03-06", {line(f.plate, 3)});
    save(f, "CBS", "2024-03-07", {line(f.screw, 7)});
    // Each of these kinds moves 10000 of plate, yet none of them reaches J to M.
    for (const char *other : {"CT", "CXS", "CXT", "CGH", "CDB", "CBCP", "CWFO", "CWFI"})
        save(f, other, "2024-03-08", {line(f.plate, 10000)});
    ledger::mySaveKC_CL(env.conn(), "二号库", f.plate, 4);

    rt.theCompany = QStringLiteral("星辰机械");
    TfrmBB_CL d;
    const QString path = exportPath(env);
    QCOMPARE(d.myRun(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    // The plate lies in two warehouses (the transfer and the direct move).
    QCOMPARE(env.rows("SELECT theCK, theCount FROM UCL_KC WHERE CLID = ? ORDER BY theCK", {f.plate}),
             (QStringList{"二号库|10004", "材料仓库|996.5"}));
    // Newest first. Paint has 生产数量 0.5 and stock −0.5; screw has 100 − 7 = 93; plate's stock is
    // 10004 + 996.5 = 11000.5.
    QCOMPARE(sheetRows(s), (QStringList{"CL000003:0,0.5,0,0,-0.5", "CL000002:100,0,0,7,93", "000123:3.5,4,3,0,11000.5"}));
    QCOMPARE(testkit::rowTexts(s, 2, 9), (QStringList{"1", "", "CL000003", "油漆", "", "", "", "10", ""}));
    // The purchases set the plate's price to 1.
    QCOMPARE(testkit::rowTexts(s, 4, 9), (QStringList{"3", "板材", "000123", "钢板", "Q235", "2mm", "张", "1", "进口"}));
    QVERIFY(s.cell(4, 2).isText);   // the code keeps its zeros
    QCOMPARE(s.cell(4, 0).hAlign, QStringLiteral("center"));
    // Column sums: J 100 + 3.5 = 103.5, K 0.5 + 4 = 4.5, N −0.5 + 93 + 11000.5 = 11093.
    QCOMPARE(testkit::rowTexts(s, 5, 14).mid(9), (QStringList{"103.5", "4.5", "3", "7", "11093"}));
    QCOMPARE(s.text(5, 0), QStringLiteral("合计"));
    QCOMPARE(s.lastRow, 5);
    QVERIFY(env.messages.boxes.isEmpty());
}

// 营业日期 unticked counts every date; changing a date ticks it and the
// four line quantities keep to the range, the stock does not; a range
// that ends before it starts counts nothing.
void TestSummaries::periodBox()
{
    testkit::Env env("2024-03-31");
    const Fx f = seed(env);
    // The screw's purchases come to 1 + 2 + 4 = 7, and 0.25 goes out on 02-29, leaving a stock of
    // 6.75.
    save(f, "CG", "2024-01-31", {line(f.screw, 1)});
    save(f, "CG", "2024-02-01", {line(f.screw, 2)});
    save(f, "CLY", "2024-02-29", {line(f.screw, 0.25)});
    save(f, "CG", "2024-03-01", {line(f.screw, 4)});
    TfrmBB_CL d;
    const QString path = exportPath(env);
    auto screw = [&] {
        d.myRun(path);
        // Row 1 of the sheet is the screw; paint comes before it and the plate after it.
        return sheetRows(testkit::readBack(path)).value(1);
    };
    QCOMPARE(screw(), QStringLiteral("CL000002:7,0,0.25,0,6.75"));
    // Changing a date ticks 营业日期.
    d.panel()->dateFrom(summary::kPeriod)->setDate(QDate(2024, 2, 1));
    QVERIFY(d.panel()->checkBox(summary::kPeriod)->isChecked());
    d.panel()->dateTo(summary::kPeriod)->setDate(QDate(2024, 2, 29));
    // 02-01 to 02-29 includes both ends: purchase 2 and use 0.25.
    QCOMPARE(screw(), QStringLiteral("CL000002:2,0,0.25,0,6.75"));
    // From 03-01 to 02-29 the range is reversed, so the four quantities are 0 while the stock
    // stays 6.75.
    d.panel()->dateFrom(summary::kPeriod)->setDate(QDate(2024, 3, 1));
    QCOMPARE(screw(), QStringLiteral("CL000002:0,0,0,0,6.75"));
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestSummaries::criteria_data()
{
    // An action is either "index=value" or "tick n", which only ticks box n; index 0 is 营业日期.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("nothing ticked") << QStringList{} << QStringList{"CL000003", "CL000002", "000123"};
    QTest::newRow("category") << QStringList{"1=五金"} << QStringList{"CL000002"};
    // Ticking the category with nothing chosen keeps only paint, the one live item without a
    // category.
    QTest::newRow("category ticked, nothing chosen") << QStringList{"tick 1"} << QStringList{"CL000003"};
    // "0012" matches inside "000123".
    QTest::newRow("code") << QStringList{"2=0012"} << QStringList{"000123"};
    QTest::newRow("name") << QStringList{"3=油"} << QStringList{"CL000003"};
    // "ls" matches the screw's thePY 'LS'.
    QTest::newRow("input code") << QStringList{"3=ls"} << QStringList{"CL000002"};
    QTest::newRow("attributes") << QStringList{"4=Q2", "5=2mm"} << QStringList{"000123"};
    QTest::newRow("unit") << QStringList{"6=张"} << QStringList{"000123"};
    QTest::newRow("remark") << QStringList{"7=进"} << QStringList{"000123"};
    // No item is both in 板材 and named with 螺.
    QTest::newRow("together") << QStringList{"1=板材", "3=螺"} << QStringList{};
    QTest::newRow("quote in a name") << QStringList{"3=O'Brien"} << QStringList{};
}

// The item criteria combine with AND; live items only, newest first.
void TestSummaries::criteria()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, codes);
    testkit::Env env("2024-03-31");
    seed(env);
    // Without the export right, myRun returns Denied once the list is read, so no file is needed.
    rt.theUserE = QStringLiteral("否");   // the item list only
    TfrmBB_CL d;
    for (const QString &action : actions) {
        if (action.startsWith("tick ")) {
            d.panel()->checkBox(action.mid(5).toInt())->setChecked(true);
            continue;
        }
        const int i = action.section('=', 0, 0).toInt();
        const QString v = action.section('=', 1);
        // A criterion is either a combo box or an edit; setting either must tick its box.
        if (d.panel()->combo(i))
            testkit::choose(d.panel()->combo(i), v);
        else
            d.panel()->edit(i)->setText(v);
        QVERIFY(d.panel()->checkBox(i)->isChecked());
    }
    QCOMPARE(d.myRun(QString()), lists::ExportResult::Denied);
    QCOMPARE(listed(d), codes);
    QVERIFY(env.messages.boxes.isEmpty());
}

// The product summary: production output, completions, sales and losses.
void TestSummaries::productSummary()
{
    testkit::Env env("2024-03-31");
    const Fx f = seed(env);
    // This production makes desk 2 and chair 3.
    save(f, "SC", "2024-03-01", {line(f.plate, 1)}, {line(f.desk, 2), line(f.chair, 3)});
    save(f, "SWC", "2024-03-02", {line(f.desk, 5)});
    save(f, "XS", "2024-03-03", {line(f.desk, 1.5)});
    save(f, "SBS", "2024-03-04", {line(f.chair, 1)});
    for (const char *other : {"XT", "SCG", "SCT", "SDB", "DD"})
        save(f, other, "2024-03-05", {line(f.desk, 100)});
    // Chair stock is 10 from this row, plus 3 made, minus 1 lost: 12.
    env.conn().exec("INSERT INTO USP_KC (theCK, SPID, theCount) VALUES ('二号库', ?, 10)", {f.chair});
    rt.theCompany = QStringLiteral("星辰机械");
    TfrmBB_SP d;
    QCOMPARE(d.windowTitle(), QStringLiteral("商品汇总统计"));
    // Indices 1 and 4 are used because index 0 is 营业日期.
    QCOMPARE(d.panel()->checkBox(1)->text() + d.panel()->checkBox(4)->text(), "商品分类" + rt.theSPF3);
    const QString path = exportPath(env);
    QCOMPARE(d.myRun(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械商品汇总表"));
    QCOMPARE(testkit::rowTexts(s, 1, 14).mid(1, 4), (QStringList{"商品分类", "商品编号", "商品名称", rt.theSPF3}));
    QCOMPARE(testkit::rowTexts(s, 1, 14).mid(9), (QStringList{"生产数量", "完成数量", "销售数量", "报损数量", "库存数量"}));
    // The desk's stock is read from USP_KC rather than written out by hand.
    const QString deskStock = env.scalar("SELECT SUM(theCount) FROM USP_KC WHERE SPID = ?", {f.desk});
    QCOMPARE(sheetRows(s), (QStringList{"SP000002:3,0,0,1,12", "SP000001:2,5,1.5,0," + deskStock}));
    QVERIFY(env.messages.boxes.isEmpty());
}

// Without the export right 统计 reads the list and writes nothing, silently.
void TestSummaries::noExportRight()
{
    testkit::Env env("2024-03-31");
    seed(env);
    rt.theUserE = QStringLiteral("否");
    TfrmBB_SP d;
    const QString path = exportPath(env);
    QCOMPARE(d.myRun(path), lists::ExportResult::Denied);
    // Both live products are read even though nothing is written.
    QCOMPARE(d.items()->rowCount(), 2);
    QVERIFY(!QFile::exists(path));
    QVERIFY(env.messages.boxes.isEmpty());
}

// Both summaries open modally from the 报表 menu on a fresh database.
void TestSummaries::menuOpensDialogs()
{
    testkit::Env env;
    app::registerForms();
    TfrmMain main;
    for (const char *item : {"N171", "N172"}) {
        QString seen;
        bool variableSet = false;
        // The zero timer fires inside the modal loop that trigger() starts, and finds the dialog
        // as the active modal widget.
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<summary::SummaryDialog *>(QApplication::activeModalWidget())) {
                seen = d->windowTitle();
                // While the dialog is open, its global variable points at it and its parent is the
                // main window.
                QWidget *variable = qstrcmp(item, "N171") == 0 ? static_cast<QWidget *>(frmBB_CL) : frmBB_SP;
                variableSet = variable == d && d->parentWidget() == &main;
                // 统计 runs first without the export right, so nothing is written; BitBtn2 then ends
                // the dialog and trigger() returns.
                rt.theUserE = QStringLiteral("否");
                d->BitBtn1->click();
                rt.theUserE = QStringLiteral("是");
                d->BitBtn2->click();
            }
        });
        main.menuItem(QString::fromLatin1(item))->trigger();
        QCOMPARE(seen, QString(qstrcmp(item, "N171") == 0 ? "材料汇总统计" : "商品汇总统计"));
        QVERIFY(variableSet);
    }
    // Closed dialogs are freed; their variables fall back to null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!frmBB_CL && !frmBB_SP);
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestSummaries::partsGiveTheOneStatement_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("keys");
    QTest::addColumn<bool>("period");
    // 2 sides × 3 part sizes × 2 period settings give twelve rows.
    for (int side : {int(summary::Side::Material), int(summary::Side::Product)})
        for (int keys : {1, 2, 5})
            for (bool period : {false, true})
                QTest::addRow("%s, parts of %d documents%s", side == int(summary::Side::Material) ? "materials" : "products",
                              keys, period ? ", 营业日期" : "")
                    << side << keys << period;
}

// The quantities read in parts of a few documents (and stock rows) each
// are those of one statement of plain SQL over every line, item by item.
void TestSummaries::partsGiveTheOneStatement()
{
    QFETCH(int, side);
    QFETCH(int, keys);
    QFETCH(bool, period);
    testkit::Env env("2024-03-31");
    const Fx f = seed(env);
    const qint64 dropped = env.addPartner("旧客户");
    // The deleted material is included, so its lines exist but must not be listed.
    const qint64 materials[] = {f.plate, f.screw, f.paint, f.gone}, products[] = {f.desk, f.chair};
    for (int d = 0; d < 14; ++d) {
        // Fourteen dates, four days apart from 2024-02-01; the last is 2024-03-24.
        const QString date = QDate(2024, 2, 1).addDays(d * 4).toString("yyyy-MM-dd");
        auto lines = [&](const qint64 *items, int n) {
            QVector<docs::Line> out;
            // d % 3 + 1 lines with rotating items, e.g. d = 2 gives counts 0.3, 0.63 and 0.97
            // after rounding.
            for (int l = 0; l <= d % 3; ++l)
                out << line(items[(d + l) % n], db::roundMoney(0.1 * (d + 1) + l / 3.0));
            return out;
        };
        QVector<std::pair<const char *, QString>> made{
            {"CG", save(f, "CG", date, lines(materials, 4), {}, d % 5 == 2 ? dropped : -1)},
            {"SC", save(f, "SC", date, lines(materials, 4), lines(products, 2))},
            {"CLY", save(f, "CLY", date, lines(materials, 4))},
            {"SWC", save(f, "SWC", date, lines(products, 2))},
            {"XS", save(f, "XS", date, lines(products, 2), {}, d % 5 == 2 ? dropped : -1)}};
        // Odd dates also get a loss document on each side.
        if (d % 2)
            made << std::pair{"CBS", save(f, "CBS", date, lines(materials, 4))}
                 << std::pair{"SBS", save(f, "SBS", date, lines(products, 2))};
        for (const auto &[code, num] : std::as_const(made)) {
            QVERIFY2(!num.isEmpty(), code);
            // For d = 1, 5, 9 and 13 every document of the date is removed, so it stays in the
            // tables but is not live.
            if (d % 4 == 1)
                QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, *reg::byCode(QLatin1String(code)), num); }));
        }
    }
    env.conn().exec("DELETE FROM SUnits WHERE ID = ?", {dropped});
    // Stock rows in two more warehouses, e.g. 1.25 × id, rounded, so that Q5 sums several rows per
    // item.
    for (const char *store : {"二号库", "三号库"})
        for (const qint64 m : materials)
            ledger::mySaveKC_CL(env.conn(), QString::fromUtf8(store), m, db::roundMoney(m * 1.25));

    // Reads go in parts of `keys` documents; the guard resets this on every exit, so later tests
    // read normally.
    lists::setPartKeys(keys);
    auto restore = qScopeGuard([] { lists::setPartKeys(0); });
    rt.theUserE = QStringLiteral("否");   // the item list only
    const auto s = summary::Side(side);
    std::unique_ptr<summary::SummaryDialog> d(s == summary::Side::Material ? static_cast<summary::SummaryDialog *>(new TfrmBB_CL)
                                                                            : new TfrmBB_SP);
    if (period) {
        d->panel()->dateFrom(summary::kPeriod)->setDate(QDate(2024, 2, 10));
        d->panel()->dateTo(summary::kPeriod)->setDate(QDate(2024, 3, 10));
    }
    const quint64 before = env.conn().statementCount();
    QCOMPARE(d->myRun(QString()), lists::ExportResult::Denied);
    // More than ten statements show that the read really went in parts.
    QVERIFY(env.conn().statementCount() - before > 10);   // read in parts indeed
    QStringList got;
    for (int r = 0; r < d->items()->rowCount(); ++r) {
        QStringList cells{d->items()->text(r, "theNum")};
        for (int q = 1; q <= 5; ++q)
            cells << d->items()->text(r, QString("Q%1").arg(q));
        got << cells.join('|');
    }

    // Each quantity a grouped subquery of every line, joined to the items.
    const bool material = s == summary::Side::Material;
    QString sql = "SELECT I.theNum";
    QString joins;
    db::Params params;
    for (int i = 0; i < 4; ++i) {
        // info() gives each of the four line quantities its document type, line table and whether
        // a partner join applies.
        const summary::LineQuantity &q = summary::info(s).quantities[i];
        const reg::DocType &t = reg::get(q.doc);
        sql += QString(", COALESCE(Q%1.q, 0)").arg(i + 1);
        joins += QString(" LEFT JOIN (SELECT L.theID AS id, SUM(L.theCount) AS q FROM %1 L INNER JOIN %2 H ON L.theNum = H.theNum")
                     .arg(QLatin1String(t.lines[q.lineTable]), QLatin1String(t.header));
        // The inner join drops a line whose partner row no longer exists.
        if (q.partnerJoin)
            joins += " INNER JOIN SUnits P ON H.UID = P.ID";
        joins += " WHERE H.theDel = '否'";
        if (period) {
            joins += " AND H.myDate BETWEEN ? AND ?";
            // One pair of parameters is added per subquery, in the order of the placeholders.
            params << "2024-02-10" << "2024-03-10";
        }
        joins += QString(" GROUP BY L.theID) Q%1 ON Q%1.id = I.ID").arg(i + 1);
    }
    // Q5 sums stock over every warehouse, ignoring the period; only live items are kept, newest id
    // first, as in the dialog.
    sql += ", COALESCE(Q5.q, 0) FROM " + QString(material ? "UCL" : "USP") + " I" + joins +
           QString(" LEFT JOIN (SELECT %1 AS id, SUM(theCount) AS q FROM %2 GROUP BY %1) Q5 ON Q5.id = I.ID")
               .arg(material ? "CLID" : "SPID", material ? "UCL_KC" : "USP_KC") +
           " WHERE I.theDel = '否' ORDER BY I.ID DESC";
    const QStringList expected = env.rows(sql, params);
    QCOMPARE(got, expected);
    // Three live materials, or two products.
    QCOMPARE(got.size(), material ? 3 : 2);
    QVERIFY(env.messages.boxes.isEmpty());
}

QTEST_MAIN(TestSummaries)
#include "tst_summaries.moc"
