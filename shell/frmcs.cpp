#include "shell/frmcs.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/forms.h"
#include "shell/quitaftersettings.h"
#include "shell/runtime.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace settings {

bool readCaptions(db::Connection &conn, const QString &side, Captions *captions)
{
    rt.theSQL = QStringLiteral("SELECT F3, F4 FROM SCS WHERE (theT = ?)");
    db::Query q(conn);
    q.open(rt.theSQL, {side});
    if (q.recordCount() != 1)
        return false;
    captions->F3 = q.field(QStringLiteral("F3"));
    captions->F4 = q.field(QStringLiteral("F4"));
    return true;
}

void writeCaptions(db::Connection &conn, const QString &side, const Captions &captions, bool rowExists)
{
    if (rowExists) {
        rt.theSQL = QStringLiteral("UPDATE SCS SET F3 = ?, F4 = ? WHERE (theT = ?)");
        conn.exec(rt.theSQL, {captions.F3, captions.F4, side});
        return;
    }
    rt.theSQL = QStringLiteral("INSERT INTO SCS (F1, F2, F3, F4, F5, F6, F7, F8, theT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    conn.exec(rt.theSQL, {side + QStringLiteral("编号"), side + QStringLiteral("名称"), captions.F3, captions.F4,
                          QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"),
                          QStringLiteral("金额"), side});
}

} // namespace settings

TfrmCS::TfrmCS(QWidget *parent) : forms::TDialog(parent)
{
    setObjectName(QStringLiteral("frmCS"));
    setWindowTitle(QStringLiteral("参数设置"));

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
    const std::pair<QLineEdit *, const char *> required[] = {
        {Edit1, "材料 参数一 不能为空！"},
        {Edit2, "材料 参数二 不能为空！"},
        {Edit3, "商品 参数一 不能为空！"},
        {Edit4, "商品 参数二 不能为空！"},
    };
    for (const auto &[edit, message] : required) {
        if (edit->text().isEmpty()) {
            ui::info(this, QString::fromUtf8(message));
            edit->setFocus();
            return false;
        }
    }
    const bool saved = dm::runAction(this, [this] {
        settings::writeCaptions(frmDM->ADOConnection1, settings::kMaterialSide, {Edit1->text(), Edit2->text()},
                                m_clExists);
        settings::writeCaptions(frmDM->ADOConnection1, settings::kProductSide, {Edit3->text(), Edit4->text()},
                                m_spExists);
    });
    if (!saved)
        return false;
    app::quitAfterSettings(this, settings::kCSSaved);
    return true;
}
