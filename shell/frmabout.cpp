/*
 * A plain About dialog. A form shows three read-only labels: the product title, the version
 * followed by the edition, and the company from the run values. Below them a single centred OK
 * button accepts the dialog.
 */
#include "shell/frmabout.h"

#include "shell/datamodule/runvalues.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Points at the dialog while it exists; being a QPointer, it turns null by itself once the dialog
// is destroyed.
QPointer<TfrmAbout> frmAbout;

TfrmAbout::TfrmAbout(QWidget *parent) : QDialog(parent)
{
    frmAbout = this;
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    resize(350, 250);

    auto *box = new QGroupBox(QStringLiteral("软件信息"), this);
    auto *form = new QFormLayout(box);
    form->setVerticalSpacing(18);
    Label2 = new QLabel(dm::kTitle, box);
    // Version and edition are joined by a single space.
    Label4 = new QLabel(rt.theVersion + QLatin1Char(' ') + rt.theEdition, box);
    Label6 = new QLabel(rt.theCompany, box);
    form->addRow(QStringLiteral("软件名称："), Label2);
    form->addRow(QStringLiteral("产品版本："), Label4);
    form->addRow(QStringLiteral("使用单位："), Label6);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BitBtn1"));
    ok->setDefault(true);
    // OK only accepts: nothing is read back from the dialog.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box, 1);
    layout->addLayout(buttons);
}
