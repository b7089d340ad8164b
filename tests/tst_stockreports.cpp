// The stock reports: rows, value and totals of live items, the criteria
// and the 库存数量 radio buttons, the number edits, the export, the
// deletion of a stock row, the item's flow log from the popup, the product
// report's words and the menu and toolbar wiring.
#include "app/formlist.h"
#include "documents/ledger/ledger.h"
#include "platform/xlsx.h"
#include "reports/flowlogs.h"
#include "reports/stockreport.h"
#include "shell/forms.h"
#include "shell/frmmain.h"
#include "tests/testkit.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

// Tests for the material and product stock report windows, TfrmKC_CL and TfrmKC_SP. Each slot
// builds a fresh testkit::Env and fills it through seed(), which adds categories, units, a second
// warehouse, items and stock rows. The slot then drives a report through its click handlers
// (BitBtn1Click for 查询, the radio buttons, the popup actions) and compares the rows that listed()
// reads, the total bar, the exported workbook and the counts in the database. Global rt fields
// such as the company and the user's rights are set before the call that reads them. Log windows
// opened from a report are reached through the frmCL_List and frmSP_List pointers.
class TestStockReports : public QObject {
    Q_OBJECT
private slots:
    void listsLiveItemsWithValue();
    void criteria_data();
    void criteria();
    void countChoiceListsAtOnce();
    void numberEditsTakeDigitsAndPoint();
    void exportReadBack();
    void deleteStockRow_data();
    void deleteStockRow();
    void flowLogOfTheItem();
    void productReport();
    void menuAndToolbar();
};

using testkit::titles;

namespace {

// The two warehouses that seed() stocks; W2 is also inserted into SW_CL, so it exists as a
// warehouse entry of its own.
const QString W = QStringLiteral("材料仓库");
const QString W2 = QStringLiteral("二号库");

// Ids returned by env.addItem, kept so that a slot can add stock or log rows for one item after
// seeding; 0 means not seeded.
struct Seed {
    qint64 steel = 0, screw = 0, paint = 0, gone = 0, desk = 0;
};

// Stock rows in this order (newest last): steel 10 in 材料仓库, steel 4 in
// 二号库, screw 0, paint −2, a soft-deleted material 7; a product 3.
Seed seed(testkit::Env &env)
{
    Seed s;
    // Categories and units are inserted first because the item updates below refer to them by
    // name.
    for (const char *n : {"板材", "五金"})
        env.conn().exec("INSERT INTO ST_CL (theName, Remark) VALUES (?, '')", {QString::fromUtf8(n)});
    for (const char *n : {"张", "个", "桶"})
        env.conn().exec("INSERT INTO SU_CL (theName, Remark) VALUES (?, '')", {QString::fromUtf8(n)});
    env.conn().exec("INSERT INTO SW_CL (theName, Remark) VALUES (?, '')", {W2});
    // The last argument is the price that gives 单价 and the value, e.g. steel 2.5 × 10 = 25.
    s.steel = env.addItem("UCL", "CL000001", "钢板", 2.5);
    s.screw = env.addItem("UCL", "CL000002", "螺丝", 0.1);
    s.paint = env.addItem("UCL", "CL000003", "油漆", 10);
    s.gone = env.addItem("UCL", "CL000004", "旧料", 1);
    s.desk = env.addItem("USP", "SP000001", "书桌", 100);
    // thePY 'GB' is what the "name by input code" criterion matches with "gb".
    env.conn().exec("UPDATE UCL SET theType = '板材', theUnit = '张', theF3 = 'Q235', theF4 = '2mm', Remark = '进口', "
                    "thePY = 'GB' WHERE ID = ?", {s.steel});
    env.conn().exec("UPDATE UCL SET theType = '五金', theUnit = '个', thePY = 'LS' WHERE ID = ?", {s.screw});
    env.conn().exec("UPDATE UCL SET theType = '五金', theUnit = '桶', thePY = 'YQ' WHERE ID = ?", {s.paint});
    // The order of these saves fixes the stock-row order; the report lists the newest row first.
    ledger::mySaveKC_CL(env.conn(), W, s.steel, 10);
    ledger::mySaveKC_CL(env.conn(), W2, s.steel, 4);
    ledger::mySaveKC_CL(env.conn(), W, s.screw, 0);
    ledger::mySaveKC_CL(env.conn(), W, s.paint, -2);
    ledger::mySaveKC_CL(env.conn(), W, s.gone, 7);
    ledger::mySaveKC_SP(env.conn(), QStringLiteral("商品仓库"), s.desk, 3);
    // The item is soft-deleted only after its stock row exists, so the row is in UCL_KC but the
    // report must hide it.
    env.conn().exec("UPDATE UCL SET theDel = '是' WHERE ID = ?", {s.gone});
    return s;
}

// "code/warehouse" of each listed row.
QStringList listed(const lists::ListWindow &w)
{
    QStringList out;
    // "itemNum/theCK" identifies a stock row, because steel appears in two warehouses.
    for (int r = 0; r < w.headerModel()->rowCount(); ++r)
        out << w.headerModel()->text(r, "itemNum") + "/" + w.headerModel()->text(r, "theCK");
    return out;
}

} // namespace

// Live items only, newest stock row first, valued at the current price;
// a product and a soft-deleted material stay out of the list and the totals.
void TestStockReports::listsLiveItemsWithValue()
{
    testkit::Env env;
    seed(env);
    TfrmKC_CL w;
    QCOMPARE(w.windowTitle(), QStringLiteral("材料库存报表"));
    QCOMPARE(w.headerGrid()->toolTip(), QStringLiteral("亲，鼠标右键，有惊喜哟！"));
    QCOMPARE(w.headerModel()->rowCount(), 0);   // nothing runs before 查询
    QVERIFY(!w.excelButton()->isEnabled());
    QVERIFY(!w.popupAttached());
    QStringList boxes;
    for (int i = 0; i < w.panel()->count(); ++i)
        boxes << w.panel()->checkBox(i)->objectName() + "=" + w.panel()->checkBox(i)->text();
    // This order fixes the panel indices used elsewhere: 1 code, 7 warehouse, 8 count choice, 9
    // below, 10 above.
    QCOMPARE(boxes, (QStringList{"CheckBox1=材料分类", "CheckBox2=材料编号", "CheckBox3=材料名称", "CheckBox4=" + rt.theCLF3,
                                 "CheckBox5=" + rt.theCLF4, "CheckBox6=单        位", "CheckBox7=备        注",
                                 "CheckBox8=材料仓库", "CheckBox9=库存数量", "CheckBox10=库存小于", "CheckBox11=库存大于"}));

    w.BitBtn1Click();
    // Paint was the last live row saved, so it comes first; the deleted item's later row and the
    // product are absent.
    QCOMPARE(listed(w), (QStringList{"CL000003/材料仓库", "CL000002/材料仓库", "CL000001/二号库", "CL000001/材料仓库"}));
    QCOMPARE(titles(w.headerGrid()), (QStringList{"材料仓库", "材料分类", "材料编号", "材料名称", rt.theCLF3, rt.theCLF4, "单位", "单价",
                                     "库存数量", "库存金额", "备注"}));
    QStringList steel;
    for (const char *a : {"itemType", "itemName", "theF3", "theF4", "theUnit", "thePrice", "theCount", "theMoney", "Remark"})
        steel << w.headerModel()->text(3, a);
    // Row 3 is steel in 材料仓库: value 2.5 × 10 = 25.
    QCOMPARE(steel, (QStringList{"板材", "钢板", "Q235", "2mm", "张", "2.5", "10", "25", "进口"}));
    // Paint holds −2 at price 10, so its value is −20.
    QCOMPARE(w.headerModel()->text(0, "theMoney"), QStringLiteral("-20"));
    // Count 10 + 4 + 0 − 2 = 12; value 25 + 10 + 0 − 20 = 15.
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：4", "库存数量：12", "库存金额：15"}));
    QCOMPARE(w.headerGrid()->columnWidth(w.headerModel()->columnIndex("itemName")), 200);
    QVERIFY(w.excelButton()->isEnabled());
    QVERIFY(w.popupAttached());
    QStringList popup;
    for (QAction *a : w.popupMenu()->actions())
        popup << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Separators are written as "-" so that the whole menu layout is compared in one go.
    QCOMPARE(popup, (QStringList{"修改库存数量 &M", "-", "删除库存 &D", "-", "查看流动日志 &L"}));

    // Nothing matches: the bar shows zeros.
    w.panel()->edit(1)->setText("XX");
    w.BitBtn1Click();
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：0", "库存数量：0", "库存金额：0"}));
}

void TestStockReports::criteria_data()
{
    // Each action is an "index=value" string for testkit::applyFilter; under index 8, "#0" and
    // "#1" choose 大于零 and 等于零, as the row names say.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("rows");
    const QString steelW = "CL000001/材料仓库", steelW2 = "CL000001/二号库", screw = "CL000002/材料仓库",
                  paint = "CL000003/材料仓库";
    QTest::newRow("category") << QStringList{"0=板材"} << QStringList{steelW2, steelW};
    QTest::newRow("code") << QStringList{"1=0002"} << QStringList{screw};
    // "gb" finds steel only through its thePY 'GB', so the name criterion also matches the input
    // code without regard to case.
    QTest::newRow("name by input code") << QStringList{"2=gb"} << QStringList{steelW2, steelW};
    QTest::newRow("name") << QStringList{"2=油"} << QStringList{paint};
    // Both attributes must hold; "Q2" is part of "Q235".
    QTest::newRow("attributes") << QStringList{"3=Q2", "4=2mm"} << QStringList{steelW2, steelW};
    QTest::newRow("unit") << QStringList{"5=个"} << QStringList{screw};
    QTest::newRow("remark") << QStringList{"6=进口"} << QStringList{steelW2, steelW};
    QTest::newRow("warehouse") << QStringList{"7=二号库"} << QStringList{steelW2};
    QTest::newRow("above zero") << QStringList{"8=#0"} << QStringList{steelW2, steelW};
    QTest::newRow("zero") << QStringList{"8=#1"} << QStringList{screw};
    // Only paint at −2 lists; screw at 0 does not, so "below" is strict.
    QTest::newRow("negative: below 0") << QStringList{"9=0"} << QStringList{paint};
    // Below 5 and above 3 leave only steel at 4: steel 10 fails "below", while screw 0 and paint
    // −2 fail "above".
    QTest::newRow("range") << QStringList{"9=5", "10=3"} << QStringList{steelW2};
    // 大于零 removes screw 0 and paint −2 from the rows under 5.
    QTest::newRow("range and above zero") << QStringList{"9=5", "8=#0"} << QStringList{steelW2};
    // The quote must reach the query as part of the text: no rows and, as criteria() checks, no
    // message box.
    QTest::newRow("quote in a name") << QStringList{"2=O'Brien"} << QStringList{};
}

void TestStockReports::criteria()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, rows);
    testkit::Env env;
    seed(env);
    TfrmKC_CL w;
    for (const QString &s : actions)
        testkit::applyFilter(w, s);
    w.BitBtn1Click();
    QCOMPARE(listed(w), rows);
    // An empty box list shows that every filter ran without an error.
    QVERIFY(env.messages.boxes.isEmpty());
}

// 大于零 / 等于零 tick 库存数量 and list at once; the choice already made
// does nothing; a click on the box lists too.
void TestStockReports::countChoiceListsAtOnce()
{
    testkit::Env env;
    const Seed s = seed(env);
    TfrmKC_CL w;
    QCheckBox *box = w.panel()->checkBox(stock::kCountChoice);
    // 大于零 lists steel 10 and steel 4 at once, without a 查询.
    w.RadioButton1Click();
    QVERIFY(box->isChecked());
    QCOMPARE(listed(w).size(), 2);
    QVERIFY(w.excelButton()->isEnabled());
    QVERIFY(w.popupAttached());

    ledger::mySaveKC_CL(env.conn(), W, s.screw, 1);   // screw now above zero
    w.findChild<QAbstractButton *>("RadioButton1")->click();
    // Screw now holds 1, so a new query would give 3 rows; the stale 2 shows that nothing ran.
    QCOMPARE(listed(w).size(), 2);        // not listed again
    w.RadioButton2Click();
    QCOMPARE(listed(w), QStringList{});   // nothing at zero any more
    box->click();                         // unticked: every row
    QVERIFY(!box->isChecked());
    // With the box unticked all four live rows list, whatever radio button is chosen.
    QCOMPARE(listed(w).size(), 4);
    // The choice already made neither ticks the box nor lists.
    ledger::mySaveKC_CL(env.conn(), W, s.screw, -1);
    w.findChild<QAbstractButton *>("RadioButton2")->click();
    QVERIFY(!box->isChecked());
    QCOMPARE(listed(w).size(), 4);
}

// The number edits drop every key but digits and "."; a ticked one that
// holds no number ends 查询 in the error box and leaves the list.
void TestStockReports::numberEditsTakeDigitsAndPoint()
{
    testkit::Env env;
    seed(env);
    TfrmKC_CL w;
    // kBelow and kAbove are the panel indices of 库存小于 and 库存大于.
    for (int i : {stock::kBelow, stock::kAbove}) {
        QLineEdit *e = w.panel()->edit(i);
        // keyClicks sends each key; "-", "a" and "x" are dropped and the rest leaves "5.5", and
        // typing ticks the box.
        QTest::keyClicks(e, "-5a.5x");
        QCOMPARE(e->text(), QStringLiteral("5.5"));
        QVERIFY(w.panel()->checkBox(i)->isChecked());
        // Clearing and unticking both edits lets the 查询 below list all four rows.
        e->clear();
        w.panel()->checkBox(i)->setChecked(false);
    }
    w.BitBtn1Click();
    QCOMPARE(listed(w).size(), 4);
    QLineEdit *below = w.panel()->edit(stock::kBelow);
    // setText skips the key filter, so these texts reach 查询 even though none of them is a number.
    for (const char *bad : {"1.2.3", "", "."}) {
        env.messages.clear();
        below->setText(bad);   // as pasted; ticks the box
        w.BitBtn1Click();
        QCOMPARE(env.messages.boxes.size(), 1);
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
        // The message names the offending box by its label.
        QVERIFY(env.messages.last().startsWith("库存小于"));
        QCOMPARE(listed(w).size(), 4);
    }
    // Below 0 leaves only paint at −2.
    below->setText("0");
    w.BitBtn1Click();
    QCOMPARE(listed(w), QStringList{"CL000003/材料仓库"});
}

// The export: title, eleven headings (no value, no keys), the rows in the
// grid's sorted order, the count's sum, widths; nothing without the right.
void TestStockReports::exportReadBack()
{
    testkit::Env env;
    seed(env);
    // The company name prefixes the sheet title.
    rt.theCompany = QStringLiteral("星辰机械");
    TfrmKC_CL w;
    w.BitBtn1Click();
    // Sorted ascending by count, paint −2 comes first and steel 10 last, and the export follows
    // that order.
    w.DBGrid1TitleClick(w.headerModel()->columnIndex("theCount"));   // ascending
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/kc.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    // The title spans columns A to K, one for each of the eleven headings.
    QCOMPARE(s.merged, QStringList{"A1:K1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械材料库存报表"));
    // The twelfth cell is empty, which shows the headings stop at 备注 with no 库存金额 column.
    QCOMPARE(testkit::rowTexts(s, 1, 12), (QStringList{"序号", "材料仓库", "材料分类", "材料编号", "材料名称", rt.theCLF3, rt.theCLF4,
                                              "单位", "单价", "库存数量", "备注", ""}));
    QCOMPARE(testkit::rowTexts(s, 2, 11), (QStringList{"1", "材料仓库", "五金", "CL000003", "油漆", "", "", "桶", "10", "-2", ""}));
    QVERIFY(s.cell(2, 3).isText);
    QCOMPARE(testkit::rowTexts(s, 5, 11), (QStringList{"4", "材料仓库", "板材", "CL000001", "钢板", "Q235", "2mm", "张", "2.5", "10", "进口"}));
    // The 合计 row sums only the count: 12 in column J.
    QCOMPARE(testkit::rowTexts(s, 6, 12), (QStringList{"合计", "", "", "", "", "", "", "", "", "12", "", ""}));
    // Row 0 is the title, row 1 the headings, rows 2 to 5 the four items and row 6 the total.
    QCOMPARE(s.lastRow, 6);
    const QList<double> widths{4, 10, 10, 10, 28, 10, 10, 8, 8, 8, 8};
    for (int c = 0; c < widths.size(); ++c)   // characters plus Excel's padding
        QVERIFY2(s.widths.value(c) >= widths.at(c) && s.widths.value(c) < widths.at(c) + 1, qPrintable(QString::number(c)));

    // An empty list: the headings and the 合计 row with an empty sum.
    w.panel()->edit(1)->setText("XX");
    w.BitBtn1Click();
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet e = testkit::readBack(path);
    // With no rows, 合计 comes straight after the headings and its sum cell is empty.
    QCOMPARE(testkit::rowTexts(e, 2, 11), (QStringList{"合计", "", "", "", "", "", "", "", "", "", ""}));

    // "否" removes the export right; the export is then Denied without writing a file or showing a
    // box.
    rt.theUserE = QStringLiteral("否");
    QFile::remove(path);
    QCOMPARE(w.myExcel(path), lists::ExportResult::Denied);
    QVERIFY(!QFile::exists(path));
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestStockReports::deleteStockRow_data()
{
    // right goes to rt.theUserD, yes is the queued answer, and asked and deleted are the expected
    // outcomes.
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << "是" << true << true << true;
    QTest::newRow("no") << "是" << false << true << false;
    // Without the right no question is shown, so the queued answer is never used.
    QTest::newRow("delete right denied") << "否" << true << false << false;
}

// 删除库存 asks first and needs the delete right; it writes no log row.
void TestStockReports::deleteStockRow()
{
    QFETCH(QString, right);
    QFETCH(bool, yes);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);
    testkit::Env env;
    seed(env);
    TfrmKC_CL w;
    w.BitBtn1Click();
    // In newest-first order, row 2 is steel in 二号库.
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(2, 0));   // steel in 二号库
    rt.theUserD = right;
    // The queued answer is returned by the question box in place of a user.
    env.messages.answers << yes;
    w.popupAction("D1")->trigger();

    QCOMPARE(env.messages.boxes.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Question);
        QCOMPARE(env.messages.boxes.first().caption, QStringLiteral("删除"));
        QCOMPARE(env.messages.last(), QStringLiteral("确认要删除吗？该删除将不可恢复！"));
    }
    // Only the selected warehouse's row goes; steel keeps its 材料仓库 row.
    QCOMPARE(env.count("UCL_KC", "theCK = ?", {W2}), deleted ? 0 : 1);
    // Five UCL_KC rows exist, the soft-deleted item's included, and only one is removed.
    QCOMPARE(env.count("UCL_KC"), deleted ? 4 : 5);
    QCOMPARE(env.count("SCL_List"), 0);
    QCOMPARE(listed(w).size(), deleted ? 3 : 4);
    // The totals are recomputed after the delete: 12 − 4 = 8.
    QCOMPARE(w.totalTexts().at(1), QString(deleted ? "库存数量：8" : "库存数量：12"));
}

// 查看流动日志: the item's log rows in every warehouse, belonging to the
// report; its own 查询 drops the item.
void TestStockReports::flowLogOfTheItem()
{
    testkit::Env env;
    const Seed s = seed(env);
    // These flow-log rows give steel one entry in each warehouse and screw one entry in W.
    ledger::SCL_List(env.conn(), "材料采购单", "CG2401050001", W, s.steel, 10, 0, 2.5);
    ledger::SCL_List(env.conn(), "材料采购单", "CG2401050002", W2, s.steel, 4, 0, 2.5);
    ledger::SCL_List(env.conn(), "材料采购单", "CG2401050002", W, s.screw, 1, 0, 0.1);
    // The report is held in a unique_ptr so that the test can destroy it and watch the log window
    // go with it.
    auto w = std::make_unique<TfrmKC_CL>();
    w->L1Click();   // no rows yet: nothing
    QVERIFY(frmCL_List.isNull());
    w->BitBtn1Click();
    // Although the selected row is steel in 材料仓库, the log lists steel's rows in both warehouses.
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(3, 0));   // steel in 材料仓库
    w->popupAction("L1")->trigger();

    QPointer<TfrmCL_List> log = frmCL_List;
    QVERIFY(log);
    QCOMPARE(log->parent(), w.get());
    QVERIFY(log->isVisible());
    QCOMPARE(log->rows()->rowCount(), 2);
    // The newest log row comes first: 二号库, then 材料仓库.
    QCOMPARE(log->rows()->text(0, "theCK") + log->rows()->text(1, "theCK"), W2 + W);
    // Inflow 10 + 4 = 14; nothing has gone out.
    QCOMPARE(log->totalTexts().mid(0, 3), (QStringList{"记录：2", "入库数量：14", "出库数量：0"}));
    QVERIFY(log->excelButton()->isEnabled());
    for (int i = 0; i < log->panel()->count(); ++i)
        QVERIFY(!log->panel()->checkBox(i)->isChecked());
    // With no box ticked, the log's own 查询 lists all three rows, screw's included.
    log->BitBtn1Click();
    QCOMPARE(log->rows()->rowCount(), 3);

    w.reset();   // the report goes, and its log window with it
    QVERIFY(log.isNull());
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestStockReports::productReport()
{
    testkit::Env env;
    const Seed s = seed(env);
    ledger::SSP_List(env.conn(), "商品采购单", "CG2401050001", "商品仓库", s.desk, 3, 0, 100);
    TfrmKC_SP w;
    QCOMPARE(w.windowTitle(), QStringLiteral("商品库存报表"));
    QStringList boxes;
    // The product panel keeps the material indices; only the labels change.
    for (int i : {0, 1, 2, 3, 7})
        boxes << w.panel()->checkBox(i)->text();
    QCOMPARE(boxes, (QStringList{"商品分类", "商品编号", "商品名称", rt.theSPF3, "商品仓库"}));
    w.BitBtn1Click();
    QCOMPARE(listed(w), QStringList{"SP000001/商品仓库"});
    QCOMPARE(titles(w.headerGrid()).mid(0, 6), (QStringList{"商品仓库", "商品分类", "商品编号", "商品名称", rt.theSPF3, rt.theSPF4}));
    // 3 desks at 100 give 300.
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：1", "库存数量：3", "库存金额：300"}));
    QCOMPARE(w.headerModel()->text(0, "SPID"), QString::number(s.desk));
    // The same L1 action opens the product log through frmSP_List.
    w.popupAction("L1")->trigger();
    QVERIFY(frmSP_List);
    QCOMPARE(frmSP_List->windowTitle(), QStringLiteral("商品流动日志"));
    QCOMPARE(frmSP_List->rows()->rowCount(), 1);
}

// Menu items 1000 and 1001 and their toolbar buttons open the reports as
// MDI children; a log opened from a report sits beside it and closes with it.
void TestStockReports::menuAndToolbar()
{
    testkit::Env env;
    const Seed s = seed(env);
    ledger::SCL_List(env.conn(), "材料采购单", "CG2401050001", W, s.steel, 10, 0, 2.5);
    // Registration makes the form classes known by name to forms::isRegistered.
    app::registerForms();
    for (const char *cls : {"TfrmKC_CL", "TfrmKC_SP", "TfrmCL_List", "TfrmSP_List", "TfrmA_List"})
        QVERIFY2(forms::isRegistered(cls), cls);

    TfrmMain main;
    main.toolButton("SpeedButton13")->click();   // 材料库存: item hidden, nothing
    QCOMPARE(main.Image1->subWindowList().size(), 0);
    // Once its menu item is visible, the toolbar button opens the report.
    main.menuItem("N57")->setVisible(true);
    main.toolButton("SpeedButton13")->click();
    main.menuItem("N58")->setVisible(true);
    main.toolButton("SpeedButton3")->click();    // 商品库存
    QCOMPARE(main.Image1->subWindowList().size(), 2);
    QVERIFY(qobject_cast<TfrmKC_SP *>(main.Image1->subWindowList().at(1)->widget()));
    QCOMPARE(frmKC_SP.data(), main.Image1->subWindowList().at(1)->widget());
    // The materials report was opened first, so it is subwindow 0.
    QMdiSubWindow *sub = main.Image1->subWindowList().at(0);
    auto *report = qobject_cast<TfrmKC_CL *>(sub->widget());
    QVERIFY(report);
    QCOMPARE(frmKC_CL.data(), report);

    report->BitBtn1Click();
    // Row 3 is steel in 材料仓库.
    report->headerGrid()->setCurrentIndex(report->headerModel()->index(3, 0));
    report->L1Click();
    QCOMPARE(main.Image1->subWindowList().size(), 3);
    QPointer<TfrmCL_List> log = frmCL_List;
    QCOMPARE(main.Image1->subWindowList().at(2)->widget(), log.data());
    // One log row, from the single purchase saved at the start.
    QCOMPARE(log->rows()->rowCount(), 1);

    sub->close();   // 退出 of the report
    // The windows are deleted later, so the check polls until the pointer clears.
    QTRY_VERIFY_WITH_TIMEOUT(log.isNull(), testkit::kWaitMs);
    // Only the product report remains.
    QTRY_COMPARE_WITH_TIMEOUT(main.Image1->subWindowList().size(), 1, testkit::kWaitMs);

    main.menuItem("N88")->trigger();
    main.menuItem("N89")->trigger();
    main.menuItem("N90")->trigger();
    // The three menu items add three subwindows to the product report, and set frmCL_List,
    // frmSP_List and frmA_List.
    QCOMPARE(main.Image1->subWindowList().size(), 4);
    QVERIFY(frmCL_List && frmSP_List && frmA_List);
    QVERIFY(env.messages.boxes.isEmpty());
}

QTEST_MAIN(TestStockReports)
#include "tst_stockreports.moc"
