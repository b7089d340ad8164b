#include "shell/forms.h"

#include "platform/busy.h"
#include "platform/msgbox.h"
#include "shell/datamodule/gbk.h"
#include "shell/datamodule/runvalues.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QShowEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QValidator>

namespace forms {

namespace {

QHash<QString, Factory> &factories()
{
    static QHash<QString, Factory> f;
    return f;
}

// The byte limit of a text field and the characters it takes, for what the
// user types or pastes. Text the program puts in (setText) is taken as it
// is: a value longer than the limit stays whole. Typing never makes the text
// longer than the limit, unless it leaves it no longer than it was: a longer
// filled text may be shortened or edited in place, never extended.
class InputLimit : public QValidator {
public:
    InputLimit(QLineEdit *edit, int maxBytes, const QString &allowed)
        : QValidator(edit), m_edit(edit), m_max(maxBytes), m_before(dm::gbkLength(edit->text()))
    {
        if (!allowed.isEmpty())
            m_allowed = QRegularExpression(QRegularExpression::anchoredPattern(allowed));
        QObject::connect(edit, &QLineEdit::textChanged, this,
                         [this](const QString &text) { m_before = dm::gbkLength(text); });
    }
    State validate(QString &input, int &) const override
    {
        // The line edit counts a text the program sets as unmodified. Were
        // it refused, the edit would take every key typed after it unchecked.
        if (!m_edit->isModified())
            return Acceptable;
        if (m_allowed.isValid() && !m_allowed.pattern().isEmpty() && !m_allowed.match(input).hasMatch())
            return Invalid;
        const int bytes = dm::gbkLength(input);
        return bytes <= m_max || bytes <= m_before ? Acceptable : Invalid;
    }
    void fixup(QString &input) const override { input = dm::gbkLeft(input, qMax(m_max, m_before)); }

private:
    QLineEdit *m_edit;
    int m_max;
    int m_before;   // bytes of the text as it stands before the edit
    QRegularExpression m_allowed;
};

} // namespace

void registerForm(const QString &className, Factory factory)
{
    factories().insert(className, std::move(factory));
}

bool isRegistered(const QString &className)
{
    return factories().contains(className);
}

namespace {
QHash<QString, QPointer<QWidget>> &lastCreated()
{
    static QHash<QString, QPointer<QWidget>> h;
    return h;
}
} // namespace

QWidget *create(const QString &className, QWidget *owner)
{
    auto it = factories().constFind(className);
    if (it == factories().constEnd())
        return nullptr;
    QWidget *w = (*it)(owner);
    lastCreated().insert(className, w);
    return w;
}

QWidget *last(const QString &className)
{
    return lastCreated().value(className);
}

void showDialog(QDialog *dialog)
{
    QPointer<QDialog> shown(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // The window that opened it, and the dialog, wait with any close or
    // deletion until it is done.
    ui::exec(*dialog);
    // Freed once the handler that opened it has returned, so the caller may
    // still read it; its form variable then turns null.
    if (shown)
        shown->deleteLater();
}

QMdiSubWindow *showWindow(QMdiArea *area, QWidget *window)
{
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    QMdiSubWindow *sub = area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose, true);
    sub->showMaximized();
    return sub;
}

void limitBytes(QLineEdit *edit, int maxBytes, const QString &allowed)
{
    auto *old = dynamic_cast<const InputLimit *>(edit->validator());
    edit->setValidator(new InputLimit(edit, maxBytes, allowed));
    delete old;
}

void makePasswordField(QLineEdit *edit, int maxBytes)
{
    limitBytes(edit, maxBytes);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 64; }"));
}

void TDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void DiscardQuestion::closeOrAsk(QDialog *dialog, bool unsaved, const QString &what)
{
    if (!unsaved) {
        dialog->QDialog::reject();
        return;
    }
    if (m_asking)
        return;
    m_asking = true;
    // The box has its own event loop: it waits until the key or click that
    // led here (a cell editor's Esc among them) is handled.
    ui::later(dialog, [this, dialog, what] {
        QPointer<QDialog> alive(dialog);
        const bool discard =
            ui::ask(dialog, QStringLiteral("退出"), what + QStringLiteral(" 尚未保存，确认要放弃录入的内容吗？"));
        if (!alive)
            return;
        m_asking = false;
        if (discard)
            dialog->QDialog::reject();
    });
}

QHBoxLayout *buttonRow(QDialog *dialog, const QString &action, QPushButton **actionButton, QPushButton **closeButton,
                       bool enterActs)
{
    auto *ok = new QPushButton(action, dialog);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    auto *close = new QPushButton(QStringLiteral("退出"), dialog);
    close->setObjectName(QStringLiteral("BitBtn2"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
    if (!enterActs) {
        ok->setAutoDefault(false);
        close->setAutoDefault(false);
    }
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(close);
    *actionButton = ok;
    *closeButton = close;
    return row;
}

QDateEdit *datePicker(QWidget *parent, const QDate &date)
{
    auto *picker = new QDateEdit(parent);
    picker->setDisplayFormat(dm::kDateFormat);
    picker->setCalendarPopup(true);
    picker->setDateRange(dm::kFirstWorkDate, dm::kLastWorkDate);
    if (date.isValid())
        picker->setDate(date);
    chineseCalendar(picker);
    return picker;
}

void chineseCalendar(QDateEdit *picker)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    picker->setLocale(chinese);
    // The popup is a window of its own: it takes no locale from the picker.
    // Setting a locale also sets that locale's first day of the week (Sunday
    // in Qt's data for China, and the popup may take the machine's first):
    // Monday is set after it, so every calendar starts the week on Monday.
    if (QCalendarWidget *calendar = picker->calendarWidget()) {
        calendar->setLocale(chinese);
        calendar->setFirstDayOfWeek(Qt::Monday);
    }
}

} // namespace forms
