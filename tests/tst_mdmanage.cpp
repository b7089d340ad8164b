// The master-data list windows: their words, the filter clauses in the
// order of the panel, soft delete, 修改 through the entry forms, the label
// commands under the print right, the settlement hand-over of the partner
// window, the Excel export read back, and the menu wiring.
#include "app/formlist.h"
#include "documents/entry/purchaseforms.h"
#include "documents/ledger/ledger.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/frmsp_cl.h"
#include "masterdata/frmunits_in.h"
#include "masterdata/mdmanage.h"
#include "platform/report/render.h"
#include "platform/workbook.h"
#include "platform/xlsx.h"
#include "shell/datamodule/statements.h"
#include "shell/pictures.h"
#include "shell/datamodule/lookups.h"
#include "shell/forms.h"
#include "shell/schema/menu.h"
#include "tests/testkit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <optional>

// One QtTest class whose private slots are the test cases; QtTest runs each slot that has a
// matching _data slot once per row that the _data slot adds, and runs the others once.
class TestMdManage : public QObject {
    Q_OBJECT
private slots:
    void windowsShowTheirWords_data();
    void windowsShowTheirWords();
    void filterClausesInOrder_data();
    void filterClausesInOrder();
    void softDeleteHidesEverywhere_data();
    void softDeleteHidesEverywhere();
    void modifyRefreshesTheWindow_data();
    void modifyRefreshesTheWindow();
    void labelsObeyThePrintRight();
    void picturesAndBill();
    void settlementNeedsABalanceAboveZero_data();
    void settlementNeedsABalanceAboveZero();
    void exportReadBack();
    void figuresShowWhole_data();
    void figuresShowWhole();
    void menuOpensTheWindows();
    void closedUnderItsForm();
};

using testkit::boxes;
using testkit::column;
using testkit::openList;
using testkit::popupItems;
using testkit::titles;

namespace {

// Makes the given model row current by putting the grid's current index on its first column; the
// popup commands and w->current(...) then act on that row.
void selectRow(lists::ListWindow &w, int row)
{
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(row, 0));
}

// Runs `fn` on the modal dialog the next command opens, then closes it.
template <class D>
void onModal(const std::function<void(D *)> &fn, bool *seen)
{
    *seen = false;
    // A zero-delay single shot only runs once events are processed, which happens inside the modal
    // loop of the command triggered next. If no modal opens, the check runs at the next
    // processEvents, finds no dialog and leaves *seen false; the "nothing opens" checks depend on
    // this.
    QTimer::singleShot(0, [fn, seen] {
        // If no dialog of type D is the active modal widget, fn is skipped and *seen stays false.
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            *seen = true;
            fn(d);
            // fn may already have closed the dialog, for example by clicking its OK button, so
            // reject is called only while it is still shown; this ends the modal loop so the
            // triggering command returns.
            if (d->isVisible())
                d->reject();
        }
    });
}

// Holds the IDs of the rows that seed() inserts, so the tests can compare them with
// w->current("ID") and the handed-over unitId.
struct Seed {
    qint64 plate = 0, screw = 0, gone = 0, desk = 0, supplier = 0, customer = 0, oldPartner = 0;
};

// Fills two live materials, one product and two live partners. It also adds a deleted material and
// a deleted partner, both with theDel = '是'. Balances: the supplier has payable 350 and receivable
// 0, the customer has receivable 120.5 and payable -20, and the deleted partner has receivable
// 999. So the live sums are 应收 120.5 and 应付 350 + (-20) = 330.
Seed seed(testkit::Env &env)
{
    Seed s;
    // Puts '板材' into ST_CL and ST_SP, and '张' into SU_CL and SU_SP. These are the values that the
    // combo pairs of filterClausesInOrder select.
    for (const char *t : {"ST_CL", "ST_SP"})
        env.conn().exec(QStringLiteral("INSERT INTO %1 (theName, Remark) VALUES ('板材', '')").arg(t));
    for (const char *t : {"SU_CL", "SU_SP"})
        env.conn().exec(QStringLiteral("INSERT INTO %1 (theName, Remark) VALUES ('张', '')").arg(t));
    // The code "000123" has leading zeros; exportReadBack checks that it is written as text and
    // not as a number.
    s.plate = env.addItem("UCL", "000123", "冷轧钢板", 12.5);
    s.screw = env.addItem("UCL", "CL000002", "螺丝", 0.1);
    s.gone = env.addItem("UCL", "CL000003", "旧钢板", 1);
    s.desk = env.addItem("USP", "SP000001", "书桌", 350);
    env.conn().exec("UPDATE UCL SET theType = '板材', theUnit = '张', theF3 = 'Q235', thePY = 'LZGB', Remark = '进口' "
                    "WHERE ID = ?",
                    {s.plate});
    env.conn().exec("UPDATE UCL SET thePY = 'LS' WHERE ID = ?", {s.screw});
    env.conn().exec("UPDATE UCL SET theDel = '是' WHERE ID = ?", {s.gone});
    env.conn().exec("UPDATE USP SET theType = '板材', theUnit = '张', thePY = 'SZ' WHERE ID = ?", {s.desk});
    s.oldPartner = env.addPartner("旧单位", "供应商");
    s.supplier = env.addPartner("宏达五金", "供应商");
    // The apostrophe in this name shows that filter text reaches the query as a bound value, not
    // pasted into the SQL.
    s.customer = env.addPartner("O'Neil 商行", "客户");
    env.conn().exec("UPDATE SUnits SET thePro = '王五', thePhone = '05718888', theAdd = '杭州', theYF = 350, "
                    "theYS = 0, thePY = 'HDWJ' WHERE ID = ?",
                    {s.supplier});
    env.conn().exec("UPDATE SUnits SET theYS = 120.5, theYF = -20 WHERE ID = ?", {s.customer});
    // The deleted partner gets a large receivable, so any total that counted deleted rows would
    // show it.
    env.conn().exec("UPDATE SUnits SET theDel = '是', theYS = 999 WHERE ID = ?", {s.oldPartner});
    return s;
}

} // namespace

// Each row gives one window class, with its caption, grid heads, filter checkbox texts as
// objectName=text, popup entries as objectName=text ("-" is a separator), the names listed after
// 查询, and the five totals-bar texts.
void TestMdManage::windowsShowTheirWords_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("heads");
    QTest::addColumn<QStringList>("panel");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("bar");
    const QStringList material{"材料分类", "材料编号", "材料名称", "材料型号", "材料规格", "单位", "单价", "备注", "录入日期", "录入人"};
    // The product heads and boxes come from the material ones by replacing 材料 with 商品 in the first
    // five entries only. For example "材料名称" becomes "商品名称", while "单位" and later entries stay as
    // they are.
    QStringList product = material;
    for (int i = 0; i < 5; ++i)
        product[i].replace("材料", "商品");
    const QStringList units{"单位类型", "单位名称", "联系人", "联系电话", "联系地址", "备注", "应收金额", "应付金额"};
    const QStringList clBoxes{"CheckBox1=材料分类", "CheckBox2=材料编号", "CheckBox3=材料名称", "CheckBox4=材料型号",
                              "CheckBox5=材料规格", "CheckBox6=单        位", "CheckBox7=备        注",
                              "CheckBox8=录  入  人"};
    QStringList spBoxes = clBoxes;
    for (int i = 0; i < 5; ++i)
        spBoxes[i].replace("材料", "商品");
    const QStringList unitBoxes{"CheckBox1=单位类型", "CheckBox2=单位名称", "CheckBox3=联  系  人",
                                "CheckBox4=联系电话", "CheckBox5=联系地址", "CheckBox6=备        注"};
    const QStringList clMenu{"M1=修改 &M", "N1=-", "T1=条码 &T", "N3=-", "N2=图片管理 &P", "N4=图片查看 &V",
                             "N5=图片列表 &L", "N6=-", "D1=删除 &D"};
    // In the product popup the picture commands are N5–N7 and N2 is 材料明细; picturesAndBill triggers
    // them by these names.
    const QStringList spMenu{"M1=修改 &M", "N1=-", "T1=条码 &T", "N3=-", "N5=图片管理 &P", "N6=图片查看 &V",
                             "N7=图片列表 &L", "N4=-", "N2=材料明细 &C", "N8=-", "D1=删除 &D"};
    const QStringList unitMenu{"N1=付款 &F", "S1=收款 &S", "N2=-", "M1=修改 &M", "N3=-", "D1=删除 &D"};
    const QStringList clNames{"螺丝", "冷轧钢板"};
    const QStringList unitNames{"O'Neil 商行", "宏达五金"};
    const QStringList itemBar{"记录：2", "", "", "", ""};
    const QStringList spBar{"记录：1", "", "", "", ""};
    // 330 is the payable of the two live partners (350 and -20); the deleted partner's 999
    // receivable is not in 120.5.
    const QStringList unitBar{"记录：2", "应收金额：120.5", "应付金额：330", "", ""};
    QTest::newRow("CL_M") << "TfrmCL_M" << "材料管理" << material << clBoxes << clMenu << clNames << itemBar;
    // Query windows get an empty popup list, so no context menu is expected on them.
    QTest::newRow("CL_Q") << "TfrmCL_Q" << "材料查询" << material << clBoxes << QStringList() << clNames << itemBar;
    QTest::newRow("SP_M") << "TfrmSP_M" << "商品管理" << product << spBoxes << spMenu << QStringList{"书桌"} << spBar;
    QTest::newRow("SP_Q") << "TfrmSP_Q" << "商品查询" << product << spBoxes << QStringList() << QStringList{"书桌"}
                          << spBar;
    QTest::newRow("Units_M") << "TfrmUnits_M" << "往来单位管理" << units << unitBoxes << unitMenu << unitNames << unitBar;
    QTest::newRow("Units_Q") << "TfrmUnits_Q" << "往来单位查询" << units << unitBoxes << QStringList() << unitNames
                             << unitBar;
}

// Captions, filter boxes, popup, buttons; 查询 with nothing ticked lists
// the live rows newest first with the totals of all of them.
void TestMdManage::windowsShowTheirWords()
{
    QFETCH(QString, cls);
    QFETCH(QString, caption);
    QFETCH(QStringList, heads);
    QFETCH(QStringList, panel);
    QFETCH(QStringList, menu);
    QFETCH(QStringList, names);
    QFETCH(QStringList, bar);
    testkit::Env env;
    seed(env);
    auto w = openList(cls);
    QVERIFY(w);
    // Window classes ending in _M are the manage windows; every class not starting with TfrmUnits
    // lists materials or products.
    const bool manage = cls.endsWith("_M");
    const bool item = !cls.startsWith("TfrmUnits");
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(boxes(*w), panel);
    QCOMPARE(popupItems(*w), menu);
    // Only manage windows carry the right-click hint on the grid.
    QCOMPARE(w->headerGrid()->toolTip(), manage ? QStringLiteral("亲，鼠标右键，有惊喜哟！") : QString());
    QCOMPARE(bool(w->excelButton()), !manage);
    auto *label = w->findChild<QPushButton *>("BitBtn3");
    // BitBtn3 exists on every material and product window, and on every query window. Only the
    // partner manage window lacks it.
    QCOMPARE(bool(label), item || !manage);   // 条码, or Excel
    if (label)
        QVERIFY(!label->isEnabled());
    // Opening a window runs no query, so the grid is empty and the popup is not yet attached.
    QCOMPARE(w->headerModel()->rowCount(), 0);   // nothing runs before 查询
    QVERIFY(!w->popupAttached());

    w->BitBtn1Click();
    QCOMPARE(titles(w->headerGrid()), heads);
    QCOMPARE(column(*w, "theName"), names);
    QCOMPARE(w->totalTexts(), bar);
    // After the first 查询, manage windows attach their popup; query windows still have none.
    QCOMPARE(w->popupAttached() && w->popupMenu(), manage);
    if (label)
        QVERIFY(label->isEnabled());
    const int nameCol = w->headerModel()->columnIndex("theName");
    // The name column is set to a width of 200 pixels after the query.
    QCOMPARE(w->headerGrid()->columnWidth(nameCol), 200);
}

void TestMdManage::filterClausesInOrder_data()
{
    // Each row gives a class, the values typed in panel order, the exact WHERE text with its
    // doubled spaces and trailing space, the bound values, and the names found.
    QTest::addColumn<QString>("cls");
    // One per pair: the edit's text or the combo's name; "" typed and
    // emptied again; "-" left alone.
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("params");
    QTest::addColumn<QStringList>("found");
    const QString like = " LIKE '%' || ? || '%'";
    // The name pair binds "ZG" twice, once for theName and once for thePY, so eight pairs give
    // nine values. The emptied fifth edit binds "", which matches any text through LIKE '%' || ''
    // || '%'. Only 冷轧钢板 passes, because its thePY 'LZGB' contains ZG.
    QTest::newRow("materials")
        << "TfrmCL_M" << QStringList{"板材", "123", "ZG", "Q2", "", "张", "进口", "管理员"}
        << " AND (theType = ?)  AND (theNum" + like + ")  AND (theName" + like + " OR thePY" + like + ")  AND (theF3"
               + like + ")  AND (theF4" + like + ")  AND (theUnit = ?)  AND (Remark" + like + ")  AND (UName = ?) "
        << QVariantList{"板材", "123", "ZG", "ZG", "Q2", "", "张", "进口", "管理员"} << QStringList{"冷轧钢板"};
    QTest::newRow("products") << "TfrmSP_Q" << QStringList{"板材", "SP", "书", "", "", "张", "", "管理员"}
                              << " AND (theType = ?)  AND (theNum" + like + ")  AND (theName" + like + " OR thePY"
                                     + like + ")  AND (theF3" + like + ")  AND (theF4" + like
                                     + ")  AND (theUnit = ?)  AND (Remark" + like + ")  AND (UName = ?) "
                              << QVariantList{"板材", "SP", "书", "书", "", "", "张", "", "管理员"}
                              << QStringList{"书桌"};
    QTest::newRow("partners, a quote in the text")
        << "TfrmUnits_M" << QStringList{"客户", "O'Neil", "", "", "", ""}
        << " AND (theType = ?)  AND (theName" + like + " OR thePY" + like + ")  AND (thePro" + like
               + ")  AND (thePhone" + like + ")  AND (theAdd" + like + ")  AND (Remark" + like + ") "
        << QVariantList{"客户", "O'Neil", "O'Neil", "", "", "", ""} << QStringList{"O'Neil 商行"};
    // "-" leaves a pair unticked and adds no clause. HDWJ matches only the supplier's thePY.
    QTest::newRow("partners by input code") << "TfrmUnits_Q" << QStringList{"-", "HDWJ", "-", "-", "-", "-"}
                                            << " AND (theName" + like + " OR thePY" + like + ") "
                                            << QVariantList{"HDWJ", "HDWJ"} << QStringList{"宏达五金"};
}

// Every ticked pair adds its clause, in the panel's order, with its text
// as a bound value; typing ticks the box, an emptied edit stays ticked and
// matches every text; the name filter matches the input code too.
void TestMdManage::filterClausesInOrder()
{
    QFETCH(QString, cls);
    QFETCH(QStringList, values);
    QFETCH(QString, sql);
    QFETCH(QVariantList, params);
    QFETCH(QStringList, found);
    testkit::Env env;
    seed(env);
    auto w = openList(cls);
    lists::FilterPanel *p = w->panel();
    for (int i = 0; i < p->count(); ++i) {
        const QString v = values.at(i);
        // An untouched pair must start unticked, or it would add a clause of its own.
        if (v == QLatin1String("-")) {
            QVERIFY(!p->checkBox(i)->isChecked());
            continue;
        }
        if (p->edit(i) && v.isEmpty()) {
            // Typing ticks the box; clearing the edit afterwards must not untick it, which the
            // check after the branch proves.
            p->edit(i)->setText("x");   // typed, then emptied: the box stays ticked
            p->edit(i)->clear();
        } else if (p->edit(i)) {
            p->edit(i)->setText(v);
        } else {
            // A value set in code does not emit activated, so the test emits it by hand, as a user
            // pick would; that tick is then checked.
            dm::setLookupValue(p->combo(i), v);
            QCOMPARE(dm::lookupValue(p->combo(i)), v);
            emit p->combo(i)->activated(p->combo(i)->currentIndex());
        }
        QVERIFY(p->checkBox(i)->isChecked());
    }
    w->BitBtn1Click();
    QCOMPARE(w->myWhere().sql, sql);
    QCOMPARE(w->myWhere().params, params);
    QCOMPARE(column(*w, "theName"), found);
    QCOMPARE(w->totalTexts().first(), "记录：" + QString::number(found.size()));

    // A filter that matches nothing: the count 0 and the sums "0".
    lists::FilterPanel *q = w->panel();
    // Only the first edit gets a text that no row contains; the other ticked clauses stay as they
    // were.
    for (int i = 0; i < q->count(); ++i)
        if (q->edit(i)) {
            q->edit(i)->setText("没有这个");
            break;
        }
    w->BitBtn1Click();
    QCOMPARE(w->headerModel()->rowCount(), 0);
    QCOMPARE(w->totalTexts().first(), QStringLiteral("记录：0"));
    // With no rows, the partner sums show "0", not an empty text.
    if (cls.startsWith("TfrmUnits"))
        QCOMPARE(w->totalTexts().mid(1, 2), (QStringList{"应收金额：0", "应付金额：0"}));
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestMdManage::softDeleteHidesEverywhere_data()
{
    QTest::addColumn<QString>("manage");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("table");
    QTest::newRow("material") << "TfrmCL_M" << "TfrmCL_Q" << "UCL";
    QTest::newRow("partner") << "TfrmUnits_M" << "TfrmUnits_Q" << "SUnits";
}

// Soft delete sets theDel instead of removing the row. It must hide the row from the manage list,
// the query list, the entry form's searches and, for materials, the labels.
void TestMdManage::softDeleteHidesEverywhere()
{
    QFETCH(QString, manage);
    QFETCH(QString, query);
    QFETCH(QString, table);
    testkit::Env env;
    seed(env);
    auto w = openList(manage);
    // D1 on a window with no rows shows no question at all.
    w->D1Click();   // before 查询: no rows, nothing asked
    QVERIFY(env.messages.boxes.isEmpty());
    w->BitBtn1Click();
    // The lists are newest first, so row 1 is 冷轧钢板 in the material list and 宏达五金 in the partner
    // list.
    selectRow(*w, 1);
    const QString id = w->current("ID");
    const QString name = w->current("theName");
    const QStringList before = column(*w, "theName");
    // What the searches of an entry form find by that name.
    if (table == "UCL")
        ledger::mySaveKC_CL(env.conn(), "材料仓库", id.toLongLong(), 3);
    TfrmCG_In entry(nullptr);
    dm::setLookupValue(entry.DBLookupComboBox1, "材料仓库");
    entry.Edit1->setText(name);
    // Counts, through dm::myRetC, the rows that the entry form's item search (materials) or
    // partner search returns.
    auto found = [&] {
        const auto s = table == "UCL" ? entry.itemSearch(name) : entry.partnerSearch();
        return dm::myRetC(frmDM->ADOConnection1, s.sql, s.params);
    };
    QCOMPARE(found(), 1);

    // Without the right nothing is asked; with No nothing changes.
    rt.theUserD = QStringLiteral("否");
    w->popupAction("D1")->trigger();
    QVERIFY(env.messages.boxes.isEmpty());
    rt.theUserD = QStringLiteral("是");
    // Each queued answer is consumed by one question box; false answers No, so the list and the
    // table stay unchanged.
    env.messages.answers << false;
    w->popupAction("D1")->trigger();
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Question);
    QCOMPARE(env.messages.boxes.first().caption, QStringLiteral("删除"));
    QCOMPARE(env.messages.boxes.first().text, QStringLiteral("确认要删除吗？该删除将不可恢复！"));
    QCOMPARE(column(*w, "theName"), before);

    env.messages.answers << true;
    w->popupAction("D1")->trigger();
    QCOMPARE(env.scalar(QStringLiteral("SELECT theDel FROM %1 WHERE ID = ?").arg(table), {id}), QStringLiteral("是"));
    QStringList after = before;
    after.removeAll(name);
    QCOMPARE(column(*w, "theName"), after);
    QCOMPARE(w->totalTexts().first(), "记录：" + QString::number(after.size()));
    // After 宏达五金 is deleted, only the customer remains, so 应付 becomes its -20 and 应收 stays 120.5.
    if (table == "SUnits")   // the deleted balance leaves the sums
        QCOMPARE(w->totalTexts().mid(1, 2), (QStringList{"应收金额：120.5", "应付金额：-20"}));

    auto q = openList(query);
    q->BitBtn1Click();
    QCOMPARE(column(*q, "theName"), after);
    QCOMPARE(found(), 0);
    if (table == "UCL") {
        // The labels of the filter leave it out too.
        QList<report::Document> shown;
        report::setPreviewHook([&](const report::Document &d) { shown << d; });
        // BitBtn3 prints one label page per row of the current filter. One material is deleted, so
        // one page is left, and none of them carries the deleted material's code.
        static_cast<TfrmItem_M *>(w.get())->BitBtn3Click();
        report::setPreviewHook({});
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().pageCount(), after.size());
        QVERIFY(shown.first().pagesWith("000123").isEmpty());
    }
}

void TestMdManage::modifyRefreshesTheWindow_data()
{
    QTest::addColumn<QString>("cls");
    QTest::newRow("material") << "TfrmCL_M";
    QTest::newRow("product") << "TfrmSP_M";
    QTest::newRow("partner") << "TfrmUnits_M";
}

void TestMdManage::modifyRefreshesTheWindow()
{
    QFETCH(QString, cls);
    testkit::Env env;
    const Seed s = seed(env);
    auto w = openList(cls);
    w->BitBtn1Click();
    const bool partner = cls == "TfrmUnits_M";
    // Partners list newest first (O'Neil 商行, 宏达五金), so row 1 is the supplier; in the item lists
    // row 0 is the newest item, the screw or the desk.
    selectRow(*w, partner ? 1 : 0);
    const QString id = w->current("ID");
    QCOMPARE(id, QString::number(partner ? s.supplier : cls == "TfrmCL_M" ? s.screw : s.desk));
    if (cls == "TfrmCL_M")
        env.conn().exec("UPDATE UCL SET theType = '板材', theUnit = '张' WHERE ID = ?", {s.screw});
    // Filter the list so that the refresh shows it keeps the filter.
    w->panel()->edit(partner ? 1 : 2)->setText(partner ? "五金" : cls == "TfrmCL_M" ? "螺" : "书");
    w->BitBtn1Click();
    QCOMPARE(w->headerModel()->rowCount(), 1);

    // Without the modify right nothing opens.
    rt.theUserM = QStringLiteral("否");
    bool seen = false;
    onModal<QDialog>([](QDialog *) {}, &seen);
    w->popupAction("M1")->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!seen);
    rt.theUserM = QStringLiteral("是");

    if (partner) {
        onModal<TfrmUnits_In>(
            [&](TfrmUnits_In *f) {
                QCOMPARE(f->myID, id);
                QCOMPARE(f->Edit1->text(), QStringLiteral("宏达五金"));
                f->Edit1->setText(QStringLiteral("宏达五金二厂"));
                // BitBtn1Click saves the form; the form's own confirmation box is the only message
                // expected.
                f->BitBtn1Click();
            },
            &seen);
    } else {
        onModal<TfrmItem_In>(
            [&](TfrmItem_In *f) {
                QCOMPARE(f->myID, id);
                QCOMPARE(f->side().table, cls == "TfrmCL_M" ? QStringLiteral("UCL") : QStringLiteral("USP"));
                f->Edit2->setText(f->Edit2->text() + QStringLiteral("（新）"));
                f->BitBtn1Click();
            },
            &seen);
    }
    w->popupAction("M1")->trigger();
    QVERIFY(seen);
    QCOMPARE(env.messages.boxes.size(), 1);   // the form's own confirmation
    const QString expected = partner ? "宏达五金二厂" : cls == "TfrmCL_M" ? "螺丝（新）" : "书桌（新）";
    // The refresh keeps the filter: for example "螺" still matches "螺丝（新）", so the list holds
    // exactly the edited row under its new name.
    QCOMPARE(column(*w, "theName"), QStringList{expected});
}

void TestMdManage::labelsObeyThePrintRight()
{
    testkit::Env env;
    seed(env);
    // A third live material containing 钢, so the filter "钢" matches two rows while the deleted 旧钢板
    // stays out.
    env.addItem("UCL", "CL000004", "钢管");
    QList<report::Document> shown;
    report::setPreviewHook([&](const report::Document &d) { shown << d; });
    TfrmCL_M w;
    // T1 with no rows shows no preview.
    w.T1Click();   // no rows yet
    w.panel()->edit(2)->setText("钢");
    w.BitBtn1Click();
    QCOMPARE(column(w, "theName"), (QStringList{"钢管", "冷轧钢板"}));
    // Sorting by a title changes the row order, so the row of 钢管 is looked up again before it is
    // selected.
    w.DBGrid1TitleClick(w.headerModel()->columnIndex("theName"));   // sorting leaves the filter as it is
    selectRow(w, int(column(w, "theName").indexOf("钢管")));
    QCOMPARE(w.current("theName"), QStringLiteral("钢管"));

    // Without the print right, neither the popup T1 nor the label button produces a preview.
    rt.theUserP = QStringLiteral("否");
    w.popupAction("T1")->trigger();
    w.labelButton()->click();
    QVERIFY(shown.isEmpty());

    rt.theUserP = QStringLiteral("是");
    // T1 prints only the current row, so one page with 钢管's code CL000004.
    w.popupAction("T1")->trigger();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.last().pageCount(), 1);
    QCOMPARE(shown.last().pagesWith("CL000004"), QList<int>{0});
    // The label button prints the whole filtered list: two pages, one of them 冷轧钢板's 000123.
    w.labelButton()->click();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.last().pageCount(), 2);
    QVERIFY(!shown.last().pagesWith("000123").isEmpty());
    QVERIFY(env.messages.boxes.isEmpty());
    report::setPreviewHook({});
}

// The picture commands open their forms on the current item (the list on
// the last filter); 材料明细 opens the bill of the current product.
void TestMdManage::picturesAndBill()
{
    testkit::Env env;
    const Seed s = seed(env);
    TfrmCL_M m;
    // "钢" leaves only 冷轧钢板 live (旧钢板 is deleted), so the picture commands act on code 000123.
    m.panel()->edit(2)->setText("钢");
    m.BitBtn1Click();
    bool seen = false;
    onModal<TfrmPic_M>(
        [&](TfrmPic_M *f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("000123"));
            QCOMPARE(f->myFile, pictures::fileOf("CL", "000123"));
        },
        &seen);
    m.popupAction("N2")->trigger();
    QVERIFY(seen);
    onModal<TfrmPic_V>(
        [&](TfrmPic_V *f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("000123 冷轧钢板"));
            QCOMPARE(f->myFile, pictures::fileOf("CL", "000123"));
        },
        &seen);
    m.popupAction("N4")->trigger();
    QVERIFY(seen);
    onModal<TfrmPic_L>(
        [&](TfrmPic_L *f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("材料图片列表"));
            QCOMPARE(f->myKind, QStringLiteral("CL"));
            // The picture list receives the window's last WHERE text and bound values, so it shows
            // the same rows as the list.
            QCOMPARE(f->myWhere, m.myWhere().sql);
            QCOMPARE(f->myParams, m.myWhere().params);
        },
        &seen);
    m.popupAction("N5")->trigger();
    QVERIFY(seen);

    TfrmSP_M p;
    p.BitBtn1Click();
    onModal<TfrmPic_M>([&](TfrmPic_M *f) { QCOMPARE(f->myFile, pictures::fileOf("SP", "SP000001")); }, &seen);
    p.popupAction("N5")->trigger();
    QVERIFY(seen);
    onModal<TfrmSP_CL>(
        [&](TfrmSP_CL *f) {
            QCOMPARE(f->mySPID, QString::number(s.desk));
            QCOMPARE(f->Edit3->text(), QStringLiteral("书桌"));
        },
        &seen);
    p.popupAction("N2")->trigger();
    QVERIFY(seen);
    // 材料明细 needs the modify right; without it no dialog opens.
    rt.theUserM = QStringLiteral("否");
    onModal<QDialog>([](QDialog *) {}, &seen);
    p.popupAction("N2")->trigger();
    QCoreApplication::processEvents();
    QVERIFY(!seen);
}

void TestMdManage::settlementNeedsABalanceAboveZero_data()
{
    QTest::addColumn<QString>("partner");
    QTest::addColumn<bool>("payment");
    QTest::addColumn<QString>("refusal");   // empty: handed over
    QTest::addColumn<QString>("amount");
    // A command is handed over only when its balance is above zero. A negative payable (-20) and a
    // NULL balance get the same "为零" refusal as a zero.
    QTest::newRow("payable 350") << "宏达五金" << true << "" << "350";
    QTest::newRow("receivable 0") << "宏达五金" << false << "应收金额 为零，不能收款！" << "";
    QTest::newRow("receivable 120.5") << "O'Neil 商行" << false << "" << "120.5";
    QTest::newRow("negative payable") << "O'Neil 商行" << true << "应付金额 为零，不能付款！" << "";
    QTest::newRow("empty payable") << "空余额" << true << "应付金额 为零，不能付款！" << "";
}

void TestMdManage::settlementNeedsABalanceAboveZero()
{
    QFETCH(QString, partner);
    QFETCH(bool, payment);
    QFETCH(QString, refusal);
    QFETCH(QString, amount);
    testkit::Env env;
    const Seed s = seed(env);
    const qint64 empty = env.addPartner("空余额");
    // Both balances of this partner are NULL instead of numbers.
    env.conn().exec("UPDATE SUnits SET theYF = NULL, theYS = NULL WHERE ID = ?", {empty});
    QVector<md::PartnerSettlement> seen;
    // The handler records the hand-over in place of opening the 付款 or 收款 entry form.
    md::setPartnerSettlementHandler([&](const md::PartnerSettlement &p) { seen << p; });

    auto w = std::make_unique<TfrmUnits_M>();
    // N1 with no rows yet neither refuses nor hands over; for refusal rows the single-message
    // check below proves that no box came from this call.
    w->N1Click();   // no rows yet
    w->BitBtn1Click();
    const int row = int(column(*w, "theName").indexOf(partner));
    QVERIFY(row >= 0);
    selectRow(*w, row);
    w->popupAction(payment ? "N1" : "S1")->trigger();
    if (!refusal.isEmpty()) {
        QCOMPARE(env.messages.texts(), QStringList{refusal});
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Information);
        QVERIFY(seen.isEmpty());
    } else {
        QVERIFY(env.messages.boxes.isEmpty());
        QCOMPARE(seen.size(), 1);
        const md::PartnerSettlement &p = seen.first();
        // p.window is a guarding pointer to the list window: it becomes null once the window is
        // destroyed, which the reset below checks.
        QCOMPARE(p.window.data(), w.get());
        QCOMPARE(p.payment, payment);
        QCOMPARE(p.entryForm, payment ? QStringLiteral("TfrmFK_In") : QStringLiteral("TfrmSK_In"));
        QCOMPARE(p.from, QStringLiteral("U"));
        // The amount is handed over as text, for example "350" and "120.5".
        QCOMPARE(p.amount, amount);
        QCOMPARE(p.unitId, QString::number(partner == "宏达五金" ? s.supplier : s.customer));
        QCOMPARE(p.partner, partner);
        if (partner == "宏达五金")
            QCOMPARE((QStringList{p.contact, p.phone, p.address}), (QStringList{"王五", "05718888", "杭州"}));
        w.reset();
        QVERIFY(p.window.isNull());
    }
    md::setPartnerSettlementHandler({});
}

// The query windows' workbooks: the title, the heads with the configured
// captions, the rows in the grid's order with codes and phone numbers as
// text, the widths, and the 合计 row of the partner list.
void TestMdManage::exportReadBack()
{
    testkit::Env env;
    seed(env);
    // The configured caption 牌号 replaces the 材料型号 head in the workbook.
    rt.theCLF3 = QStringLiteral("牌号");
    QTemporaryDir dir;

    TfrmCL_Q items;
    items.BitBtn1Click();
    items.DBGrid1TitleClick(items.headerModel()->columnIndex("theName"));   // 冷轧钢板, 螺丝 by name
    const QString path = dir.filePath("items.xlsx");
    // Without the export right, myExcel returns Denied and writes no file.
    rt.theUserE = QStringLiteral("否");
    QCOMPARE(items.myExcel(path), lists::ExportResult::Denied);
    QVERIFY(!QFile::exists(path));
    rt.theUserE = QStringLiteral("是");
    QCOMPARE(items.myExcel(path), lists::ExportResult::Written);

    xlsx::Sheet s;
    QVERIFY(xlsx::readFirstSheet(path, &s));
    // The title is merged over A–K: the 序号 column plus the ten list heads.
    QCOMPARE(s.merged, QStringList{"A1:K1"});
    QCOMPARE(s.text(0, 0), rt.theCompany + "材料表");
    // Widths are floored because the stored values can carry fractions.
    const QVector<int> widths{4, 10, 10, 28, 10, 10, 8, 8, 10, 8, 8};
    for (int c = 0; c < widths.size(); ++c)
        QCOMPARE(int(std::floor(s.widths.value(c))), widths.at(c));
    // Row 2 is the first data row after the title and the heads; column 2 holds the code 000123.
    QVERIFY(s.cell(2, 2).isText);   // the code keeps its leading zeros
    // Title, heads and two rows end at index 3, so the material export has no 合计 row.
    QCOMPARE(s.lastRow, 3);         // no 合计 row

    workbook::Table t;   // and through the import reader
    QVERIFY(workbook::readSheet(path, "Sheet1", &t));
    // The import reader takes the title row as captions; the other cells of the merged row come
    // back as F2…F11.
    QCOMPARE(t.captions, (QStringList{rt.theCompany + "材料表", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11"}));
    QCOMPARE(t.row(0), (QStringList{"序号", "材料分类", "材料编号", "材料名称", "牌号", "材料规格", "单位", "单价",
                                    "备注", "录入日期", "录入人"}));
    QCOMPARE(t.row(1), (QStringList{"1", "板材", "000123", "冷轧钢板", "Q235", "", "张", "12.5", "进口",
                                    "2024-01-05", "管理员"}));
    QCOMPARE(t.row(2).mid(0, 4), (QStringList{"2", "", "CL000002", "螺丝"}));

    TfrmUnits_Q units;
    units.BitBtn1Click();
    const QString upath = dir.filePath("units.xlsx");
    QCOMPARE(units.myExcel(upath), lists::ExportResult::Written);
    QVERIFY(xlsx::readFirstSheet(upath, &s));
    QCOMPARE(s.merged, QStringList{"A1:I1"});
    const QVector<int> uwidths{4, 8, 20, 12, 20, 20, 14, 8, 8};
    for (int c = 0; c < uwidths.size(); ++c)
        QCOMPARE(int(std::floor(s.widths.value(c))), uwidths.at(c));
    QVERIFY(workbook::readSheet(upath, "Sheet1", &t));
    QCOMPARE(t.row(0), (QStringList{"序号", "单位类型", "单位名称", "联系人", "联系电话", "联系地址", "备注",
                                    "应收金额", "应付金额"}));
    QCOMPARE(t.row(1), (QStringList{"1", "客户", "O'Neil 商行", "", "", "", "", "120.5", "-20"}));
    QCOMPARE(t.row(2), (QStringList{"2", "供应商", "宏达五金", "王五", "05718888", "杭州", "", "0", "350"}));
    // The 合计 row sums the live rows: 120.5 + 0 = 120.5 and 350 + (-20) = 330.
    QCOMPARE(t.row(3), (QStringList{"合计", "", "", "", "", "", "", "120.5", "330"}));
    // Row 3, column 4 is 宏达五金's phone 05718888, kept as text.
    QVERIFY(s.cell(3, 4).isText);

    // An empty list: the heads and a 合计 row with empty sums.
    units.panel()->edit(1)->setText("没有这个");
    units.BitBtn1Click();
    QCOMPARE(units.myExcel(upath), lists::ExportResult::Written);
    QVERIFY(workbook::readSheet(upath, "Sheet1", &t));
    // An empty list exports only the heads and a 合计 row whose sums are empty, while the totals bar
    // shows "0".
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(t.row(1), (QStringList{"合计", "", "", "", "", "", "", "", ""}));
}

void TestMdManage::figuresShowWhole_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("update");
    QTest::addColumn<QStringList>("widened");
    QTest::newRow("往来单位管理") << "TfrmUnits_M" << "UPDATE SUnits SET theYS = 5663746.2345, theYF = 99999999999.9999 WHERE theName = '宏达五金'"
                            << QStringList{"theYS", "theYF"};
    QTest::newRow("材料管理") << "TfrmCL_M" << "UPDATE UCL SET thePrice = 99999999999.9999 WHERE theNum = 'CL000002'"
                          << QStringList{"thePrice"};
}

// A large balance or price shows whole in the master-data lists: its
// column widens from its described width as the row comes into view, and
// so does the totals bar's label.
void TestMdManage::figuresShowWhole()
{
    QFETCH(QString, cls);
    QFETCH(QString, update);
    QFETCH(QStringList, widened);
    testkit::Env env;
    seed(env);
    env.conn().exec(update);
    auto w = openList(cls);
    w->resize(1200, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QFont large = w->font();
    // Each size is checked after a fresh 查询, so the widths are measured again for the larger font.
    for (const int pixels : {11, 22}) {
        large.setPixelSize(pixels);
        w->setFont(large);
        w->BitBtn1Click();
        const QString at = QString::number(pixels) + " px: ";
        // Prefixing both sides with the size makes a failure report the cut cells together with
        // the font size; an empty list passes.
        QCOMPARE(at + testkit::cutFigures(*w->headerGrid()).join(", "), at);
        for (const QString &alias : widened) {
            const lists::Column *c = w->desc().list.column(alias);
            // A widened column must end wider than the width its description gives.
            QVERIFY2(w->headerGrid()->columnWidth(w->headerModel()->columnIndex(alias)) > c->width, qPrintable(at + alias));
        }
        QCOMPARE(at + testkit::cutTotals(*w).join(", "), at);
    }
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestMdManage::menuOpensTheWindows()
{
    testkit::Env env;
    // Registers the window classes, so forms::create can build them by class name.
    app::registerForms();
    const struct {
        const char *mnum, *cls;
    } items[] = {{"0501", "TfrmUnits_D"}, {"0502", "TfrmUnits_M"}, {"0503", "TfrmUnits_Q"}, {"1105", "TfrmCL_D"},
                 {"1106", "TfrmCL_M"},    {"1107", "TfrmCL_Q"},    {"1114", "TfrmSP_D"},    {"1115", "TfrmSP_M"},
                 {"1116", "TfrmSP_Q"}};
    QWidget owner;
    for (const auto &it : items) {
        const menu::Item *m = menu::findItem(it.mnum);
        QVERIFY(m);
        QCOMPARE(QString::fromLatin1(m->form), QString::fromLatin1(it.cls));
        QWidget *w = forms::create(it.cls, &owner);
        QVERIFY2(w, it.cls);
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), QString::fromLatin1(it.cls));
        // A menu item of kind Dialog must create a QDialog, and every other kind a plain window.
        QCOMPARE(bool(qobject_cast<QDialog *>(w)), m->kind == menu::Kind::Dialog);
    }
    // Creating each list window sets its global pointer.
    QVERIFY(frmCL_M && frmSP_M && frmUnits_M && frmCL_Q && frmSP_Q && frmUnits_Q);
    QWidget *second = forms::create("TfrmCL_M", &owner);
    // A second TfrmCL_M moves frmCL_M to the newest window.
    QCOMPARE(frmCL_M.data(), second);   // the window created last
    second->close();
    // Runs the deferred deletions, so the closed window is freed and frmCL_M becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(frmCL_M.isNull());
}

// A close of a manage window's subwindow that comes while its 修改 form is
// open (not the user's: from a timer) waits until the form is done; then
// the window closes and is freed.
void TestMdManage::closedUnderItsForm()
{
    testkit::Env env;
    seed(env);
    app::registerForms();
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // Guarding pointers show when the window and its subwindow are freed.
    QPointer<lists::ListWindow> w = qobject_cast<lists::ListWindow *>(forms::create("TfrmCL_M", nullptr));
    QVERIFY(w);
    QPointer<QMdiSubWindow> sub = forms::showWindow(&area, w);
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    w->BitBtn1Click();
    selectRow(*w, 0);
    int closes = 0;
    QString form;
    QTimer underForm;
    std::optional<testkit::Sentinel> sentinel;
    bool aliveUnderForm = false;
    // A zero-interval timer keeps firing inside the modal loop of the 修改 form; ticks without a
    // modal do nothing.
    underForm.setInterval(0);
    connect(&underForm, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // The first tick records the form's class, closes the subwindow from outside the user's
        // input and arms the sentinel.
        if (closes++ == 0) {
            form = QString::fromLatin1(modal->metaObject()->className());
            sub->close();   // the form's loop runs on before Esc ends it
            sentinel.emplace();
        } else if (sentinel->gone()) {   // the deferred deletions have run
            // After the deferred deletions, both the window and its subwindow must still exist
            // while the form is open; Esc then ends the form.
            aliveUnderForm = w && sub;
            QTest::keyClick(modal, Qt::Key_Escape);
        }
    });
    underForm.start();
    // This call blocks in the form's modal loop until Esc, so the timer is stopped only after it
    // returns.
    w->popupAction("M1")->trigger();
    underForm.stop();
    QCOMPARE(form, QStringLiteral("TfrmCL_In"));
    QVERIFY(aliveUnderForm);
    QVERIFY(w);   // alive until the command's handler has returned
    // The closing that was held back completes only after the handler has returned, freeing both
    // the window and the subwindow.
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull() && sub.isNull(), testkit::kWaitMs);
    QVERIFY(env.messages.boxes.isEmpty());
}

QTEST_MAIN(TestMdManage)
#include "tst_mdmanage.moc"
