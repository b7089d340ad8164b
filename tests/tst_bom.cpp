// Bill-of-materials editor: loading, the material search with its lookup
// dialog and new-material form, the key rules and line upkeep, and the save.
#include "masterdata/bom.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/frmsp_cl.h"
#include "masterdata/records.h"
#include "shell/datamodule/lookups.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include "platform/tablemodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using testkit::Env;
using testkit::typeFocused;

namespace {

// Saves an item on the given side with fixed type 类 and unit 件. It returns what md::saveItem
// returns, which the tests keep as the item's ID and compare with the grid's ID column.
QString addItem(const md::ItemSide &side, const QString &code, const QString &name, const QString &price)
{
    md::ItemRecord r;
    r.theType = QStringLiteral("类");
    r.theNum = code;
    r.theName = name;
    r.theUnit = QStringLiteral("件");
    r.thePrice = price;
    return md::saveItem(frmDM->ADOConnection1, side, r, QStringLiteral("0"));
}

// Renders the stored bill of a product as its USP_CL rows, ordered by line number. Each row is
// theBH/CLID/thePrice/theCount/theMoney, and rows are separated by spaces, for example
// "1/7/30/1/30 2/5/4.5/0.5/2.25". A product with no bill gives an empty string.
QString billText(Env &env, const QString &spid)
{
    db::Query q(env.conn());
    q.open("SELECT theBH, CLID, thePrice, theCount, theMoney FROM USP_CL WHERE SPID = ? ORDER BY theBH", {spid});
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << QStringList{q.field("theBH"), q.field("CLID"), q.field("thePrice"), q.field("theCount"),
                            q.field("theMoney")}
                    .join(QLatin1Char('/'));
    return rows.join(QLatin1Char(' '));
}

} // namespace

class TestBom : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void loadsLiveLinesWithTotals();
    void singleHitFillsLineAndTypingAgainAddsOne();
    void severalHitsOpenTheDialog();
    void noHitOpensNewMaterialForm();
    void keyRules_data();
    void keyRules();
    void typedKeysThroughTheGrid();
    void erasingCodeEmptiesLine();
    void backspaceOnSelectedCells();
    void lineLabelsShowWhole();
    void saveNumbersLinesWithoutGaps();
    void refusals();
    void badLineKeepsOldBill();
    void closingWithEditsAsks_data();
    void closingWithEditsAsks();

private:
    // Held by pointer so init can build a fresh Env for each test and cleanup can destroy it
    // before the next one. The four strings hold the IDs returned by addItem.
    std::unique_ptr<Env> env;
    QString product, steel, copper, wire;
};

// Each test starts from a new Env with one product priced 1000 and three materials priced 4.5, 30
// and 2. The materials are saved in code order, so a material added later in
// noHitOpensNewMaterialForm is expected as CL000004.
void TestBom::init()
{
    env = std::make_unique<Env>();
    product = addItem(md::productSide(), "SP000001", "机床", "1000");
    steel = addItem(md::materialSide(), "CL000001", "钢材", "4.5");
    copper = addItem(md::materialSide(), "CL000002", "铜线", "30");
    wire = addItem(md::materialSide(), "CL000003", "铁线", "2");
}

void TestBom::cleanup()
{
    env.reset();
}

void TestBom::loadsLiveLinesWithTotals()
{
    // Stored totals would be 3.5 in quantity and 26 in money, but copper is then marked deleted.
    // The form shows only steel and wire: 2 + 1 = 3 in quantity, 9 + 2 = 11 in money.
    md::saveBill(frmDM->ADOConnection1, product, {{steel, "4.5", "2", "9"}, {copper, "30", "0.5", "15"}, {wire, "2", "1", "2"}});
    env->conn().exec("UPDATE UCL SET theDel = '是' WHERE ID = ?", {copper});
    TfrmSP_CL f;
    f.myShowProduct(product);
    QCOMPARE(f.Edit2->text(), QStringLiteral("SP000001"));
    QCOMPARE(f.Edit7->text(), QStringLiteral("1000"));
    f.show();
    QCOMPARE(f.StringGrid1->horizontalHeaderItem(3)->text(), QStringLiteral("材料型号"));
    // Column 0 holds the line label, "@ n" for line n.
    QCOMPARE(f.cell(0, 2), QStringLiteral("@ 2"));
    QCOMPARE(f.cell(md::col::Name, 1), QStringLiteral("钢材"));
    QCOMPARE(f.cell(md::col::Name, 2), QStringLiteral("铁线"));   // the deleted material is not shown
    QVERIFY(!f.hasMaterial(3));
    QCOMPARE(f.Label9->text(), QStringLiteral("合计数量：3"));
    QCOMPARE(f.Label10->text(), QStringLiteral("合计金额：11"));

    // A product without a bill: empty grid, zero totals.
    const QString other = addItem(md::productSide(), "SP000002", "车床", "1");
    TfrmSP_CL g;
    g.myShowProduct(other);
    g.show();
    QVERIFY(!g.hasMaterial(1));
    QCOMPARE(g.Label9->text(), QStringLiteral("合计数量：0"));
    QCOMPARE(g.Label10->text(), QStringLiteral("合计金额：0"));
}

void TestBom::singleHitFillsLineAndTypingAgainAddsOne()
{
    TfrmSP_CL f;
    f.myShowProduct(product);
    f.show();
    // A single hit fills the line with quantity 1 and amount 1 × 4.5 = 4.5. The cursor then moves
    // to the code of the next line.
    f.setCell(md::col::Code, 1, QStringLiteral("gc"));   // input code of 钢材
    f.StringGrid1KeyPress(QLatin1Char('\r'));
    QCOMPARE(f.cell(md::col::Code, 1), QStringLiteral("CL000001"));
    QCOMPARE(f.cell(md::col::Count, 1), QStringLiteral("1"));
    QCOMPARE(f.cell(md::col::Money, 1), QStringLiteral("4.5"));
    QCOMPARE(f.cell(md::col::ID, 1), steel);
    QCOMPARE(f.line(), 2);
    QCOMPARE(f.column(), md::col::Code);
    QCOMPARE(f.Label10->text(), QStringLiteral("合计金额：4.5"));

    // The same material typed again into the next line: one more of it.
    f.setCell(md::col::Code, 2, QStringLiteral("CL000001"));
    f.StringGrid1KeyPress(QLatin1Char('\r'));
    QCOMPARE(f.cell(md::col::Count, 1), QStringLiteral("2"));
    QCOMPARE(f.cell(md::col::Money, 1), QStringLiteral("9"));
    QCOMPARE(f.cell(md::col::Code, 2), QString());
    QVERIFY(!f.hasMaterial(2));
    QCOMPARE(f.Label9->text(), QStringLiteral("合计数量：2"));
    QCOMPARE(f.Label10->text(), QStringLiteral("合计金额：9"));
    QVERIFY(env->messages.texts().isEmpty());
}

void TestBom::severalHitsOpenTheDialog()
{
    TfrmSP_CL f;
    f.myShowProduct(product);
    f.show();
    // Two materials match, so the search opens the lookup dialog. The handler must be registered
    // before the key press that opens it. It picks the last row and confirms with Return.
    f.setCell(md::col::Code, 1, QStringLiteral("线"));   // 铜线 and 铁线
    QString caption;
    int rows = 0;
    testkit::whenModal<TfrmFindCL>([&](TfrmFindCL *d) {
        caption = d->windowTitle();
        rows = d->DataSource1->rowCount();
        d->setCurrentRow(d->DataSource1->rowCount() - 1);
        QTest::keyClick(d->DBGrid1, Qt::Key_Return);
    });
    f.StringGrid1KeyPress(QLatin1Char('\r'));
    QCOMPARE(caption, QStringLiteral("查找 材料"));
    QCOMPARE(rows, 2);
    QVERIFY(f.hasMaterial(1));
    QCOMPARE(f.cell(md::col::Count, 1), QStringLiteral("1"));
    // The pick leaves the cursor on the quantity of the filled line.
    QCOMPARE(f.line(), 1);
    QCOMPARE(f.column(), md::col::Count);

    // Materials already on the bill are not offered again: the other one is
    // taken at once.
    f.setCurrent(md::col::Code, 2);
    f.setCell(md::col::Code, 2, QStringLiteral("线"));
    f.StringGrid1KeyPress(QLatin1Char('\r'));
    QVERIFY(f.hasMaterial(2));
    QVERIFY(f.cell(md::col::ID, 1) != f.cell(md::col::ID, 2));
    QCOMPARE(f.line(), 3);
}

void TestBom::noHitOpensNewMaterialForm()
{
    // The new-material form must be able to choose a category and a unit, so one of each is stored
    // first.
    env->conn().exec("INSERT INTO ST_CL (theName, Remark) VALUES ('类', '')");
    env->conn().exec("INSERT INTO SU_CL (theName, Remark) VALUES ('件', '')");
    TfrmSP_CL f;
    f.myShowProduct(product);
    f.show();
    f.setCell(md::col::Code, 1, QStringLiteral("铝"));
    QString caption;
    bool boxShown = true;
    // The new-material form is expected with its CheckBox1 hidden. The handler fills category,
    // unit, name and price, then saves.
    testkit::whenModal<TfrmCL_In>([&](TfrmCL_In *n) {
        caption = n->windowTitle();
        boxShown = n->CheckBox1->isVisible();
        dm::setLookupValue(n->DBLookupComboBox1, QStringLiteral("类"));
        dm::setLookupValue(n->DBLookupComboBox2, QStringLiteral("件"));
        n->Edit2->setText(QStringLiteral("铝材"));
        n->Edit5->setText(QStringLiteral("7"));
        n->BitBtn1Click();
    });
    // Here the search is started by a double click rather than Enter. With no hit, it opens the
    // new-material form.
    f.StringGrid1DblClick();
    QCOMPARE(caption, QStringLiteral("新增 材料"));
    QVERIFY(!boxShown);
    const QString id = env->scalar("SELECT ID FROM UCL WHERE theName = '铝材'");
    QCOMPARE(f.cell(md::col::Code, 1), QStringLiteral("CL000004"));
    QCOMPARE(f.cell(md::col::ID, 1), id);
    QCOMPARE(f.cell(md::col::Money, 1), QStringLiteral("7"));
    QCOMPARE(f.Label10->text(), QStringLiteral("合计金额：7"));
    QCOMPARE(f.line(), 1);   // the cursor stays
}

void TestBom::keyRules_data()
{
    // Columns are given by number: 1 code, 2 name, 6 price, 7 quantity, 8 amount, as the row names
    // show. "passes" is what StringGrid1KeyPress returns for the key.
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("passes");
    QTest::newRow("code, empty line, letter") << 1 << false << "a" << true;
    QTest::newRow("code, filled line, letter") << 1 << true << "a" << false;
    QTest::newRow("code, filled line, backspace") << 1 << true << "\b" << true;
    QTest::newRow("name") << 2 << true << "a" << false;
    QTest::newRow("price, digit") << 6 << true << "5" << false;
    QTest::newRow("quantity, digit") << 7 << true << "5" << true;
    QTest::newRow("quantity, point") << 7 << true << "." << true;
    // Every key reaches a quantity: the figure rule judges the text it makes.
    QTest::newRow("quantity, letter") << 7 << true << "x" << true;
    QTest::newRow("quantity, full-width digit") << 7 << true << "５" << true;
    QTest::newRow("amount, digit") << 8 << true << "1" << false;
}

void TestBom::keyRules()
{
    QFETCH(int, column);
    QFETCH(bool, filled);
    QFETCH(QString, key);
    QFETCH(bool, passes);
    TfrmSP_CL f;
    f.myShowProduct(product);
    f.show();
    if (filled)
        md::writeItemLine(f, md::Grid::StringGrid1, 1, {"CL000001", "钢材", "", "", "件", "4.5", "", steel}, false);
    f.setCurrent(column, 1);
    QCOMPARE(f.StringGrid1KeyPress(key.at(0)), passes);
}

void TestBom::typedKeysThroughTheGrid()
{
    TfrmSP_CL f;
    f.myShowProduct(product);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.StringGrid1->setFocus();
    f.setCurrent(md::col::Code, 1);
    // Typing into the grid opens a cell editor that takes the focus. The cell already holds "gc"
    // before Enter runs the search.
    typeFocused(QStringLiteral("gc"));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != f.StringGrid1);
    QCOMPARE(f.cell(md::col::Code, 1), QStringLiteral("gc"));
    QTest::keyClick(editor, Qt::Key_Return);   // single hit: line filled, next line
    testkit::settle();
    QCOMPARE(f.cell(md::col::ID, 1), steel);
    QCOMPARE(f.line(), 2);

    // Quantity of line 1: Enter from the code goes to the quantity; a
    // Chinese input method's full-width digit and point are the figure they
    // are; the amount follows each key.
    f.setCurrent(md::col::Code, 1);
    QTest::keyClick(f.StringGrid1, Qt::Key_Return);
    testkit::settle();
    QCOMPARE(f.column(), md::col::Count);
    // Full-width digit and point are taken as "2.5". The amount follows the quantity: 2.5 × 4.5 =
    // 11.25.
    typeFocused(QStringLiteral("２．5"));
    QCOMPARE(f.cell(md::col::Count, 1), QStringLiteral("2.5"));
    QCOMPARE(f.cell(md::col::Money, 1), QStringLiteral("11.25"));
    QCOMPARE(f.Label9->text(), QStringLiteral("合计数量：2.5"));
    testkit::keyFocused(Qt::Key_Return);
    QCOMPARE(f.line(), 2);
    QCOMPARE(f.column(), md::col::Code);
}

void TestBom::erasingCodeEmptiesLine()
{
    md::saveBill(frmDM->ADOConnection1, product, {{steel, "4.5", "2", "9"}, {copper, "30", "1", "30"}});
    TfrmSP_CL f;
    f.myShowProduct(product);
    f.show();
    f.setCurrent(md::col::Code, 1);
    f.setCell(md::col::Code, 1, QString());
    f.StringGrid1KeyUp();
    for (int c = 1; c <= md::col::ID; ++c)
        QCOMPARE(f.cell(c, 1), QString());
    QCOMPARE(f.cell(md::col::Name, 2), QStringLiteral("铜线"));   // lines are not shifted
    QCOMPARE(f.Label10->text(), QStringLiteral("合计金额：30"));

    // A quantity that is not a number: the number rule's message, the
    // amount kept.
    f.setCurrent(md::col::Count, 2);
    // "." fails the number rule. ui::guarded runs the key-up so the information box is recorded,
    // and the line keeps its old amount of 30.
    f.setCell(md::col::Count, 2, QStringLiteral("."));
    ui::guarded(&f, [&] { f.StringGrid1KeyUp(); });
    QCOMPARE(env->messages.boxes.size(), 1);
    QCOMPARE(env->messages.boxes.first().kind, ui::BoxKind::Information);
    QCOMPARE(env->messages.boxes.first().text, QStringLiteral("“.” 不是有效的数字！"));
    QCOMPARE(f.cell(md::col::Money, 2), QStringLiteral("30"));
}

// Backspace on a selected cell: the quantity loses its last character; the
// price is not the user's to edit; the code deleted key by key erases the
// line and lowers the totals.
void TestBom::backspaceOnSelectedCells()
{
    // Steel is stored as 12 × 4.5 = 54. One backspace turns 12 into 1, giving 4.5, so the total
    // becomes 4.5 + 30 = 34.5. The price cell ignores backspace.
    md::saveBill(frmDM->ADOConnection1, product, {{steel, "4.5", "12", "54"}, {copper, "30", "1", "30"}});
    TfrmSP_CL f;
    f.myShowProduct(product);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    f.StringGrid1->focusCell(md::col::Count, 1);
    testkit::keyFocused(Qt::Key_Backspace);
    QCOMPARE(f.cell(md::col::Count, 1), QStringLiteral("1"));
    QCOMPARE(f.cell(md::col::Money, 1), QStringLiteral("4.5"));
    QCOMPARE(f.Label10->text(), QStringLiteral("合计金额：34.5"));
    f.StringGrid1->focusCell(md::col::Price, 1);
    testkit::keyFocused(Qt::Key_Backspace);
    QCOMPARE(f.cell(md::col::Price, 1), QStringLiteral("4.5"));

    f.StringGrid1->focusCell(md::col::Code, 1);
    for (int i = 0; i < 8; ++i)
        testkit::keyFocused(Qt::Key_Backspace);
    for (int c = 1; c <= md::col::ID; ++c)
        QCOMPARE(f.cell(c, 1), QString());
    QCOMPARE(f.Label9->text(), QStringLiteral("合计数量：1"));
    QCOMPARE(f.Label10->text(), QStringLiteral("合计金额：30"));
    f.BitBtn1Click();
    QCOMPARE(billText(*env, product), QStringLiteral("1/%1/30/1/30").arg(copper));
}

// Every line label shows whole, "@ 99" included, at the font in use.
void TestBom::lineLabelsShowWhole()
{
    TfrmSP_CL f;
    f.show();
    // The failure message carries the line number that did not show whole.
    for (int line : {1, 10, 99})
        QVERIFY2(testkit::labelShowsWhole(*f.StringGrid1, line), qPrintable(QString::number(line)));
}

void TestBom::saveNumbersLinesWithoutGaps()
{
    // The stored wire line exists only to show that the save replaces the whole bill.
    md::saveBill(frmDM->ADOConnection1, product, {{wire, "2", "9", "18"}});
    TfrmSP_CL f;
    f.myShowProduct(product);
    f.show();
    // Line 1 erased, materials on lines 2 and 4.
    f.setCurrent(md::col::Code, 1);
    f.setCell(md::col::Code, 1, QString());
    f.StringGrid1KeyUp();
    md::writeItemLine(f, md::Grid::StringGrid1, 2, {"CL000002", "铜线", "", "", "件", "30", "", copper}, false);
    md::writeItemLine(f, md::Grid::StringGrid1, 4, {"CL000001", "钢材", "", "", "件", "4.5", "", steel}, false);
    f.setCurrent(md::col::Count, 4);
    f.setCell(md::col::Count, 4, QStringLiteral("0.5"));
    f.StringGrid1KeyUp();
    f.BitBtn1Click();
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("材料明细 保存成功！")});
    QVERIFY(!f.isVisible());
    QCOMPARE(billText(*env, product), QStringLiteral("1/%1/30/1/30 2/%2/4.5/0.5/2.25").arg(copper, steel));
}

void TestBom::refusals()
{
    md::saveBill(frmDM->ADOConnection1, product, {{wire, "2", "1", "2"}});
    TfrmSP_CL f;
    f.myShowProduct(product);
    f.show();
    f.setCurrent(md::col::Code, 1);
    f.setCell(md::col::Code, 1, QString());
    f.StringGrid1KeyUp();
    // A bill with no material line is refused and the editor stays open.
    f.BitBtn1Click();
    QCOMPARE(env->messages.texts(), QStringList{QStringLiteral("材料信息 不能为空！ 请重新选择！")});
    QVERIFY(f.isVisible());

    md::writeItemLine(f, md::Grid::StringGrid1, 3, {"CL000002", "铜线", "", "", "件", "30", "", copper}, false);
    f.setCell(md::col::Count, 3, QStringLiteral("1.2.3"));
    f.setCurrent(md::col::Code, 1);
    f.BitBtn1Click();
    QCOMPARE(env->messages.last(), QStringLiteral("数量 不是有效的数字，请重新录入！"));
    QCOMPARE(f.line(), 3);
    QCOMPARE(f.column(), md::col::Count);
    QCOMPARE(billText(*env, product), QStringLiteral("1/%1/2/1/2").arg(wire));
}

void TestBom::badLineKeepsOldBill()
{
    md::saveBill(frmDM->ADOConnection1, product, {{wire, "2", "1", "2"}});
    // A line whose quantity is "." makes saveBill throw. The earlier bill must survive, and no
    // transaction may be left open.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             md::saveBill(frmDM->ADOConnection1, product, {{steel, "4.5", "1", "4.5"}, {copper, "30", ".", "0"}}));
    QCOMPARE(billText(*env, product), QStringLiteral("1/%1/2/1/2").arg(wire));
    QCOMPARE(env->conn().transactionDepth(), 0);
}

void TestBom::closingWithEditsAsks_data()
{
    // "esc" and "edit" both close with Esc. "edit" first makes and takes back a cell edit, so the
    // second Esc is the one that closes.
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Esc twice after a cell edit") << "edit";
    QTest::newRow("退出") << "button";
    QTest::newRow("close box") << "close";
}

// Esc, 退出 or the close box on a bill edited since it was shown asks
// whether to throw the edits away, 否 first: 否 keeps the editor with its
// edits, 是 closes it and the stored bill stays as it was. A bill as it
// was shown closes at once.
void TestBom::closingWithEditsAsks()
{
    QFETCH(QString, how);
    md::saveBill(frmDM->ADOConnection1, product, {{steel, "4.5", "2", "9"}});
    const QString stored = billText(*env, product);
    auto close = [&](TfrmSP_CL &form) {
        if (how == QLatin1String("button")) {
            QTest::mouseClick(form.BitBtn2, Qt::LeftButton);
            testkit::settle();
        } else if (how == QLatin1String("close")) {
            form.close();
            testkit::settle();
        } else {
            form.StringGrid1->setFocus();
            testkit::keyFocused(Qt::Key_Escape);
        }
    };
    // Returns false if the form never becomes active, so the test fails instead of sending keys to
    // another window.
    auto shown = [](TfrmSP_CL &form) {
        form.show();
        if (!QTest::qWaitForWindowActive(&form))
            return false;
        form.StringGrid1->setFocus();
        return true;
    };
    // The window is active again once a box has gone, as the window manager
    // does on a desktop.
    auto backTo = [](TfrmSP_CL &form) {
        testkit::settle();
        form.activateWindow();
        return QTest::qWaitForWindowActive(&form);
    };

    // Shown and closed untouched: no question.
    {
        TfrmSP_CL f;
        f.myShowProduct(product);
        QVERIFY(shown(f));
        close(f);
        QVERIFY(!f.isVisible());
        QVERIFY(env->messages.boxes.isEmpty());
    }

    TfrmSP_CL f;
    f.myShowProduct(product);
    QVERIFY(shown(f));
    // From here message boxes are shown as real dialogs. boxes.dismissed counts them, and keys
    // queued in boxes.keys answer them.
    testkit::RealBoxes boxes(env->messages);
    // A second material, typed by its code.
    f.StringGrid1->focusCell(md::col::Code, 2);
    typeFocused(QStringLiteral("CL000002"));
    testkit::keyFocused(Qt::Key_Return);
    // Adding copper makes the bill differ from what was shown, so closing must ask. The total is
    // then 9 + 30 = 39.
    QCOMPARE(f.cell(md::col::ID, 2), copper);
    if (how == QLatin1String("edit")) {
        // The first Esc takes back the cell's edit, the second one closes.
        f.StringGrid1->focusCell(md::col::Count, 1);
        typeFocused(QStringLiteral("7"));
        testkit::keyFocused(Qt::Key_Escape);
        QCOMPARE(f.cell(md::col::Count, 1), QStringLiteral("2"));
        QVERIFY(f.isVisible());
        QVERIFY(env->messages.boxes.isEmpty());
    }

    // The question names the product, 机床, as loaded by myShowProduct.
    const QString question = QStringLiteral("机床 的材料明细 尚未保存，确认要放弃录入的内容吗？");
    close(f);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);   // Enter: 否, the default
    QVERIFY(backTo(f));
    QCOMPARE(env->messages.texts(), QStringList{question});
    QCOMPARE(env->messages.boxes.first().kind, ui::BoxKind::Question);
    QCOMPARE(env->messages.boxes.first().caption, QStringLiteral("退出"));
    QVERIFY(f.isVisible());
    QCOMPARE(f.cell(md::col::Name, 2), QStringLiteral("铜线"));
    QCOMPARE(f.Label10->text(), QStringLiteral("合计金额：39"));

    // Y answers 是 to the second question. The form closes, both questions are recorded, and the
    // stored bill still holds only the steel line.
    boxes.keys << Qt::Key_Y;
    close(f);
    QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), testkit::kWaitMs);
    QCOMPARE(env->messages.texts(), (QStringList{question, question}));
    QCOMPARE(billText(*env, product), stored);
}

QTEST_MAIN(TestBom)
#include "tst_bom.moc"
