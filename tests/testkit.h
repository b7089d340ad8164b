#pragma once
// Shared fixture of the tests: a fresh temporary program folder with a new
// database (schema and initial content), the data module connected to it,
// the administrator logged in on a chosen work date, and a recorder for the
// message boxes the code under test shows.

#include "platform/db.h"
#include "platform/msgbox.h"
#include "platform/xlsx.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"   // the logged-in user and work date the tests read

#include <QDate>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QModelIndex;
class QTableView;
class TfrmMain;
namespace db { class QueryModel; }
namespace entry { class TEntryForm; }
namespace md { class LineGrid; }
namespace lists { class ListWindow; }

namespace testkit {

// How long a test waits for what an action brings about (a box shown and
// answered, a window freed, a popup closed, a program started): many times
// what it takes on a quiet machine, so that a machine busy with other work
// fails no test, the sanitized build included. A wait whose condition
// comes ends at once; an outcome that never comes fails the test after it.
inline constexpr int kWaitMs = 60000;

// Latin capitals made small, as the database compares texts: a group of
// spellings that differ only so shows one of them, which one the database
// leaves open.
inline QString folded(QString text)
{
    for (QChar &c : text)
        if (c >= 'A' && c <= 'Z')
            c = c.toLower();
    return text;
}

// Records every box. A box shown while the data module's connection holds a
// transaction fails the running test: the user would keep the database
// locked for every other copy of the program while he reads it.
class MessageRecorder : public ui::MessageSink {
public:
    QList<ui::Box> boxes;
    QList<bool> answers;   // answers to the next questions; default: the box's default
    void shown(const ui::Box &box) override
    {
        checkNoTransaction(box);
        boxes << box;
    }
    bool answer(const ui::Box &box, bool defaultYes) override
    {
        checkNoTransaction(box);
        boxes << box;
        return answers.isEmpty() ? defaultYes : answers.takeFirst();
    }
    static void checkNoTransaction(const ui::Box &box);
    QStringList texts() const
    {
        QStringList t;
        for (const auto &b : boxes)
            t << b.text;
        return t;
    }
    QString last() const { return boxes.isEmpty() ? QString() : boxes.last().text; }
    void clear() { boxes.clear(); }
    // While set (RealBoxes), every box is also shown for real.
    bool real = false;
    bool realBoxes() const override { return real; }
};

// While it lives, every box is shown for real, with its own nested event
// loop as on a user's screen, and recorded in `recorder`; a timer dismisses
// each with a real key pressed on the box's focused button, as a user does:
// the next of `keys` (Qt::Key_Y / Qt::Key_N answer a question by its
// button's mnemonic), Enter when none is left.
class RealBoxes {
public:
    explicit RealBoxes(MessageRecorder &recorder);
    ~RealBoxes();
    RealBoxes(const RealBoxes &) = delete;
    RealBoxes &operator=(const RealBoxes &) = delete;
    QList<Qt::Key> keys;
    int dismissed = 0;   // boxes dismissed so far
    // The boxes dismissed so far, once what the actions before queued has
    // run. A box shown at once (a save's) is dismissed before its action
    // returns, and one a handler queued for after its return (a refused
    // figure's) within that run: a box that has not come by then is not
    // coming, and the test fails at once rather than wait kWaitMs for it.
    int dismissedNow();

private:
    MessageRecorder &m_recorder;
    QTimer *m_timer;
    QPointer<QWidget> m_last;   // the box a key was sent to last
};

class Env;
// The texts of the boxes on screen while `action` runs, each dismissed by
// its key as a user does (with "N dismissed" added where that count differs).
QStringList boxesShown(Env &env, const std::function<void()> &action);

// A deferred deletion posted right after a close or a deleteLater: once the
// sentinel is gone, the deferred deletions posted with it have had their
// turn in whatever event loop runs them (sendPostedEvents from a test does
// not run those posted inside a loop that is still running), so a test that
// closes a window under a nested loop knows the close has had its effect
// before it dismisses the loop.
class Sentinel {
public:
    Sentinel();
    bool gone() const { return m_object.isNull(); }

private:
    QPointer<QObject> m_object;
};

// The first sheet of a written workbook (empty, with a warning, when unreadable).
xlsx::Sheet readBack(const QString &path);
// A figure of a sheet as a spreadsheet shows it: a number cell in its
// format of fixed decimals ("0", "0.00": every digit, to those decimals),
// or under General to the 15 significant digits a spreadsheet shows of a
// double ("1e+15"); a figure written as
// its digits (a text cell aligned to the right) as it stands; any other
// text cell as "text <its text>".
QString shownFigure(const xlsx::Sheet &sheet, int row, int col);
// Texts of cells 0..cols-1 of a sheet row.
QStringList rowTexts(const xlsx::Sheet &sheet, int row, int cols);

// Types `digits` into a date picker as a user does who reaches it with Tab
// (its year selected) and leaves it with Tab, key by key to the focused
// widget; its window is shown for that. Returns the picker's date after.
QDate typeDate(QDateEdit *picker, const QString &digits);

// Chooses a name in a combo box the way a click does (activated is emitted).
void choose(QComboBox *box, const QString &name);
// One action of filling a list window's filter panel: "index=text" types into
// the edit or chooses in the combo of pair `index`; "index=from..to" sets
// its two date pickers; "index=#n" clicks radio button n.
void applyFilter(lists::ListWindow &window, const QString &action);

// A window of a registered list class (every form is registered on the
// first call), owned by the test: closing it does not delete it.
std::unique_ptr<lists::ListWindow> openList(const QString &cls);
// The list windows of the main menu, and the order progress window.
QStringList listForms();
// Visible column titles of a grid.
QStringList titles(const QTableView *v);
// One column of the rows of a model, or of a list window's header grid.
QStringList column(const db::QueryModel *m, const QString &alias);
QStringList column(const lists::ListWindow &w, const QString &alias);
// "CheckBoxN=caption" of a list window's filter panel, in clause order.
QStringList boxes(const lists::ListWindow &w);
// "name=caption" of each item of a list window's popup menu ("-" for a
// separator); empty before the first 查询 attaches the menu.
QStringList popupItems(const lists::ListWindow &w);

// An entry form of a registered class, owned by the test.
std::unique_ptr<entry::TEntryForm> openEntry(const QString &className);
// Types an item code into line `row` of the first grid and confirms it with
// Enter, as the user does.
void typeLine(entry::TEntryForm &f, int row, const QString &code);
// A typed price or quantity in line `row` of the first grid, with the
// upkeep a released key does.
void editLine(entry::TEntryForm &f, int row, int column, const QString &text);
// Types `text` key by key into whatever has the focus, as a keyboard does
// (the first key on a grid cell opens its editor, the rest go there); after
// each key the event loop runs what the key queued.
void typeFocused(const QString &text);
// Presses and releases `key` on whatever has the focus, then lets the event
// loop run what the key queued (a search, a box shown once the key's
// handling is over).
void keyFocused(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Runs what the handlers of the last events queued to the event loop.
void settle();
// The window is active again once a box or menu has gone, as the window
// manager does on a desktop (the offscreen platform leaves it to the
// program).
void backTo(QWidget *window);
// The popup menu of a line edit (a cell editor, a field), asked for as a
// right click asks for it, and its 粘贴 clicked; then the edit's window is
// active again.
void pasteFromMenu(QLineEdit *edit);
// Whether the style draws the text of a cell of `view` whole, at the
// cell's font: it cuts a text wider than the cell's text rectangle less
// its margins to "…".
bool showsWhole(const QTableView &view, const QModelIndex &index);
// Whether "@ n", the label of line `line`, shows whole in the label column
// of a line grid at the grid's font (the style cuts a longer text to "@…").
bool labelShowsWhole(const md::LineGrid &grid, int line);
// The figures a shown grid draws cut, once it has painted: the cells in
// view of `columns` that are not empty, or with no columns given every
// cell in view whose value is a number, as "row,column=text in width px".
QStringList cutFigures(QTableView &view, const QList<int> &columns = {});
// Whether a label shows its text whole.
bool showsWhole(const QLabel &label);
// The labels of a shown list window's totals bar that are not drawn whole
// (cut, beyond the window or over the one before) once its layout has run.
QStringList cutTotals(lists::ListWindow &window);
// The class name of the entry form that `open` shows modally; the form is
// closed again unsaved as soon as it shows.
QString entryOpenedBy(const std::function<void()> &open);
// The same for menu item `item` of the main window, made visible and chosen.
QString entryOpenedByMenu(TfrmMain &main, const QString &item);

// Within its scope the leak check of the sanitized build does not count
// what is allocated. Only for an exception a test lets unwind through Qt's
// own frames on purpose: Qt's event code is built without exception
// cleanups, so the events it made on those frames are never freed.
class LeaksIgnored {
public:
    LeaksIgnored();
    ~LeaksIgnored();
    LeaksIgnored(const LeaksIgnored &) = delete;
    LeaksIgnored &operator=(const LeaksIgnored &) = delete;
};

// Another copy of the program on the same database file: its own data
// module with its own connection. run() lends it to the services (frmDM)
// for the time of one action, so a save, a delete or a payment is written
// by the other copy, as a second clerk's would be.
class OtherCopy {
public:
    OtherCopy();
    db::Connection &conn() { return m_dm.ADOConnection1; }
    // Runs `action` as one action of the other copy (dm::runAction); false
    // when it failed.
    bool run(const std::function<void()> &action);

private:
    TfrmDM m_dm;
};

class Env;
// Under the open connection of `env`: "move" moves its database file away,
// "delete" deletes it, "rename" renames another database over it,
// "overwrite" copies another database into it.
void replaceDatabaseFile(Env &env, const QString &how);

class Env {
public:
    explicit Env(const QString &workDate = QStringLiteral("2024-01-05"));
    ~Env();
    Env(const Env &) = delete;
    Env &operator=(const Env &) = delete;

    QString home() const { return m_dir.path() + QLatin1Char('/'); }
    db::Connection &conn() { return m_dm->ADOConnection1; }
    TfrmDM &dm() { return *m_dm; }
    MessageRecorder messages;

    // First column of the first row as text ("" when no row).
    QString scalar(const QString &sql, const db::Params &params = {});
    int count(const QString &table, const QString &where = QString(), const db::Params &params = {});
    // Every row of a query, its cells joined with "|".
    QStringList rows(const QString &sql, const db::Params &params = {});
    // Every row of each table in turn, by ID: the state that "nothing
    // changed" compares.
    QStringList snapshot(const QStringList &tables);
    // Adds a live material or product and returns its key.
    qint64 addItem(const QString &table, const QString &code, const QString &name, double price = 0);
    qint64 addPartner(const QString &name, const QString &type = QStringLiteral("两者皆是"));
    // A live product order of that number and nothing else (no partner, no
    // lines, no amounts): what a document made from an order is linked to.
    void addOrder(const QString &number);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TfrmDM> m_dm;
};

} // namespace testkit
