/*
 * Implements the entry form for a trading partner: name, type, contact, phone, address, remark and
 * the receivable and payable balances. myNew blanks the form with ID "0"; myLoad fills it from the
 * SUnits row with ID myID. record() gathers the boxes, and BitBtn1Click passes a RecordSave to
 * md::saveRecord. When the form is opened for a waiting caller, prepareForCaller presets the type
 * to the caller's side word, and the saved partner is written back to the opener.
 */
#include "masterdata/frmunits_in.h"

#include "masterdata/recordfields.h"
#include "masterdata/recordsave.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"
#include "shell/figurefield.h"
#include "shell/forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

// Balance boxes: digits and the point only, within the number rule.
QLineEdit *amountEdit(QWidget *parent, const char *name, const QString &label)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    // The label is passed to figureField together with the box.
    forms::figureField(e, label);
    return e;
}

} // namespace

TfrmUnits_In::TfrmUnits_In(QWidget *owner) : md::TRecordForm(owner)
{
    setObjectName(QStringLiteral("frmUnits_In"));
    setWindowTitle(QStringLiteral("往来单位录入"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(646, 286);

    GroupBox1 = new QGroupBox(QStringLiteral("往来单位信息"), this);
    GroupBox1->setGeometry(16, 8, 593, 185);
    Edit1 = md::textField(GroupBox1, "Edit1", 60);
    md::placeField(GroupBox1, QStringLiteral("单位名称："), Edit1, 80, 20, 321);
    DBLookupComboBox1 = new QComboBox(GroupBox1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    md::placeField(GroupBox1, QStringLiteral("单位类型："), DBLookupComboBox1, 480, 20, 97);
    Edit2 = md::textField(GroupBox1, "Edit2", 20);
    md::placeField(GroupBox1, QStringLiteral("联系人："), Edit2, 80, 52, 209);
    Edit3 = md::textField(GroupBox1, "Edit3", 40);
    md::placeField(GroupBox1, QStringLiteral("联系电话："), Edit3, 368, 52, 209);
    Edit4 = md::textField(GroupBox1, "Edit4", 60);
    md::placeField(GroupBox1, QStringLiteral("地址："), Edit4, 80, 84, 497);
    Edit5 = md::textField(GroupBox1, "Edit5", 100);
    md::placeField(GroupBox1, QStringLiteral("备注："), Edit5, 80, 116, 497);
    Edit6 = amountEdit(GroupBox1, "Edit6", QStringLiteral("应收金额"));
    md::placeField(GroupBox1, QStringLiteral("应收金额："), Edit6, 80, 148, 209);
    Edit7 = amountEdit(GroupBox1, "Edit7", QStringLiteral("应付金额"));
    md::placeField(GroupBox1, QStringLiteral("应付金额："), Edit7, 368, 148, 209);

    const md::SaveRow row = md::saveRow(this, 416);
    CheckBox1 = row.another;
    BitBtn1 = row.save;
    BitBtn2 = row.close;
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // FormCreate: no type is preselected.
    ui::guarded(this, [this] { dm::DBComSUType(DBLookupComboBox1); });
}

void TfrmUnits_In::prepareForCaller(const md::PartnerCaller &caller, md::PartnerTarget *opener)
{
    // The caller and opener are stored first. The type is then preset to the caller's side word,
    // so the new partner belongs to the side the caller needs.
    m_caller = caller;
    myFrom = QString::fromLatin1(caller.from);
    m_opener.reset(opener);
    setWindowTitle(QStringLiteral("新增 ") + caller.sideWord());
    dm::setLookupValue(DBLookupComboBox1, caller.sideWord());
    // Continuous add is unticked and hidden, because one partner goes back to the caller.
    CheckBox1->setChecked(false);
    CheckBox1->setVisible(false);
}

void TfrmUnits_In::myNew()
{
    myID = QStringLiteral("0");
    // The type combo is not cleared and keeps its current choice; focus goes to the name.
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    Edit1->setFocus();
}

void TfrmUnits_In::myLoad()
{
    const QString sql = QStringLiteral("SELECT theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF "
                                       "FROM SUnits WHERE (ID = ?) ");
    db::Query q(frmDM->ADOConnection1);
    q.open(sql, {myID.toLongLong()});
    // A missing row or an unmatched ID falls back to a blank new record with myID "0".
    if (q.recordCount() != 1) {
        myNew();
        return;
    }
    // The name as loaded is kept, so a partner deleted meanwhile is named by its stored name.
    m_shownName = q.field(QStringLiteral("theName"));
    Edit1->setText(m_shownName);
    Edit2->setText(q.field(QStringLiteral("thePro")));
    Edit3->setText(q.field(QStringLiteral("thePhone")));
    Edit4->setText(q.field(QStringLiteral("theAdd")));
    Edit5->setText(q.field(QStringLiteral("Remark")));
    Edit6->setText(q.field(QStringLiteral("theYS")));
    Edit7->setText(q.field(QStringLiteral("theYF")));
    dm::setLookupValue(DBLookupComboBox1, q.field(QStringLiteral("theType")));
    // Loaded balances are shown but locked, so record() reads them back as loaded.
    Edit6->setEnabled(false);
    Edit7->setEnabled(false);
    // Continuous add is hidden when editing an existing partner.
    CheckBox1->setVisible(false);
}

md::PartnerRecord TfrmUnits_In::record() const
{
    md::PartnerRecord r;
    r.theType = dm::lookupValue(DBLookupComboBox1);
    r.theName = Edit1->text();
    r.thePro = Edit2->text();
    r.thePhone = Edit3->text();
    r.theAdd = Edit4->text();
    r.Remark = Edit5->text();
    r.theYS = Edit6->text();
    r.theYF = Edit7->text();
    return r;
}

void TfrmUnits_In::BitBtn1Click()
{
    const md::PartnerRecord rec = record();
    md::RecordSave save;
    save.table = QStringLiteral("SUnits");
    save.gone = md::deletedPartnerText(m_shownName);
    save.write = [&](db::Connection &conn) {
        if (const auto refusal = md::checkPartner(conn, rec, myID)) {
            // This array's order must match md::PartnerField, because int(refusal->field) indexes
            // it; index 0 focuses the name and index 1 the type.
            QWidget *focus[] = {Edit1, DBLookupComboBox1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
            throw ui::Refusal(refusal->text, refusal->moveFocus ? focus[int(refusal->field)] : nullptr);
        }
        return md::savePartner(conn, rec, myID);
    };
    save.saved = [this](const QString &id) { emit saved(id); };
    if (!myFrom.isEmpty())
        save.toCaller = [&](const QString &id) {
            // The partner is written back only if the opener is still reachable.
            if (md::PartnerTarget *target = m_opener.get())
                md::writePartner(*target, m_caller, id, rec.theName, rec.thePro, rec.thePhone, rec.theAdd);
        };
    save.done = QStringLiteral("往来单位 保存成功！");
    save.another = CheckBox1;
    md::saveRecord(*this, save);
}
