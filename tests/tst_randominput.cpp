// A seeded random-input run over every entry form, the bill-of-materials
// editor (with the lookup dialogs and new-item forms their searches open)
// and two list windows (filter panel, grids, export): keys sent to the
// focused widget as a keyboard sends them, clicks and double clicks on what
// the window shows, every box shown for real and dismissed by a key, every
// other dialog driven the same way for a few actions and then closed with
// Esc. The program must neither crash nor hang, and afterwards the database
// must be sound and every saved document whole.
//
//   TOVANEL_RANDOM_SEED     the run's seed (printed at the start; a fresh one by default)
//   TOVANEL_RANDOM_ACTIONS  actions per window (default below)
//   TOVANEL_RANDOM_VERBOSE  1: print every action
//
// Each window is one data row with a seed of its own drawn from the run's
// seed and the row's name, so one window replays alone with the same
// inputs: TOVANEL_RANDOM_SEED=<seed> tst_randominput run:TfrmCG_In
// The platform warns now and then; Qt Test stops printing after 2000
// messages, so a run of every window is started with -maxwarnings 0 (as
// CTest starts it) to print each window's summary.
#include "tests/stockdocs.h"
#include "tests/testkit.h"

#include "app/formlist.h"
#include "documents/entry/entrydesc.h"
#include "documents/entry/entryform.h"
#include "lists/export.h"
#include "lists/listwindow.h"
#include "masterdata/bom.h"
#include "masterdata/frmsp_cl.h"
#include "masterdata/linegrid/linegrid.h"
#include "shell/datamodule/dm.h"
#include "shell/print/dmp.h"
#include "shell/schema/registry.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <random>

namespace {

namespace col = md::col;

// Actions per window: enough to fill lines through every path (typed
// codes, the lookups, the new-item forms), type bad numbers into them, save
// and close; small enough to keep the suite quick, also under the
// sanitizers.
constexpr int kDefaultActions = 300;

quint64 runSeed()
{
    static const quint64 seed = [] {
        bool ok = false;
        const quint64 given = qEnvironmentVariable("TOVANEL_RANDOM_SEED").toULongLong(&ok);
        if (ok)
            return given;
        std::random_device device;
        return (quint64(device()) << 32) ^ device();
    }();
    return seed;
}

int actionsPerWindow()
{
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("TOVANEL_RANDOM_ACTIONS", &ok);
    return ok && given > 0 ? given : kDefaultActions;
}

// The seed of one window: the run's seed and the window's name, so a row
// replays alone.
quint64 rowSeed(const QString &window)
{
    quint64 h = 1469598103934665603ULL;   // FNV-1a
    for (const char c : window.toUtf8()) {
        h ^= quint8(c);
        h *= 1099511628211ULL;
    }
    std::seed_seq seq{quint32(runSeed()), quint32(runSeed() >> 32), quint32(h), quint32(h >> 32)};
    std::mt19937_64 mix(seq);
    return mix();
}

QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        return s + QLatin1Char('#') + w->objectName();
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return s + QStringLiteral(" in ") + QString::fromLatin1(p->metaObject()->className()) + QLatin1Char('#') +
                   p->objectName();
    return s;
}

// A key as a keyboard sends it: a named key, a character of the Latin
// keyboard, or a text an input method commits ("钢").
struct Stroke {
    Qt::Key key = Qt::Key_unknown;
    char ascii = 0;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;

    QString name() const
    {
        if (!text.isEmpty())
            return text;
        if (ascii)
            return QString(QLatin1Char(ascii));
        return QKeySequence(int(key) | int(modifiers)).toString();
    }
    void send(QWidget *to) const
    {
        if (!text.isEmpty())
            QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, text, modifiers);
        else if (ascii)
            QTest::keyClick(to, ascii, modifiers);
        else
            QTest::keyClick(to, key, modifiers);
    }
};

Stroke named(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    Stroke s;
    s.key = key;
    s.modifiers = m;
    return s;
}

Stroke latin(char c)
{
    Stroke s;
    s.ascii = c;
    return s;
}

Stroke committed(const QString &text)
{
    Stroke s;
    s.text = text;
    return s;
}

QList<Stroke> typed(const QString &text)
{
    QList<Stroke> out;
    for (const QChar c : text)
        out << (c.unicode() < 128 ? latin(char(c.unicode())) : committed(QString(c)));
    return out;
}

// Every box: recorded, and dismissed by the key the run chose for it. The
// box shown last is dismissed first (a box may show while another waits),
// so its key goes to the front.
class Boxes : public testkit::MessageRecorder {
public:
    testkit::RealBoxes *real = nullptr;
    std::function<Qt::Key(const ui::Box &)> choose;
    int count = 0;
    void shown(const ui::Box &box) override
    {
        MessageRecorder::shown(box);
        ++count;
        if (boxes.size() > 100)
            boxes.remove(0, 50);
        if (real && choose)
            real->keys.prepend(choose(box));
    }
};

// The random user. A zero timer drives it: each tick schedules the next
// before it acts, so when an action opens a modal loop (a dialog, a box)
// the next ticks run inside it and act on what is on top.
class Monkey : public QObject {
public:
    Monkey(quint64 seed, int budget) : m_rng(seed), m_budget(budget)
    {
        m_verbose = qEnvironmentVariableIntValue("TOVANEL_RANDOM_VERBOSE") > 0;
    }

    void setBase(QWidget *base)
    {
        m_base = base;
        m_closeTries = 0;
    }
    void start()
    {
        m_running = true;
        schedule();
    }
    void stop() { m_running = false; }
    bool spent() const { return m_actions >= m_budget; }
    // Spent, and nothing open above the window under test.
    bool finished() const
    {
        return spent() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
    }
    int actions() const { return m_actions; }

    // The key a user presses on a box: a question answered either way
    // (yes once the run is over, to close what it holds), other boxes
    // dismissed by any key that closes them.
    Qt::Key answer(const ui::Box &box)
    {
        note(QStringLiteral("box “%1”").arg(box.text));
        if (box.kind == ui::BoxKind::Question)
            return spent() ? Qt::Key_Y : pickOf({Qt::Key_Y, Qt::Key_N, Qt::Key_Escape, Qt::Key_Return});
        return pickOf({Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape});
    }

    QStringList faults;            // dialogs or boxes that would not close
    QMap<QString, int> dialogs;    // modal dialogs shown, by class
    int saves = 0;                 // clicks on 保存 (查询 in a list)

    QString history() const { return m_history.join(QStringLiteral("\n  ")); }

private:
    enum class Role { Base, Form, Lookup, List, Foreign };

    void schedule()
    {
        QTimer::singleShot(0, this, [this] { tick(); });
    }

    void note(const QString &what)
    {
        const QString line = QStringLiteral("%1: %2").arg(m_actions).arg(what);
        if (m_verbose)
            qInfo().noquote() << line;
        m_history << line;
        if (m_history.size() > 40)
            m_history.removeFirst();
    }

    int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    template <class T>
    T pickOf(std::initializer_list<T> items)
    {
        return *(items.begin() + pick(int(items.size())));
    }
    template <class T>
    T pickOf(const QList<T> &items)
    {
        return items.at(pick(int(items.size())));
    }
    // Index of a choice drawn by weight.
    int weighted(std::initializer_list<int> weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = pick(total);
        int i = 0;
        for (int w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        return i - 1;
    }

    void acted()
    {
        ++m_actions;
        m_sinceAction.start();
    }

    // A fault of the run, told at once as well: a window that takes no
    // input may hang the run before it ends.
    void fault(const QString &what)
    {
        faults << what;
        qWarning().noquote() << what + QStringLiteral("\nlast actions:\n  ") + history();
    }

    void tick()
    {
        if (!m_running)
            return;
        schedule();
        if (!m_sinceAction.isValid())
            m_sinceAction.start();
        if (!spent() && m_sinceAction.elapsed() > 60000) {
            // Nothing the user could act on for a minute (boxes one after
            // another, a dialog that does not close): the run winds down.
            QWidget *top = QApplication::activeModalWidget();
            fault(QStringLiteral("no input taken for a minute; on top: %1 “%2”")
                      .arg(describe(top), top ? top->windowTitle() : QString()));
            m_budget = m_actions;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            watchBox(box);
            return;
        }
        if (QWidget *popup = QApplication::activePopupWidget()) {
            onPopup(popup);
            return;
        }
        if (modal && modal != m_base) {
            onDialog(modal);
            return;
        }
        if (!m_base)
            return;
        if (!m_base->isVisible()) {
            // A list window closed with 退出: the user opens it again.
            if (!spent() && !qobject_cast<QDialog *>(m_base)) {
                note(QStringLiteral("reopen ") + describe(m_base));
                m_base->show();
                acted();
            }
            return;
        }
        if (spent()) {
            closeBase();
            return;
        }
        if (!activate(m_base))
            return;
        act(m_base, qobject_cast<lists::ListWindow *>(m_base) ? Role::List : Role::Base);
        acted();
    }

    // RealBoxes dismisses every box; one that stays is a fault of the run.
    void watchBox(QMessageBox *box)
    {
        if (box != m_box) {
            m_box = box;
            m_boxTimer.start();
            return;
        }
        // RealBoxes tries every 10 ms; a box still there long after is stuck.
        if (m_boxTimer.elapsed() < 20000)
            return;
        fault(QStringLiteral("box not dismissed: ") + box->text());
        note(QStringLiteral("force box closed"));
        box->done(QMessageBox::No);
        m_box = nullptr;
    }

    void onPopup(QWidget *popup)
    {
        if (popup != m_popup) {
            m_popup = popup;
            m_popupActions = 1 + pick(4);
            m_popupTries = 0;
        }
        QWidget *to = popup->focusWidget() ? popup->focusWidget() : popup;
        if (!spent() && m_popupActions-- > 0) {
            static const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Return, Qt::Key_Up, Qt::Key_Escape, Qt::Key_PageDown,
                                           Qt::Key_Right, Qt::Key_Left};
            const Stroke s = named(keys[weighted({35, 30, 10, 10, 5, 5, 5})]);
            note(QStringLiteral("key %1 → popup %2").arg(s.name(), describe(to)));
            s.send(to);
            acted();
            return;
        }
        if (++m_popupTries <= 3) {
            note(QStringLiteral("Esc → popup ") + describe(to));
            named(Qt::Key_Escape).send(to);
        } else {
            note(QStringLiteral("popup closed ") + describe(popup));
            popup->close();
        }
    }

    // A dialog above the window under test: a few actions, then Esc.
    void onDialog(QWidget *d)
    {
        const QString cls = QString::fromLatin1(d->metaObject()->className());
        if (d != m_dialog) {
            m_dialog = d;
            m_dialogTries = 0;
            if (!d->property("monkeySeen").toBool()) {
                d->setProperty("monkeySeen", true);
                ++dialogs[cls];
            }
            note(QStringLiteral("dialog ") + cls + QStringLiteral(" “") + d->windowTitle() + QStringLiteral("”"));
            if (qobject_cast<QFileDialog *>(d))
                m_dialogActions = 0;   // a file dialog is cancelled at once
            else if (qobject_cast<QPrintPreviewDialog *>(d))
                m_dialogActions = pick(3);
            else if (cls.startsWith(QLatin1String("TfrmFind")))
                m_dialogActions = 1 + pick(8);
            else
                m_dialogActions = 2 + pick(20);
        }
        if (!activate(d))
            return;
        if (!spent() && m_dialogActions > 0) {
            --m_dialogActions;
            const bool ours = cls.startsWith(QLatin1String("Tfrm"));
            act(d, !ours ? Role::Foreign : cls.startsWith(QLatin1String("TfrmFind")) ? Role::Lookup : Role::Form);
            acted();
            return;
        }
        m_burst.clear();
        ++m_dialogTries;
        if (m_dialogTries <= 3) {
            QWidget *to = focusIn(d);
            note(QStringLiteral("Esc → ") + describe(to));
            named(Qt::Key_Escape).send(to);
        } else if (m_dialogTries <= 6) {
            note(QStringLiteral("close box of ") + cls);
            d->close();
        } else if (m_dialogTries == 30) {
            fault(QStringLiteral("%1 “%2” would not close").arg(cls, d->windowTitle()));
            note(QStringLiteral("force closed ") + cls);
            if (auto *dialog = qobject_cast<QDialog *>(d))
                dialog->done(QDialog::Rejected);
            else
                d->hide();
        }
    }

    // Once the actions are spent: 退出 as a user would, answering yes to the
    // question whether to give up what the window holds.
    void closeBase()
    {
        m_burst.clear();
        ++m_closeTries;
        if (m_closeTries % 20 == 1) {
            note(QStringLiteral("close ") + describe(m_base));
            if (auto *d = qobject_cast<QDialog *>(m_base))
                d->reject();
            else
                m_base->close();
        } else if (m_closeTries == 400) {
            fault(QStringLiteral("%1 would not close").arg(describe(m_base)));
            if (auto *d = qobject_cast<QDialog *>(m_base))
                d->done(QDialog::Rejected);
            else
                m_base->hide();
        }
    }

    // What the keyboard reaches in window `top`, the active window: the
    // focused widget, or the window itself when nothing in it has the focus.
    QWidget *focusIn(QWidget *top)
    {
        QWidget *f = QApplication::focusWidget();
        return f && f->window() == top && f->isVisible() ? f : top;
    }

    // Keys go to the active window: once a dialog above it has closed, the
    // window manager makes the window below active again (the next tick
    // acts on it).
    bool activate(QWidget *top)
    {
        if (QApplication::activeWindow() == top || ++m_activations > 50) {
            m_activations = 0;
            return true;
        }
        top->activateWindow();
        return false;
    }

    QList<QWidget *> shown(QWidget *top) const
    {
        QList<QWidget *> out;
        for (QWidget *w : top->findChildren<QWidget *>())
            if (w->isVisible() && w->isEnabled() && w->window() == top && w->width() > 4 && w->height() > 4)
                out << w;
        return out;
    }

    QList<md::LineGrid *> grids(QWidget *top) const
    {
        QList<md::LineGrid *> out;
        for (md::LineGrid *g : top->findChildren<md::LineGrid *>())
            if (g->isVisible() && g->isEnabled())
                out << g;
        return out;
    }

    void press(QWidget *to, const Stroke &s)
    {
        note(QStringLiteral("key %1 → %2").arg(s.name(), describe(to)));
        s.send(to);
    }

    void click(QWidget *w, QPoint at, bool twice)
    {
        note(QStringLiteral("%1 %2 at %3,%4")
                 .arg(twice ? QStringLiteral("double click") : QStringLiteral("click"), describe(w))
                 .arg(at.x())
                 .arg(at.y()));
        QPointer<QWidget> alive(w);
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
        if (alive)
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
        if (twice && alive) {
            QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
            if (alive)
                QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
        }
    }

    QPoint somewhere(const QWidget *w) { return QPoint(2 + pick(w->width() - 4), 2 + pick(w->height() - 4)); }

    // A cell of a view that shows on screen: `row` -1 picks one.
    bool clickCell(QAbstractItemView *v, int row, int column, bool twice)
    {
        QAbstractItemModel *m = v->model();
        if (!m || m->rowCount() == 0 || m->columnCount() == 0) {
            click(v->viewport(), somewhere(v->viewport()), twice);
            return false;
        }
        if (row < 0) {
            auto *t = qobject_cast<QTableView *>(v);
            const int first = t ? qMax(0, t->rowAt(0)) : 0;
            int last = t ? t->rowAt(v->viewport()->height() - 1) : m->rowCount() - 1;
            if (last < 0)
                last = m->rowCount() - 1;
            row = first + pick(last - first + 1);
        }
        if (column < 0) {
            QList<int> visible;
            auto *t = qobject_cast<QTableView *>(v);
            for (int c = 0; c < m->columnCount(); ++c)
                if (!t || !t->isColumnHidden(c))
                    visible << c;
            if (visible.isEmpty())
                return false;
            column = pickOf(visible);
        }
        const QModelIndex index = m->index(row, column);
        v->scrollTo(index);
        const QRect r = v->visualRect(index);
        if (!r.isValid() || !v->viewport()->rect().intersects(r))
            return false;
        click(v->viewport(), r.intersected(v->viewport()->rect()).center(), twice);
        return true;
    }

    void clickSomething(QWidget *top, bool twice)
    {
        const QList<QWidget *> all = shown(top);
        QList<QWidget *> targets;
        for (QWidget *w : all) {
            if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
                qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QAbstractItemView *>(w) ||
                qobject_cast<QScrollBar *>(w))
                targets << w;
            else if (auto *h = qobject_cast<QHeaderView *>(w); h && h->orientation() == Qt::Horizontal)
                targets << w;
            else if (qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()) &&
                     !qobject_cast<QComboBox *>(w->parentWidget()))
                targets << w;
        }
        if (targets.isEmpty())
            return;
        QWidget *w = pickOf(targets);
        if (auto *v = qobject_cast<QAbstractItemView *>(w); v && !qobject_cast<QHeaderView *>(w)) {
            clickCell(v, -1, -1, twice);
            return;
        }
        if (auto *h = qobject_cast<QHeaderView *>(w)) {
            QList<int> sections;
            for (int i = 0; i < h->count(); ++i)
                if (!h->isSectionHidden(i) && h->sectionViewportPosition(i) >= 0 &&
                    h->sectionViewportPosition(i) < h->viewport()->width())
                    sections << i;
            if (sections.isEmpty())
                return;
            const int s = pickOf(sections);
            const int x = h->sectionViewportPosition(s) + h->sectionSize(s) / 2;
            click(h->viewport(), QPoint(qMin(x, h->viewport()->width() - 2), h->height() / 2), false);
            return;
        }
        click(w, somewhere(w), twice);
    }

    QAbstractButton *button(QWidget *top, const QString &name) const
    {
        auto *b = top->findChild<QAbstractButton *>(name);
        return b && b->isVisible() && b->isEnabled() && b->window() == top ? b : nullptr;
    }

    // Texts a clerk types into a price or quantity: half of them faulty (a
    // lone ".", two decimal points, a fifth decimal, more digits than a
    // number keeps).
    QString numberText()
    {
        QString digits;
        const int n = 1 + pick(13);
        for (int i = 0; i < n; ++i)
            digits += QLatin1Char(char('0' + pick(10)));
        switch (pick(9)) {
        case 0: return QStringLiteral(".");
        case 1: return QStringLiteral("1.2.");
        case 2: return QStringLiteral("0.12345");
        case 3: return QStringLiteral(".5");
        case 4: return digits;
        case 5: return digits.left(1 + pick(3));
        case 6: return digits.left(3) + QLatin1Char('.') + digits.mid(3, 1 + pick(5));
        case 7: return QStringLiteral("12345678901");
        default: {
            QString mixed;
            for (int i = 0; i < 1 + pick(6); ++i)
                mixed += pick(3) == 0 ? QLatin1Char('.') : QLatin1Char(char('0' + pick(10)));
            return mixed;
        }
        }
    }

    QString searchText()
    {
        return pickOf<QString>({QString(), QStringLiteral("钢"), QStringLiteral("板"), QStringLiteral("g"), QStringLiteral("gb"),
                                QStringLiteral("CL00000") + QString::number(1 + pick(5)),
                                QStringLiteral("SP00000") + QString::number(1 + pick(4)), QStringLiteral("CL"),
                                QStringLiteral("SP"), QStringLiteral("椅"), QStringLiteral("x"), QStringLiteral("螺丝")});
    }

    QString partnerText()
    {
        // Mostly texts that find several partners (the lookup) or one.
        return pickOf<QString>({QString(), QString(), QString(), QStringLiteral("华"), QStringLiteral("东方"),
                                QStringLiteral("hd"), QStringLiteral("公司"), QStringLiteral("df"), QStringLiteral("新")});
    }

    Stroke randomKey(Role role)
    {
        if (role == Role::Foreign)
            return named(pickOf({Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Up}));
        if (role == Role::Lookup) {
            switch (weighted({30, 15, 4, 6, 3})) {
            case 0: return named(pickOf({Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home,
                                         Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_Tab}));
            case 1: return named(pickOf({Qt::Key_Return, Qt::Key_Enter}));
            case 2: return named(Qt::Key_Escape);
            case 3: return typed(QStringLiteral("ab1.")).at(pick(4));
            default: return committed(pickOf<QString>({QStringLiteral("钢"), QStringLiteral("板")}));
            }
        }
        switch (weighted({20, 10, 2, 12, role == Role::Base ? 2 : 4, 6, 6, 2, 12, 6, 3, 4, 2})) {
        case 0: return latin(char('0' + pick(10)));
        case 1: return latin('.');
        case 2: return latin('-');
        case 3: return named(pickOf({Qt::Key_Return, Qt::Key_Enter}));
        case 4: return named(Qt::Key_Escape);
        case 5: return named(Qt::Key_Backspace);
        case 6: return named(Qt::Key_Tab);
        case 7: return named(Qt::Key_Backtab, Qt::ShiftModifier);
        case 8: return named(pickOf({Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right}));
        case 9: return latin(char('a' + pick(26)));
        case 10: return committed(pickOf<QString>({QStringLiteral("钢"), QStringLiteral("板"), QStringLiteral("螺"),
                                                    QStringLiteral("椅"), QStringLiteral("华")}));
        case 11: return named(pickOf({Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown, Qt::Key_PageUp,
                                      Qt::Key_Space, Qt::Key_F2}));
        default:
            // Pasted text, as a clerk copies it from elsewhere.
            QGuiApplication::clipboard()->setText(pickOf<QString>({QStringLiteral("1.2."), QStringLiteral("0.12345"),
                                                                   QStringLiteral("123456789012"), QStringLiteral("CL000001"),
                                                                   QStringLiteral("钢"), QStringLiteral("7")}));
            return named(Qt::Key_V, Qt::ControlModifier);
        }
    }

    // One action in window `top`.
    void act(QWidget *top, Role role)
    {
        if (!m_burst.isEmpty() && m_burstIn == top) {
            press(focusIn(top), m_burst.takeFirst());
            return;
        }
        m_burst.clear();
        QWidget *focus = focusIn(top);
        if (role == Role::Foreign) {
            press(focus, randomKey(role));
            return;
        }
        if (role == Role::Lookup) {
            switch (weighted({60, 15, 6, 5})) {
            case 0: press(focus, randomKey(role)); return;
            case 1:
            case 2:
                if (auto *v = top->findChild<QTableView *>())
                    clickCell(v, -1, -1, weighted({15, 6}) == 1);
                return;
            default: clickSomething(top, false); return;
            }
        }
        if (role == Role::List) {
            listAction(static_cast<lists::ListWindow *>(top), focus);
            return;
        }
        const QList<md::LineGrid *> gs = grids(top);
        switch (weighted({40, 14, 10, 4, 16, 6, 4, 4, 2, 1})) {
        case 0: press(focus, randomKey(role)); return;
        case 1: numberBurst(top, gs); return;
        case 2: codeBurst(top, gs); return;
        case 3: partnerBurst(top); return;
        case 4: clickSomething(top, false); return;
        case 5: clickSomething(top, true); return;
        case 6: chooseInList(top); return;
        case 7:
            if (QAbstractButton *b = button(top, QStringLiteral("BitBtn1"))) {
                ++saves;
                click(b, b->rect().center(), false);
            }
            return;
        case 8:
            if (QAbstractButton *b = button(top, QStringLiteral("BitBtn2")))
                click(b, b->rect().center(), false);
            return;
        default:
            note(QStringLiteral("close box of ") + describe(top));
            top->close();
            return;
        }
    }

    // A list window: its filter panel filled and run, its grids clicked,
    // sorted and scrolled, its export.
    void listAction(lists::ListWindow *w, QWidget *focus)
    {
        QList<QTableView *> views{w->headerGrid()};
        for (int i = 0; w->lineGrid(i); ++i)
            views << w->lineGrid(i);
        QTableView *view = pickOf(views);
        switch (weighted({18, 20, 8, 10, 8, 10, 8, 4, 4, 3, 2})) {
        case 0: press(focus, randomKey(Role::Base)); return;
        case 1: {
            // A filter typed, and Enter runs it.
            QList<QLineEdit *> edits;
            for (int i = 0; i < w->panel()->count(); ++i)
                if (QLineEdit *e = w->panel()->edit(i); e && e->isVisible() && e->isEnabled())
                    edits << e;
            if (edits.isEmpty())
                return;
            QLineEdit *e = pickOf(edits);
            click(e, somewhere(e), false);
            QList<Stroke> keys{named(Qt::Key_A, Qt::ControlModifier)};
            keys << typed(pickOf<QString>({searchText(), partnerText(), numberText(), QStringLiteral("CG")}));
            if (pick(2) == 0)
                keys << named(Qt::Key_Return);
            startBurst(w, keys);
            return;
        }
        case 2: {
            QCheckBox *box = w->panel()->count() > 0 ? w->panel()->checkBox(pick(w->panel()->count())) : nullptr;
            if (box && box->isVisible() && box->isEnabled())
                click(box, somewhere(box), false);
            return;
        }
        case 3:
            if (w->runButton()->isEnabled()) {
                ++saves;
                click(w->runButton(), w->runButton()->rect().center(), false);
            }
            return;
        case 4: {
            QHeaderView *h = view->horizontalHeader();
            QList<int> sections;
            for (int i = 0; i < h->count(); ++i)
                if (!h->isSectionHidden(i) && h->sectionViewportPosition(i) >= 0 &&
                    h->sectionViewportPosition(i) < h->viewport()->width() - 2)
                    sections << i;
            if (!sections.isEmpty()) {
                const int at = pickOf(sections);
                const int x = h->sectionViewportPosition(at) + qMin(h->sectionSize(at) / 2, 8);
                click(h->viewport(), QPoint(x, h->height() / 2), false);
            }
            return;
        }
        case 5: clickCell(view, -1, -1, pick(4) == 0); return;
        case 6: {
            // Scrolled with the keyboard.
            clickCell(view, -1, -1, false);
            QList<Stroke> keys;
            for (int i = 0; i < 1 + pick(4); ++i)
                keys << named(pickOf({Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Down, Qt::Key_PageUp,
                                      Qt::Key_Home, Qt::Key_Right}));
            startBurst(w, keys);
            return;
        }
        case 7:
            for (QScrollBar *bar : view->findChildren<QScrollBar *>())
                if (bar->isVisible() && bar->isEnabled() && bar->width() > 4 && bar->height() > 4) {
                    click(bar, somewhere(bar), pick(4) == 0);
                    return;
                }
            return;
        case 8: chooseInList(w); return;
        case 9:
            if (QPushButton *excel = w->excelButton(); excel && excel->isEnabled())
                click(excel, excel->rect().center(), false);
            return;
        default:
            if (QAbstractButton *b = button(w, QStringLiteral("BitBtn2")))
                click(b, b->rect().center(), false);
            return;
        }
    }

    void startBurst(QWidget *top, const QList<Stroke> &keys)
    {
        m_burst = keys;
        m_burstIn = top;
    }

    // A list box of the window opened with a click: its list then takes
    // the next keys (a warehouse, a person, a method of payment).
    void chooseInList(QWidget *top)
    {
        QList<QComboBox *> lists;
        for (QWidget *w : shown(top))
            if (auto *c = qobject_cast<QComboBox *>(w))
                lists << c;
        if (lists.isEmpty()) {
            clickSomething(top, false);
            return;
        }
        QComboBox *c = pickOf(lists);
        click(c, somewhere(c), false);
    }

    // A price or quantity cell of a line with an item (or a number box of
    // the form), then a number typed key by key.
    void numberBurst(QWidget *top, const QList<md::LineGrid *> &gs)
    {
        QList<QPair<md::LineGrid *, int>> lines;
        for (md::LineGrid *g : gs)
            for (int line : g->itemLines())
                lines << qMakePair(g, line);
        QList<Stroke> keys = typed(numberText());
        switch (weighted({6, 2, 1, 2, 6})) {
        case 0: keys << named(Qt::Key_Return); break;
        case 1: keys << named(Qt::Key_Escape); break;
        case 2: keys << named(Qt::Key_Tab); break;
        case 3: keys << named(pickOf({Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})); break;
        default: break;
        }
        if (!lines.isEmpty() && pick(5) > 0) {
            const auto [g, line] = pickOf(lines);
            const int column = g->rules().priceEditable && pick(2) == 0 ? col::Price : col::Count;
            clickCell(g, line - 1, column, false);
        } else {
            QList<QLineEdit *> edits;
            for (QWidget *w : shown(top))
                if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->isReadOnly() && e->parentWidget() &&
                                                           !qobject_cast<QAbstractSpinBox *>(e->parentWidget()) &&
                                                           !qobject_cast<QAbstractItemView *>(e->parentWidget()->parentWidget()))
                    edits << e;
            if (edits.isEmpty())
                return;
            QLineEdit *e = pickOf(edits);
            click(e, somewhere(e), false);
        }
        startBurst(top, keys);
    }

    // The code cell of a line, a search text and Enter: one hit fills the
    // line, several open the lookup, none the new-item form.
    void codeBurst(QWidget *top, const QList<md::LineGrid *> &gs)
    {
        if (gs.isEmpty()) {
            clickSomething(top, false);
            return;
        }
        md::LineGrid *g = pickOf(gs);
        int line = 1;
        while (line < md::kLines && g->hasItem(line))
            ++line;
        if (pick(4) == 0)
            line = 1 + pick(qMin(md::kLines, line + 2));
        clickCell(g, line - 1, col::Code, false);
        QList<Stroke> keys = typed(searchText());
        keys << (pick(6) == 0 ? named(Qt::Key_Escape) : named(Qt::Key_Return));
        startBurst(top, keys);
    }

    // The partner name (or another partner edit), a text and Enter or a
    // double click: the partner search.
    void partnerBurst(QWidget *top)
    {
        QList<QLineEdit *> edits;
        for (QWidget *w : shown(top))
            if (auto *e = qobject_cast<QLineEdit *>(w); e && e->parentWidget() &&
                                                       e->parentWidget()->objectName() == QLatin1String("GroupBox1"))
                edits << e;
        if (edits.isEmpty()) {
            clickSomething(top, false);
            return;
        }
        QLineEdit *e = pick(3) == 0 ? pickOf(edits) : edits.first();
        if (pick(4) == 0) {
            click(e, somewhere(e), true);
            return;
        }
        click(e, somewhere(e), false);
        QList<Stroke> keys;
        if (pick(2) == 0)
            keys << named(Qt::Key_A, Qt::ControlModifier) << named(Qt::Key_Backspace);
        keys << typed(partnerText()) << named(Qt::Key_Return);
        startBurst(top, keys);
    }

    std::mt19937_64 m_rng;
    int m_budget;
    int m_actions = 0;
    QElapsedTimer m_sinceAction;   // since the last action
    bool m_running = false;
    bool m_verbose = false;
    QPointer<QWidget> m_base;
    int m_closeTries = 0;
    int m_activations = 0;   // ticks spent waiting for a window to become active
    QPointer<QWidget> m_dialog;
    int m_dialogActions = 0;
    int m_dialogTries = 0;
    QPointer<QWidget> m_popup;
    int m_popupActions = 0;
    int m_popupTries = 0;
    QPointer<QMessageBox> m_box;
    QElapsedTimer m_boxTimer;
    QList<Stroke> m_burst;
    QPointer<QWidget> m_burstIn;
    QStringList m_history;
};

// Materials, products and partners whose codes, names and input codes
// overlap, so searches find one, several or none; a second warehouse of each
// side; stock of everything from saved purchases (so the stock rows match
// their flow logs); a product with a bill of materials.
void seed(testkit::Env &env)
{
    for (const char *t : {"SW_CL", "SW_SP"})
        env.conn().exec(QStringLiteral("INSERT INTO %1 (theName, Remark) VALUES ('二号仓库', '')").arg(QLatin1String(t)));
    struct Item {
        const char *table, *code, *name, *py, *f3, *unit;
        double price;
    };
    const Item items[] = {
        {"UCL", "CL000001", "钢板", "GB", "Q235", "张", 12.5},  {"UCL", "CL000002", "钢管", "GG", "20#", "根", 8},
        {"UCL", "CL000003", "铝板", "LB", "", "张", 20},        {"UCL", "CL000004", "螺丝", "LS", "M6", "个", 0.05},
        {"UCL", "CL000005", "钢材", "GC", "Q235", "吨", 4300},  {"USP", "SP000001", "椅子", "YZ", "A1", "把", 120},
        {"USP", "SP000002", "桌子", "ZZ", "B2", "张", 380},     {"USP", "SP000003", "钢椅", "GY", "A2", "把", 150},
        {"USP", "SP000004", "板凳", "BD", "", "条", 45.5},
    };
    QVector<docs::Line> materials, products;
    QList<qint64> materialIds;
    qint64 steelChair = 0;
    for (const Item &i : items) {
        const qint64 id = env.addItem(QLatin1String(i.table), QString::fromUtf8(i.code), QString::fromUtf8(i.name), i.price);
        env.conn().exec(QStringLiteral("UPDATE %1 SET thePY = ?, theF3 = ?, theUnit = ? WHERE ID = ?").arg(QLatin1String(i.table)),
                        {QLatin1String(i.py), QString::fromUtf8(i.f3), QString::fromUtf8(i.unit), id});
        const bool material = QLatin1String(i.table) == QLatin1String("UCL");
        (material ? materials : products).append({id, i.price, 1000, db::roundMoney(i.price * 1000)});
        if (material)
            materialIds << id;
        if (QLatin1String(i.code) == QLatin1String("SP000003"))
            steelChair = id;
    }
    struct Partner {
        const char *name, *type, *py, *contact;
    };
    const Partner partners[] = {{"华东钢材公司", "供应商", "HDGCGS", "王经理"},
                                {"华南钢板公司", "供应商", "HNGBGS", "李经理"},
                                {"东方家具", "客户", "DFJJ", "张三"},
                                {"东方五金", "两者皆是", "DFWJ", "赵六"},
                                {"南方五金商行", "两者皆是", "NFWJSH", ""}};
    qint64 supplier = 0;
    for (const Partner &p : partners) {
        const qint64 id = env.addPartner(QString::fromUtf8(p.name), QString::fromUtf8(p.type));
        env.conn().exec(QStringLiteral("UPDATE SUnits SET thePY = ?, thePro = ? WHERE ID = ?"),
                        {QLatin1String(p.py), QString::fromUtf8(p.contact), id});
        if (!supplier)
            supplier = id;
    }
    testkit::saveDoc(QStringLiteral("CG"), {{QStringLiteral("UID"), supplier}}, materials);
    testkit::saveDoc(QStringLiteral("CG"), {{QStringLiteral("UID"), supplier}, {QStringLiteral("theCK"), QStringLiteral("二号仓库")}},
                     materials.mid(0, 2));
    testkit::saveDoc(QStringLiteral("SCG"), {{QStringLiteral("UID"), supplier}}, products);
    const bool billed = dm::runAction(nullptr, [&] {
        md::saveBill(frmDM->ADOConnection1, QString::number(steelChair), {{QString::number(materialIds.at(1)), QStringLiteral("8"), QStringLiteral("2"),
                                                    QStringLiteral("16")},
                                                   {QString::number(materialIds.at(3)), QStringLiteral("0.05"),
                                                    QStringLiteral("12"), QStringLiteral("0.6")}});
    });
    if (!billed)
        qFatal("bill not saved");
}

int documents(testkit::Env &env)
{
    int n = 0;
    for (const reg::DocType &t : reg::docTypes())
        n += env.count(QString::fromLatin1(t.header));
    return n;
}

// More documents of type `code` than a list shows at once, over a few
// months and every partner of their side, for the list windows.
void seedList(testkit::Env &env, const QString &code)
{
    const reg::DocType &t = *reg::byCode(code);
    const bool material = t.itemSide == reg::Side::Material;
    const QStringList items = env.rows(QStringLiteral("SELECT ID, thePrice FROM %1 ORDER BY ID").arg(material ? QStringLiteral("UCL") : QStringLiteral("USP")));
    const QStringList partners = env.rows(QStringLiteral("SELECT ID FROM SUnits WHERE theType <> ? ORDER BY ID"),
                                          {t.partner == reg::Partner::Supplier ? QStringLiteral("客户") : QStringLiteral("供应商")});
    for (int d = 0; d < 150; ++d) {
        QVector<docs::Line> lines;
        for (int l = 0; l <= d % 3; ++l) {
            const QString item = items.at((d + l) % items.size());
            const double price = item.section(QLatin1Char('|'), 1).toDouble();
            const double count = 1 + (d * 7 + l) % 5;
            lines.append({item.section(QLatin1Char('|'), 0, 0).toLongLong(), price, count, db::roundMoney(price * count)});
        }
        testkit::saveDoc(code,
                         {{QStringLiteral("UID"), partners.at(d % partners.size()).toLongLong()},
                          {QStringLiteral("myDate"), QDate(2023, 10, 1).addDays(d).toString(QStringLiteral("yyyy-MM-dd"))},
                          {QStringLiteral("Remark"), d % 4 == 0 ? QStringLiteral("备注%1").arg(d) : QString()}},
                         lines);
    }
}

// What is wrong with the saved documents: a live document of a type with
// lines but none in a grid its form requires, a line without its document,
// a total of the document other than the sum of its lines, a stock figure
// other than its flow log's sum.
QStringList brokenDocuments(testkit::Env &env)
{
    QStringList broken;
    for (const entry::EntryDesc &d : entry::descs()) {
        const reg::DocType &t = d.type();
        const QString header = QString::fromLatin1(t.header);
        for (const entry::SaveCheck &s : d.checkList()) {
            if (s.check != entry::Check::Lines || !t.lines[s.grid])
                continue;
            const QString lines = QString::fromLatin1(t.lines[s.grid]);
            for (const QString &num : env.rows(QStringLiteral("SELECT theNum FROM %1 h WHERE theDel = '否' AND NOT EXISTS "
                                                             "(SELECT 1 FROM %2 l WHERE l.theNum = h.theNum)")
                                                   .arg(header, lines)))
                broken << QStringLiteral("%1 %2: no line in %3").arg(header, num, lines);
        }
        for (int g = 0; g < 2; ++g) {
            if (!t.lines[g])
                continue;
            const QString lines = QString::fromLatin1(t.lines[g]);
            for (const QString &num : env.rows(QStringLiteral("SELECT DISTINCT theNum FROM %2 l WHERE NOT EXISTS "
                                                             "(SELECT 1 FROM %1 h WHERE h.theNum = l.theNum)")
                                                   .arg(header, lines)))
                broken << QStringLiteral("%1 %2: lines without their document").arg(lines, num);
        }
        for (const entry::FieldDesc &f : d.fieldList()) {
            if ((f.field != entry::Field::Count && f.field != entry::Field::Money) || !t.lines[f.grid])
                continue;
            const QString column = QString::fromLatin1(entry::columnOf(f));
            const QString lineColumn = f.field == entry::Field::Count ? QStringLiteral("theCount") : QStringLiteral("theMoney");
            const QString sum = QStringLiteral("(SELECT COALESCE(SUM(l.%1), 0) FROM %2 l WHERE l.theNum = h.theNum)")
                                    .arg(lineColumn, QString::fromLatin1(t.lines[f.grid]));
            for (const QString &row : env.rows(QStringLiteral("SELECT theNum, %1, %2 FROM %3 h WHERE theDel = '否' "
                                                             "AND ABS(%1 - %2) > 0.00005")
                                                   .arg(column, sum, header)))
                broken << QStringLiteral("%1 %2: %3 is not the sum of its lines (number, total, sum: %4)")
                              .arg(header, row.section(QLatin1Char('|'), 0, 0), column, row);
        }
    }
    const struct {
        const char *stock, *log, *key;
    } sides[] = {{"UCL_KC", "SCL_List", "CLID"}, {"USP_KC", "SSP_List", "SPID"}};
    for (const auto &s : sides) {
        QMap<QString, double> stock, logged;
        for (const QString &r : env.rows(QStringLiteral("SELECT theCK, %1, theCount FROM %2").arg(QLatin1String(s.key), QLatin1String(s.stock))))
            stock[r.section(QLatin1Char('|'), 0, 1)] = r.section(QLatin1Char('|'), 2).toDouble();
        for (const QString &r : env.rows(QStringLiteral("SELECT theCK, %1, SUM(ICount) - SUM(OCount) FROM %2 GROUP BY theCK, %1")
                                             .arg(QLatin1String(s.key), QLatin1String(s.log))))
            logged[r.section(QLatin1Char('|'), 0, 1)] = r.section(QLatin1Char('|'), 2).toDouble();
        QStringList keys = stock.keys() + logged.keys();
        keys.removeDuplicates();
        for (const QString &k : keys)
            if (std::fabs(stock.value(k) - logged.value(k)) > 0.00005)
                broken << QStringLiteral("%1 %2: stock %3, flow log %4")
                              .arg(QLatin1String(s.stock), k)
                              .arg(stock.value(k))
                              .arg(logged.value(k));
    }
    return broken;
}

} // namespace

class TestRandomInput : public QObject {
    Q_OBJECT
public:
    // The rows together may outlast Qt Test's five minutes per test function
    // under the sanitizers on a busy machine, and this Qt's watchdog may
    // count several short rows as one; CTest's timeout bounds the run, and
    // the run reports a window that stops taking input itself.
    static void initMain()
    {
        if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", "1200000");
    }

private slots:
    void initTestCase();
    void run_data();
    void run();
};

void TestRandomInput::initTestCase()
{
    app::registerForms();
    // Qt's own file dialog, never one of the desktop's (another program).
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    qInfo().noquote() << QStringLiteral("random-input seed %1 (TOVANEL_RANDOM_SEED), %2 actions per window (TOVANEL_RANDOM_ACTIONS)")
                             .arg(runSeed())
                             .arg(actionsPerWindow());
}

void TestRandomInput::run_data()
{
    QTest::addColumn<QString>("window");
    for (const reg::DocType &t : reg::docTypes())
        QTest::newRow(t.entryForm) << QString::fromLatin1(t.entryForm);
    QTest::newRow("TfrmSP_CL") << QStringLiteral("TfrmSP_CL");   // the bill of materials of a product
    // List windows: a document list and a query with its export.
    QTest::newRow("TfrmCG_M") << QStringLiteral("TfrmCG_M");
    QTest::newRow("TfrmXS_Q") << QStringLiteral("TfrmXS_Q");
}

void TestRandomInput::run()
{
    QFETCH(QString, window);
    testkit::Env env;
    seed(env);
    const bool list = !window.endsWith(QLatin1String("_In")) && window != QLatin1String("TfrmSP_CL");
    if (list)
        seedList(env, window.mid(4, 2));
    const int before = documents(env);

    Boxes boxes;
    ui::setMessageSink(&boxes);
    testkit::RealBoxes real(boxes);
    boxes.real = &real;
    TfrmDMP dmp;
    TfrmDMP1 dmp1;
    frmDMP = &dmp;
    frmDMP1 = &dmp1;
    // A written workbook is never handed to the desktop's program.
    lists::setFileOpener([](const QString &, const std::function<void()> &) {});
    const auto restore = qScopeGuard([&env] {
        frmDMP = nullptr;
        frmDMP1 = nullptr;
        lists::setFileOpener({});
        ui::setMessageSink(&env.messages);
    });

    Monkey monkey(rowSeed(window), actionsPerWindow());
    boxes.choose = [&monkey](const ui::Box &b) { return monkey.answer(b); };
    monkey.start();
    if (window.endsWith(QLatin1String("_In"))) {
        // The form as the menu opens it; once closed (saved without
        // 连续新增, or given up) the clerk opens it again.
        for (int opens = 0; !monkey.spent() && opens < actionsPerWindow(); ++opens) {
            const std::unique_ptr<entry::TEntryForm> f = testkit::openEntry(window);
            QVERIFY(f);
            monkey.setBase(f.get());
            f->exec();
            monkey.setBase(nullptr);
        }
    } else if (window == QLatin1String("TfrmSP_CL")) {
        const QString product = env.scalar(QStringLiteral("SELECT ID FROM USP WHERE theNum = 'SP000003'"));
        for (int opens = 0; !monkey.spent() && opens < actionsPerWindow(); ++opens) {
            TfrmSP_CL f;
            f.myShowProduct(product);
            monkey.setBase(&f);
            f.exec();
            monkey.setBase(nullptr);
        }
    } else {
        const std::unique_ptr<lists::ListWindow> w = testkit::openList(window);
        QVERIFY(w);
        w->resize(1000, 700);
        w->show();
        monkey.setBase(w.get());
        QTRY_VERIFY_WITH_TIMEOUT(monkey.finished(), 600000);
        monkey.setBase(nullptr);
    }
    monkey.stop();
    testkit::settle();

    QStringList shown;
    for (auto it = monkey.dialogs.cbegin(); it != monkey.dialogs.cend(); ++it)
        shown << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    qInfo().noquote() << QStringLiteral("%1: %2 actions, %3 boxes, %4 clicks on 保存 or 查询, %5 documents saved; dialogs: %6")
                             .arg(window)
                             .arg(monkey.actions())
                             .arg(boxes.count)
                             .arg(monkey.saves)
                             .arg(documents(env) - before)
                             .arg(shown.join(QStringLiteral(", ")));
    QVERIFY2(monkey.faults.isEmpty(),
             qPrintable(monkey.faults.join(QLatin1Char('\n')) + QStringLiteral("\nlast actions:\n  ") + monkey.history()));
    QCOMPARE(env.conn().transactionDepth(), 0);
    QCOMPARE(env.scalar(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    const QStringList broken = brokenDocuments(env);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestRandomInput)
#include "tst_randominput.moc"
