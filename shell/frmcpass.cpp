/*
 * Password-change dialog. The three masked fields go to users::changePassword inside one database
 * action. A refusal is turned into an exception so the action rolls back before the message shows.
 * The field the refusal names is then cleared and focused, and on success the program ends.
 */
#include "shell/frmcpass.h"

#include "platform/msgbox.h"
#include "shell/users.h"
#include "shell/datamodule/dm.h"
#include "shell/forms.h"
#include "shell/endprogram.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Points at the open dialog; as a QPointer it becomes null once the dialog is destroyed.
QPointer<TfrmCPass> frmCPass;

TfrmCPass::TfrmCPass(QWidget *parent) : QDialog(parent)
{
    frmCPass = this;
    setObjectName(QStringLiteral("frmCPass"));
    setWindowTitle(QStringLiteral("修改密码"));

    auto *box = new QGroupBox(QStringLiteral("修改密码"), this);
    auto *form = new QFormLayout(box);
    Edit1 = new QLineEdit(box);
    Edit2 = new QLineEdit(box);
    Edit3 = new QLineEdit(box);
    for (QLineEdit *e : {Edit1, Edit2, Edit3})
        forms::makePasswordField(e, 12);
    form->addRow(QStringLiteral("原  密  码："), Edit1);
    form->addRow(QStringLiteral("新  密  码："), Edit2);
    form->addRow(QStringLiteral("确认密码："), Edit3);

    QHBoxLayout *buttons = forms::buttonRow(this, QStringLiteral("保存"), &BitBtn1, &BitBtn2, false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);
    setMinimumWidth(300);
}

bool TfrmCPass::BitBtn1Click()
{
    users::Outcome out;
    // Checked and written in one action; a refusal is shown after the
    // rollback, never while the database is locked.
    const bool changed = dm::runAction(this, [&](db::Connection &conn) {
        // out is captured by reference, so the outcome is still readable after runAction returns,
        // including after a refusal.
        out = users::changePassword(conn, Edit1->text(), Edit2->text(), Edit3->text());
        if (out.kind == users::Outcome::Refused)
            throw ui::Refusal(out.text);
    });
    // A wrong old password clears and focuses the old-password field. A wrong confirmation clears
    // that field, then falls through to clear and focus the new-password field, as any other
    // refused field does.
    if (out.kind == users::Outcome::Refused) {
        switch (out.field) {
        case users::Field::OldPassword:
            Edit1->clear();
            Edit1->setFocus();
            break;
        case users::Field::Confirmation:
            Edit3->clear();
            [[fallthrough]];
        default:
            Edit2->clear();
            Edit2->setFocus();
            break;
        }
    }
    // Success needs both an action that completed and an outcome that reports done; only then does
    // the program end, so the user logs in again with the new password.
    if (!changed || !out.done())
        return false;
    ui::info(this, QStringLiteral("密码修改成功，请重新打开软件！"));
    shell::endProgram();
    return true;
}
