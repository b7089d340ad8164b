#pragma once
// Message boxes of the program. Every box goes through here so that a test
// can watch what a user would see and answer the questions.

#include "platform/busy.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>


namespace db { class Error; }

namespace ui {

enum class BoxKind { Information, Warning, Error, Question };

struct Box {
    BoxKind kind;
    QString caption;
    QString text;
    // Shown only when asked for (the box's details button): what the
    // database engine said, in its own words, and the statement.
    QString details = QString();
};

// A test installs a sink: it sees every box and answers every question.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void shown(const Box &box) = 0;
    virtual bool answer(const Box &box, bool defaultYes) = 0;
    // True: the box is also shown for real (shown() sees it first, a
    // question is answered by the user's key), so a test runs the real
    // nested event loop of a box.
    virtual bool realBoxes() const { return false; }
};
// Returns the sink it replaces.
MessageSink *setMessageSink(MessageSink *sink);

// Caption of plain messages and error boxes (the application title).
void setAppTitle(const QString &title);
QString appTitle();

// Error text as shown: a full stop is appended when the last character
// sorts after the full stop (letters, digits, CJK), not after "!" or ")".
QString errorText(const QString &message);

// Every box is wide enough for its title, and takes no key typed before it
// was on screen: a key that comes before the events waiting when it showed
// have been handled, or within a quarter of a second of its showing, goes
// nowhere. Its loop runs through ui::exec (platform/busy.h).
void info(QWidget *parent, const QString &text);                // plain message, OK
void warning(QWidget *parent, const QString &caption, const QString &text);
// The standard error box; `details` (an engine's text) stays folded away
// below the message.
void error(QWidget *parent, const QString &message, const QString &details = QString());
// Yes/No with the question icon; returns true for Yes.
bool ask(QWidget *parent, const QString &caption, const QString &text, bool defaultYes = false);

// The width a window needs for its whole title in a desktop's title bar:
// the program's icon, the title and the buttons to minimize, maximize and
// close, each about as wide as the bar is high.
int titleRoom(const QWidget *window);

// Whether a box shown here takes keys yet (true for any other widget): a
// test that answers a box with a key, as a user does, waits for it.
bool takesKeys(const QWidget *box);

// Message of any exception, for the standard error box: the sentence a
// user reads. The details of a database error (the engine's own text and
// the statement) are not part of it.
QString exceptionText(const std::exception_ptr &e);
// The words of a database error (db::Error: what the connection found, or
// a layer's own sentence) for exceptionText: the shell registers them as
// the program starts (shell::setUpApplication); without them a layer's
// sentence shows as it is and the connection's fault in its own (English)
// text.
void setErrorWords(std::function<QString(const db::Error &)> words);
QString exceptionDetails(const std::exception_ptr &e);

// A refusal found while an action runs (a check that can only be made
// inside its transaction, such as the stock of the moment): thrown by the
// action, it ends it like an error, and once everything is rolled back the
// user sees the plain message with its text and the focus moves to `focus`
// when given. No box is ever shown while a transaction is open.
class Refusal : public std::exception {
public:
    explicit Refusal(QString text, QWidget *focus = nullptr);
    const char *what() const noexcept override;
    const QString &text() const { return m_text; }
    QWidget *focus() const { return m_focus; }

private:
    QString m_text;
    QByteArray m_utf8;
    QPointer<QWidget> m_focus;
};

// Runs one user action; any error ends it and is shown in the standard error
// box, a Refusal as its plain message. Returns false when the action failed.
// The action is one for the database (db::Action): every wait of it for the
// file, however many statements it runs, ends at one deadline.
bool guarded(QWidget *parent, const std::function<void()> &action);
// The same, `failed` run first when the action fails, before the box shows
// (what the window showed of the failed action goes before the user reads
// why).
bool guarded(QWidget *parent, const std::function<void()> &action, const std::function<void()> &failed);

// Inside another widget's event handling (a cell editor's key filter, a
// focus change, a view's mouse handler) no box or dialog may run: it runs
// its own event loop, and the widget whose handler is on the stack may be
// gone when that loop returns. later() queues `fn` to the event loop, so it
// runs once every handler has returned; not at all when `context` is gone
// by then.
void later(QObject *context, std::function<void()> fn);
// guarded() for code running inside such a handler: the action runs now; a
// fault it throws is shown through later(), and then `afterBox` runs (where
// the user goes on). While one such box waits to be shown, the same text
// again is not queued a second time.
bool guardedInHandler(QWidget *parent, const std::function<void()> &action, std::function<void()> afterBox = {});

} // namespace ui
