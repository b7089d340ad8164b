#include "platform/msgbox.h"

#include "platform/busy.h"
#include "platform/db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <utility>
#include <QPointer>
#include <QSet>
#include <QShowEvent>
#include <QTimer>
#include <new>

namespace ui {

namespace {
MessageSink *g_sink = nullptr;
QString g_title;
}

MessageSink *setMessageSink(MessageSink *sink) { return std::exchange(g_sink, sink); }
void setAppTitle(const QString &title) { g_title = title; }
QString appTitle() { return g_title.isEmpty() ? QCoreApplication::applicationName() : g_title; }

QString errorText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

namespace {

// A box is read before it is answered. Keys that were on their way before
// the box was on screen (an Enter typed right after the character that
// brought the box up) are not its answer: the box takes keys once the
// events waiting when it showed have been handled and it has been in view
// for a moment no one answers a box sooner than.
constexpr int kReadingMs = 250;

class MessageBox : public QMessageBox {
public:
    MessageBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons, QWidget *parent)
        : QMessageBox(icon, caption, text, buttons, parent)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool takesKeys() const { return m_takesKeys; }

protected:
    void showEvent(QShowEvent *event) override
    {
        if (!m_shown.isValid())
            roomForTitle();
        QMessageBox::showEvent(event);   // sizes the box to its layout
        if (!m_shown.isValid()) {
            m_shown.start();
            settle();
        }
    }

    bool event(QEvent *event) override
    {
        if (event->type() != settleEvent())
            return QMessageBox::event(event);
        // Twice through the queue: what waited when the box showed has been
        // handled, the window system's events (its own exposure among them)
        // as well as the program's.
        if (++m_turns < 2) {
            settle();
        } else {
            QTimer::singleShot(qMax(0, kReadingMs - int(m_shown.elapsed())), this, [this] {
                m_takesKeys = true;
                QCoreApplication::instance()->removeEventFilter(this);
            });
        }
        return true;
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            break;
        default:
            return QMessageBox::eventFilter(watched, event);
        }
        auto *w = qobject_cast<QWidget *>(watched);
        if (m_takesKeys || !w || (w != this && !isAncestorOf(w)))
            return QMessageBox::eventFilter(watched, event);
        event->accept();   // a shortcut overridden: the key goes nowhere
        return true;
    }

private:
    static QEvent::Type settleEvent()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    void settle() { QCoreApplication::postEvent(this, new QEvent(settleEvent()), Qt::LowEventPriority); }

    // Wide enough for its title (titleRoom). The box takes its width from
    // its layout (and never grows wider than the screen): an empty row as
    // wide as that is added to it.
    void roomForTitle()
    {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        if (!grid)
            return;
        const QMargins m = grid->contentsMargins();
        const int room = titleRoom(this) - m.left() - m.right();
        grid->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }

    QElapsedTimer m_shown;
    int m_turns = 0;
    bool m_takesKeys = false;
};

} // namespace

int titleRoom(const QWidget *window)
{
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int bar = 2 * fm.height();
    return fm.horizontalAdvance(window->windowTitle()) + 4 * bar;
}

bool takesKeys(const QWidget *box)
{
    const auto *b = dynamic_cast<const MessageBox *>(box);
    return !b || b->takesKeys();
}

static void showBox(QWidget *parent, const Box &box)
{
    if (g_sink) {
        g_sink->shown(box);
        if (!g_sink->realBoxes())
            return;
    }
    QMessageBox::Icon icon = box.kind == BoxKind::Error     ? QMessageBox::Critical
                             : box.kind == BoxKind::Warning ? QMessageBox::Warning
                                                            : QMessageBox::Information;
    // The box's loop lets events through: a close of the window beneath
    // waits until the box has returned to the action that showed it.
    MessageBox mb(icon, box.caption, box.text, QMessageBox::Ok, parent);
    if (!box.details.isEmpty())
        mb.setDetailedText(box.details);
    exec(mb);
}

void info(QWidget *parent, const QString &text)
{
    showBox(parent, {BoxKind::Information, appTitle(), text});
}

void warning(QWidget *parent, const QString &caption, const QString &text)
{
    showBox(parent, {BoxKind::Warning, caption, text});
}

void error(QWidget *parent, const QString &message, const QString &details)
{
    showBox(parent, {BoxKind::Error, appTitle(), errorText(message), details});
}

bool ask(QWidget *parent, const QString &caption, const QString &text, bool defaultYes)
{
    Box box{BoxKind::Question, caption, text};
    if (g_sink && !g_sink->realBoxes())
        return g_sink->answer(box, defaultYes);
    if (g_sink)
        g_sink->shown(box);
    MessageBox mb(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    mb.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return exec(mb) == QMessageBox::Yes;
}

namespace {
std::function<QString(const db::Error &)> g_errorWords;
} // namespace

void setErrorWords(std::function<QString(const db::Error &)> words)
{
    g_errorWords = std::move(words);
}

QString exceptionText(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const db::Error &err) {
        if (g_errorWords)
            return g_errorWords(err);
        return err.fault() ? QString::fromUtf8(err.what()).section(QLatin1Char('\n'), 0, 0) : err.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("内存不足，操作没有完成");
    } catch (const std::exception &err) {
        return QString::fromUtf8(err.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

QString exceptionDetails(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const db::Error &err) {
        return err.details();
    } catch (...) {
        return QString();
    }
}

Refusal::Refusal(QString text, QWidget *focus) : m_text(std::move(text)), m_utf8(m_text.toUtf8()), m_focus(focus) {}

const char *Refusal::what() const noexcept
{
    return m_utf8.constData();
}

bool guarded(QWidget *parent, const std::function<void()> &action)
{
    return guarded(parent, action, {});
}

bool guarded(QWidget *parent, const std::function<void()> &action, const std::function<void()> &failed)
{
    try {
        // One action: every wait of it for the database file ends at one
        // deadline; it ends before a box shows.
        const db::Action one;
        action();
        return true;
    } catch (const Refusal &r) {
        if (failed)
            failed();
        info(parent, r.text());
        if (QWidget *f = r.focus())
            f->setFocus();
        return false;
    } catch (...) {
        const std::exception_ptr fault = std::current_exception();
        if (failed)
            failed();
        error(parent, exceptionText(fault), exceptionDetails(fault));
        return false;
    }
}

void later(QObject *context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context ? context : QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

bool guardedInHandler(QWidget *parent, const std::function<void()> &action, std::function<void()> afterBox)
{
    static QSet<QString> waiting;   // texts of the boxes queued and not shown yet
    try {
        action();
        return true;
    } catch (...) {
        // The fault is kept as it was thrown and shown by guarded() later,
        // as any action's fault is.
        const std::exception_ptr fault = std::current_exception();
        const QString text = exceptionText(fault);
        if (waiting.contains(text))
            return false;
        waiting.insert(text);
        QPointer<QWidget> owner(parent);
        const bool hadOwner = parent != nullptr;
        later(nullptr, [owner, hadOwner, text, fault, afterBox = std::move(afterBox)] {
            waiting.remove(text);
            if (hadOwner && !owner)
                return;   // the window closed meanwhile: nobody to tell
            guarded(owner, [&] { std::rethrow_exception(fault); });
            if (afterBox && owner)
                afterBox();
        });
        return false;
    }
}

} // namespace ui
