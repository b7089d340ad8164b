/*
 * Settings dialog for the two attribute captions of each side. FormShow fills the four fields from
 * the stored rows and records, per side, whether the row was found. 保存 checks the four texts and
 * writes both sides in one database action, passing those flags. It then ends through
 * quitAfterSettings.
 */
#include "shell/frmcs.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/forms.h"
#include "shell/quitaftersettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmCS::TfrmCS(QWidget *parent) : forms::TDialog(parent)
{
    setObjectName(QStringLiteral("frmCS"));
    setWindowTitle(QStringLiteral("参数设置"));

    // Builds one side's group box and hands its two new edits back through the pointer-to-pointer
    // arguments, so the members are set once the lambda returns.
    auto side = [this](const QString &caption, QLineEdit **first, QLineEdit **second, const char *n1, const char *n2) {
        auto *box = new QGroupBox(caption, this);
        auto *form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (auto [edit, name] : {std::pair{first, n1}, std::pair{second, n2}}) {
            *edit = new QLineEdit(box);
            (*edit)->setObjectName(QString::fromLatin1(name));
            forms::limitBytes(*edit, 8);   // four Chinese characters, as "材料型号"
        }
        form->addRow(QStringLiteral("参  数  一："), *first);
        form->addRow(QStringLiteral("参  数  二："), *second);
        return box;
    };
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(side(QStringLiteral("材料参数设置"), &Edit1, &Edit2, "Edit1", "Edit2"));
    layout->addWidget(side(QStringLiteral("商品参数设置"), &Edit3, &Edit4, "Edit3", "Edit4"));

    QHBoxLayout *buttons = forms::buttonRow(this, QStringLiteral("保存"), &BitBtn1, &BitBtn2);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

void TfrmCS::FormShow()
{
    ui::guarded(this, [this] {
        settings::Captions c;
        // The found flags are kept for the save, which passes them to writeCaptions. A side whose
        // row is missing leaves its two fields empty, even though c may still hold the other
        // side's values.
        m_clExists = settings::readCaptions(frmDM->ADOConnection1, settings::kMaterialSide, &c);
        if (m_clExists) {
            Edit1->setText(c.F3);
            Edit2->setText(c.F4);
        }
        m_spExists = settings::readCaptions(frmDM->ADOConnection1, settings::kProductSide, &c);
        if (m_spExists) {
            Edit3->setText(c.F3);
            Edit4->setText(c.F4);
        }
    });
}

bool TfrmCS::BitBtn1Click()
{
    const settings::Captions material{Edit1->text(), Edit2->text()};
    const settings::Captions product{Edit3->text(), Edit4->text()};
    if (const auto refusal = settings::checkCaptions(material, product)) {
        ui::info(this, refusal->text);
        QLineEdit *const edits[] = {Edit1, Edit2, Edit3, Edit4};
        // position indexes the four fields in order: 0 is Edit1 and 3 is Edit4.
        edits[refusal->position]->setFocus();
        return false;
    }
    // Both sides are written in the same action, so a failure on the product side also leaves the
    // material row as it was.
    const bool saved = dm::runAction(this, [&](db::Connection &conn) {
        settings::writeCaptions(conn, settings::kMaterialSide, material, m_clExists);
        settings::writeCaptions(conn, settings::kProductSide, product, m_spExists);
    });
    if (!saved)
        return false;
    // Reached only after a successful write; a refusal or a failed action keeps the dialog open.
    shell::quitAfterSettings(this, settings::kCSSaved);
    return true;
}
