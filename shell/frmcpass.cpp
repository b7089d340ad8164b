#include "shell/frmcpass.h"

#include "platform/msgbox.h"
#include "platform/password.h"
#include "shell/datamodule/dm.h"
#include "shell/forms.h"
#include "shell/runtime.h"
#include "shell/startup.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
    bool changed = false;
    dm::runAction(this, [&] {
        rt.theSQL = QStringLiteral("SELECT ID, thePass FROM SUser WHERE (theName = ?)");
        db::Query q(frmDM->ADOConnection1);
        q.open(rt.theSQL, {rt.theUserName});
        bool oldOk = false;
        for (q.first(); !q.eof() && !oldOk; q.next())
            oldOk = pw::verify(q.field(QStringLiteral("thePass")), Edit1->text());
        if (!oldOk) {
            ui::info(this, QStringLiteral("原密码 错误，请重新录入！"));
            Edit1->clear();
            Edit1->setFocus();
            return;
        }
        if (Edit2->text() == Edit1->text()) {
            ui::info(this, QStringLiteral("新密码 不能和 原密码 一致，请重新录入！"));
            Edit2->clear();
            Edit2->setFocus();
            return;
        }
        if (Edit2->text() != Edit3->text()) {
            ui::info(this, QStringLiteral("新密码 和 确认密码 不一致，请重新录入！"));
            Edit2->clear();
            Edit3->clear();
            Edit2->setFocus();
            return;
        }
        frmDM->myESQL(QStringLiteral("UPDATE SUser SET thePass = ? WHERE (theName = ?)"),
                      {pw::hash(Edit3->text()), rt.theUserName});
        changed = true;
    });
    if (!changed)
        return false;
    ui::info(this, QStringLiteral("密码修改成功，请重新打开软件！"));
    app::endProgram();
    return true;
}
