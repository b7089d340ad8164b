// The three flow logs: a new window, the list with its titles and sums,
// each criterion, soft-deleted items and partners, the cash log, the
// block-by-block grid against the count and the export, and the export
// read back.
#include "documents/effects.h"
#include "documents/ledger/ledger.h"
#include "platform/xlsx.h"
#include "reports/flowlogs.h"
#include "reports/stockcorrection.h"
#include "tests/testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// One Qt test object runs all the flow-log checks; each slot below gets a fresh testkit::Env, so
// no slot depends on rows another one wrote.
class TestFlowLogs : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs newWindow once for each row this table adds, and the same pairing holds for
    // criteria_data and criteria.
    void newWindow_data();
    void newWindow();
    void materialLogListsAndSums();
    void criteria_data();
    void criteria();
    void cashLog();
    void pagesCountAndExport();
    void exportOfEmptyListAndRight();
};

namespace {

// W is the warehouse that the purchase and the correction in seed use; the seed inserts W2 into
// SW_CL as a second warehouse for the import row.
const QString W = QStringLiteral("材料仓库");
const QString W2 = QStringLiteral("二号库");

// Holds the row ids of the two seeded materials and the document number returned by docs::save,
// which the purchase row's 单号 must show.
struct Seed {
    qint64 steel = 0, screw = 0;
    QString purchase;
};

// Log rows, oldest first: 1 steel and 2 screw from a purchase on
// 2024-01-03; 3 a correction of the steel by 张三 on 2024-01-05; 4 screws
// put into 二号库 by an import on 2024-01-05.
Seed seed(testkit::Env &env)
{
    Seed s;
    // These categories and units are the values that the UPDATEs below write into theType and
    // theUnit.
    for (const char *n : {"板材", "五金"})
        env.conn().exec("INSERT INTO ST_CL (theName, Remark) VALUES (?, '')", {QString::fromUtf8(n)});
    for (const char *n : {"张", "个"})
        env.conn().exec("INSERT INTO SU_CL (theName, Remark) VALUES (?, '')", {QString::fromUtf8(n)});
    env.conn().exec("INSERT INTO SW_CL (theName, Remark) VALUES (?, '')", {W2});
    env.conn().exec("INSERT INTO SUser (theName, thePass, Remark, theM, theD, theE, theP) "
                    "VALUES ('张三', '', '', '是', '是', '是', '是')");
    // Steel gets every attribute and the input code 'GB', and the screw gets only 五金, 个 and 'LS';
    // the criteria table relies on this difference.
    s.steel = env.addItem("UCL", "CL000001", "钢板", 2.5);
    s.screw = env.addItem("UCL", "CL000002", "螺丝", 0.1);
    env.conn().exec("UPDATE UCL SET theType = '板材', theUnit = '张', theF3 = 'Q235', theF4 = '2mm', Remark = '进口', "
                    "thePY = 'GB' WHERE ID = ?", {s.steel});
    env.conn().exec("UPDATE UCL SET theType = '五金', theUnit = '个', thePY = 'LS' WHERE ID = ?", {s.screw});
    const qint64 sup = env.addPartner("宏达五金", "供应商");

    // The purchase is dated 2024-01-03 by moving the work date, and the date is restored so that
    // the later rows take the env's own date.
    const QString work = rt.theWorkDate;
    rt.theWorkDate = "2024-01-03";
    docs::NewDocument d;
    d.type = reg::byCode("CG");
    // The header totals add up the two lines: count 10 + 100 = 110, money 25 + 10 = 35.
    d.header = {{"myDate", rt.theWorkDate}, {"UID", sup}, {"theCK", W}, {"theJSR", "店小二"}, {"theCount", 110},
                {"theMoney", 35}, {"theSJ", 35}, {"theMW", "掌柜"}, {"theMT", "现金"}, {"Remark", ""}};
    // Each line lists item, price, count and money: 2.5 × 10 = 25 and 0.1 × 100 = 10.
    d.lines[0] = {{s.steel, 2.5, 10, 25}, {s.screw, 0.1, 100, 10}};
    // A failed save stops the whole run, because every comparison after it counts on these four
    // log rows.
    if (!dm::runAction(nullptr, [&] { s.purchase = docs::save(frmDM->ADOConnection1, d); }))
        qFatal("purchase not saved");
    rt.theWorkDate = work;
    // The correction is logged under 张三, and the user goes back to 管理员, the name the import row
    // and the purchase rows show.
    rt.theUserName = "张三";
    // Correcting steel from its purchased 10 to 8 at 2.5 logs 出库 2 with 库存 8, as the expected row
    // 1 shows.
    if (!dm::runAction(nullptr, [&](db::Connection &conn) { stock::correct(conn, stock::Side::Material, W, s.steel, 8, 2.5); }))
        qFatal("correction not saved");
    rt.theUserName = "管理员";
    // The stock and its log row are written by two calls; the list reads only the log row, 5 in
    // and 0 out at 0.1.
    ledger::mySaveKC_CL(env.conn(), W2, s.screw, 5);
    ledger::SCL_List(env.conn(), "材料导入", "", W2, s.screw, 5, 0, 0.1);
    return s;
}

// Reads the key column of every listed row; in the seed the keys run 1 to 4 in the order the rows
// were written.
QStringList ids(const reports::LogWindow &w)
{
    QStringList out;
    for (int r = 0; r < w.rows()->rowCount(); ++r)
        out << w.rows()->text(r, reports::kLogKey);
    return out;
}

// Only columns not hidden in the header grid are taken, so these comparisons see what the clerk
// sees.
QStringList titles(const reports::LogWindow &w)
{
    QStringList t;
    for (int c = 0; c < w.rows()->columnCount(); ++c)
        if (!w.headerGrid()->isColumnHidden(c))
            t << w.rows()->headerData(c, Qt::Horizontal).toString();
    return t;
}

QStringList row(const reports::LogWindow &w, int r)
{
    QStringList out;
    for (int c = 0; c < w.rows()->columnCount(); ++c)
        if (!w.headerGrid()->isColumnHidden(c))
            out << w.rows()->data(w.rows()->index(r, c)).toString();
    return out;
}

// Cash leaves the switch, so the last return handles it, along with any value outside the three
// enumerators.
std::unique_ptr<reports::LogWindow> make(reports::Log log)
{
    switch (log) {
    case reports::Log::Material:
        return std::make_unique<TfrmCL_List>();
    case reports::Log::Product:
        return std::make_unique<TfrmSP_List>();
    case reports::Log::Cash:
        break;
    }
    return std::make_unique<TfrmA_List>();
}

} // namespace

void TestFlowLogs::newWindow_data()
{
    QTest::addColumn<int>("log");
    QTest::addColumn<QString>("workDate");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");
    const QStringList material{"CheckBox1=材料分类", "CheckBox2=材料编号", "CheckBox3=材料名称", "CheckBox4=@3",
                               "CheckBox5=@4", "CheckBox6=单        位", "CheckBox7=备        注", "CheckBox8=材料仓库",
                               "CheckBox9=操作名称", "CheckBox10=操作日期", "CheckBox11=用  户  名"};
    // The product panel is the material one with 材料 replaced by 商品 in every caption, CheckBox8's
    // warehouse caption included.
    QStringList product = material;
    for (QString &b : product)
        b.replace("材料", "商品");
    const QStringList cash{"CheckBox1=单位类型", "CheckBox2=单位名称", "CheckBox3=联  系  人", "CheckBox4=联系电话",
                           "CheckBox5=联系地址", "CheckBox9=操作名称", "CheckBox10=操作日期", "CheckBox11=用  户  名"};
    // One month back from 2024-03-31 clamps to 2024-02-29, the last day of the leap February.
    QTest::newRow("material, leap February") << int(reports::Log::Material) << "2024-03-31" << "2024-02-29"
                                             << "材料流动日志" << material;
    QTest::newRow("product") << int(reports::Log::Product) << "2024-05-15" << "2024-04-15" << "商品流动日志" << product;
    QTest::newRow("cash") << int(reports::Log::Cash) << "2024-01-05" << "2023-12-05" << "资金流动日志" << cash;
}

// Opening lists nothing; the pickers start a month back; changing only the
// second date ticks 操作日期.
void TestFlowLogs::newWindow()
{
    QFETCH(int, log);
    QFETCH(QString, workDate);
    QFETCH(QString, from);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    testkit::Env env(workDate);
    const bool product = log == int(reports::Log::Product);
    // The @3 and @4 placeholders become the runtime's configurable captions for the third and
    // fourth attribute, the product or the material set as the log requires.
    for (QString &b : boxes)
        b.replace("@3", product ? rt.theSPF3 : rt.theCLF3).replace("@4", product ? rt.theSPF4 : rt.theCLF4);
    auto w = make(reports::Log(log));
    QCOMPARE(w->windowTitle(), caption);
    QStringList got;
    for (int i = 0; i < w->panel()->count(); ++i)
        got << w->panel()->checkBox(i)->objectName() + "=" + w->panel()->checkBox(i)->text();
    QCOMPARE(got, boxes);
    QCOMPARE(w->rows()->rowCount(), 0);
    QCOMPARE(w->totalTexts().mid(0, 3), QStringList(3, QString()));
    QVERIFY(!w->excelButton()->isEnabled());
    // Gives the panel index of the date box: 9 in the eleven-box lists, 6 in the cash list's
    // eight.
    const int dates = boxes.indexOf(QRegularExpression("CheckBox10=.*"));
    QCOMPARE(w->panel()->dateFrom(dates)->date().toString("yyyy-MM-dd"), from);
    QCOMPARE(w->panel()->dateTo(dates)->date().toString("yyyy-MM-dd"), workDate);
    for (int i = 0; i < w->panel()->count(); ++i)
        QVERIFY(!w->panel()->checkBox(i)->isChecked());
    w->panel()->dateTo(dates)->setDate(QDate(2030, 1, 1));
    QVERIFY(w->panel()->checkBox(dates)->isChecked());
    w->BitBtn1Click();
    // A fresh env holds no log rows, so the first search reports zero records yet still enables
    // the export.
    QCOMPARE(w->totalTexts().mid(0, 3).first(), QStringLiteral("记录：0"));
    QVERIFY(w->excelButton()->isEnabled());
}

// Every row of a live material, newest first, with the item's current
// words; a material soft-deleted afterwards leaves the list and the sums.
void TestFlowLogs::materialLogListsAndSums()
{
    testkit::Env env;
    const Seed s = seed(env);
    TfrmCL_List w;
    w.BitBtn1Click();
    // Newest first, so the keys run downwards.
    QCOMPARE(ids(w), (QStringList{"4", "3", "2", "1"}));
    QCOMPARE(titles(w), (QStringList{"材料仓库", "材料分类", "材料编号", "材料名称", rt.theCLF3, rt.theCLF4, "单位", "备注",
                                     "操作日期", "操作名称", "单号", "入库数量", "出库数量", "单价", "库存数量", "用户名"}));
    // Row 1 is the correction: 0 in, 2 out, stock 8 at 2.5.
    QCOMPARE(row(w, 1), (QStringList{"材料仓库", "板材", "CL000001", "钢板", "Q235", "2mm", "张", "进口", "2024-01-05",
                                     "库存修改", "", "0", "2", "2.5", "8", "张三"}));
    QCOMPARE(row(w, 3).mid(8, 8), (QStringList{"2024-01-03", "材料采购单", s.purchase, "10", "0", "2.5", "10", "管理员"}));
    // 入库 115 = 10 steel + 100 screws + 5 imported screws; the only 出库 is the correction's 2.
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：4", "入库数量：115", "出库数量：2"}));
    QCOMPARE(w.headerGrid()->columnWidth(w.rows()->columnIndex("itemName")), 200);
    QCOMPARE(w.headerGrid()->columnWidth(w.rows()->columnIndex("Remark")), 100);

    // Renamed items show their current name; deleted ones vanish.
    env.conn().exec("UPDATE UCL SET theName = '薄钢板' WHERE ID = ?", {s.steel});
    env.conn().exec("UPDATE UCL SET theDel = '是' WHERE ID = ?", {s.screw});
    // Runs the current query again without the search button, so the rename and the soft delete
    // are read afresh.
    w.myRef();
    QCOMPARE(ids(w), (QStringList{"3", "1"}));
    QCOMPARE(w.rows()->text(0, "itemName"), QStringLiteral("薄钢板"));
    // With the screw rows gone, only steel's purchase 10 in and the correction's 2 out remain.
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：2", "入库数量：10", "出库数量：2"}));
}

void TestFlowLogs::criteria_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QStringList>("rows");
    // Each action gives a panel box index and its value; dates give "from..to". Every expected
    // list comes from the four seeded rows.
    QTest::newRow("category") << QStringList{"0=板材"} << QStringList{"3", "1"};
    QTest::newRow("code") << QStringList{"1=0002"} << QStringList{"4", "2"};
    // Lowercase "gb" matches steel's input code 'GB', so the name box also matches by input code.
    QTest::newRow("name by input code") << QStringList{"2=gb"} << QStringList{"3", "1"};
    QTest::newRow("attributes") << QStringList{"3=Q2", "4=2m"} << QStringList{"3", "1"};
    QTest::newRow("unit") << QStringList{"5=个"} << QStringList{"4", "2"};
    QTest::newRow("remark") << QStringList{"6=进口"} << QStringList{"3", "1"};
    QTest::newRow("warehouse") << QStringList{"7=二号库"} << QStringList{"4"};
    QTest::newRow("operation") << QStringList{"8=库存修改"} << QStringList{"3"};
    QTest::newRow("dates, both ends included") << QStringList{"9=2024-01-03..2024-01-03"} << QStringList{"2", "1"};
    QTest::newRow("dates reversed") << QStringList{"9=2024-01-05..2024-01-03"} << QStringList{};
    QTest::newRow("user") << QStringList{"10=张三"} << QStringList{"3"};
    // The criteria combine: only the steel purchase in 材料仓库 by 管理员 meets all four.
    QTest::newRow("all together") << QStringList{"0=板材", "7=材料仓库", "8=材料采购单", "10=管理员"} << QStringList{"1"};
    QTest::newRow("quote in a name") << QStringList{"2=O'Brien"} << QStringList{};
}

void TestFlowLogs::criteria()
{
    QFETCH(QStringList, actions);
    QFETCH(QStringList, rows);
    testkit::Env env;
    seed(env);
    TfrmCL_List w;
    for (const QString &s : actions)
        testkit::applyFilter(w, s);
    w.BitBtn1Click();
    QCOMPARE(ids(w), rows);
    QCOMPARE(w.totalTexts().first(), "记录：" + QString::number(rows.size()));
    QVERIFY(env.messages.boxes.isEmpty());
}

// The cash log over partners: its columns and sums, the partner type
// compared exactly, a soft-deleted partner's rows gone.
void TestFlowLogs::cashLog()
{
    testkit::Env env;
    const qint64 sup = env.addPartner("宏达五金", "供应商");
    const qint64 both = env.addPartner("两用商行", "两者皆是");
    const qint64 gone = env.addPartner("旧客户", "客户");
    env.conn().exec("UPDATE SUnits SET thePY = 'HDWJ', thePro = '王五', thePhone = '0571-8888', theAdd = '杭州' WHERE ID = ?",
                    {sup});
    // In SA_List the sixth argument is income and the seventh is expense, as the expected row
    // shows: 0 and 40.
    ledger::SA_List(env.conn(), "材料采购单", "CG2401050001", "现金", sup, 0, 40);
    ledger::SA_List(env.conn(), "商品销售单", "XS2401050001", "现金", both, 100, 0);
    ledger::SA_List(env.conn(), "收款单", "SK2401050001", "汇款", gone, 30, 0);
    TfrmA_List w;
    w.BitBtn1Click();
    QCOMPARE(ids(w), (QStringList{"3", "2", "1"}));
    QCOMPARE(titles(w), (QStringList{"单位类型", "单位名称", "联系人", "联系电话", "联系地址", "操作日期", "操作名称", "单号",
                                     "收入金额", "支出金额", "用户名"}));
    QCOMPARE(row(w, 2), (QStringList{"供应商", "宏达五金", "王五", "0571-8888", "杭州", "2024-01-05", "材料采购单",
                                     "CG2401050001", "0", "40", "管理员"}));
    // Income 130 = 100 from the sale + 30 from the receipt; the single expense is the purchase's
    // 40.
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：3", "收入金额：130", "支出金额：40"}));

    testkit::choose(w.panel()->combo(0), "供应商");
    w.BitBtn1Click();
    QCOMPARE(ids(w), QStringList{"1"});   // not the 两者皆是 partner
    w.panel()->checkBox(0)->setChecked(false);
    // Lowercase "hdwj" matches the input code 'HDWJ', and a part of the phone number matches as
    // well.
    w.panel()->edit(1)->setText("hdwj");
    w.panel()->edit(3)->setText("8888");
    w.BitBtn1Click();
    QCOMPARE(ids(w), QStringList{"1"});

    env.conn().exec("UPDATE SUnits SET theDel = '是' WHERE ID = ?", {gone});
    // With every box cleared the list takes all rows, minus those of the partner now soft-deleted.
    for (int i = 0; i < w.panel()->count(); ++i)
        w.panel()->checkBox(i)->setChecked(false);
    w.BitBtn1Click();
    QCOMPARE(ids(w), (QStringList{"2", "1"}));
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：2", "收入金额：100", "支出金额：40"}));
}

// A long log: the grid loads a block at a time while the bar counts and sums
// the whole listing; the export writes every row of the listing, not the
// rows written after it.
void TestFlowLogs::pagesCountAndExport()
{
    testkit::Env env;
    rt.theCompany = QStringLiteral("星辰机械");
    const qint64 steel = env.addItem("UCL", "CL000001", "钢板", 2);
    // Quantities run 1 to 1234, so 入库 sums to 1234 × 1235 / 2 = 761995.
    const int n = 1234;
    {
        db::Transaction tx(env.conn());
        for (int i = 1; i <= n; ++i)
            ledger::SCL_List(env.conn(), "材料采购单", QString("CG2401%1").arg(i, 6, 10, QLatin1Char('0')), W, steel, i, 0, 2);
        tx.commit();
    }
    TfrmCL_List w;
    w.BitBtn1Click();
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：1234", "入库数量：761995", "出库数量：0"}));
    // Fewer rows are held than counted, so the grid loads by blocks while rowCount still reports
    // the whole listing.
    QVERIFY(w.rows()->heldRows() < n);
    QCOMPARE(w.rows()->text(0, "ICount"), QStringLiteral("1234"));
    QCOMPARE(w.rows()->rowCount(), n);
    QStringList order;
    for (int r = 0; r < n; ++r)
        order << w.rows()->text(r, "ICount");
    QCOMPARE(order.first(), QStringLiteral("1234"));
    QCOMPARE(order.last(), QStringLiteral("1"));
    // Reading every row pulls in every block; no duplicates and ends at 1234 and 1 show that block
    // edges neither repeat nor reorder rows.
    QCOMPARE(order.removeDuplicates(), 0);

    // Written after the listing: not in the export, counted by the next one.
    ledger::SCL_List(env.conn(), "材料采购删除", "CG2401000001", W, steel, 0, 1, 2);
    const QString path = env.home() + "Export/log.xlsx";
    QDir().mkpath(env.home() + "Export");
    // This window is listed after the extra row, so it counts 1235 while w's export keeps its own
    // 1234.
    TfrmCL_List fresh;
    fresh.BitBtn1Click();
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    // The title spans 17 columns, A to Q: 序号 plus the 16 visible columns.
    QCOMPARE(s.merged, QStringList{"A1:Q1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械材料流动日志"));
    QCOMPARE(testkit::rowTexts(s, 1, 17), (QStringList{"序号", "材料仓库", "材料分类", "材料编号", "材料名称", rt.theCLF3, rt.theCLF4,
                                              "单位", "备注", "操作日期", "操作名称", "单号", "入库数量", "出库数量", "单价",
                                              "库存数量", "用户名"}));
    QCOMPARE(testkit::rowTexts(s, 2, 17), (QStringList{"1", "材料仓库", "", "CL000001", "钢板", "", "", "", "", "2024-01-05",
                                              "材料采购单", "CG2401001234", "1234", "0", "2", "0", "管理员"}));
    // Code, date and document number are written as text cells, while the in-quantity at column 12
    // is a number.
    for (int c : {3, 9, 11})
        QVERIFY2(s.cell(2, c).isText, qPrintable(QString::number(c)));
    QVERIFY(s.cell(2, 12).isNumber);
    // Data start at sheet row 2, so the last of the n rows is at n + 1 and the sum row at n + 2.
    QCOMPARE(s.text(n + 1, 0), QString::number(n));
    QCOMPARE(testkit::rowTexts(s, n + 2, 17), (QStringList{"合计", "", "", "", "", "", "", "", "", "", "", "", "761995", "0", "", "", ""}));
    QCOMPARE(s.lastRow, n + 2);
    QCOMPARE(fresh.totalTexts().first(), QStringLiteral("记录：1235"));
}

void TestFlowLogs::exportOfEmptyListAndRight()
{
    testkit::Env env;
    const qint64 sup = env.addPartner("宏达五金", "供应商");
    env.conn().exec("UPDATE SUnits SET thePhone = '0571-8888' WHERE ID = ?", {sup});
    ledger::SA_List(env.conn(), "材料采购单", "CG2401050001", "现金", sup, 0, 40);
    TfrmA_List w;
    w.BitBtn1Click();
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/cash.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    xlsx::Sheet s = testkit::readBack(path);
    // Twelve columns, A to L: 序号 plus the eleven cash titles; phone, date and document number are
    // kept as text.
    QCOMPARE(s.merged, QStringList{"A1:L1"});
    for (int c : {4, 6, 8})
        QVERIFY2(s.cell(2, c).isText, qPrintable(QString::number(c)));
    QCOMPARE(testkit::rowTexts(s, 3, 12), (QStringList{"合计", "", "", "", "", "", "", "", "", "0", "40", ""}));

    // A name no partner has, so the listing below is empty.
    w.panel()->edit(1)->setText("无此单位");
    w.BitBtn1Click();
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：0", "收入金额：0", "支出金额：0"}));
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    s = testkit::readBack(path);
    // An empty listing still exports its sum row, with blank sums instead of zeros, right under
    // the titles.
    QCOMPARE(testkit::rowTexts(s, 2, 12), (QStringList{"合计", "", "", "", "", "", "", "", "", "", "", ""}));
    QCOMPARE(s.lastRow, 2);

    rt.theUserE = QStringLiteral("否");
    // The old file is removed so that the exists check shows the refused export wrote nothing; the
    // refusal shows no box either.
    QFile::remove(path);
    QCOMPARE(w.myExcel(path), lists::ExportResult::Denied);
    QVERIFY(!QFile::exists(path));
    QVERIFY(env.messages.boxes.isEmpty());
}

QTEST_MAIN(TestFlowLogs)
#include "tst_flowlogs.moc"
