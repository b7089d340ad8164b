/*
 * Defaults dialog: the constructor lays out nine labelled combo boxes and binds each to a lookup
 * list from the data module. FormShow reads the stored defaults row and, when one exists, selects
 * each combo's stored value. BitBtn1Click collects the nine current values in the same order and
 * writes them with the row id remembered at show time, then hands over to quitAfterSettings. Index
 * i links a label, a combo box and a position in the value list throughout.
 */
#include "shell/forms.h"
#include "shell/frmmrx.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"
#include "shell/quitaftersettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// Pairs a row label with the lookup list its combo box offers.
struct MrxField {
    const char *label;
    dm::Lookup list;
};
// Order matters: entry i gives the label and list of DBLookupComboBox[i] and the position of its
// value in the lists settings::readMRX fills and settings::writeMRX takes; the last two entries
// both use the Worker list.
const MrxField kFields[9] = {
    {"材料仓库：", dm::Lookup::SW_CL}, {"材料分类：", dm::Lookup::ST_CL},   {"材料单位：", dm::Lookup::SU_CL},
    {"商品仓库：", dm::Lookup::SW_SP}, {"商品分类：", dm::Lookup::ST_SP},   {"商品单位：", dm::Lookup::SU_SP},
    {"收  付  款：", dm::Lookup::MType}, {"收付款人：", dm::Lookup::Worker}, {"经  手  人：", dm::Lookup::Worker},
};

} // namespace

TfrmMRX::TfrmMRX(QWidget *parent) : forms::TDialog(parent)
{
    setObjectName(QStringLiteral("frmMRX"));
    setWindowTitle(QStringLiteral("默认项设置"));

    auto *box = new QGroupBox(QStringLiteral("默认项设置"), this);
    auto *form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int i = 0; i < 9; ++i) {
        auto *combo = new QComboBox(box);
        // Object names count from 1 (DBLookupComboBox1 to DBLookupComboBox9) while the array index
        // starts at 0.
        combo->setObjectName(QStringLiteral("DBLookupComboBox%1").arg(i + 1));
        combo->setMinimumWidth(200);
        DBLookupComboBox[i] = combo;
        form->addRow(QString::fromUtf8(kFields[i].label), combo);
    }

    QHBoxLayout *buttons = forms::buttonRow(this, QStringLiteral("保存"), &BitBtn1, &BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    FormCreate();
}

void TfrmMRX::FormCreate()
{
    // The binding runs inside ui::guarded, so an error in one list stops the remaining bindings
    // without leaving the constructor by an exception.
    ui::guarded(this, [this] {
        for (int i = 0; i < 9; ++i)
            dm::bindLookup(DBLookupComboBox[i], kFields[i].list);
    });
}

void TfrmMRX::FormShow()
{
    ui::guarded(this, [this] {
        QStringList values;
        qint64 id = 0;
        // A failed read and a missing row both leave m_id at 0; 0 then means "no row", so
        // myRowExists is false and the combos keep the state their binding gave them.
        m_id = settings::readMRX(frmDM->ADOConnection1, &values, &id) ? id : 0;
        if (m_id == 0)
            return;
        for (int i = 0; i < 9; ++i)
            dm::setLookupValue(DBLookupComboBox[i], values.at(i));
    });
}

bool TfrmMRX::BitBtn1Click()
{
    QStringList values;
    for (QComboBox *combo : DBLookupComboBox)
        values << dm::lookupValue(combo);
    // m_id passes the row read at show time, or 0 when there was none; on failure the method
    // returns false and quitAfterSettings is not called.
    if (!dm::runAction(this, [&](db::Connection &conn) { settings::writeMRX(conn, values, m_id); }))
        return false;
    shell::quitAfterSettings(this, settings::kMRXSaved);
    return true;
}
