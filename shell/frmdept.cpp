/*
 * Company settings dialog. FormShow loads the single SDept row into four byte-limited fields and
 * two switches, and remembers whether the row exists. 保存 gathers the fields back into a row and
 * lets settings::checkDept refuse it. It then writes the row in one database action and ends
 * through quitAfterSettings.
 */
#include "shell/frmdept.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/forms.h"
#include "shell/quitaftersettings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmDept::TfrmDept(QWidget *parent) : forms::TDialog(parent)
{
    setObjectName(QStringLiteral("frmDept"));
    setWindowTitle(QStringLiteral("单位信息"));

    auto *box = new QGroupBox(QStringLiteral("单位信息"), this);
    auto *form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Each field is at least 300 pixels wide and capped by byte length: 50 for the name and 100
    // for each footer line.
    auto edit = [box](const char *name, int maxBytes) {
        auto *e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(300);
        forms::limitBytes(e, maxBytes);
        return e;
    };
    Edit1 = edit("Edit1", 50);
    Edit2 = edit("Edit2", 100);
    Edit3 = edit("Edit3", 100);
    Edit4 = edit("Edit4", 100);
    CheckBox1 = new QCheckBox(QStringLiteral("材料出库支持负库存"), box);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("商品出库支持负库存"), box);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));

    form->addRow(QStringLiteral("单位名称："), Edit1);
    form->addRow(new QLabel(QStringLiteral("下面的第一行到第三行对应打印单据的底部"), box));
    form->addRow(QStringLiteral("第  一  行："), Edit2);
    form->addRow(QStringLiteral("第  二  行："), Edit3);
    form->addRow(QStringLiteral("第  三  行："), Edit4);
    auto *switches = new QHBoxLayout;
    switches->addWidget(CheckBox1);
    switches->addWidget(CheckBox2);
    switches->addStretch();
    form->addRow(switches);

    QHBoxLayout *buttons = forms::buttonRow(this, QStringLiteral("保存"), &BitBtn1, &BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfrmDept::FormShow()
{
    ui::guarded(this, [this] {
        settings::DeptRow row;
        m_rowExists = settings::readDept(frmDM->ADOConnection1, &row);
        // Without a row the fields stay empty and the flag stays false, and the save sees that
        // flag.
        if (!m_rowExists)
            return;
        Edit1->setText(row.theName);
        Edit2->setText(row.thePhone);
        Edit3->setText(row.theAdd);
        Edit4->setText(row.theGG);
        // The switches are stored as the settings yes/no values; any stored value other than kYes
        // reads as unticked.
        CheckBox1->setChecked(row.CLFKC == settings::kYes);
        CheckBox2->setChecked(row.SPFKC == settings::kYes);
    });
}

bool TfrmDept::BitBtn1Click()
{
    settings::DeptRow row;
    row.theName = Edit1->text();
    row.thePhone = Edit2->text();
    row.theAdd = Edit3->text();
    row.theGG = Edit4->text();
    // Each switch is written back as kYes or kNo, the same pair FormShow compares against.
    row.CLFKC = CheckBox1->isChecked() ? settings::kYes : settings::kNo;
    row.SPFKC = CheckBox2->isChecked() ? settings::kYes : settings::kNo;
    // Any refusal focuses the name field, whichever rule failed.
    if (const auto refusal = settings::checkDept(row)) {
        ui::info(this, *refusal);
        Edit1->setFocus();
        return false;
    }
    // The existence flag read when the dialog was shown goes to writeDept. A failed action keeps
    // the dialog open and returns false.
    if (!dm::runAction(this, [&](db::Connection &conn) { settings::writeDept(conn, row, m_rowExists); }))
        return false;
    shell::quitAfterSettings(this, settings::kDeptSaved);
    return true;
}
