#include "masterdata/frmunits_in.h"

#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"
#include "shell/figurefield.h"
#include "shell/forms.h"
#include "shell/runtime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace {

void place(QWidget *box, const QString &caption, QWidget *control, int x, int y, int width)
{
    auto *l = new QLabel(caption, box);
    l->setGeometry(x - 64, y + 3, 62, 16);
    control->setGeometry(x, y, width, 21);
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int maxBytes)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    forms::limitBytes(e, maxBytes);
    return e;
}

// Balance boxes: digits and the point only, within the number rule.
QLineEdit *amountEdit(QWidget *parent, const char *name, const QString &label)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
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
    Edit1 = lineEdit(GroupBox1, "Edit1", 60);
    place(GroupBox1, QStringLiteral("单位名称："), Edit1, 80, 20, 321);
    DBLookupComboBox1 = new QComboBox(GroupBox1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    place(GroupBox1, QStringLiteral("单位类型："), DBLookupComboBox1, 480, 20, 97);
    Edit2 = lineEdit(GroupBox1, "Edit2", 20);
    place(GroupBox1, QStringLiteral("联系人："), Edit2, 80, 52, 209);
    Edit3 = lineEdit(GroupBox1, "Edit3", 40);
    place(GroupBox1, QStringLiteral("联系电话："), Edit3, 368, 52, 209);
    Edit4 = lineEdit(GroupBox1, "Edit4", 60);
    place(GroupBox1, QStringLiteral("地址："), Edit4, 80, 84, 497);
    Edit5 = lineEdit(GroupBox1, "Edit5", 100);
    place(GroupBox1, QStringLiteral("备注："), Edit5, 80, 116, 497);
    Edit6 = amountEdit(GroupBox1, "Edit6", QStringLiteral("应收金额"));
    place(GroupBox1, QStringLiteral("应收金额："), Edit6, 80, 148, 209);
    Edit7 = amountEdit(GroupBox1, "Edit7", QStringLiteral("应付金额"));
    place(GroupBox1, QStringLiteral("应付金额："), Edit7, 368, 148, 209);

    CheckBox1 = new QCheckBox(QStringLiteral("连续新增"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(96, 212, 97, 17);
    CheckBox1->setChecked(true);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(416, 208, 75, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(520, 208, 75, 25);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate: no type is preselected.
    ui::guarded(this, [this] { dm::DBComSUType(DBLookupComboBox1); });
}

void TfrmUnits_In::prepareForCaller(const md::PartnerCaller &caller, md::PartnerTarget *opener)
{
    m_caller = caller;
    myFrom = QString::fromLatin1(caller.from);
    m_opener.reset(opener);
    setWindowTitle(QStringLiteral("新增 ") + caller.sideWord());
    dm::setLookupValue(DBLookupComboBox1, caller.sideWord());
    CheckBox1->setChecked(false);
    CheckBox1->setVisible(false);
}

void TfrmUnits_In::myNew()
{
    myID = QStringLiteral("0");
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    Edit1->setFocus();
}

void TfrmUnits_In::myLoad()
{
    rt.theSQL = QStringLiteral("SELECT theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF "
                               "FROM SUnits WHERE (ID = ?) ");
    db::Query q(frmDM->ADOConnection1);
    q.open(rt.theSQL, {myID.toLongLong()});
    if (q.recordCount() != 1) {
        myNew();
        return;
    }
    m_shownName = q.field(QStringLiteral("theName"));
    Edit1->setText(m_shownName);
    Edit2->setText(q.field(QStringLiteral("thePro")));
    Edit3->setText(q.field(QStringLiteral("thePhone")));
    Edit4->setText(q.field(QStringLiteral("theAdd")));
    Edit5->setText(q.field(QStringLiteral("Remark")));
    Edit6->setText(q.field(QStringLiteral("theYS")));
    Edit7->setText(q.field(QStringLiteral("theYF")));
    dm::setLookupValue(DBLookupComboBox1, q.field(QStringLiteral("theType")));
    Edit6->setEnabled(false);
    Edit7->setEnabled(false);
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
    if (forms::tellRefusedFigure(this))
        return;
    const md::PartnerRecord rec = record();
    const bool wasNew = md::isNewRecord(myID);
    QString id;
    // One transaction: the partner edited must still be live (another copy
    // may have deleted it while the form was open), then the checks in the
    // form's order, then the write. A refusal is shown after the rollback.
    if (!dm::runAction(this, [&] {
            if (!wasNew)
                md::requireLive(QStringLiteral("SUnits"), myID.toLongLong(), md::deletedPartnerText(m_shownName));
            if (const auto refusal = md::checkPartner(rec, myID)) {
                QWidget *focus[] = {Edit1, DBLookupComboBox1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7};
                throw ui::Refusal(refusal->text, refusal->moveFocus ? focus[int(refusal->field)] : nullptr);
            }
            id = md::savePartner(rec, myID);
        }))
        return;
    emit saved(id);

    if (!myFrom.isEmpty()) {
        if (md::PartnerTarget *target = m_opener.get())
            ui::guarded(this, [&] {
                md::writePartner(*target, m_caller, id, rec.theName, rec.thePro, rec.thePhone, rec.theAdd);
            });
        accept();
        return;
    }
    ui::info(this, QStringLiteral("往来单位 保存成功！"));
    if (!wasNew || !CheckBox1->isChecked()) {
        accept();
        return;
    }
    myNew();
}
