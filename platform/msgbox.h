#pragma once
// Message boxes of the program. Every box goes through here so that a test
// can watch what a user would see and answer the questions.

#include <QByteArray>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>


namespace ui {

enum class BoxKind { Information, Warning, Error, Question };

struct Box {
    BoxKind kind;
    QString caption;
    QString text;
};

// A test installs a sink: it sees every box and answers every question.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void shown(const Box &box) = 0;
    virtual bool answer(const Box &box, bool defaultYes) = 0;
};
void setMessageSink(MessageSink *sink);

// Caption of plain messages and error boxes (the application title).
void setAppTitle(const QString &title);
QString appTitle();

// Error text as shown: a full stop is appended when the last character
// sorts after the full stop (letters, digits, CJK), not after "!" or ")".
QString errorText(const QString &message);

void info(QWidget *parent, const QString &text);                // plain message, OK
void warning(QWidget *parent, const QString &caption, const QString &text);
void error(QWidget *parent, const QString &message);             // standard error box
// Yes/No with the question icon; returns true for Yes.
bool ask(QWidget *parent, const QString &caption, const QString &text, bool defaultYes = false);

// Message of any exception, for the standard error box.
QString exceptionText(const std::exception_ptr &e);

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
bool guarded(QWidget *parent, const std::function<void()> &action);

} // namespace ui
