#include "shell/forms.h"

#include "shell/datamodule/gbk.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QShowEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QValidator>

namespace forms {

namespace {

QHash<QString, Factory> &factories()
{
    static QHash<QString, Factory> f;
    return f;
}

class GbkLengthValidator : public QValidator {
public:
    GbkLengthValidator(int maxBytes, QObject *parent) : QValidator(parent), m_max(maxBytes) {}
    State validate(QString &input, int &) const override
    {
        return dm::gbkLength(input) <= m_max ? Acceptable : Invalid;
    }
    void fixup(QString &input) const override { input = dm::gbkLeft(input, m_max); }

private:
    int m_max;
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
    dialog->exec();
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
    sub->setWindowIcon(QIcon());
    sub->showMaximized();
    return sub;
}

void limitBytes(QLineEdit *edit, int maxBytes)
{
    edit->setMaxLength(maxBytes);
    edit->setValidator(new GbkLengthValidator(maxBytes, edit));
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

} // namespace forms
