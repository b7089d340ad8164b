#include "platform/msgbox.h"
#include "platform/busy.h"
#include "platform/db.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <new>

namespace ui {

namespace {
MessageSink *g_sink = nullptr;
QString g_title;
}

void setMessageSink(MessageSink *sink) { g_sink = sink; }
void setAppTitle(const QString &title) { g_title = title; }
QString appTitle() { return g_title.isEmpty() ? QCoreApplication::applicationName() : g_title; }

QString errorText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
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
    const Busy busy(parent);
    QMessageBox mb(icon, box.caption, box.text, QMessageBox::Ok, parent);
    mb.exec();
}

void info(QWidget *parent, const QString &text)
{
    showBox(parent, {BoxKind::Information, appTitle(), text});
}

void warning(QWidget *parent, const QString &caption, const QString &text)
{
    showBox(parent, {BoxKind::Warning, caption, text});
}

void error(QWidget *parent, const QString &message)
{
    showBox(parent, {BoxKind::Error, appTitle(), errorText(message)});
}

bool ask(QWidget *parent, const QString &caption, const QString &text, bool defaultYes)
{
    Box box{BoxKind::Question, caption, text};
    if (g_sink && !g_sink->realBoxes())
        return g_sink->answer(box, defaultYes);
    if (g_sink)
        g_sink->shown(box);
    const Busy busy(parent);
    QMessageBox mb(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    mb.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return mb.exec() == QMessageBox::Yes;
}

QString exceptionText(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const db::Error &err) {
        return err.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("内存不足，操作没有完成");
    } catch (const std::exception &err) {
        return QString::fromUtf8(err.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

Refusal::Refusal(QString text, QWidget *focus) : m_text(std::move(text)), m_utf8(m_text.toUtf8()), m_focus(focus) {}

const char *Refusal::what() const noexcept
{
    return m_utf8.constData();
}

bool guarded(QWidget *parent, const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const Refusal &r) {
        info(parent, r.text());
        if (QWidget *f = r.focus())
            f->setFocus();
        return false;
    } catch (...) {
        error(parent, exceptionText(std::current_exception()));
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
