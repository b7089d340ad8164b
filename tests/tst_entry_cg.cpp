// The material purchase entry through its form: searches, line amounts,
// totals, validation order, and what a save leaves in the database.
#include "documents/entry/purchaseforms.h"
#include "documents/ledger/ledger.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/frmunits_in.h"
#include "tests/fakecallers.h"
#include "platform/report/render.h"
#include "platform/tablemodel.h"
#include "shell/print/dmp.h"
#include "tests/testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <QTableView>
#include <QTest>

using G = md::Grid;
namespace col = md::col;
using testkit::editLine;
using testkit::typeFocused;
using testkit::typeLine;

class TestEntryCG : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enterAndSavePurchase();
    void searchesByInputCodeAndAddsOneOnRepeat();
    void validationsInOrder();
    void badNumbersRefusedBeforeWriting();
    void numbersOutsideTheRuleRefused_data();
    void numbersOutsideTheRuleRefused();
    void fullyPaidLongAmountLeavesNoBalance();
    void totalIsTheSumOfTheLinesShown();
    void partnerFieldsShowWhatIsStored();
    void failureHalfwayLeavesNothing();
    void continuousEntryKeepsOrderLink();
    void dialogsFillTheForm();
    void newMaterialIsBought();
    void backspaceOnSelectedCells();
    void lineLabelsShowWhole();

private:
    std::unique_ptr<testkit::Env> env;
    std::unique_ptr<TfrmDMP> dmp;
    QStringList previews;
    qint64 supplier = 0, steel = 0, screw = 0;
};

void TestEntryCG::init()
{
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    dmp = std::make_unique<TfrmDMP>();
    frmDMP = dmp.get();
    previews.clear();
    report::setPreviewHook([this](const report::Document &d) { previews << d.name; });
    supplier = env->addPartner(QStringLiteral("钢材供应商"), QStringLiteral("供应商"));
    env->conn().exec("UPDATE SUnits SET thePY = 'GCGYS', thePro = '张三' WHERE ID = ?", {supplier});
    env->addPartner(QStringLiteral("钢材客户"), QStringLiteral("客户"));   // never found from a purchase
    steel = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢材"), 3);
    screw = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 0.1);
    env->conn().exec("UPDATE UCL SET thePY = 'GC' WHERE ID = ?", {steel});
    env->conn().exec("UPDATE UCL SET thePY = 'LS' WHERE ID = ?", {screw});
    ledger::mySaveKC_CL(env->conn(), QStringLiteral("材料仓库"), steel, 0);
    ledger::mySaveKC_CL(env->conn(), QStringLiteral("材料仓库"), screw, 2);
}

void TestEntryCG::cleanup()
{
    report::setPreviewHook(nullptr);
    frmDMP = nullptr;
    dmp.reset();
    env.reset();
}

void TestEntryCG::enterAndSavePurchase()
{
    TfrmCG_In f(nullptr);
    QCOMPARE(f.windowTitle(), QStringLiteral("材料采购单"));
    QCOMPARE(f.DBLookupComboBox1->currentText(), QStringLiteral("材料仓库"));
    QCOMPARE(f.DBLookupComboBox2->currentText(), QStringLiteral("店小二"));
    QCOMPARE(f.DBLookupComboBox4->currentText(), QStringLiteral("现金"));

    f.Edit1->setText(QStringLiteral("gcgys"));   // input code, any case
    f.myFindUnits();
    QCOMPARE(f.myUnitID(), QString::number(supplier));
    QCOMPARE(f.Edit1->text(), QStringLiteral("钢材供应商"));
    QCOMPARE(f.Edit2->text(), QStringLiteral("张三"));

    typeLine(f, 1, QStringLiteral("CL000001"));
    QCOMPARE(f.cell(G::StringGrid1, col::Name, 1), QStringLiteral("钢材"));
    QCOMPARE(f.cell(G::StringGrid1, col::Count, 1), QStringLiteral("1"));
    QCOMPARE(f.cell(G::StringGrid1, col::Money, 1), QStringLiteral("3"));
    QCOMPARE(f.currentRow(G::StringGrid1), 2);   // a unique match moves to the next line
    typeLine(f, 3, QStringLiteral("ls"));        // grid rows 1 and 3
    editLine(f, 1, col::Price, QStringLiteral("2.5"));
    editLine(f, 1, col::Count, QStringLiteral("4"));
    editLine(f, 3, col::Price, QStringLiteral("0"));
    editLine(f, 3, col::Count, QStringLiteral("100"));
    QCOMPARE(f.cell(G::StringGrid1, col::Money, 1), QStringLiteral("10"));
    QCOMPARE(f.Edit5->text(), QStringLiteral("104"));
    QCOMPARE(f.Edit6->text(), QStringLiteral("10"));
    QCOMPARE(f.Edit7->text(), QStringLiteral("10"));
    // Any key released in the grid, even an arrow key, resets the amount paid.
    f.Edit7->setText(QStringLiteral("4"));
    f.focusCell(G::StringGrid1, col::Count, 1);
    QTest::keyClick(f.StringGrid1, Qt::Key_Right);
    QCOMPARE(f.Edit7->text(), QStringLiteral("10"));
    f.Edit7->setText(QStringLiteral("4"));
    f.Edit8->setText(QStringLiteral("O'Neil's \"first\" order"));
    f.DateTimePicker1->setDate(QDate(2024, 1, 2));
    f.CheckBox1->setChecked(false);

    const QString num = f.BitBtn1Click();
    QCOMPARE(num, QStringLiteral("CG2401050001"));
    QCOMPARE(env->messages.last(), QStringLiteral("材料采购单 保存成功！"));
    QCOMPARE(previews, QStringList{QStringLiteral("材料采购单 CG2401050001")});

    db::Query q(env->conn());
    q.open("SELECT theDate, myDate, UID, theCK, theJSR, theCount, theMoney, theSJ, theYE, theMW, theMT, Remark, theDX, UName FROM UCG");
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field("theDate"), QStringLiteral("2024-01-05"));
    QCOMPARE(q.field("myDate"), QStringLiteral("2024-01-02"));
    QCOMPARE(q.field("UID"), QString::number(supplier));
    QCOMPARE(q.field("theCount"), QStringLiteral("104"));
    QCOMPARE(q.field("theYE"), QStringLiteral("6"));
    QCOMPARE(q.field("Remark"), QStringLiteral("O'Neil's \"first\" order"));
    QCOMPARE(q.field("theDX"), QStringLiteral("壹拾元整"));
    q.open("SELECT theID, thePrice, theCount, theMoney, theBH FROM UCG_List ORDER BY theBH");
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.text(0, 0), QString::number(steel));
    QCOMPARE(q.text(1, 4), QStringLiteral("2"));   // grid row 3 is line 2
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {screw}), QStringLiteral("102"));
    QCOMPARE(env->scalar("SELECT WCount FROM SCL_List WHERE CLID = ?", {screw}), QStringLiteral("102"));
    QCOMPARE(env->scalar("SELECT thePrice FROM UCL WHERE ID = ?", {screw}), QStringLiteral("0"));   // even to 0
    QCOMPARE(env->scalar("SELECT theYF FROM SUnits WHERE ID = ?", {supplier}), QStringLiteral("6"));
    QCOMPARE(env->scalar("SELECT OMoney FROM SA_List"), QStringLiteral("4"));
    QCOMPARE(env->count("UDD_P"), 0);
    QVERIFY(f.result() == QDialog::Accepted);   // without 连续新增 the form closes
}

void TestEntryCG::searchesByInputCodeAndAddsOneOnRepeat()
{
    TfrmCG_In f(nullptr);
    typeLine(f, 1, QStringLiteral("gc"));
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 1), QString::number(steel));
    // The same code again in the next line adds one to the first line.
    editLine(f, 1, col::Price, QStringLiteral("2"));
    typeLine(f, 2, QStringLiteral("CL000001"));
    QCOMPARE(f.cell(G::StringGrid1, col::Count, 1), QStringLiteral("2"));
    QCOMPARE(f.cell(G::StringGrid1, col::Money, 1), QStringLiteral("4"));
    QCOMPARE(f.cell(G::StringGrid1, col::Code, 2), QString());
    QCOMPARE(f.Edit6->text(), QStringLiteral("4"));
    // Deleting the code erases the line and lowers the totals.
    editLine(f, 1, col::Code, QString());
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 1), QString());
    QCOMPARE(f.Edit6->text(), QStringLiteral("0"));
    // A quantity "-" counts as 0.
    typeLine(f, 1, QStringLiteral("CL000001"));
    editLine(f, 1, col::Count, QStringLiteral("-"));
    QCOMPARE(f.cell(G::StringGrid1, col::Money, 1), QStringLiteral("0"));
    // A warehouse is needed to search.
    f.DBLookupComboBox1->setCurrentIndex(-1);
    typeLine(f, 2, QStringLiteral("LS"));
    QCOMPARE(env->messages.last(), QStringLiteral("请选择 材料仓库！"));
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 2), QString());
}

void TestEntryCG::validationsInOrder()
{
    TfrmCG_In f(nullptr);
    auto expect = [&](const QString &message) {
        env->messages.clear();
        QCOMPARE(f.BitBtn1Click(), QString());
        QCOMPARE(env->messages.texts(), QStringList{message});
    };
    expect(QStringLiteral("供应商 不能为空！"));
    f.Edit1->setText(QStringLiteral("钢材供应商"));   // typed, not chosen
    expect(QStringLiteral("供应商 不能为空！"));
    f.myFindUnits();
    expect(QStringLiteral("材料信息 不能为空！ 请重新选择！"));
    typeLine(f, 1, QStringLiteral("CL000001"));
    f.DBLookupComboBox1->setCurrentIndex(-1);
    expect(QStringLiteral("请选择 材料仓库！"));
    f.DBLookupComboBox1->setCurrentIndex(0);
    f.DBLookupComboBox2->setCurrentIndex(-1);
    expect(QStringLiteral("请选择 经手人！"));
    f.DBLookupComboBox2->setCurrentIndex(0);
    f.DBLookupComboBox3->setCurrentIndex(-1);
    expect(QStringLiteral("请选择 付款人！"));
    f.DBLookupComboBox3->setCurrentIndex(0);
    f.DBLookupComboBox4->setCurrentIndex(-1);
    expect(QStringLiteral("请选择 付款方式！"));
    QCOMPARE(env->count("UCG"), 0);
}

void TestEntryCG::badNumbersRefusedBeforeWriting()
{
    TfrmCG_In f(nullptr);
    f.Edit1->setText(QStringLiteral("GCGYS"));
    f.myFindUnits();
    typeLine(f, 1, QStringLiteral("CL000001"));
    f.setCell(G::StringGrid1, col::Price, 1, QStringLiteral("1.2.3"));
    QVERIFY_THROWS_EXCEPTION(std::exception, f.lineEdited(1));   // shown in the error box by the grid
    QCOMPARE(f.BitBtn1Click(), QString());
    QCOMPARE(env->messages.last(), QStringLiteral("单价 不是有效的数字，请重新录入！"));
    f.setCell(G::StringGrid1, col::Price, 1, QStringLiteral("1"));
    f.Edit7->setText(QStringLiteral("."));
    QCOMPARE(f.BitBtn1Click(), QString());
    QCOMPARE(env->messages.last(), QStringLiteral("付款金额 不是有效的数字，请重新录入！"));
    QCOMPARE(env->count("UCG") + env->count("UCL_KC", "theCount <> 0 AND CLID = ?", {steel}), 0);
}

// A price or quantity MONEY cannot keep, or a line amount beyond it, is
// refused at the save with its line and column, the cell current; nothing
// is written.
void TestEntryCG::numbersOutsideTheRuleRefused_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("column");   // the cell the focus goes to
    QTest::newRow("an ID number as quantity") << "2" << "110101199003077777" << "第1行 数量 超出允许范围！" << int(col::Count);
    QTest::newRow("200 nines") << QString(200, QLatin1Char('9')) << QString(200, QLatin1Char('9'))
                               << "第1行 单价 超出允许范围！" << int(col::Price);
    QTest::newRow("five decimals") << "1.00005" << "1" << "第1行 单价 最多4位小数！" << int(col::Price);
    QTest::newRow("amount beyond") << "99999" << "9999999" << "第1行 金额 超出允许范围！" << int(col::Count);
}

void TestEntryCG::numbersOutsideTheRuleRefused()
{
    QFETCH(QString, price);
    QFETCH(QString, count);
    QFETCH(QString, message);
    QFETCH(int, column);
    TfrmCG_In f(nullptr);
    f.Edit1->setText(QStringLiteral("GCGYS"));
    f.myFindUnits();
    typeLine(f, 1, QStringLiteral("CL000001"));
    f.setCell(G::StringGrid1, col::Price, 1, price);
    f.setCell(G::StringGrid1, col::Count, 1, count);
    try {
        f.lineEdited(1);   // a cell that is no number shows the error box of the grid
    } catch (const std::exception &) {
    }
    env->messages.clear();
    QCOMPARE(f.BitBtn1Click(), QString());
    QCOMPARE(env->messages.texts(), QStringList{message});
    QCOMPARE(f.StringGrid1->line(), 1);
    QCOMPARE(f.StringGrid1->column(), column);
    for (const char *t : {"UCG", "UCG_List", "SCL_List", "SA_List"})
        QCOMPARE(env->count(QString::fromLatin1(t)), 0);
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE CLID = ?", {steel}), QStringLiteral("0"));
}

// 1234.56 × 100.27 = 123789.3312: the amount paid is filled with all of it,
// so the purchase is fully paid: nothing outstanding, no payable.
void TestEntryCG::fullyPaidLongAmountLeavesNoBalance()
{
    TfrmCG_In f(nullptr);
    f.Edit1->setText(QStringLiteral("GCGYS"));
    f.myFindUnits();
    typeLine(f, 1, QStringLiteral("CL000001"));
    editLine(f, 1, col::Price, QStringLiteral("1234.56"));
    editLine(f, 1, col::Count, QStringLiteral("100.27"));
    QCOMPARE(f.cell(G::StringGrid1, col::Money, 1), QStringLiteral("123789.3312"));
    QCOMPARE(f.Edit6->text(), QStringLiteral("123789.3312"));
    QCOMPARE(f.Edit7->text(), QStringLiteral("123789.3312"));
    f.CheckBox1->setChecked(false);
    QVERIFY(!f.BitBtn1Click().isEmpty());
    QCOMPARE(env->rows("SELECT theMoney, theSJ, theYE FROM UCG"), QStringList{"123789.3312|123789.3312|0"});
    QCOMPARE(env->scalar("SELECT theYF FROM SUnits WHERE ID = ?", {supplier}), QStringLiteral("0"));
    QCOMPARE(env->rows("SELECT IMoney, OMoney FROM SA_List"), QStringList{"0|123789.3312"});
    QCOMPARE(env->scalar("SELECT theMoney FROM UCG_List"), QStringLiteral("123789.3312"));

    // Typing into the amount paid is held to the number rule: a fifth
    // decimal is refused with its box once the keys have been handled.
    TfrmCG_In g(nullptr);
    env->messages.clear();
    QTest::keyClicks(g.Edit7, QStringLiteral("123456.78901"));
    QCOMPARE(g.Edit7->text(), QStringLiteral("123456.7890"));
    QVERIFY(env->messages.boxes.isEmpty());
    testkit::settle();
    QCOMPARE(env->messages.texts(), QStringList{"付款金额 最多4位小数！"});
}

// Line amounts are rounded to four decimals where they are computed, so the
// total is the sum of the amounts shown, on the form and in the database.
void TestEntryCG::totalIsTheSumOfTheLinesShown()
{
    const qint64 third = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000003"), QStringLiteral("铜材"));
    ledger::mySaveKC_CL(env->conn(), QStringLiteral("材料仓库"), third, 0);
    TfrmCG_In f(nullptr);
    f.Edit1->setText(QStringLiteral("GCGYS"));
    f.myFindUnits();
    int row = 1;
    for (const char *code : {"CL000001", "CL000002", "CL000003"}) {
        typeLine(f, row, QString::fromLatin1(code));
        editLine(f, row, col::Price, QStringLiteral("1.2345"));
        editLine(f, row, col::Count, QStringLiteral("1.5"));   // 1.85175: a half, up
        QCOMPARE(f.cell(G::StringGrid1, col::Money, row), QStringLiteral("1.8518"));
        ++row;
    }
    QCOMPARE(f.Edit6->text(), QStringLiteral("5.5554"));
    f.CheckBox1->setChecked(false);
    QVERIFY(!f.BitBtn1Click().isEmpty());
    QCOMPARE(env->scalar("SELECT theMoney FROM UCG"), QStringLiteral("5.5554"));
    QCOMPARE(env->scalar("SELECT SUM(theMoney) FROM UCG_List"), QStringLiteral("5.5554"));
    QCOMPARE(env->scalar("SELECT COUNT(*) FROM UCG_List WHERE theMoney = 1.8518"), QStringLiteral("3"));
    QCOMPARE(env->scalar("SELECT theYF FROM SUnits WHERE ID = ?", {supplier}), QStringLiteral("0"));
}

// The partner's fields show what is stored, however long: a phone of 40
// characters is not cut to the 20 one may type.
void TestEntryCG::partnerFieldsShowWhatIsStored()
{
    const QString phone = QStringLiteral("0571-88888888 转 1234, 13912345678 (夜)");
    QVERIFY(phone.size() <= 40);
    env->conn().exec("UPDATE SUnits SET thePhone = ? WHERE ID = ?", {phone, supplier});
    TfrmCG_In f(nullptr);
    f.Edit1->setText(QStringLiteral("GCGYS"));
    f.myFindUnits();
    QCOMPARE(f.Edit3->text(), phone);
    // Shortening it works; typing stays within the limit.
    QTest::keyClick(f.Edit3, Qt::Key_End);
    QTest::keyClick(f.Edit3, Qt::Key_Backspace);
    QCOMPARE(f.Edit3->text(), phone.chopped(1));
    QTest::keyClicks(f.Edit3, QStringLiteral("x"));
    QCOMPARE(f.Edit3->text(), phone.chopped(1));
    f.Edit2->clear();
    QTest::keyClicks(f.Edit2, QString(25, QLatin1Char('a')));
    QCOMPARE(f.Edit2->text(), QString(20, QLatin1Char('a')));
}

void TestEntryCG::failureHalfwayLeavesNothing()
{
    env->conn().exec("CREATE TRIGGER boom BEFORE INSERT ON SCL_List WHEN NEW.CLID = " + QString::number(screw) +
                     " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    TfrmCG_In f(nullptr);
    f.Edit1->setText(QStringLiteral("GCGYS"));
    f.myFindUnits();
    typeLine(f, 1, QStringLiteral("CL000001"));
    typeLine(f, 2, QStringLiteral("CL000002"));
    QCOMPARE(f.BitBtn1Click(), QString());
    QCOMPARE(env->messages.boxes.last().kind, ui::BoxKind::Error);
    QCOMPARE(env->messages.last(), QStringLiteral("数据不符合数据库的规定."));
    QVERIFY(env->messages.boxes.last().details.startsWith(QLatin1String("disk full\n")));
    for (const char *t : {"UCG", "UCG_List", "SCL_List", "SA_List", "UDD_P"})
        QCOMPARE(env->count(QString::fromLatin1(t)), 0);
    QCOMPARE(env->scalar("SELECT SUM(theCount) FROM UCL_KC"), QStringLiteral("2"));
    QCOMPARE(env->scalar("SELECT theYF FROM SUnits WHERE ID = ?", {supplier}), QStringLiteral("0"));
    QCOMPARE(env->scalar("SELECT thePrice FROM UCL WHERE ID = ?", {steel}), QStringLiteral("3"));
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 2), QString::number(screw));   // the form keeps the entry
}

void TestEntryCG::continuousEntryKeepsOrderLink()
{
    rt.theUserP = QStringLiteral("否");
    TfrmCG_In f(nullptr);
    f.myDDNum = QStringLiteral("DD2401040001");
    env->addOrder(f.myDDNum);
    for (int i = 0; i < 2; ++i) {
        f.Edit1->setText(QStringLiteral("GCGYS"));
        f.myFindUnits();
        typeLine(f, 1, QStringLiteral("CL000001"));
        QVERIFY(!f.BitBtn1Click().isEmpty());
        // Cleared for the next purchase, the warehouse and the order link kept.
        QCOMPARE(f.Edit1->text(), QString());
        QCOMPARE(f.cell(G::StringGrid1, col::ID, 1), QString());
        QCOMPARE(f.DBLookupComboBox1->currentText(), QStringLiteral("材料仓库"));
        QCOMPARE(f.StringGrid1->cell(0, 99), QStringLiteral("@ 99"));
    }
    QVERIFY(previews.isEmpty());   // no print right, no preview
    QCOMPARE(env->scalar("SELECT group_concat(theTNum) FROM UDD_P WHERE theNum = 'DD2401040001' AND theType = '采购'"),
             QStringLiteral("CG2401050001,CG2401050002"));
}

void TestEntryCG::dialogsFillTheForm()
{
    env->conn().exec("INSERT INTO ST_CL (theName, Remark) VALUES ('原料', '')");
    env->conn().exec("INSERT INTO SU_CL (theName, Remark) VALUES ('根', '')");
    env->addPartner(QStringLiteral("钢管供应商"), QStringLiteral("两者皆是"));
    TfrmCG_In f(nullptr);

    // Two partners match "钢": the dialog lists them; Enter takes the current one.
    f.Edit1->setText(QStringLiteral("钢"));
    QString listed;
    testkit::whenModal<TfrmFindUnits>([&](TfrmFindUnits *d) {
        listed = d->windowTitle();
        d->setCurrentRow(1);
        d->myLoad();
    });
    f.myFindUnits();
    QCOMPARE(listed, QStringLiteral("供应商 查找"));
    QCOMPARE(f.Edit1->text(), QStringLiteral("钢管供应商"));
    QVERIFY(!f.myUnitID().isEmpty());

    // An empty search lists both materials of the warehouse; Esc writes nothing.
    int rows = -1;
    testkit::whenModal<TfrmFindCL>([&](TfrmFindCL *d) {
        rows = d->ADOQuery1.recordCount();
        d->reject();
    });
    typeLine(f, 1, QString());
    QCOMPARE(rows, 2);
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 1), QString());
    // A pick fills the current line; the picked item is not offered again.
    testkit::whenModal<TfrmFindCL>([&](TfrmFindCL *d) {
        d->setCurrentRow(0);
        d->myLoad();
    });
    typeLine(f, 1, QString());
    QVERIFY(!f.cell(G::StringGrid1, col::ID, 1).isEmpty());
    QCOMPARE(f.cell(G::StringGrid1, col::Count, 1), QStringLiteral("1"));

    // Nothing matches: the new-material form, saved, fills the current line.
    QString caption;
    testkit::whenModal<TfrmCL_In>([&](TfrmCL_In *d) {
        caption = d->windowTitle();
        d->Edit2->setText(QStringLiteral("铝板"));
        dm::setLookupValue(d->DBLookupComboBox1, QStringLiteral("原料"));
        dm::setLookupValue(d->DBLookupComboBox2, QStringLiteral("根"));
        d->Edit5->setText(QStringLiteral("7.5"));
        d->BitBtn1Click();
    });
    typeLine(f, 2, QStringLiteral("铝"));
    QCOMPARE(caption, QStringLiteral("新增 材料"));
    QCOMPARE(f.cell(G::StringGrid1, col::Name, 2), QStringLiteral("铝板"));
    QCOMPARE(f.cell(G::StringGrid1, col::Money, 2), QStringLiteral("7.5"));
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 2), env->scalar("SELECT ID FROM UCL WHERE theName = '铝板'"));
}

// A material entered today has no stock row in any warehouse: the purchase
// lists it all the same, with the stock 0, and the save creates its row.
void TestEntryCG::newMaterialIsBought()
{
    const qint64 plate = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000003"), QStringLiteral("钢板"), 8);
    const qint64 alu = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000004"), QStringLiteral("铝板"), 5);
    ledger::mySaveKC_CL(env->conn(), QStringLiteral("二号仓库"), alu, 7);   // stock elsewhere only
    TfrmCG_In f(nullptr);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.Edit1->setText(QStringLiteral("GCGYS"));
    f.myFindUnits();

    // "name:stock" of each row of the material dialog.
    auto rowsOf = [](TfrmFindCL *d) {
        QStringList rows;
        for (int r = 0; r < d->DataSource1->rowCount(); ++r)
            rows << d->DataSource1->text(r, QStringLiteral("材料名称")) + QLatin1Char(':') +
                        d->DataSource1->text(r, QStringLiteral("库存数量"));
        return rows;
    };
    // "板" typed into the first line, key by key, and Enter: the dialog lists
    // both new materials with their stock in this warehouse; Enter picks.
    QStringList listed;
    testkit::whenModal<TfrmFindCL>([&](TfrmFindCL *d) {
        listed = rowsOf(d);
        d->setCurrentRow(1);
        QTest::keyClick(d->DBGrid1, Qt::Key_Return);
    });
    f.focusCell(G::StringGrid1, col::Code, 1);
    typeFocused(QStringLiteral("板"));
    testkit::keyFocused(Qt::Key_Return);
    QCOMPARE(listed, (QStringList{QStringLiteral("钢板:0"), QStringLiteral("铝板:0")}));
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 1), QString::number(alu));
    QCOMPARE(f.cell(G::StringGrid1, col::Stock, 1), QStringLiteral("0"));

    // The code of the other typed into the second line: taken at once.
    f.activateWindow();   // back from the dialog, as the window manager does
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.focusCell(G::StringGrid1, col::Code, 2);
    typeFocused(QStringLiteral("CL000003"));
    testkit::keyFocused(Qt::Key_Return);
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 2), QString::number(plate));
    QCOMPARE(f.cell(G::StringGrid1, col::Name, 2), QStringLiteral("钢板"));
    QCOMPARE(f.cell(G::StringGrid1, col::Stock, 2), QStringLiteral("0"));
    QCOMPARE(f.currentRow(G::StringGrid1), 3);

    // An empty search lists them all, the stocked ones with their stock.
    testkit::whenModal<TfrmFindCL>([&](TfrmFindCL *d) {
        listed = rowsOf(d);
        d->reject();
    });
    typeLine(f, 3, QString());
    QCOMPARE(listed, (QStringList{QStringLiteral("螺丝:2"), QStringLiteral("钢材:0")}));

    editLine(f, 2, col::Count, QStringLiteral("10"));
    f.CheckBox1->setChecked(false);
    QVERIFY(!f.BitBtn1Click().isEmpty());
    QCOMPARE(env->rows("SELECT CLID, theCount FROM UCL_KC WHERE theCK = '材料仓库' AND CLID IN (?, ?) ORDER BY CLID",
                       {plate, alu}),
             (QStringList{QString::number(plate) + "|10", QString::number(alu) + "|1"}));
    QCOMPARE(env->scalar("SELECT theCount FROM UCL_KC WHERE theCK = '二号仓库' AND CLID = ?", {alu}),
             QStringLiteral("7"));
    QCOMPARE(env->rows("SELECT ICount, WCount FROM SCL_List WHERE CLID = ?", {plate}), QStringList{"10|10"});
}

// Backspace on a selected cell the user may edit opens it and takes its last
// character away, as in a spreadsheet; deleting a code this way erases the
// line and lowers the totals.
void TestEntryCG::backspaceOnSelectedCells()
{
    TfrmCG_In f(nullptr);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    typeLine(f, 1, QStringLiteral("CL000001"));
    typeLine(f, 2, QStringLiteral("CL000002"));
    editLine(f, 1, col::Count, QStringLiteral("45"));
    QCOMPARE(f.Edit6->text(), QStringLiteral("135.1"));

    // The quantity: one character per key, the amount and totals follow.
    f.focusCell(G::StringGrid1, col::Count, 1);
    testkit::keyFocused(Qt::Key_Backspace);
    QCOMPARE(f.cell(G::StringGrid1, col::Count, 1), QStringLiteral("4"));
    QCOMPARE(f.cell(G::StringGrid1, col::Money, 1), QStringLiteral("12"));
    QCOMPARE(f.Edit6->text(), QStringLiteral("12.1"));
    // The name is not the user's to edit: Backspace leaves it.
    f.focusCell(G::StringGrid1, col::Name, 1);
    testkit::keyFocused(Qt::Key_Backspace);
    QCOMPARE(f.cell(G::StringGrid1, col::Name, 1), QStringLiteral("钢材"));
    QCOMPARE(QApplication::focusWidget(), f.StringGrid1);

    // The code of line 1, key by key until it is empty.
    f.focusCell(G::StringGrid1, col::Code, 1);
    testkit::keyFocused(Qt::Key_Backspace);
    QCOMPARE(f.cell(G::StringGrid1, col::Code, 1), QStringLiteral("CL00000"));
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 1), QString::number(steel));   // not yet
    for (int i = 0; i < 7; ++i)
        testkit::keyFocused(Qt::Key_Backspace);
    for (int c = col::Code; c <= col::Stock; ++c)
        QCOMPARE(f.cell(G::StringGrid1, c, 1), QString());
    QCOMPARE(f.Edit5->text(), QStringLiteral("1"));
    QCOMPARE(f.Edit6->text(), QStringLiteral("0.1"));
    QCOMPARE(f.cell(G::StringGrid1, col::Name, 2), QStringLiteral("螺丝"));   // lines are not shifted
}

// The label column shows "@ 99" whole, at the font in use.
void TestEntryCG::lineLabelsShowWhole()
{
    TfrmCG_In f(nullptr);
    f.show();
    for (int line : {1, 10, 99})
        QVERIFY2(testkit::labelShowsWhole(*f.StringGrid1, line), qPrintable(QString::number(line)));
    QFont big = f.StringGrid1->font();
    big.setPixelSize(24);
    f.StringGrid1->setFont(big);
    QVERIFY(testkit::labelShowsWhole(*f.StringGrid1, 99));
}

QTEST_MAIN(TestEntryCG)
#include "tst_entry_cg.moc"
