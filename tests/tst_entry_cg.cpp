// The material purchase entry through its form: searches, line amounts,
// totals, validation order, and what a save leaves in the database.
#include "documents/entry/purchaseforms.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/frmunits_in.h"
#include "tests/fakecallers.h"
#include "platform/report/render.h"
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

class TestEntryCG : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enterAndSavePurchase();
    void searchesByInputCodeAndAddsOneOnRepeat();
    void validationsInOrder();
    void badNumbersRefusedBeforeWriting();
    void failureHalfwayLeavesNothing();
    void continuousEntryKeepsOrderLink();
    void dialogsFillTheForm();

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
    // The purchase lists the materials that have a stock row in the warehouse.
    env->dm().mySaveKC_CL(QStringLiteral("材料仓库"), steel, 0);
    env->dm().mySaveKC_CL(QStringLiteral("材料仓库"), screw, 2);
}

void TestEntryCG::cleanup()
{
    report::setPreviewHook(nullptr);
    frmDMP = nullptr;
    dmp.reset();
    env.reset();
}

static void typeLine(TfrmCG_In &f, int row, const QString &code)
{
    f.focusCell(G::StringGrid1, col::Code, row);
    f.setCell(G::StringGrid1, col::Code, row, code);
    f.gridEnter();
}

static void edit(TfrmCG_In &f, int row, int column, const QString &text)
{
    f.setCell(G::StringGrid1, column, row, text);
    f.lineEdited(row);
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
    edit(f, 1, col::Price, QStringLiteral("2.5"));
    edit(f, 1, col::Count, QStringLiteral("4"));
    edit(f, 3, col::Price, QStringLiteral("0"));
    edit(f, 3, col::Count, QStringLiteral("100"));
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
    edit(f, 1, col::Price, QStringLiteral("2"));
    typeLine(f, 2, QStringLiteral("CL000001"));
    QCOMPARE(f.cell(G::StringGrid1, col::Count, 1), QStringLiteral("2"));
    QCOMPARE(f.cell(G::StringGrid1, col::Money, 1), QStringLiteral("4"));
    QCOMPARE(f.cell(G::StringGrid1, col::Code, 2), QString());
    QCOMPARE(f.Edit6->text(), QStringLiteral("4"));
    // Deleting the code erases the line and lowers the totals.
    edit(f, 1, col::Code, QString());
    QCOMPARE(f.cell(G::StringGrid1, col::ID, 1), QString());
    QCOMPARE(f.Edit6->text(), QStringLiteral("0"));
    // A quantity "-" counts as 0.
    typeLine(f, 1, QStringLiteral("CL000001"));
    edit(f, 1, col::Count, QStringLiteral("-"));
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
    QCOMPARE(env->messages.last(), QStringLiteral("disk full."));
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

QTEST_MAIN(TestEntryCG)
#include "tst_entry_cg.moc"
