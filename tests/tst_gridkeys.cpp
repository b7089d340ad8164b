// What a clerk's keys do in the line grids, with real key events on the
// focused widget and real boxes, each with its own event loop, dismissed by
// a key: a price or quantity that cannot be taken is told once the key's
// handling is over, the program goes on and the line keeps its amount; Esc
// gives a cell back its text; closing a form that holds lines asks first.
#include "documents/entry/productionform.h"
#include "documents/entry/purchaseforms.h"
#include "documents/entry/salesforms.h"
#include "masterdata/frmsp_cl.h"
#include "shell/forms.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QApplication>
#include <QClipboard>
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
using testkit::keyFocused;
using testkit::typeFocused;

class TestGridKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { forms::registerAll(); }
    void init();
    void cleanup();
    void badNumbersTypedInEveryGrid_data();
    void badNumbersTypedInEveryGrid();
    void refusedTextNeverStays_data();
    void refusedTextNeverStays();
    void boxComesBeforeKeysTypedAhead_data();
    void boxComesBeforeKeysTypedAhead();
    void oversizedQuantityNamedAtTheSave();
    void closingAFormWithLinesAsks_data();
    void closingAFormWithLinesAsks();

private:
    std::unique_ptr<testkit::Env> env;
    qint64 steel = 0, desk = 0;
};

void TestGridKeys::init()
{
    env = std::make_unique<testkit::Env>(QStringLiteral("2024-01-05"));
    steel = env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢材"), 3);
    desk = env->addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"), 40);
    env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("铜线"), 5);
    env->addItem(QStringLiteral("UCL"), QStringLiteral("CL000003"), QStringLiteral("铝材"), 7);
    env->dm().mySaveKC_CL(rt.theDefCLW, steel, 100);
    env->dm().mySaveKC_SP(rt.theDefSPW, desk, 100);
    // A desk takes two of steel.
    env->conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 3, 2, 6, 1)",
                     {desk, steel});
}

void TestGridKeys::cleanup()
{
    env.reset();
}

namespace {

// The window is active again once a box has gone, as the window manager
// does on a desktop (the offscreen platform leaves it to the program).
void backTo(QWidget *window)
{
    testkit::settle();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

// A form shown and active, as the clerk has it, with line 1 of the grid
// that is tested filled by typing its code and Enter.
struct Opened {
    std::unique_ptr<QDialog> form;
    md::LineGrid *grid = nullptr;
    std::function<QString()> totals;   // the totals as the form shows them
    std::function<QString(double count, double money)> shows;   // totals as the form would show these
};

// The totals the form must show: the quantities and amounts its lines show.
QString linesAddUp(const Opened &o)
{
    double count = 0, money = 0;
    for (int r : o.grid->itemLines()) {
        count += dm::toNum(o.grid->cell(col::Count, r));
        money += dm::toNum(o.grid->cell(col::Money, r));
    }
    return o.shows(count, money);
}

// Each line's amount is its price times its quantity, as shown.
bool amountsAgree(const md::LineGrid &g)
{
    for (int r : g.itemLines())
        if (g.cell(col::Money, r) != md::lineAmount(g.cell(col::Price, r), g.cell(col::Count, r)))
            return false;
    return true;
}

// Records the modal windows in the order they show: a box by its text,
// any other dialog by its caption, which is then closed unanswered.
struct ModalLog {
    QStringList seen;
    QTimer timer;
    QPointer<QWidget> last;
    ModalLog()
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || m == last)
                return;
            last = m;
            if (auto *box = qobject_cast<QMessageBox *>(m)) {
                seen << box->text();
            } else {
                seen << m->windowTitle();
                if (auto *d = qobject_cast<QDialog *>(m))
                    d->reject();
            }
        });
        timer.start();
    }
};

Opened open(const QString &form, int gridIndex, qint64 desk)
{
    Opened o;
    if (form == QLatin1String("TfrmSP_CL")) {
        auto *f = new TfrmSP_CL(nullptr);
        f->myShowProduct(QString::number(desk));
        o.form.reset(f);
        o.grid = f->StringGrid1;
        o.totals = [f] { return f->Label9->text() + QLatin1Char('|') + f->Label10->text(); };
        o.shows = [](double count, double money) {
            return QStringLiteral("合计数量：") + dm::numText(count) + QStringLiteral("|合计金额：") + dm::numText(money);
        };
    } else {
        auto *f = testkit::openEntry(form).release();
        o.form.reset(f);
        o.grid = f->grid(gridIndex);
        o.totals = [f] {
            QStringList t;
            for (QLineEdit *e : {f->Edit5, f->Edit6})
                t << (e ? e->text() : QString());
            return t.join(QLatin1Char('|'));
        };
        o.shows = [](double count, double money) { return dm::numText(count) + QLatin1Char('|') + dm::numText(money); };
        if (f->DBLookupComboBox2 && form == QLatin1String("TfrmSC_In"))
            testkit::choose(f->DBLookupComboBox2, rt.theDefSPW);
    }
    o.form->show();
    if (!QTest::qWaitForWindowActive(o.form.get()))
        return {};
    if (form != QLatin1String("TfrmSP_CL")) {
        // The production's materials come with the product (its bill).
        md::LineGrid *typed = form == QLatin1String("TfrmSC_In") ? static_cast<entry::TEntryForm *>(o.form.get())->grid(1)
                                                                 : o.grid;
        typed->focusCell(col::Code, 1);
        typeFocused(typed->rules().items == md::ItemKind::Material ? QStringLiteral("CL000001")
                                                                   : QStringLiteral("SP000001"));
        keyFocused(Qt::Key_Return);
    }
    return o;
}

} // namespace

void TestGridKeys::badNumbersTypedInEveryGrid_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("grid");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("box");
    QTest::newRow("purchase quantity .") << "TfrmCG_In" << 0 << col::Count << "." << "“.” 不是有效的数字.";
    QTest::newRow("sale price 1.2.") << "TfrmXS_In" << 0 << col::Price << "1.2." << "“1.2.” 不是有效的数字.";
    QTest::newRow("sale price, a fifth decimal") << "TfrmXS_In" << 0 << col::Price << "0.12345"
                                                 << "第1行 单价 最多4位小数！";
    QTest::newRow("purchase quantity, a 12th digit") << "TfrmCG_In" << 0 << col::Count << "100000000000"
                                                     << "第1行 数量 超出允许范围！";
    QTest::newRow("purchase quantity, amount beyond") << "TfrmCG_In" << 0 << col::Count << "99999999999"
                                                      << "第1行 数量 超出允许范围！";
    QTest::newRow("production products .") << "TfrmSC_In" << 1 << col::Count << "." << "“.” 不是有效的数字.";
    QTest::newRow("production materials .") << "TfrmSC_In" << 0 << col::Count << "." << "“.” 不是有效的数字.";
    QTest::newRow("production products, amount beyond") << "TfrmSC_In" << 1 << col::Count << "3000000000"
                                                        << "第1行 数量 超出允许范围！";
    QTest::newRow("bill quantity .") << "TfrmSP_CL" << 0 << col::Count << "." << "“.” 不是有效的数字.";
}

// Typed key by key into a filled line: the box shows once, after the key
// that made the cell unreadable; when it is dismissed with Enter the
// program runs on, the amount and the totals are as before, and the clerk
// is back in the cell with what he typed. Esc then gives the cell the text
// it had before the typing began, with its amount, and typing goes on.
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
    const QString amount = g.cell(col::Money, 1), totals = o.totals();
    typeFocused(keys.right(1));
    QTRY_COMPARE(boxes.dismissed, 1);
    backTo(o.form.get());
    QCOMPARE(env->messages.texts(), QStringList{box});
    QCOMPARE(g.cell(column, 1), keys);
    QCOMPARE(g.cell(col::Money, 1), amount);
    QCOMPARE(o.totals(), totals);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && g.isAncestorOf(editor));
    QCOMPARE(editor->text(), keys);

    keyFocused(Qt::Key_Escape);
    QCOMPARE(g.cell(column, 1), before);
    QCOMPARE(g.cell(col::Money, 1), amountBefore);
    QCOMPARE(o.totals(), totalsBefore);
    QVERIFY(o.form->isVisible());
    QCOMPARE(QApplication::focusWidget(), &g);

    // The same cell typed again: "3" makes a number the line takes.
    typeFocused(QStringLiteral("3"));
    keyFocused(Qt::Key_Tab);
    QCOMPARE(g.cell(column, 1), QStringLiteral("3"));
    QCOMPARE(g.cell(col::Money, 1),
             dm::numText(dm::toNum(g.cell(col::Price, 1)) * dm::toNum(g.cell(col::Count, 1))));
    QCOMPARE(boxes.dismissed, 1);
}

void TestGridKeys::refusedTextNeverStays_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("leave");
    const int count = col::Count;
    QTest::newRow("purchase quantity, click elsewhere") << "TfrmCG_In" << count << "click";
    QTest::newRow("purchase quantity, Tab") << "TfrmCG_In" << count << "Tab";
    QTest::newRow("purchase quantity, Enter") << "TfrmCG_In" << count << "Enter";
    QTest::newRow("purchase quantity, Down") << "TfrmCG_In" << count << "Down";
    QTest::newRow("purchase price, Tab to the quantity") << "TfrmCG_In" << int(col::Price) << "Tab";
    QTest::newRow("bill quantity, click elsewhere") << "TfrmSP_CL" << count << "click";
    QTest::newRow("bill quantity, Tab") << "TfrmSP_CL" << count << "Tab";
    QTest::newRow("bill quantity, Enter") << "TfrmSP_CL" << count << "Enter";
}

// "3.3.3" typed into a cell of line 1, next to a second line: each refused
// text is told once, when the key that made it is released, and keys that
// leave the text as it is tell nothing again. However the editor is left,
// the cell gets back the number its amount was computed from ("3.3"), and
// the totals add up what the lines show, also after another line is
// edited. Back in that cell no key shows a box.
void TestGridKeys::refusedTextNeverStays()
{
    QFETCH(QString, form);
    QFETCH(int, column);
    QFETCH(QString, leave);
    Opened o = open(form, 0, desk);
    QVERIFY(o.grid);
    md::LineGrid &g = *o.grid;
    QVERIFY(g.hasItem(1));
    // Line 2: copper at 5, two of it.
    g.focusCell(col::Code, 2);
    typeFocused(QStringLiteral("CL000002"));
    keyFocused(Qt::Key_Return);
    QVERIFY(g.hasItem(2));
    g.focusCell(col::Count, 2);
    typeFocused(QStringLiteral("2"));
    keyFocused(Qt::Key_Tab);
    QCOMPARE(g.cell(col::Money, 2), QStringLiteral("10"));

    testkit::RealBoxes boxes(env->messages);
    env->messages.clear();
    QApplication::clipboard()->clear();
    g.focusCell(column, 1);
    typeFocused(QStringLiteral("3.3"));
    const QString amount = g.cell(col::Money, 1);
    QVERIFY(amountsAgree(g));
    const QString totals = o.totals();
    QCOMPARE(totals, linesAddUp(o));
    typeFocused(QStringLiteral("."));
    QTRY_COMPARE(boxes.dismissed, 1);
    backTo(o.form.get());
    typeFocused(QStringLiteral("3"));
    QTRY_COMPARE(boxes.dismissed, 2);
    backTo(o.form.get());
    const QStringList told{"“3.3.” 不是有效的数字.", "“3.3.3” 不是有效的数字."};
    QCOMPARE(env->messages.texts(), told);
    QCOMPARE(g.cell(column, 1), QStringLiteral("3.3.3"));
    QCOMPARE(g.cell(col::Money, 1), amount);
    QCOMPARE(o.totals(), totals);

    // Keys that change nothing tell nothing again (x is dropped).
    const auto quietKeys = [&] {
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_F2, Qt::NoModifier}, {Qt::Key_V, Qt::ControlModifier},
                                             {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_X, Qt::NoModifier}}) {
            QVERIFY(QApplication::focusWidget());
            keyFocused(key, modifiers);
            QCOMPARE(env->messages.texts(), told);
        }
    };
    quietKeys();
    if (QTest::currentTestFailed())
        return;
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor && g.isAncestorOf(editor));
    QCOMPARE(editor->text(), QStringLiteral("3.3.3"));
    QCOMPARE(o.totals(), totals);

    if (leave == QLatin1String("click")) {
        const QRect name2 = g.visualRect(g.model()->index(1, col::Name));
        QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::NoModifier, name2.center());
        testkit::settle();
        QCOMPARE(g.line(), 2);
    } else if (leave == QLatin1String("Tab")) {
        keyFocused(Qt::Key_Tab);
        QCOMPARE(g.column(), column + 1);
    } else if (leave == QLatin1String("Down")) {
        keyFocused(Qt::Key_Down);
        QCOMPARE(g.line(), 2);
    } else {
        // Enter only ends the edit: the clerk stays on the cell given back.
        keyFocused(Qt::Key_Return);
        QCOMPARE(g.line(), 1);
        QCOMPARE(g.column(), column);
        QVERIFY(!g.hasItem(3) && g.cell(col::Code, 3).isEmpty());
    }
    QCOMPARE(g.cell(column, 1), QStringLiteral("3.3"));
    QCOMPARE(g.cell(col::Money, 1), amount);
    QCOMPARE(o.totals(), totals);
    QVERIFY(amountsAgree(g));
    QCOMPARE(env->messages.texts(), told);
    if (qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        QVERIFY(g.line() != 1 || g.column() != column);   // no editor left on the cell
    if (QApplication::focusWidget() != &g)
        keyFocused(Qt::Key_Escape);   // the quantity's editor that Tab opened

    // Another line edited: the totals still add up what the lines show.
    g.focusCell(col::Count, 2);
    typeFocused(QStringLiteral("4"));
    keyFocused(Qt::Key_Tab);
    QCOMPARE(g.cell(col::Money, 2), QStringLiteral("20"));
    QCOMPARE(o.totals(), linesAddUp(o));
    QVERIFY(amountsAgree(g));

    // Back in the cell the keys open, select and drop as on any cell.
    g.focusCell(column, 1);
    quietKeys();
    if (QTest::currentTestFailed())
        return;
    keyFocused(Qt::Key_Escape);
    QCOMPARE(g.cell(column, 1), QStringLiteral("3.3"));
    QCOMPARE(env->messages.texts(), told);
    QCOMPARE(boxes.dismissed, 2);
    QVERIFY(o.form->isVisible());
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
// 2, no search there), and the clerk is back in the cell. From there Enter
// gives the cell back its number, the next one moves on, and a third
// searches line 2, where two materials match.
void TestGridKeys::boxComesBeforeKeysTypedAhead()
{
    QFETCH(QString, form);
    Opened o = open(form, 0, desk);
    QVERIFY(o.grid);
    md::LineGrid &g = *o.grid;
    QVERIFY(g.hasItem(1));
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
    QTRY_COMPARE(boxes.dismissed, 1);
    backTo(o.form.get());
    QCOMPARE(modals.seen, QStringList{"“3.3.” 不是有效的数字."});
    QCOMPARE(env->messages.texts(), modals.seen);
    QVERIFY(!g.hasItem(2));
    QCOMPARE(g.line(), 1);
    QCOMPARE(g.column(), int(col::Count));
    auto *back = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(back && g.isAncestorOf(back));
    QCOMPARE(back->text(), QStringLiteral("3.3."));
    QCOMPARE(g.cell(col::Money, 1), QStringLiteral("9.9"));

    keyFocused(Qt::Key_Return);
    QCOMPARE(g.cell(col::Count, 1), QStringLiteral("3.3"));
    QCOMPARE(g.line(), 1);
    keyFocused(Qt::Key_Return);
    QCOMPARE(g.line(), 2);
    QCOMPARE(g.column(), int(col::Code));
    QCOMPARE(modals.seen.size(), 1);
    keyFocused(Qt::Key_Return);
    QTRY_COMPARE(modals.seen.size(), 2);
    QCOMPARE(modals.seen.last(), QStringLiteral("查找 材料"));
    QCOMPARE(env->messages.boxes.size(), 1);
    QCOMPARE(boxes.dismissed, 1);
}

// An 11-digit quantity at a price of 3: the key that makes the amount too
// large is told so, and leaving the cell gives it back the 10 digits its
// amount was computed from. Where a line comes so from elsewhere, the save
// says which line and column to mend and puts the cursor there; nothing is
// written.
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
    QTRY_COMPARE(boxes.dismissed, 1);
    backTo(f);
    QCOMPARE(env->messages.texts(), QStringList{"第1行 数量 超出允许范围！"});
    keyFocused(Qt::Key_Tab);
    QCOMPARE(o.grid->cell(col::Count, 1), QStringLiteral("4999999999"));
    QCOMPARE(o.grid->cell(col::Money, 1), QStringLiteral("14999999997"));
    QCOMPARE(o.totals(), QStringLiteral("4999999999|14999999997"));
    // As a line an opener writes, the quantity is refused by the save.
    f->setCell(md::Grid::StringGrid1, col::Count, 1, QStringLiteral("49999999999"));
    o.grid->focusCell(col::Code, 2);

    env->messages.clear();
    const QStringList tables{"UCG", "UCG_List", "UCL_KC", "SCL_List", "SA_List", "SNum"};
    const QStringList stored = env->snapshot(tables);
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    QTRY_COMPARE(boxes.dismissed, 2);
    backTo(f);
    QCOMPARE(env->messages.texts(), QStringList{"第1行 数量 超出允许范围！"});
    QCOMPARE(QApplication::focusWidget(), o.grid);
    QCOMPARE(o.grid->line(), 1);
    QCOMPARE(o.grid->column(), int(col::Count));
    QCOMPARE(env->snapshot(tables), stored);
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
    QTRY_COMPARE(boxes.dismissed, 1);   // Enter: 否, the default
    backTo(f);
    QCOMPARE(env->messages.texts(), QStringList{question.text});
    QCOMPARE(env->messages.boxes.first().caption, question.caption);
    QVERIFY(f->isVisible());
    QCOMPARE(o.grid->cell(col::Name, 1), QStringLiteral("钢材"));

    boxes.keys << Qt::Key_Y;
    close(f);
    QTRY_VERIFY(!f->isVisible());
    QCOMPARE(env->messages.boxes.size(), 2);

    // Empty, it closes without a word.
    auto e = testkit::openEntry(QStringLiteral("TfrmCG_In"));
    e->show();
    QVERIFY(QTest::qWaitForWindowActive(e.get()));
    close(e.get());
    QVERIFY(!e->isVisible());
    QCOMPARE(env->messages.boxes.size(), 2);
}

QTEST_MAIN(TestGridKeys)
#include "tst_gridkeys.moc"
