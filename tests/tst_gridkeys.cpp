// What a clerk's keys do in the line grids, with real key events on the
// focused widget and real boxes, each with its own event loop, dismissed by
// a key: a price or quantity takes keys, an input method's texts and pastes
// by the rule of the forms' figure fields; one that cannot be taken is told
// once the key's handling is over, and the whole edit is given back, as Esc
// gives it back, whatever the clerk did meanwhile; Ctrl+V on a selected
// cell pastes as typing does, and a paste into an open editor, however it
// comes, as Ctrl+V does; closing a form that holds lines asks first.
#include "app/formlist.h"
#include "documents/entry/productionform.h"
#include "documents/entry/purchaseforms.h"
#include "documents/entry/salesforms.h"
#include "documents/ledger/ledger.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmsp_cl.h"
#include "tests/fakecallers.h"
#include "tests/gridforms.h"
#include "tests/gridlines.h"
#include "tests/testkit.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <utility>

using G = md::Grid;
namespace col = md::col;
using testkit::backTo;
using testkit::keyFocused;
using testkit::pasteFromMenu;
using testkit::typeFocused;

class TestGridKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { app::registerForms(); }
    void init();
    void cleanup();
    void badNumbersTypedInEveryGrid_data();
    void badNumbersTypedInEveryGrid();
    void figuresByTheFieldsRule_data();
    void figuresByTheFieldsRule();
    void refusedEditGivenBackEveryWay_data();
    void refusedEditGivenBackEveryWay();
    void boxComesBeforeKeysTypedAhead_data();
    void boxComesBeforeKeysTypedAhead();
    void oversizedQuantityNamedAtTheSave();
    void productQuantityRefusedByItsBill_data();
    void productQuantityRefusedByItsBill();
    void pasteOnASelectedCell_data();
    void pasteOnASelectedCell();
    void totalBeyondTheRuleRefusedAsTheLineArrives_data();
    void totalBeyondTheRuleRefusedAsTheLineArrives();
    void closingAFormWithLinesAsks_data();
    void closingAFormWithLinesAsks();
    void pickedFigureReplacedByTyping_data();
    void pickedFigureReplacedByTyping();

private:
    std::unique_ptr<testkit::Env> env;
    qint64 steel = 0, desk = 0, copper = 0;
};

void TestGridKeys::init()
{
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    steel = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢材"), 3);
    desk = env->addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"), 40);
    copper = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("铜线"), 5);
    env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000003"), QStringLiteral("铝材"), 7);
    ledger::mySaveKC_CL(env->conn(), rt.theDefCLW, steel, 100);
    ledger::mySaveKC_SP(env->conn(), rt.theDefSPW, desk, 100);
    // A desk takes two of steel.
    env->conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 3, 2, 6, 1)",
                     {desk, steel});
}

void TestGridKeys::cleanup()
{
    env.reset();
}

using namespace gridforms;

void TestGridKeys::badNumbersTypedInEveryGrid_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("box");
    QTest::newRow("purchase quantity, a letter") << "TfrmCG_In" << 0 << col::Count << "12x" << "“12x” 不是有效的数字！";
    QTest::newRow("sale price 1.2.") << "TfrmXS_In" << 0 << col::Price << "1.2." << "“1.2.” 不是有效的数字！";
    QTest::newRow("sale price, a fifth decimal") << "TfrmXS_In" << 0 << col::Price << "0.12345"
                                                 << "第1行 单价 最多4位小数！";
    QTest::newRow("purchase quantity, a 12th digit") << "TfrmCG_In" << 0 << col::Count << "100000000000"
                                                     << "第1行 数量 超出允许范围！";
    QTest::newRow("purchase quantity, amount beyond") << "TfrmCG_In" << 0 << col::Count << "99999999999"
                                                      << "第1行 金额 超出允许范围！";
    QTest::newRow("production products, an exponent") << "TfrmSC_In" << 1 << col::Count << "2e" << "“2e” 不是有效的数字！";
    QTest::newRow("production materials 1.2.") << "TfrmSC_In" << 0 << col::Count << "1.2." << "“1.2.” 不是有效的数字！";
    QTest::newRow("production products, amount beyond") << "TfrmSC_In" << 1 << col::Count << "3000000000"
                                                        << "第1行 金额 超出允许范围！";
    QTest::newRow("bill quantity, a full-width minus") << "TfrmSP_CL" << 0 << col::Count << "－" << "“-” 不是有效的数字！";
}

// Typed key by key into a filled line: the box shows once, after the key
// the rule refuses, naming what is out of range; when it is dismissed with
// Enter the whole edit is given back: the cell shows what it had before
// the typing began, with its amount and the totals, no editor is open and
// the clerk is on the cell, where typing starts afresh.
void TestGridKeys::badNumbersTypedInEveryGrid()
{
    QFETCH(QString, form);
    QFETCH(int, grid);
    QFETCH(int, column);
    QFETCH(QString, keys);
    QFETCH(QString, box);
    Opened o = open(form, grid, desk);
    QVERIFY(o.grid);
    md::LineGrid &g = *o.grid;
    QVERIFY(g.hasItem(1));
    const QString before = g.cell(column, 1), amountBefore = g.cell(col::Money, 1), totalsBefore = o.totals();
    env->messages.clear();

    testkit::RealBoxes boxes(env->messages);
    g.focusCell(column, 1);
    typeFocused(keys.chopped(1));   // each key a number the line takes
    QVERIFY(env->messages.boxes.isEmpty());
    QVERIFY(keys.size() == 1 || g.cell(col::Money, 1) != amountBefore);
    typeFocused(keys.right(1));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
    backTo(o.form.get());
    QCOMPARE(env->messages.texts(), QStringList{box});
    QCOMPARE(g.cell(column, 1), before);
    QCOMPARE(g.cell(col::Money, 1), amountBefore);
    QCOMPARE(o.totals(), totalsBefore);
    QCOMPARE(QApplication::focusWidget(), &g);
    QCOMPARE(g.line(), 1);
    QCOMPARE(g.column(), column);

    // Typing again: "3" makes a number the line takes.
    typeFocused(QStringLiteral("3"));
    keyFocused(Qt::Key_Tab);
    QCOMPARE(g.cell(column, 1), QStringLiteral("3"));
    QCOMPARE(g.cell(col::Money, 1),
             dm::numText(dm::toNum(g.cell(col::Price, 1)) * dm::toNum(g.cell(col::Count, 1))));
    QCOMPARE(boxes.dismissed, 1);
}

void TestGridKeys::figuresByTheFieldsRule_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("how");      // how the text comes (enterFigure)
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");      // "" for none
    QTest::addColumn<QString>("cell");     // what the cell shows after
    QTest::addColumn<QString>("stored");   // what 保存 stores for it
    const QString no = QStringLiteral(" 不是有效的数字！");
    const struct {
        const char *form, *name;
        int column;
        const char *how, *text;
        QString box;
        const char *cell, *stored;
    } rows[] = {
        // A purchase's quantity (steel at 3, one of it).
        {"TfrmCG_In", "an exponent", col::Count, "typed", "1e5", "“1e”" + no, "1", "1"},
        {"TfrmCG_In", "an exponent", col::Count, "Ctrl+V", "1e5", "“1e5”" + no, "1", "1"},
        {"TfrmCG_In", "a letter", col::Count, "typed", "12x", "“12x”" + no, "1", "1"},
        {"TfrmCG_In", "a letter", col::Count, "committed", "12x", "“12x”" + no, "1", "1"},
        {"TfrmCG_In", "full-width digits", col::Count, "typed", "１２", "", "12", "12"},
        {"TfrmCG_In", "a full-width figure", col::Count, "typed", "１２．５", "", "12.5", "12.5"},
        {"TfrmCG_In", "a full-width figure", col::Count, "committed", "１２．５", "", "12.5", "12.5"},
        {"TfrmCG_In", "a full-width copied cell", col::Count, "Ctrl+V", " １２．５\r\n", "", "12.5", "12.5"},
        {"TfrmCG_In", "a full-width zero", col::Count, "typed", "１０", "", "10", "10"},
        {"TfrmCG_In", "a full-width zero", col::Count, "committed on the cell", "０．５", "", "0.5", "0.5"},
        {"TfrmCG_In", "a letter", col::Count, "committed on the cell", "１x", "“1x”" + no, "1", "1"},
        {"TfrmCG_In", "a full-width copied cell", col::Count, "dropped", " １２\r\n", "", "112", "112"},
        {"TfrmCG_In", "the full-width point first", col::Count, "typed", "．5", "", "0.5", "0.5"},
        {"TfrmCG_In", "the ideographic full stop first", col::Count, "typed", "。5", "", "0.5", "0.5"},
        {"TfrmCG_In", "the point first", col::Count, "typed", ".5", "", "0.5", "0.5"},
        {"TfrmCG_In", "a trailing zero", col::Count, "typed", "12.50", "", "12.5", "12.5"},
        {"TfrmCG_In", "leading zeros", col::Count, "Ctrl+V", "007", "", "7", "7"},
        {"TfrmCG_In", "a lone point, judged as the cell is left", col::Count, "typed", ".", "“.”" + no, "1", "1"},
        {"TfrmCG_In", "a full-width minus", col::Count, "typed", "－3", "“-”" + no, "1", "1"},
        {"TfrmCG_In", "a full-width minus", col::Count, "Ctrl+V", "－3", "“-3”" + no, "1", "1"},
        // A sale's price (a desk at 40).
        {"TfrmXS_In", "a full-width figure", col::Price, "typed", "１２．５", "", "12.5", "12.5"},
        {"TfrmXS_In", "a letter", col::Price, "typed", "12x", "“12x”" + no, "40", "40"},
        {"TfrmXS_In", "an exponent", col::Price, "committed", "1e5", "“1e5”" + no, "40", "40"},
        {"TfrmXS_In", "the full-width point first", col::Price, "粘贴", "．5", "", "0.5", "0.5"},
        {"TfrmXS_In", "a full-width minus", col::Price, "committed", "－3", "“-3”" + no, "40", "40"},
        // A production's product quantity (a desk, whose bill takes two of steel).
        {"TfrmSC_In", "full-width digits", col::Count, "typed", "１２", "", "12", "12"},
        {"TfrmSC_In", "the full-width point first", col::Count, "typed", "．5", "", "0.5", "0.5"},
        {"TfrmSC_In", "a full-width zero", col::Count, "committed", "１０", "", "10", "10"},
        {"TfrmSC_In", "a letter", col::Count, "typed", "12x", "“12x”" + no, "1", "1"},
        // The bill editor's quantity (steel at 3, two of it; its price is not typed).
        {"TfrmSP_CL", "a full-width figure", col::Count, "typed", "１２．５", "", "12.5", "12.5"},
        {"TfrmSP_CL", "an exponent", col::Count, "typed", "1e5", "“1e”" + no, "2", "2"},
        {"TfrmSP_CL", "the ideographic full stop first", col::Count, "Ctrl+V", "。5", "", "0.5", "0.5"},
        {"TfrmSP_CL", "a lone point, judged as the cell is left", col::Count, "typed, Enter", ".", "“.”" + no, "2", "2"},
        {"TfrmSP_CL", "the point first", col::Count, "typed, Enter", ".5", "", "0.5", "0.5"},
    };
    for (const auto &r : rows)
        QTest::addRow("%s %s, %s %s", r.form, r.column == col::Price ? "price" : "quantity", r.name, r.how)
            << r.form << r.column << r.how << QString::fromUtf8(r.text) << r.box << r.cell << r.stored;
}

// A price or quantity takes what the clerk types, commits or pastes by the
// rule of the forms' figure fields, in their words: a full-width digit,
// point ("．", "。") or minus is the figure it is, a figure begun with its
// point waits and is judged as the cell is left, and any other text the
// rule refuses (a letter, an exponent, a sign, which no grid takes) is told
// in the box, never dropped: the cell then gets back what it held. Once
// the cell is left it shows the figure as 保存 stores it (".5" as "0.5");
// the line's amount and the form's totals follow the cell.
void TestGridKeys::figuresByTheFieldsRule()
{
    QFETCH(QString, form);
    QFETCH(int, column);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QString, box);
    QFETCH(QString, cell);
    QFETCH(QString, stored);
    rt.theUserP = QStringLiteral("否");   // no preview after a save
    rt.theCLFKC = rt.theSPFKC = QStringLiteral("是");   // stock may go below zero: the numbers decide
    const int gridIndex = form == QLatin1String("TfrmSC_In") ? 1 : 0;
    Opened o = open(form, gridIndex, desk);
    QVERIFY(o.grid);
    md::LineGrid &g = *o.grid;
    QPushButton *save = nullptr;
    if (auto *f = qobject_cast<entry::TEntryForm *>(o.form.get())) {
        if (form != QLatin1String("TfrmSC_In")) {
            f->Edit1->setText(QStringLiteral("甲公司"));
            f->setMyUnitID(QString::number(env->addPartner(QStringLiteral("甲公司"))));
        }
        save = f->BitBtn1;
    } else {
        save = static_cast<TfrmSP_CL *>(o.form.get())->BitBtn1;
    }
    QVERIFY(g.hasItem(1));
    testkit::RealBoxes boxes(env->messages);
    env->messages.clear();
    g.focusCell(column, 1);
    enterFigure(g, how, text);
    QCOMPARE(boxes.dismissedNow(), box.isEmpty() ? 0 : 1);
    backTo(o.form.get());
    QCOMPARE(env->messages.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(g.cell(column, 1), cell);
    const QString amount = g.cell(col::Money, 1);
    QCOMPARE(amount, md::lineAmount(g.cell(col::Price, 1), g.cell(col::Count, 1)));
    if (form != QLatin1String("TfrmSC_In"))
        QCOMPARE(o.totals(), linesAddUp(o));
    if (!box.isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), &g);
        QCOMPARE(g.line(), 1);
        QCOMPARE(g.column(), column);
    }

    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(boxes.dismissedNow(), box.isEmpty() ? 1 : 2);
    QVERIFY2(env->messages.last().endsWith(QStringLiteral(" 保存成功！")), qPrintable(env->messages.last()));
    const QString figure = column == col::Price ? QStringLiteral("thePrice") : QStringLiteral("theCount");
    const QString table = form == QLatin1String("TfrmCG_In")   ? QStringLiteral("UCG_List")
                          : form == QLatin1String("TfrmXS_In") ? QStringLiteral("UXS_List")
                          : form == QLatin1String("TfrmSC_In") ? QStringLiteral("USC_SP")
                                                               : QStringLiteral("USP_CL");
    QCOMPARE(env->rows(QStringLiteral("SELECT %1, theMoney FROM %2").arg(figure, table)),
             QStringList{stored + QLatin1Char('|') + amount});
    // The production's materials follow its product: two of steel a desk.
    if (form == QLatin1String("TfrmSC_In"))
        QCOMPARE(env->rows("SELECT theCount FROM USC_CL"), QStringList{dm::numText(2 * dm::toNum(stored))});
    QApplication::clipboard()->clear();
}

void TestGridKeys::refusedEditGivenBackEveryWay_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");    // taken key by key
    QTest::addColumn<QString>("refused");  // the key refused, then two more digits
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("leave");    // how the clerk leaves before the box shows
    const struct {
        const char *form, *name;
        int column;
        const char *typed, *refused, *box;
    } kinds[] = {
        {"TfrmCG_In", "purchase quantity, no number", col::Count, "3.3", ".", "“3.3.” 不是有效的数字！"},
        {"TfrmCG_In", "purchase quantity, a fifth decimal", col::Count, "0.1234", "5", "第1行 数量 最多4位小数！"},
        {"TfrmCG_In", "purchase quantity beyond", col::Count, "10000000000", "0", "第1行 数量 超出允许范围！"},
        {"TfrmCG_In", "purchase amount beyond", col::Count, "3333333333", "4", "第1行 金额 超出允许范围！"},
        {"TfrmCG_In", "purchase price, amount beyond", col::Price, "2000000000", "0", "第1行 金额 超出允许范围！"},
        {"TfrmSP_CL", "bill quantity, no number", col::Count, "3.3", ".", "“3.3.” 不是有效的数字！"},
        {"TfrmSP_CL", "bill amount beyond", col::Count, "3333333333", "4", "第1行 金额 超出允许范围！"},
    };
    for (const auto &k : kinds)
        for (const char *leave : {"Tab", "Enter", "Down", "Esc", "click", "保存"})
            QTest::addRow("%s, %s", k.name, leave) << k.form << k.column << k.typed << k.refused << k.box << leave;
}

// Line 1 (steel at 3, 7 of it) and line 2 (copper at 5, 2 of it) as the
// grid shows them; then a price or quantity of line 1 is typed at a
// clerk's speed: the key the rule refuses, two more digits and a way out of
// the cell (or 保存) all arrive before the box about it can show. The box
// comes once; after it line 1 shows what it did before the typing began,
// the totals too, no editor holds any of the typed text, and keys that
// change nothing tell nothing again. Saved then, the database holds what
// the grid showed before the edit.
void TestGridKeys::refusedEditGivenBackEveryWay()
{
    QFETCH(QString, form);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, refused);
    QFETCH(QString, box);
    QFETCH(QString, leave);
    rt.theUserP = QStringLiteral("否");   // no preview after a save
    Opened o = open(form, 0, desk);
    QVERIFY(o.grid);
    md::LineGrid &g = *o.grid;
    QPushButton *save = nullptr;
    if (auto *f = qobject_cast<entry::TEntryForm *>(o.form.get())) {
        f->Edit1->setText(QStringLiteral("钢材供应商"));
        f->setMyUnitID(QString::number(env->addPartner(QStringLiteral("钢材供应商"), QStringLiteral("供应商"))));
        save = f->BitBtn1;
    } else {
        save = static_cast<TfrmSP_CL *>(o.form.get())->BitBtn1;
    }
    g.focusCell(col::Count, 1);
    typeFocused(QStringLiteral("7"));
    g.focusCell(col::Code, 2);
    typeFocused(QStringLiteral("CL000002"));
    keyFocused(Qt::Key_Return);
    g.focusCell(col::Count, 2);
    typeFocused(QStringLiteral("2"));
    keyFocused(Qt::Key_Tab);
    const auto shown = [&] { return itemLines(g); };
    const QStringList before = shown();
    QCOMPARE(before, (QStringList{QString::number(steel) + "|3|7|21", QString::number(copper) + "|5|2|10"}));
    const QString totals = o.totals();

    testkit::RealBoxes boxes(env->messages);
    env->messages.clear();
    g.focusCell(column, 1);
    typeFocused(typed);
    QVERIFY(env->messages.boxes.isEmpty());
    QVERIFY(shown() != before);

    // At a clerk's speed: nothing of the event loop runs between these.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor) && g.isAncestorOf(editor));
    for (QChar c : refused + QStringLiteral("56"))
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    const QMap<QString, Qt::Key> keys{{"Tab", Qt::Key_Tab}, {"Enter", Qt::Key_Return}, {"Down", Qt::Key_Down},
                                      {"Esc", Qt::Key_Escape}};
    if (keys.contains(leave)) {
        QTest::keyClick(QApplication::focusWidget(), keys.value(leave));
    } else if (leave == QLatin1String("click")) {
        QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier,
                          g.visualRect(g.model()->index(1, col::Name)).center());
    } else {
        QTest::mouseClick(save, Qt::LeftButton);
    }
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
    backTo(o.form.get());
    QCOMPARE(env->messages.texts(), QStringList{box});
    QCOMPARE(shown(), before);
    QCOMPARE(o.totals(), totals);
    QVERIFY(amountsAgree(g));
    QCOMPARE(QApplication::focusWidget(), &g);
    QCOMPARE(g.line(), 1);
    QCOMPARE(g.column(), column);
    for (const QLineEdit *e : g.findChildren<QLineEdit *>())
        QVERIFY(!e->isVisible());

    // Keys that change nothing tell nothing again.
    for (const auto &[key, modifiers] : {std::pair{Qt::Key_F2, Qt::NoModifier}, {Qt::Key_A, Qt::ControlModifier},
                                         {Qt::Key_Escape, Qt::NoModifier}}) {
        keyFocused(key, modifiers);
        QCOMPARE(env->messages.texts(), QStringList{box});
    }
    QCOMPARE(shown(), before);

    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 2, testkit::kWaitMs);
    QCOMPARE(env->messages.last(), qobject_cast<entry::TEntryForm *>(o.form.get()) ? QStringLiteral("材料采购单 保存成功！")
                                                                                  : QStringLiteral("材料明细 保存成功！"));
    const QString stored = form == QLatin1String("TfrmSP_CL")
                               ? QStringLiteral("SELECT CLID, thePrice, theCount, theMoney FROM USP_CL ORDER BY theBH")
                               : QStringLiteral("SELECT theID, thePrice, theCount, theMoney FROM UCG_List ORDER BY theBH");
    QCOMPARE(env->rows(stored), before);
}

void TestGridKeys::boxComesBeforeKeysTypedAhead_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("purchase") << "TfrmCG_In";
    QTest::newRow("bill") << "TfrmSP_CL";
}

// "." and two Enter keys reach the quantity editor of line 1 before the
// event loop runs, as when a clerk types fast: the box about "3.3." comes
// first, the Enters typed before it showed start nothing (no move to line
// 2, no search there), and the clerk is back on the cell, which shows the
// quantity it had before the typing. From there Enter moves on, and the
// next one searches line 2, where two materials match.
void TestGridKeys::boxComesBeforeKeysTypedAhead()
{
    QFETCH(QString, form);
    Opened o = open(form, 0, desk);
    QVERIFY(o.grid);
    md::LineGrid &g = *o.grid;
    QVERIFY(g.hasItem(1));
    const QString count = g.cell(col::Count, 1), amount = g.cell(col::Money, 1);
    testkit::RealBoxes boxes(env->messages);
    env->messages.clear();
    g.focusCell(col::Count, 1);
    typeFocused(QStringLiteral("3.3"));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(qobject_cast<QLineEdit *>(editor));

    ModalLog modals;
    const std::pair<Qt::Key, QString> keys[] = {{Qt::Key_Period, "."}, {Qt::Key_Return, "\r"}, {Qt::Key_Return, "\r"}};
    for (const auto &[key, text] : keys) {
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(editor, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
    backTo(o.form.get());
    QCOMPARE(modals.seen, QStringList{"“3.3.” 不是有效的数字！"});
    QCOMPARE(env->messages.texts(), modals.seen);
    QVERIFY(!g.hasItem(2));
    QCOMPARE(g.line(), 1);
    QCOMPARE(g.column(), int(col::Count));
    QCOMPARE(QApplication::focusWidget(), &g);
    QCOMPARE(g.cell(col::Count, 1), count);
    QCOMPARE(g.cell(col::Money, 1), amount);

    keyFocused(Qt::Key_Return);
    QCOMPARE(g.line(), 2);
    QCOMPARE(g.column(), int(col::Code));
    QCOMPARE(modals.seen.size(), 1);
    keyFocused(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(modals.seen.size(), 2, testkit::kWaitMs);
    QCOMPARE(modals.seen.last(), QStringLiteral("查找 材料"));
    QCOMPARE(env->messages.boxes.size(), 1);
    QCOMPARE(boxes.dismissed, 1);
}

// An 11-digit quantity at a price of 3: the key that makes the amount too
// large is told so, naming the amount, and the quantity is given back.
// Where a line comes so from elsewhere, the save says which line and what
// to mend and puts the cursor on the quantity; nothing is written.
void TestGridKeys::oversizedQuantityNamedAtTheSave()
{
    Opened o = open(QStringLiteral("TfrmCG_In"), 0, desk);
    QVERIFY(o.grid);
    auto *f = static_cast<entry::TEntryForm *>(o.form.get());
    f->Edit1->setText(QStringLiteral("钢材供应商"));
    f->setMyUnitID(QString::number(env->addPartner(QStringLiteral("钢材供应商"), QStringLiteral("供应商"))));
    o.grid->focusCell(col::Code, 2);
    testkit::RealBoxes boxes(env->messages);
    o.grid->focusCell(col::Count, 1);
    typeFocused(QStringLiteral("49999999999"));   // × 3
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
    backTo(f);
    QCOMPARE(env->messages.texts(), QStringList{"第1行 金额 超出允许范围！"});
    keyFocused(Qt::Key_Tab);
    QCOMPARE(o.grid->cell(col::Count, 1), QStringLiteral("1"));
    QCOMPARE(o.grid->cell(col::Money, 1), QStringLiteral("3"));
    QCOMPARE(o.totals(), QStringLiteral("1|3"));
    // As a line an opener writes, the quantity is refused by the save.
    f->setCell(md::Grid::StringGrid1, col::Count, 1, QStringLiteral("49999999999"));
    o.grid->focusCell(col::Code, 2);

    env->messages.clear();
    const QStringList tables{"UCG", "UCG_List", "UCL_KC", "SCL_List", "SA_List", "SNum"};
    const QStringList stored = env->snapshot(tables);
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 2, testkit::kWaitMs);
    backTo(f);
    QCOMPARE(env->messages.texts(), QStringList{"第1行 金额 超出允许范围！"});
    QCOMPARE(QApplication::focusWidget(), o.grid);
    QCOMPARE(o.grid->line(), 1);
    QCOMPARE(o.grid->column(), int(col::Count));
    QCOMPARE(env->snapshot(tables), stored);
}

void TestGridKeys::productQuantityRefusedByItsBill_data()
{
    QTest::addColumn<QString>("billPrice");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("leave");
    // A desk takes 1000 of steel: 33,333,334 desks take steel for more than
    // the rule keeps, 100,000,000 desks more steel than it keeps.
    QTest::newRow("steel's amount, Tab") << "3" << "33333334" << "材料信息 第1行 金额 超出允许范围！" << "Tab";
    QTest::newRow("steel's amount, 保存") << "3" << "33333334" << "材料信息 第1行 金额 超出允许范围！" << "保存";
    QTest::newRow("steel's quantity, Enter") << "0" << "100000000" << "材料信息 第1行 数量 超出允许范围！" << "Enter";
}

// The production form rescales the bill's lines with the product's
// quantity as it is typed; the digit that would take a bill line beyond
// the rule is refused at once, naming that line, and both quantities are
// put back as they were before the typing, with their amounts and totals.
// Saved then, the document holds those.
void TestGridKeys::productQuantityRefusedByItsBill()
{
    QFETCH(QString, billPrice);
    QFETCH(QString, typed);
    QFETCH(QString, box);
    QFETCH(QString, leave);
    rt.theUserP = QStringLiteral("否");
    rt.theCLFKC = QStringLiteral("是");   // stock may go below zero: the numbers decide
    env->conn().exec("UPDATE USP_CL SET theCount = 1000, thePrice = ?, theMoney = ?",
                     {billPrice.toDouble(), 1000 * billPrice.toDouble()});
    Opened o = open(QStringLiteral("TfrmSC_In"), 1, desk);
    QVERIFY(o.grid);
    auto *f = static_cast<entry::TEntryForm *>(o.form.get());
    md::LineGrid &products = *f->StringGrid2, &materials = *f->StringGrid1;
    const auto shown = [&] { return testkit::gridLines({&materials, &products}); };
    const auto totals = [&] {
        QStringList t;
        for (QLineEdit *e : {f->Edit1, f->Edit2, f->Edit3, f->Edit4})
            t << e->text();
        return t;
    };
    const QStringList before = shown(), totalsBefore = totals();
    QCOMPARE(before, (QStringList{QStringLiteral("%1|%2|1000|%3").arg(steel).arg(billPrice, dm::numText(1000 * billPrice.toDouble())),
                                  QStringLiteral("%1|40|1|40").arg(desk)}));

    testkit::RealBoxes boxes(env->messages);
    env->messages.clear();
    products.focusCell(col::Count, 1);
    typeFocused(typed.chopped(1));
    QVERIFY(env->messages.boxes.isEmpty());
    QCOMPARE(materials.cell(col::Count, 1), dm::numText(1000 * typed.chopped(1).toDouble()));
    QTest::keyClick(QApplication::focusWidget(), typed.back().toLatin1());
    QTest::keyClick(QApplication::focusWidget(), '5');
    if (leave == QStringLiteral("保存"))
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    else
        QTest::keyClick(QApplication::focusWidget(), leave == QLatin1String("Tab") ? Qt::Key_Tab : Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
    backTo(f);
    QCOMPARE(env->messages.texts(), QStringList{box});
    QCOMPARE(shown(), before);
    QCOMPARE(totals(), totalsBefore);
    QCOMPARE(QApplication::focusWidget(), &products);
    QCOMPARE(products.line(), 1);
    QCOMPARE(products.column(), int(col::Count));

    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 2, testkit::kWaitMs);
    QCOMPARE(env->messages.last(), QStringLiteral("生产单 保存成功！"));
    QCOMPARE(env->rows("SELECT theID, thePrice, theCount, theMoney FROM USC_CL") +
                 env->rows("SELECT theID, thePrice, theCount, theMoney FROM USC_SP"),
             before);
}

void TestGridKeys::pasteOnASelectedCell_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("cell");   // what the cell shows after
    QTest::addColumn<QString>("box");    // "" for none
    QTest::addColumn<QString>("how");    // the key that pastes; "typed 2, then" pastes into the editor
    const QString digits(100000, QLatin1Char('9'));
    QTest::newRow("a quantity") << int(col::Count) << "12" << "12" << "" << "Ctrl+V";
    QTest::newRow("a price") << int(col::Price) << "2.5" << "2.5" << "" << "Ctrl+V";
    QTest::newRow("a copied cell, its line end") << int(col::Count) << " 12\r\n" << "12" << "" << "Ctrl+V";
    QTest::newRow("Shift+Insert") << int(col::Count) << "12" << "12" << "" << "Shift+Insert";
    QTest::newRow("letters") << int(col::Count) << "12x" << "1" << "“12x” 不是有效的数字！" << "Ctrl+V";
    QTest::newRow("letters, Shift+Insert") << int(col::Price) << "12x" << "3" << "“12x” 不是有效的数字！"
                                           << "Shift+Insert";
    QTest::newRow("a negative number") << int(col::Count) << "-5" << "1" << "“-5” 不是有效的数字！" << "Ctrl+V";
    for (const char *paste : {"Ctrl+V", "粘贴", "a middle click"}) {
        const QString how = QStringLiteral("typed 2, then ") + QString::fromUtf8(paste);
        QTest::addRow("into the editor, %s", paste) << int(col::Count) << " 5\r\n" << "25" << "" << how;
        // A figure the editor would take by itself too: pasted once.
        QTest::addRow("a figure into the editor, %s", paste) << int(col::Count) << "5" << "25" << "" << how;
        QTest::addRow("letters into the editor, %s", paste)
            << int(col::Count) << "x5" << "1" << "“2x5” 不是有效的数字！" << how;
        QTest::addRow("letters into a price, %s", paste)
            << int(col::Price) << "12x" << "3" << "“212x” 不是有效的数字！" << how;
    }
    QTest::newRow("no number") << int(col::Count) << "1.2." << "1" << "“1.2.” 不是有效的数字！" << "Ctrl+V";
    QTest::newRow("100,000 digits") << int(col::Count) << digits << "1" << "第1行 数量 超出允许范围！" << "Ctrl+V";
    QTest::newRow("100,000 digits after 1.2.") << int(col::Count) << "1.2." + digits << "1"
                                               << "“1.2." + digits.left(26) + "…” 不是有效的数字！" << "Ctrl+V";
    QTest::newRow("an amount beyond") << int(col::Count) << "40000000000" << "1" << "第1行 金额 超出允许范围！" << "Ctrl+V";
}

// Ctrl+V (or Shift+Insert) on a selected (not edited) price or quantity of
// a purchase line (steel at 3, one of it) pastes as typing would: the cell
// takes the text in place of its own with the line's amount and the
// totals, or the rule refuses it with its box, which quotes at most 30
// characters and fits the screen, and the cell keeps its number. A text
// that is no figure the keys could type there is refused with the box of a
// typed text that is no number. Pasted into an open editor, by the keys,
// by the 粘贴 of its popup menu or by a middle click (the desktop's
// selection), the text goes where the cursor is, or refuses the whole
// edit.
void TestGridKeys::pasteOnASelectedCell()
{
    QFETCH(int, column);
    QFETCH(QString, clipboard);
    QFETCH(QString, cell);
    QFETCH(QString, box);
    QFETCH(QString, how);
    Opened o = open(QStringLiteral("TfrmCG_In"), 0, desk);
    QVERIFY(o.grid);
    md::LineGrid &g = *o.grid;
    testkit::RealBoxes boxes(env->messages);
    ModalLog modals;
    env->messages.clear();
    g.focusCell(column, 1);
    QCOMPARE(QApplication::focusWidget(), &g);
    const bool middle = how.endsWith(QLatin1String("middle click"));
    if (middle && !QApplication::clipboard()->supportsSelection())
        QSKIP("this platform has no selection to paste with a middle click");
    QApplication::clipboard()->setText(clipboard, middle ? QClipboard::Selection : QClipboard::Clipboard);
    if (how.startsWith(QLatin1String("typed 2, then ")))
        typeFocused(QStringLiteral("2"));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (how == QLatin1String("Shift+Insert")) {
        keyFocused(Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how.endsWith(QStringLiteral("粘贴"))) {
        QVERIFY(editor);
        pasteFromMenu(editor);
    } else if (middle) {
        QVERIFY(editor);
        QTest::mouseClick(editor, Qt::MiddleButton, {}, QPoint(editor->width() - 3, editor->height() / 2));
        testkit::settle();
    } else {
        keyFocused(Qt::Key_V, Qt::ControlModifier);
    }
    if (!box.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
        backTo(o.form.get());
        QCOMPARE(modals.fits, QList<bool>{true});
    } else if (QApplication::focusWidget() != &g) {
        keyFocused(Qt::Key_Tab);   // the editor the paste opened
    }
    QCOMPARE(env->messages.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(g.cell(column, 1), cell);
    QCOMPARE(g.cell(col::Money, 1), md::lineAmount(g.cell(col::Price, 1), g.cell(col::Count, 1)));
    QCOMPARE(o.totals(), linesAddUp(o));
    QApplication::clipboard()->clear(middle ? QClipboard::Selection : QClipboard::Clipboard);
}

void TestGridKeys::totalBeyondTheRuleRefusedAsTheLineArrives_data()
{
    QTest::addColumn<QString>("how");   // how line 2 brings what the total cannot keep
    QTest::addColumn<QString>("box");
    const QString money = QStringLiteral("合计金额 超出允许范围！");
    QTest::newRow("a typed quantity") << "typed" << money;
    QTest::newRow("a pasted quantity") << "pasted" << money;
    QTest::newRow("an item the lookup lists, Enter") << "lookup" << money;
    QTest::newRow("an item found at once") << "found" << money;
    QTest::newRow("one more of an item typed again") << "again" << money;
    QTest::newRow("a quantity the count total cannot keep") << "count" << QStringLiteral("合计数量 超出允许范围！");
}

// Line 1 of a purchase holds 29,000,000,000 of steel at 3 (87,000,000,000;
// one of it where paper at 0 is on line 2); then a line brings what its
// own figures keep but the document's total (合计金额, or 合计数量) cannot:
// it is refused as it arrives, with its box, the clerk stays where he typed
// (a text typed to find an item goes), and the grid, the totals and then
// what 保存 stores are those before it.
void TestGridKeys::totalBeyondTheRuleRefusedAsTheLineArrives()
{
    QFETCH(QString, how);
    QFETCH(QString, box);
    rt.theUserP = QStringLiteral("否");   // no preview after a save
    env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000010"), QStringLiteral("金条"), 2e10);
    env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000011"), QStringLiteral("金块"), 7e9);
    env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000012"), QStringLiteral("纸片"), 0);
    Opened o = open(QStringLiteral("TfrmCG_In"), 0, desk);
    QVERIFY(o.grid);
    md::LineGrid &g = *o.grid;
    auto *f = static_cast<entry::TEntryForm *>(o.form.get());
    f->Edit1->setText(QStringLiteral("钢材供应商"));
    f->setMyUnitID(QString::number(env->addPartner(QStringLiteral("钢材供应商"), QStringLiteral("供应商"))));
    if (how != QLatin1String("count")) {
        g.focusCell(col::Count, 1);
        typeFocused(QStringLiteral("29000000000"));
        keyFocused(Qt::Key_Tab);
    }
    const auto line2 = [&](const QString &code) {
        g.focusCell(col::Code, 2);
        typeFocused(code);
        keyFocused(Qt::Key_Return);
    };
    if (how == QLatin1String("again")) {
        line2(QStringLiteral("金块"));   // 7,000,000,000 more: 94,000,000,000
        QCOMPARE(g.cell(col::Money, 2), QStringLiteral("7000000000"));
    } else if (how == QLatin1String("typed") || how == QLatin1String("pasted")) {
        line2(QStringLiteral("CL000002"));   // copper at 5
    } else if (how == QLatin1String("count")) {
        line2(QStringLiteral("纸片"));   // paper at 0 beside one of steel
    }
    const auto shown = [&] { return itemLines(g); };
    const QStringList before = shown();
    const QString totals = o.totals();
    QVERIFY(!g.hasItem(3));

    testkit::RealBoxes boxes(env->messages);
    env->messages.clear();
    int listed = 0;
    if (how == QLatin1String("typed") || how == QLatin1String("count")) {
        g.focusCell(col::Count, 2);
        typeFocused(QString::fromLatin1(how == QLatin1String("count") ? "99999999999" : "3000000000"));
    } else if (how == QLatin1String("pasted")) {
        g.focusCell(col::Count, 2);
        QApplication::clipboard()->setText(QStringLiteral("3000000000"));
        keyFocused(Qt::Key_V, Qt::ControlModifier);
    } else if (how == QLatin1String("lookup")) {
        // "金" lists both gold items; the first (金块, 7,000,000,000) would
        // be kept: the second is taken.
        testkit::whenModal<TfrmFindCL>([&](TfrmFindCL *d) {
            listed = d->ADOQuery1.recordCount();
            d->setCurrentRow(1);
            QTest::keyClick(d->DBGrid1, Qt::Key_Return);
        });
        line2(QStringLiteral("金"));
        QCOMPARE(listed, 2);
    } else if (how == QLatin1String("found")) {
        line2(QStringLiteral("CL000010"));
    } else {
        g.focusCell(col::Code, 3);
        typeFocused(QStringLiteral("金块"));   // one more: 101,000,000,000
        keyFocused(Qt::Key_Return);
    }
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
    backTo(f);
    QCOMPARE(env->messages.texts(), QStringList{box});
    QCOMPARE(shown(), before);
    QCOMPARE(o.totals(), totals);
    QVERIFY(amountsAgree(g));
    QCOMPARE(QApplication::focusWidget(), &g);
    const bool brought = how == QLatin1String("lookup") || how == QLatin1String("found") || how == QLatin1String("again");
    QCOMPARE(g.line(), how == QLatin1String("again") ? 3 : 2);
    QCOMPARE(g.column(), brought ? int(col::Code) : int(col::Count));
    if (brought)
        QCOMPARE(g.cell(col::Code, g.line()), QString());   // the text typed goes

    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 2, testkit::kWaitMs);
    QCOMPARE(env->messages.last(), QStringLiteral("材料采购单 保存成功！"));
    QCOMPARE(env->rows("SELECT theID, thePrice, theCount, theMoney FROM UCG_List ORDER BY theBH"), before);
    QCOMPARE(env->rows("SELECT theCount, theMoney FROM UCG"), QStringList{totals});
    QApplication::clipboard()->clear();
}

void TestGridKeys::closingAFormWithLinesAsks_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Esc twice after a cell edit") << "edit";
    QTest::newRow("退出") << "button";
    QTest::newRow("close box") << "close";
}

// Esc, 退出 or the close box on a form holding lines asks whether to throw
// them away, 否 first: 否 keeps the form as it was, 是 closes it. An empty
// form closes at once.
void TestGridKeys::closingAFormWithLinesAsks()
{
    QFETCH(QString, how);
    Opened o = open(QStringLiteral("TfrmCG_In"), 0, desk);
    QVERIFY(o.grid);
    auto *f = static_cast<entry::TEntryForm *>(o.form.get());
    const QString count = o.grid->cell(col::Count, 1);
    testkit::RealBoxes boxes(env->messages);
    env->messages.clear();
    auto close = [&](entry::TEntryForm *form) {
        if (how == QLatin1String("button")) {
            QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
            testkit::settle();
        } else if (how == QLatin1String("close")) {
            form->close();
            testkit::settle();
        } else {
            form->StringGrid1->setFocus();
            keyFocused(Qt::Key_Escape);
        }
    };
    if (how == QLatin1String("edit")) {
        // The first Esc takes back the cell's edit, the second one closes.
        o.grid->focusCell(col::Count, 1);
        typeFocused(QStringLiteral("25"));
        keyFocused(Qt::Key_Escape);
        QCOMPARE(o.grid->cell(col::Count, 1), count);
        QVERIFY(env->messages.boxes.isEmpty());
    }

    const ui::Box question{ui::BoxKind::Question, QStringLiteral("退出"),
                           QStringLiteral("材料采购单 尚未保存，确认要放弃录入的内容吗？")};
    close(f);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);   // Enter: 否, the default
    backTo(f);
    QCOMPARE(env->messages.texts(), QStringList{question.text});
    QCOMPARE(env->messages.boxes.first().caption, question.caption);
    QVERIFY(f->isVisible());
    QCOMPARE(o.grid->cell(col::Name, 1), QStringLiteral("钢材"));

    boxes.keys << Qt::Key_Y;
    close(f);
    QTRY_VERIFY_WITH_TIMEOUT(!f->isVisible(), testkit::kWaitMs);
    QCOMPARE(env->messages.boxes.size(), 2);

    // Empty, it closes without a word.
    auto e = testkit::openEntry(QStringLiteral("TfrmCG_In"));
    e->show();
    QVERIFY(QTest::qWaitForWindowActive(e.get()));
    close(e.get());
    QVERIFY(!e->isVisible());
    QCOMPARE(env->messages.boxes.size(), 2);
}

void TestGridKeys::pickedFigureReplacedByTyping_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("clicks");   // how the clerk comes back to the cell after typing ".5"
    QTest::addColumn<QString>("shown");    // the cell once "20" is typed over it and left
    const struct {
        const char *form;
        int column;
    } cells[] = {{"TfrmCG_In", col::Count}, {"TfrmXS_In", col::Price}, {"TfrmSC_In", col::Count}, {"TfrmSP_CL", col::Count}};
    for (const auto &c : cells) {
        const char *name = c.column == col::Price ? "price" : "quantity";
        QTest::addRow("%s %s, a click on its open editor", c.form, name) << c.form << c.column << "editor" << "20";
        QTest::addRow("%s %s, left, then clicked twice", c.form, name) << c.form << c.column << "left" << "20";
    }
    // The second click into the open editor places the cursor, here at
    // the end of the figure.
    QTest::newRow("TfrmCG_In quantity, a second click on its open editor")
        << "TfrmCG_In" << int(col::Count) << "editor twice" << "0.52";
}

// ".5" typed into a price or quantity of line 1; then the clerk clicks the
// cell, which is still the current one, and types "20": the figure the
// click picked is replaced, as in a fresh cell, whether the cell's editor
// was still open or the cell had been left (Tab) and clicked again. No box
// shows, and the line's amount and the totals follow "20".
void TestGridKeys::pickedFigureReplacedByTyping()
{
    QFETCH(QString, form);
    QFETCH(int, column);
    QFETCH(QString, clicks);
    QFETCH(QString, shown);
    rt.theUserP = QStringLiteral("否");   // no preview after a save
    rt.theCLFKC = rt.theSPFKC = QStringLiteral("是");
    Opened o = open(form, form == QLatin1String("TfrmSC_In") ? 1 : 0, desk);
    QVERIFY(o.grid);
    md::LineGrid &g = *o.grid;
    QVERIFY(g.hasItem(1));
    testkit::RealBoxes boxes(env->messages);
    env->messages.clear();
    // A click where the clerk sees line 1's cell: on its editor, if one is
    // open over it; at its middle, or near its right edge.
    const auto clickCell = [&](bool nearEnd) {
        const QRect r = g.visualRect(g.model()->index(0, column));
        QPoint at = nearEnd ? QPoint(r.right() - 2, r.center().y()) : r.center();
        QWidget *target = g.viewport()->childAt(at);
        if (target)
            at = target->mapFrom(g.viewport(), at);
        else
            target = g.viewport();
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    };
    g.focusCell(column, 1);
    typeFocused(QStringLiteral(".5"));
    QCOMPARE(g.cell(column, 1), QStringLiteral(".5"));
    if (clicks == QLatin1String("left")) {
        keyFocused(Qt::Key_Tab);
        QVERIFY(g.column() != column);
        clickCell(false);
        QCOMPARE(g.column(), column);
        clickCell(false);
    } else {
        QVERIFY(g.isAncestorOf(QApplication::focusWidget()));   // its editor
        clickCell(false);
        if (clicks == QLatin1String("editor twice"))
            clickCell(true);
    }
    QCOMPARE(g.line(), 1);
    QCOMPARE(g.column(), column);
    typeFocused(QStringLiteral("20"));
    keyFocused(Qt::Key_Tab);
    QCOMPARE(boxes.dismissedNow(), 0);
    backTo(o.form.get());
    QCOMPARE(env->messages.texts(), QStringList());
    QCOMPARE(g.cell(column, 1), shown);
    const QString amount = g.cell(col::Money, 1);
    QCOMPARE(amount, md::lineAmount(g.cell(col::Price, 1), g.cell(col::Count, 1)));
    if (form != QLatin1String("TfrmSC_In"))
        QCOMPARE(o.totals(), linesAddUp(o));
}

QTEST_MAIN(TestGridKeys)
#include "tst_gridkeys.moc"
