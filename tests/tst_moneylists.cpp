// The receipt, payment and expense lists: the words and layout of each
// window, the filters, the Excel sheets, title sorting, and what a delete
// leaves in the database.
#include "app/formlist.h"
#include "documents/manage/actions.h"
#include "lists/listwindow.h"
#include "tests/docfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

using reg::Doc;
Q_DECLARE_METATYPE(reg::Doc)

class TestMoneyLists : public QObject {
    Q_OBJECT
private slots:
    // Forms are registered once for the whole run, so that openList can build each window from a
    // class name such as "TfrmSK_M".
    void initTestCase() { app::registerForms(); }
    void membersShowTheirWords_data();
    void membersShowTheirWords();
    void receiptQueryExportsItsSum();
    void settlementFiltersAndSorting();
    void deleteReceiptOrPayment_data();
    void deleteReceiptOrPayment();
    void deleteExpenseChangesOnlyItsFlag();
    void expenseFiltersAndSheet();
};

using testkit::column;
using testkit::openList;

namespace {

// Saves a receipt (SK) for the partner and returns its number, which the tests compare with the
// theNum column. QVariantMap::insert replaces equal keys, so `more` adds fields such as theMT or
// Remark and would override UID or theMoney if it named them.
QString receipt(qint64 partner, double amount, const QVariantMap &more = {})
{
    QVariantMap h{{"UID", partner}, {"theMoney", amount}};
    h.insert(more);
    return fixture::save(Doc::SK, h);
}

// Payments (FK) carry only the partner and the amount; no test needs further header fields for
// them.
QString payment(qint64 partner, double amount)
{
    return fixture::save(Doc::FK, {{"UID", partner}, {"theMoney", amount}});
}

// Expenses (FY) have no partner. The name goes to theOType, the note to theOMemo and the handler
// to theJSR. The handler defaults to 店小二, so expenseFiltersAndSheet passes 掌柜 only where it
// filters on the handler.
QString expense(const QString &name, const QString &memo, double amount, const QString &handler = "店小二")
{
    return fixture::save(Doc::FY, {{"theOType", name}, {"theOMemo", memo}, {"theMoney", amount}, {"theJSR", handler}});
}

} // namespace

// Six rows: a management window (_M) and a query window (_Q) for receipts, payments and expenses.
// Each row gives the caption, the filter boxes in panel order, the visible header titles, the
// status bar texts, and whether the window manages.
void TestMoneyLists::membersShowTheirWords_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");   // box name=caption@place (place = row * 4 + column)
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("bar");
    QTest::addColumn<bool>("manage");

    // Receipt and payment panels share one layout and differ only in the date and partner captions
    // and in whether boxes 9 and 10 speak of 付款 or 收款. Place 2 is left free, so CheckBox3 sits at
    // place 3.
    auto boxes = [](const char *date, const char *partner, bool pays) {
        return QStringList{"CheckBox1=单        号@0", QString("CheckBox2=%1@1").arg(date),
                           QString("CheckBox3=%1@3").arg(partner), "CheckBox4=联  系  人@4", "CheckBox5=联系电话@5",
                           "CheckBox6=联系地址@6", pays ? "CheckBox9=付  款  人@9" : "CheckBox9=收  款  人@9",
                           pays ? "CheckBox10=付款方式@10" : "CheckBox10=收款方式@10", "CheckBox11=备        注@11"};
    };
    const QStringList sk{"单号", "收款日期", "客户", "联系人", "联系电话", "联系地址", "收款金额", "收款人", "收款方式",
                         "备注", "录入日期", "录入人"};
    const QStringList fk{"单号", "付款日期", "供应商", "联系人", "联系电话", "联系地址", "付款金额", "付款人", "付款方式",
                         "备注", "录入日期", "录入人"};
    // Expenses: three rows of three places.
    const QStringList outBoxes{"CheckBox1=单        号@0", "CheckBox2=费用日期@1", "CheckBox3=费用名称@4",
                               "CheckBox4=费用说明@5", "CheckBox5=付  款  人@6", "CheckBox6=付款方式@8",
                               "CheckBox7=经  手  人@9", "CheckBox8=备        注@10"};
    // Expenses have no partner or contact columns, and 费用金额 sits between 费用说明 and 付款人.
    const QStringList out{"单号", "费用日期", "费用名称", "费用说明", "费用金额", "付款人", "付款方式", "经手人", "备注",
                          "录入日期", "录入人"};
    // One record per kind with the amounts saved in the test body (receipt 100, payment 80,
    // expense 50); the last three bar fields stay empty.
    const QStringList skBar{"记录：1", "收款金额：100", "", "", ""};
    const QStringList fkBar{"记录：1", "付款金额：80", "", "", ""};
    const QStringList outBar{"记录：1", "费用金额：50", "", "", ""};
    QTest::newRow("SK_M") << "TfrmSK_M" << "收款管理" << boxes("收款日期", "客        户", false) << sk << skBar << true;
    QTest::newRow("SK_Q") << "TfrmSK_Q" << "收款查询" << boxes("收款日期", "客        户", false) << sk << skBar << false;
    QTest::newRow("FK_M") << "TfrmFK_M" << "付款管理" << boxes("付款日期", "供  应  商", true) << fk << fkBar << true;
    QTest::newRow("FK_Q") << "TfrmFK_Q" << "付款查询" << boxes("付款日期", "供  应  商", true) << fk << fkBar << false;
    QTest::newRow("Out_M") << "TfrmOut_M" << "费用管理" << outBoxes << out << outBar << true;
    QTest::newRow("Out_Q") << "TfrmOut_Q" << "费用查询" << outBoxes << out << outBar << false;
}

void TestMoneyLists::membersShowTheirWords()
{
    QFETCH(QString, cls);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, header);
    QFETCH(QStringList, bar);
    QFETCH(bool, manage);
    testkit::Env env;
    const qint64 customer = env.addPartner(QStringLiteral("华联商场"), QStringLiteral("客户"));
    const qint64 supplier = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    // The receipt settles a sale: the management windows load its kind word and number.
    const qint64 desk = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"));
    const QString sale = fixture::save(Doc::XS, {{"UID", customer}}, {{desk, 100, 1, 100}});
    fixture::save(Doc::SK, {{"UID", customer}, {"theMoney", 100}}, {}, {}, {&reg::get(Doc::XS), sale});
    // One payment and one expense, so every window kind finds exactly the one record its bar
    // expects.
    payment(supplier, 80);
    expense("工资", "一月", 50);

    auto w = openList(cls);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    auto *grid = qobject_cast<QGridLayout *>(w->panel()->layout());
    QStringList got;
    for (int i = 0; i < w->panel()->count(); ++i) {
        QCheckBox *b = w->panel()->checkBox(i);
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(b), &row, &col, &rs, &cs);
        // Each place spans two grid columns and there are four places per row, so place = row * 4
        // + col / 2. For example, grid row 2, column 2 gives 2 * 4 + 1 = 9, the place of
        // CheckBox9.
        got << QString("%1=%2@%3").arg(b->objectName(), b->text()).arg(row * 4 + col / 2);
    }
    QCOMPARE(got, boxes);
    QVERIFY(!w->lineGrid());
    QStringList popup;
    if (w->popupMenu())
        for (QAction *a : w->popupMenu()->actions())
            popup << a->objectName() + "=" + (a->isSeparator() ? QStringLiteral("-") : a->text());
    const QStringList printAndDelete{"N1=打印 &P", "N2=-", "D1=删除 &D"};
    QCOMPARE(popup, manage ? printAndDelete : QStringList());
    // Management windows offer printing and deleting through the popup but no Excel button; query
    // windows have the button and no popup.
    QCOMPARE(w->excelButton() != nullptr, !manage);

    // Header titles and totals are read only after BitBtn1Click has run the query.
    w->BitBtn1Click();
    QStringList titles;
    for (int c = 0; c < w->headerModel()->columnCount(); ++c)
        if (!w->headerGrid()->isColumnHidden(c))
            titles << w->headerModel()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, header);
    QCOMPARE(w->totalTexts(), bar);
    // The management windows of receipts also hold what the receipt settled.
    if (cls == QLatin1String("TfrmSK_M"))
        QCOMPARE(column(*w, "DT") + column(*w, "DNum"), (QStringList{"销售", "XS2401050001"}));
    // DNum exists only in the receipt and payment management windows. The query windows and both
    // expense windows lack it.
    QCOMPARE(w->headerModel()->columnIndex("DNum") >= 0, manage && !cls.startsWith("TfrmOut"));
}

// 收款查询 with receipts of 100, 200 and 300: 600 under the amount column
// of the 合计 row (H6).
void TestMoneyLists::receiptQueryExportsItsSum()
{
    testkit::Env env;
    rt.theCompany = QStringLiteral("星辰机械");
    const qint64 customer = env.addPartner(QStringLiteral("华联商场"), QStringLiteral("客户"));
    // The phone is written into SUnits directly, so the 联系电话 cell of the exported row carries it.
    env.conn().exec("UPDATE SUnits SET thePhone = '013800138000' WHERE ID = ?", {customer});
    // Newest first, the 300 receipt (SK2401050003) becomes the first data row of the sheet.
    for (double amount : {100, 200, 300})
        receipt(customer, amount, {{"Remark", "货款"}});
    auto w = openList("TfrmSK_Q");
    w->BitBtn1Click();
    QCOMPARE(w->totalTexts().at(1), QStringLiteral("收款金额：600"));
    const QString path = env.home() + "Export/收款.xlsx";
    QDir().mkpath(env.home() + "Export");
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    // The title is merged over 13 columns: 序号 plus the 12 list columns. The header row is read 14
    // wide to show that the 14th cell is empty.
    QCOMPARE(s.merged, QStringList{"A1:M1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械收款表"));
    QCOMPARE(testkit::rowTexts(s, 1, 14),
             (QStringList{"序号", "单号", "收款日期", "客户", "联系人", "联系电话", "联系地址", "收款金额", "收款人",
                          "收款方式", "备注", "录入日期", "录入人", ""}));
    QCOMPARE(testkit::rowTexts(s, 2, 13),
             (QStringList{"1", "SK2401050003", "2024-01-05", "华联商场", "", "013800138000", "", "300", "掌柜", "现金",
                          "货款", "2024-01-05", "管理员"}));
    // Cells are zero-based (row, column): the dates in columns 2 and 11 are text, the amount in
    // column 7 is a number.
    QVERIFY(s.cell(2, 2).isText && s.cell(2, 11).isText && s.cell(2, 7).isNumber);
    // The three receipts fill sheet rows 2 to 4, so 合计 is row 5 and, by lastRow, the last one.
    QCOMPARE(s.text(5, 0), QStringLiteral("合计"));
    QCOMPARE(s.text(5, 7), QStringLiteral("600"));
    QVERIFY(s.cell(5, 7).isNumber);
    QCOMPARE(s.lastRow, 5);
}

// The partner filter finds a receipt by the customer's input code, the
// method filter by its exact name; the receipt lists sort by a title
// click, the payment lists keep their order.
void TestMoneyLists::settlementFiltersAndSorting()
{
    testkit::Env env;
    const qint64 a = env.addPartner(QStringLiteral("华联商场"), QStringLiteral("客户"));
    const qint64 b = env.addPartner(QStringLiteral("百货大楼"), QStringLiteral("客户"));
    // LS is a middle part of HLSC, the input code given to the first customer only.
    env.conn().exec("UPDATE SUnits SET thePY = 'HLSC' WHERE ID = ?", {a});
    const QString r1 = receipt(a, 300);
    const QString r2 = receipt(a, 100, {{"theMT", "汇款"}});
    receipt(b, 200);
    auto w = openList("TfrmSK_M");
    // Index 2 is the third box of the panel, CheckBox3 (the customer). Both of that customer's
    // receipts are found, newest first.
    testkit::applyFilter(*w, "2=LS");
    w->BitBtn1Click();
    QCOMPARE(column(*w, "theNum"), (QStringList{r2, r1}));
    // The partner filter stays checked, so both filters hold. Of the customer's receipts only r2
    // uses 汇款, and the total drops to 100.
    testkit::applyFilter(*w, "7=汇款");
    w->BitBtn1Click();
    QCOMPARE(column(*w, "theNum"), QStringList{r2});
    QCOMPARE(w->totalTexts().at(1), QStringLiteral("收款金额：100"));

    // With both boxes cleared, all three receipts come back before sorting.
    w->panel()->checkBox(2)->setChecked(false);
    w->panel()->checkBox(7)->setChecked(false);
    w->BitBtn1Click();
    const int money = w->headerModel()->columnIndex("theMoney");
    w->DBGrid1TitleClick(money);
    QCOMPARE(column(*w, "theMoney"), (QStringList{"100", "200", "300"}));

    const qint64 s = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    payment(s, 50);
    payment(s, 70);
    auto f = openList("TfrmFK_M");
    f->BitBtn1Click();
    // The same title click on the payment list leaves it newest first: 70, then 50.
    f->DBGrid1TitleClick(f->headerModel()->columnIndex("theMoney"));
    QCOMPARE(column(*f, "theMoney"), (QStringList{"70", "50"}));
}

void TestMoneyLists::deleteReceiptOrPayment_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<Doc>("doc");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("cash");   // type|in|out
    // The cash column is type|in|out. Deleting a receipt books its amount as money out and
    // deleting a payment as money in; a negative receipt books -50 out.
    QTest::newRow("receipt") << "TfrmSK_M" << Doc::SK << 500.0 << "theYS" << "收款删除|0|500";
    QTest::newRow("negative receipt") << "TfrmSK_M" << Doc::SK << -50.0 << "theYS" << "收款删除|0|-50";
    QTest::newRow("payment") << "TfrmFK_M" << Doc::FK << 800.0 << "theYF" << "付款删除|800|0";
}

// The delete moves the partner's balance back by the amount, marks the
// document deleted and books the amount the other way in the cash log.
void TestMoneyLists::deleteReceiptOrPayment()
{
    QFETCH(QString, cls);
    QFETCH(Doc, doc);
    QFETCH(double, amount);
    QFETCH(QString, balance);
    QFETCH(QString, cash);
    testkit::Env env;
    const qint64 partner = env.addPartner(QStringLiteral("华联商场"));
    // Both balances start at 1000, so one table row serves receipts (theYS) and payments (theYF).
    env.conn().exec("UPDATE SUnits SET theYS = 1000, theYF = 1000 WHERE ID = ?", {partner});
    // A second document of 1 stays after the delete, so that the delete must touch only the chosen
    // document.
    const QString keep = fixture::save(doc, {{"UID", partner}, {"theMoney", 1}});
    const QString num = fixture::save(doc, {{"UID", partner}, {"theMoney", amount}});
    const QString before = env.scalar("SELECT " + balance + " FROM SUnits WHERE ID = ?", {partner});
    // Saving moved the balance by 1 + amount. For example, a receipt of 500 gives 1000 - 1 - 500 =
    // 499, and a receipt of -50 gives 1049.
    QCOMPARE(before.toDouble(), 999 - amount);

    auto w = openList(cls);
    w->BitBtn1Click();
    // The list is newest first, so the current row is the document to delete.
    QCOMPARE(column(*w, "theNum"), (QStringList{num, keep}));
    // The scripted answer Yes replies to the delete question checked on the next line.
    env.messages.answers << true;
    w->popupAction("D1")->trigger();
    QCOMPARE(env.messages.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    const QString table = reg::qs(reg::get(doc).header);
    // Rows are not removed; only the deleted document's theDel turns to 是.
    QCOMPARE(env.rows("SELECT theNum, theDel FROM " + table + " ORDER BY ID"), (QStringList{keep + "|否", num + "|是"}));
    // Only the deleted amount returns; the kept document's 1 still counts, giving 999.
    QCOMPARE(env.scalar("SELECT " + balance + " FROM SUnits WHERE ID = ?", {partner}), QStringLiteral("999"));
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List WHERE theNum = ? AND theType LIKE '%删除'", {num}),
             QStringList{cash});
    QCOMPARE(column(*w, "theNum"), QStringList{keep});
}

void TestMoneyLists::deleteExpenseChangesOnlyItsFlag()
{
    testkit::Env env;
    const QString gone = expense("工资", "一月", 5000);
    const QString kept = expense("电费", "一月", 300);
    // These are the tables a receipt or payment delete changes; equal snapshots prove that an
    // expense delete touches none of them.
    auto snapshot = [&] { return env.snapshot({"SA_List", "SCL_List", "SSP_List", "SUnits", "UCL_KC", "USP_KC", "UDD_P"}); };
    const QStringList before = snapshot();
    const QStringList expenses = env.rows("SELECT * FROM UFY ORDER BY ID");
    // Saving expenses books nothing in the cash log.
    QCOMPARE(env.count("SA_List"), 0);

    auto w = openList("TfrmOut_M");
    w->BitBtn1Click();
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(1, 0));
    QCOMPARE(w->current("theNum"), gone);
    env.messages.answers << true;
    w->popupAction("D1")->trigger();
    QCOMPARE(snapshot(), before);
    QStringList after = expenses;
    // The row of `gone` comes first by ID, and its text differs from before only in the delete
    // flag.
    after[0].replace("|否|", "|是|");
    QCOMPARE(env.rows("SELECT * FROM UFY ORDER BY ID"), after);
    QCOMPARE(env.scalar("SELECT theDel FROM UFY WHERE theNum = ?", {gone}), QStringLiteral("是"));
    QCOMPARE(column(*w, "theNum"), QStringList{kept});
    // The total is recomputed over the remaining expense alone.
    QCOMPARE(w->totalTexts().at(1), QStringLiteral("费用金额：300"));
}

// 费用名称 matches one name exactly, 费用说明 any part of the note; the
// sheet puts the total under 费用金额 (F).
void TestMoneyLists::expenseFiltersAndSheet()
{
    testkit::Env env;
    // With no company name, the sheet title is just 费用表.
    rt.theCompany.clear();
    const QString e1 = expense("水费", "一月份水费", 120);
    const QString e2 = expense("电费", "一月份电费", 300, "掌柜");
    const QString e3 = expense("电费", "二月份电费", 280);
    auto w = openList("TfrmOut_Q");
    // Box index 2 is the expense name box; it matches the whole name, so both 电费 expenses appear,
    // newest first.
    testkit::applyFilter(*w, "2=电费");
    w->BitBtn1Click();
    QCOMPARE(column(*w, "theNum"), (QStringList{e3, e2}));
    // Box index 3 matches any part of the note. Combined with the name filter, only e2 (一月份电费) is
    // left.
    testkit::applyFilter(*w, "3=一月");
    w->BitBtn1Click();
    QCOMPARE(column(*w, "theNum"), QStringList{e2});
    // With the name filter off, both 一月 notes match: e2 and e1.
    w->panel()->checkBox(2)->setChecked(false);
    w->BitBtn1Click();
    QCOMPARE(column(*w, "theNum"), (QStringList{e2, e1}));
    // Box index 6 is the handler. Only e2 was saved with 掌柜.
    testkit::applyFilter(*w, "6=掌柜");
    w->BitBtn1Click();
    QCOMPARE(column(*w, "theNum"), QStringList{e2});

    // All filters are cleared, so the sheet holds all three expenses.
    w->panel()->checkBox(3)->setChecked(false);
    w->panel()->checkBox(6)->setChecked(false);
    w->BitBtn1Click();
    const QString path = env.home() + "Export/费用.xlsx";
    QDir().mkpath(env.home() + "Export");
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    // 12 merged columns: 序号 plus the 11 list columns.
    QCOMPARE(s.merged, QStringList{"A1:L1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("费用表"));
    QCOMPARE(testkit::rowTexts(s, 1, 13),
             (QStringList{"序号", "单号", "费用日期", "费用名称", "费用说明", "费用金额", "付款人", "付款方式", "经手人",
                          "备注", "录入日期", "录入人", ""}));
    QVERIFY(s.cell(2, 2).isText && s.cell(2, 10).isText);
    // The 合计 row follows the three expenses; 120 + 300 + 280 = 700, under 费用金额 in column F (index
    // 5).
    QCOMPARE(testkit::rowTexts(s, 5, 7), (QStringList{"合计", "", "", "", "", "700", ""}));
}

QTEST_MAIN(TestMoneyLists)
#include "tst_moneylists.moc"
