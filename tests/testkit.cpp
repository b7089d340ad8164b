/*
 * Implements the shared test fixture and its helpers. Env points the globals frmDM and rt at a
 * fresh copy of a cached database in a temporary program folder and sends every message box to its
 * MessageRecorder; its destructor clears these again. Query helpers read through that connection,
 * and widget helpers drive forms with real key and mouse events, calling settle() so that queued
 * handlers have run before a test checks anything. RealBoxes and boxesShown poll the active modal
 * widget with timers, because a box shown for real holds the test inside its own event loop;
 * OtherCopy lends frmDM to a second connection for one action.
 */
#include "tests/testkit.h"

#include "app/formlist.h"
#include "documents/entry/entryform.h"
#include "masterdata/linegrid/linegrid.h"
#include "lists/filterpanel.h"
#include "lists/listwindow.h"
#include "shell/forms.h"
#include "shell/frmmain.h"
#include "shell/runtime.h"
#include "shell/schema/menu.h"
#include "shell/schema/schema.h"
#include "shell/startup.h"
#include "tests/fakecallers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <QDebug>
#include <QTest>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

// Every test program sets its application up as the program does (Qt's own
// texts in Chinese, the program's icon), as soon as its application object
// exists.
static void setUpTestApplication()
{
    shell::setUpApplication();
}
// Qt calls the registered function right after the application object is constructed, so no test's
// main has to call it.
Q_COREAPP_STARTUP_FUNCTION(setUpTestApplication)

namespace testkit {

// A depth above 0 means the connection is inside a transaction. qFail records the failure without
// leaving the sink, so the box is still recorded. With frmDM null, nothing is checked.
void MessageRecorder::checkNoTransaction(const ui::Box &box)
{
    if (frmDM && frmDM->ADOConnection1.transactionDepth() > 0)
        QTest::qFail(qPrintable(QStringLiteral("box shown inside a transaction: ") + box.text), __FILE__, __LINE__);
}

// deleteLater posts the deletion now, behind any close or deleteLater posted just before it, so
// the QPointer turns null only once the loop has handled those too.
Sentinel::Sentinel() : m_object(new QObject)
{
    m_object->deleteLater();
}

// Setting real makes realBoxes() true for as long as this object lives. The 10 ms timer polls
// because a real box runs its own event loop and the test code gets control back only after the
// box closes; the timer keeps firing inside that loop.
RealBoxes::RealBoxes(MessageRecorder &recorder) : m_recorder(recorder), m_timer(new QTimer)
{
    m_recorder.real = true;
    m_timer->setInterval(10);
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // m_last keeps a box that was already sent a key from getting a second one while it
        // closes. A box that does not take keys yet is tried again on the next tick.
        if (!box || box == m_last || !ui::takesKeys(box))
            return;   // a user reads the box before answering it
        m_last = box;
        ++dismissed;
        // Keys are used in order: with keys {Key_Y, Key_N}, the first box gets Y, the second N,
        // and any later box Return.
        const Qt::Key key = keys.isEmpty() ? Qt::Key_Return : keys.takeFirst();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, key);
    });
    m_timer->start();
}

RealBoxes::~RealBoxes()
{
    // Real display is turned off first. Deleting the timer stops it, so no tick runs after this
    // object is gone.
    m_recorder.real = false;
    delete m_timer;
}

// The 5 ms watcher runs apart from the dismissing RealBoxes timer and records each new active box
// once. Both timers fire inside the boxes' own loops while action() runs.
QStringList boxesShown(Env &env, const std::function<void()> &action)
{
    QStringList shown;
    QPointer<QMessageBox> last;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (box && box != last) {
            last = box;
            shown << box->text();
        }
    });
    watch.start(5);
    RealBoxes boxes(env.messages);
    action();
    // The counts differ when a box was dismissed before the watcher saw it. For example, two boxes
    // dismissed and one seen give that box's text followed by "2 dismissed".
    if (boxes.dismissed != shown.size())
        shown << QStringLiteral("%1 dismissed").arg(boxes.dismissed);
    return shown;
}

int RealBoxes::dismissedNow()
{
    // Running queued events first lets a box that a handler queued be shown and dismissed before
    // the count is read.
    settle();
    return dismissed;
}

std::unique_ptr<lists::ListWindow> openList(const QString &cls)
{
    // The static flag makes app::registerForms run once per test program, on the first call.
    static bool registered = false;
    if (!registered)
        app::registerForms();
    registered = true;
    auto *w = qobject_cast<lists::ListWindow *>(forms::create(cls, nullptr));
    // qobject_cast gives null for a class that is not a list window, and the test then gets an
    // empty pointer. With deletion on close turned off, closing the window leaves its lifetime to
    // the unique_ptr.
    if (w)
        w->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<lists::ListWindow>(w);
}

QStringList listForms()
{
    QStringList forms;
    // Only window items that name a form are taken, in menu order. TfrmDD_JD is appended after
    // them, and removeDuplicates keeps the first occurrence, so it stays where the menu puts it if
    // the menu lists it.
    for (const menu::TopMenu &top : menu::topMenus())
        for (const menu::Item &item : top.items)
            if (item.kind == menu::Kind::Window && item.form)
                forms << menu::qs(item.form);
    forms << QStringLiteral("TfrmDD_JD");
    forms.removeDuplicates();
    return forms;
}

QStringList titles(const QTableView *v)
{
    QStringList t;
    // Columns are walked by logical index, so the titles follow the model's order rather than a
    // visual reordering of the header.
    for (int c = 0; c < v->model()->columnCount(); ++c)
        if (!v->isColumnHidden(c))
            t << v->model()->headerData(c, Qt::Horizontal).toString();
    return t;
}

QStringList column(const db::QueryModel *m, const QString &alias)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->text(r, alias);
    return out;
}

QStringList column(const lists::ListWindow &w, const QString &alias)
{
    return column(w.headerModel(), alias);
}

QStringList boxes(const lists::ListWindow &w)
{
    QStringList out;
    for (int i = 0; i < w.panel()->count(); ++i)
        out << w.panel()->checkBox(i)->objectName() + QLatin1Char('=') + w.panel()->checkBox(i)->text();
    return out;
}

QStringList popupItems(const lists::ListWindow &w)
{
    QStringList out;
    // Before a popup menu is attached, the list stays empty.
    if (w.popupMenu())
        for (QAction *a : w.popupMenu()->actions())
            out << a->objectName() + QLatin1Char('=') + (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

std::unique_ptr<entry::TEntryForm> openEntry(const QString &className)
{
    // qobject_cast gives null when the created class is not an entry form, and the test then gets
    // an empty pointer.
    return std::unique_ptr<entry::TEntryForm>(qobject_cast<entry::TEntryForm *>(forms::create(className, nullptr)));
}

void typeLine(entry::TEntryForm &f, int row, const QString &code)
{
    // The code cell is focused, then filled, then confirmed with gridEnter, in the same order as a
    // user's typing and Enter.
    f.focusCell(md::Grid::StringGrid1, md::col::Code, row);
    f.setCell(md::Grid::StringGrid1, md::col::Code, row, code);
    f.gridEnter();
}

void editLine(entry::TEntryForm &f, int row, int column, const QString &text)
{
    // Setting the cell alone runs none of the line's upkeep; lineEdited(row) does what a released
    // key would.
    f.setCell(md::Grid::StringGrid1, column, row, text);
    f.lineEdited(row);
}

void typeFocused(const QString &text)
{
    // The focus widget is fetched again for every character, because a key may move the focus, as
    // the first key on a grid cell does when it opens the editor.
    for (QChar c : text) {
        typeText(QApplication::focusWidget(), QString(c));
        settle();
    }
}

void keyFocused(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    settle();
}

void settle()
{
    // Twice: what ran may queue once more (a search that opens a box).
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void backTo(QWidget *window)
{
    // Settling first lets the closing box or menu finish before the window is activated. If the
    // window never becomes active, QVERIFY fails and returns.
    settle();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void pasteFromMenu(QLineEdit *edit)
{
    const QPoint at = edit->rect().center();
    // The context menu event is sent between the press and the release, as a right click delivers
    // it, and the line edit's menu then opens as the active popup.
    QTest::mousePress(edit, Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
    QCoreApplication::sendEvent(edit, &menuEvent);
    QTest::mouseRelease(edit, Qt::RightButton, {}, at);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QAction *paste = nullptr;
    // If more than one action starts with the paste caption, the last one is taken.
    for (QAction *a : menu->actions())
        if (a->text().startsWith(QStringLiteral("粘贴")))
            paste = a;
    QVERIFY(paste && paste->isEnabled());
    QWidget *window = edit->window();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    // Clicking the action must close the popup; a popup still open here fails the test.
    QVERIFY(!QApplication::activePopupWidget());
    backTo(window);
}

bool showsWhole(const QTableView &view, const QModelIndex &index)
{
    // What the style does when it draws the cell: the text rectangle less
    // its margins, the text elided to that width, at the cell's font.
    const QVariant font = index.data(Qt::FontRole);
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.font = font.isValid() ? font.value<QFont>() : view.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = view.visualRect(index);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = index.data(Qt::DisplayRole).toString();
    const QRect textRect = view.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
    // The focus frame margin plus one is taken on each side. For example, a frame margin of 2
    // gives 3, so an 80 px text rectangle leaves 74 px.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    // The text shows whole exactly when eliding it to that width leaves it unchanged.
    return option.fontMetrics.elidedText(option.text, Qt::ElideRight, textRect.width() - 2 * margin) == option.text;
}

bool labelShowsWhole(const md::LineGrid &grid, int line)
{
    // Lines are counted from 1, so line n is model row n - 1, and the label sits in column 0.
    return showsWhole(grid, grid.model()->index(line - 1, 0));
}

QStringList cutFigures(QTableView &view, const QList<int> &columns)
{
    // repaint paints at once, so the rows and column positions read below match the view as it now
    // stands.
    view.viewport()->repaint();
    QStringList cut;
    const QAbstractItemModel *m = view.model();
    const int top = view.rowAt(0);
    // With no model, or no row at the top of the viewport, the result is an empty list.
    if (!m || top < 0)
        return cut;
    int bottom = view.rowAt(view.viewport()->height() - 1);
    // When no row reaches the viewport's last pixel, the rows run to the end of the model.
    if (bottom < 0)
        bottom = m->rowCount() - 1;
    for (int c = 0; c < m->columnCount(); ++c) {
        // Hidden columns, columns not asked for and columns starting at or past the viewport's
        // right edge are skipped. A column that is partly in view is still checked.
        if (view.isColumnHidden(c) || (!columns.isEmpty() && !columns.contains(c))
            || view.columnViewportPosition(c) >= view.viewport()->width())
            continue;
        for (int r = top; r <= bottom; ++r) {
            const QModelIndex index = m->index(r, c);
            const QVariant v = index.data(Qt::EditRole);
            // A number is recognised by the type of its edit value, so a number displayed as
            // formatted text still counts.
            const bool number = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double
                                || v.typeId() == QMetaType::Int;
            // Without given columns, only numeric cells are checked. A cell whose display text is
            // empty is never reported.
            if ((columns.isEmpty() && !number) || index.data().toString().isEmpty())
                continue;
            if (!showsWhole(view, index))
                cut << QStringLiteral("%1,%2=%3 in %4 px").arg(r).arg(c).arg(index.data().toString()).arg(view.columnWidth(c));
        }
    }
    return cut;
}

QStringList cutTotals(lists::ListWindow &window)
{
    // The layout as the window shows it once its events have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList cut;
    const QLabel *before = nullptr;
    for (int i = 0; const QLabel *l = window.totalLabel(i); ++i) {
        // QRect::right() is the label's last pixel, so a right edge equal to the parent's width
        // already lies outside it.
        if (!showsWhole(*l) || l->geometry().right() >= l->parentWidget()->width())
            cut << l->text();
        else if (before && before->geometry().right() >= l->geometry().left())
            cut << l->text() + " over " + before->text();
        before = l;
    }
    return cut;
}

bool showsWhole(const QLabel &label)
{
    // A label draws its text within its contents less its margin; it cuts
    // what is wider.
    const QRect room = label.contentsRect().adjusted(label.margin(), 0, -label.margin(), 0);
    // The indent is taken once, and a negative indent counts as 0.
    return QFontMetrics(label.font()).horizontalAdvance(label.text()) <= room.width() - qMax(0, label.indent());
}

#ifdef __SANITIZE_ADDRESS__
// While the check is disabled, allocations made on this thread are not reported as leaks; the
// destructor enables it again.
LeaksIgnored::LeaksIgnored() { __lsan_disable(); }
LeaksIgnored::~LeaksIgnored() { __lsan_enable(); }
#else
LeaksIgnored::LeaksIgnored() = default;
LeaksIgnored::~LeaksIgnored() = default;
#endif

QString entryOpenedBy(const std::function<void()> &open)
{
    QString opened;
    // The watch fires when an entry form shows modally, and reject ends that form's loop so that
    // open() can return.
    ModalWatch watch = whenModal<entry::TEntryForm>([&](entry::TEntryForm *f) {
        opened = QString::fromLatin1(f->metaObject()->className());
        f->reject();
    });
    open();
    // Cancelling afterwards keeps a later modal form from being caught. When no entry form showed,
    // the result stays empty.
    watch.cancel();
    return opened;
}

QString entryOpenedByMenu(TfrmMain &main, const QString &item)
{
    return entryOpenedBy([&] {
        QAction *a = main.menuItem(item);
        a->setVisible(true);
        a->trigger();
    });
}

void replaceDatabaseFile(Env &env, const QString &how)
{
    const QString path = dm::databasePath(env.home());
    const QString other = env.home() + QStringLiteral("Data/other.edb");
    // The other database is created in every case, though only "rename" and the last branch use
    // it.
    schema::createDatabase(other, QStringLiteral("pcw571"));
    if (how == QLatin1String("move")) {
        QVERIFY(QFile::rename(path, env.home() + QStringLiteral("Data/moved.edb")));
    } else if (how == QLatin1String("delete")) {
        QVERIFY(QFile::remove(path));
    } else if (how == QLatin1String("rename")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(other, path));
    } else {
        // Any other value overwrites the open file's content in place and keeps the file itself,
        // whereas "rename" puts a different file at the same path. Each failing step fails the
        // test through QVERIFY and returns.
        QFile from(other), to(path);
        QVERIFY(from.open(QIODevice::ReadOnly));
        QVERIFY(to.open(QIODevice::WriteOnly | QIODevice::Truncate));
        to.write(from.readAll());
        to.close();
    }
}

OtherCopy::OtherCopy()
{
    // The second connection opens the same file as the first, with the key derived from the
    // program folder.
    m_dm.ADOConnection1.setDatabase(frmDM->ADOConnection1.path(), dm::databaseKey(dm::programFolder()));
}

bool OtherCopy::run(const std::function<void()> &action)
{
    TfrmDM *mine = frmDM;
    // The global is swapped only around runAction, so code run by the action reaches the other
    // connection; the test's own data module is put back afterwards.
    frmDM = &m_dm;
    const bool ok = dm::runAction(nullptr, action);
    frmDM = mine;
    return ok;
}

namespace {

// A fresh database costs a password hash and a key derivation, slow under
// the sanitizers: a test program has the program make one once, and each
// test gets it copied, its file and its Data folder with the permissions
// the program gave them, in its own program folder.
void copyFreshDatabase(const QString &path, const QString &key)
{
    // The static folder and key last for the whole test program. The database is made again only
    // when the key changes or its file is gone.
    static QTemporaryDir made;
    static QString madeKey;
    const QString original = made.filePath(QStringLiteral("Data/db.edb"));
    if (madeKey != key || !QFile::exists(original)) {
        QFile::remove(original);
        schema::createDatabase(original, key);
        madeKey = key;
    }
    const QString folder = QFileInfo(path).absolutePath();
    // The Data folder gets the permissions of the cached one. Failing to make it, or to copy the
    // file (QFile::copy refuses an existing target), throws and stops the Env from being built.
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder, QFileInfo(QFileInfo(original).absolutePath()).permissions()))
        throw std::runtime_error("no Data folder for the fresh database");
    if (!QFile::copy(original, path))
        throw std::runtime_error("the fresh database could not be copied");
}

} // namespace

Env::Env(const QString &workDate)
{
    // The home variable is set, and the key variable cleared, before dm::programFolder() is called
    // below.
    qputenv("TOVANEL_HOME", m_dir.path().toUtf8());
    qunsetenv("TOVANEL_DB_KEY");
    ui::setAppTitle(dm::kTitle);
    ui::setMessageSink(&messages);
    // rt is reset and frmDM is pointed at this Env's data module before any of the calls that
    // follow.
    rt = RunTime{};
    m_dm = std::make_unique<TfrmDM>();
    frmDM = m_dm.get();
    const QString folder = dm::programFolder();
    copyFreshDatabase(dm::databasePath(folder), dm::databaseKey(folder));
    shell::initRunTime(folder);
    dm::loadDept(conn());
    dm::loadMRX(conn());
    // The user, work date and rights are written after shell::initRunTime, so these are the values
    // the tests run with; all four rights fields get 是.
    rt.theUserName = QStringLiteral("管理员");
    rt.theUserID = QStringLiteral("1");
    rt.theWorkDate = workDate;
    rt.theUserM = rt.theUserD = rt.theUserE = rt.theUserP = QStringLiteral("是");
}

Env::~Env()
{
    // The sink is removed first so that no box reaches the recorder during teardown. frmDM is
    // nulled once the data module is freed, and rt is reset for the next Env.
    ui::setMessageSink(nullptr);
    m_dm.reset();
    frmDM = nullptr;
    rt = RunTime{};
}

QString Env::scalar(const QString &sql, const db::Params &params)
{
    db::Query q(conn());
    q.open(sql, params);
    return q.text(0, 0);
}

int Env::count(const QString &table, const QString &where, const db::Params &params)
{
    // Only the table name goes through schema::checkedTable. `where` is appended as written, with
    // its ? placeholders bound from params.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + schema::checkedTable(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return scalar(sql, params).toInt();
}

QStringList Env::rows(const QString &sql, const db::Params &params)
{
    db::Query q(conn());
    q.open(sql, params);
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < q.columnCount(); ++c)
            cells << q.text(r, c);
        // For example, a row with ID 3 and name a gives "3|a".
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList Env::snapshot(const QStringList &tables)
{
    QStringList all;
    for (const QString &t : tables)
        all << rows(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(t));
    return all;
}

xlsx::Sheet readBack(const QString &path)
{
    xlsx::Sheet sheet;
    if (!xlsx::readFirstSheet(path, &sheet))
        qWarning() << "unreadable workbook" << path;
    return sheet;
}

QString shownFigure(const xlsx::Sheet &sheet, int row, int col)
{
    const xlsx::Cell c = sheet.cell(row, col);
    // A number in its format of fixed decimals ("0", "0.00") shows them
    // all, else (General) to 15 digits.
    static const QRegularExpression fixed(QStringLiteral("^0(?:\\.(0+))?$"));
    const QRegularExpressionMatch m = fixed.match(c.numberFormat);
    // Format "0.00" captures "00", so 3.5 shows as "3.50". Format "0" captures nothing, so 4 shows
    // as "4".
    if (c.isNumber && m.hasMatch())
        return QString::number(c.value.toDouble(), 'f', int(m.capturedLength(1)));
    if (c.isNumber)
        return QString::number(c.value.toDouble(), 'g', 15);
    // Text aligned right is returned as it stands; any other text gets the "text " prefix.
    return c.hAlign == QLatin1String("right") ? c.value : QStringLiteral("text ") + c.value;
}

QStringList rowTexts(const xlsx::Sheet &sheet, int row, int cols)
{
    QStringList out;
    for (int c = 0; c < cols; ++c)
        out << sheet.text(row, c);
    return out;
}

QDate typeDate(QDateEdit *picker, const QString &digits)
{
    QWidget *window = picker->window();
    window->show();
    // Keys go to the focus widget, so the window must be active first; a window that does not
    // become active fails the test.
    if (!QTest::qWaitForWindowActive(window))
        QTest::qFail("the picker's window is not active", __FILE__, __LINE__);
    picker->setFocus(Qt::TabFocusReason);
    for (const QChar c : digits)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    testkit::keyFocused(Qt::Key_Tab);
    return picker->date();
}

void choose(QComboBox *box, const QString &name)
{
    // setCurrentIndex emits no activated signal, so it is emitted here. A name that is not found
    // gives index -1, which clears the box and emits activated(-1).
    box->setCurrentIndex(box->findText(name));
    emit box->activated(box->currentIndex());
}

void applyFilter(lists::ListWindow &w, const QString &action)
{
    // Only the text before the first = is the index, and the rest, further = signs included, is
    // the value. For example, "0=2024-01-01..2024-01-31" sets pair 0's two pickers, and "2=#1"
    // clicks button 1 of group 2.
    const int i = action.section(QLatin1Char('='), 0, 0).toInt();
    const QString v = action.section(QLatin1Char('='), 1);
    // A leading # wins. Otherwise the widgets present at that index decide: date pickers first,
    // then a combo, else the edit.
    if (v.startsWith(QLatin1Char('#'))) {
        w.panel()->choices(i)->button(v.mid(1).toInt())->click();
    } else if (w.panel()->dateFrom(i)) {
        w.panel()->dateFrom(i)->setDate(QDate::fromString(v.section(QStringLiteral(".."), 0, 0), QStringLiteral("yyyy-MM-dd")));
        w.panel()->dateTo(i)->setDate(QDate::fromString(v.section(QStringLiteral(".."), 1, 1), QStringLiteral("yyyy-MM-dd")));
    } else if (w.panel()->combo(i)) {
        choose(w.panel()->combo(i), v);
    } else {
        w.panel()->edit(i)->setText(v);
    }
}

qint64 Env::addItem(const QString &table, const QString &code, const QString &name, double price)
{
    // The placeholders bind in the order code, name, price, work date, user name. The type and the
    // other texts are empty, and theDel is 否.
    conn().exec(QStringLiteral("INSERT INTO %1 (theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark, "
                               "theDel, thePY, theDate, UName) VALUES ('', ?, ?, '', '', '', ?, '', '否', '', ?, ?)")
                    .arg(schema::checkedTable(table)),
                {code, name, price, rt.theWorkDate, rt.theUserName});
    // The key returned is the connection's last insert id.
    return conn().lastInsertId();
}

qint64 Env::addPartner(const QString &name, const QString &type)
{
    conn().exec(QStringLiteral("INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, "
                               "thePY, theDel) VALUES (?, ?, '', '', '', '', 0, 0, '', '否')"),
                {type, name});
    return conn().lastInsertId();
}

void Env::addOrder(const QString &number)
{
    QStringList cols;
    db::Params values;
    // Every column in the UDD schema is filled: theNum gets the number, theDel gets 否, any column
    // ending in Date gets the work date, VARCHAR columns get an empty text and the rest get 0.
    for (const schema::Column &c : schema::table(QStringLiteral("UDD"))->columns) {
        cols << c.name;
        if (c.name == QLatin1String("theNum"))
            values << number;
        else if (c.name == QLatin1String("theDel"))
            values << QStringLiteral("否");
        else if (c.name.endsWith(QLatin1String("Date")))
            values << rt.theWorkDate;
        else if (c.type.startsWith(QLatin1String("VARCHAR")))
            values << QString();
        else
            values << 0;
    }
    // There is one ? per column, bound in the order of the column list.
    conn().exec(QStringLiteral("INSERT INTO UDD (%1) VALUES (%2)")
                    .arg(cols.join(QStringLiteral(", ")), QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                values);
}

} // namespace testkit
