#include "masterdata/frmitem_in.h"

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

// Label 64 pixels left of its control, one row of the group box.
void place(QWidget *box, const QString &caption, QWidget *control, int x, int y, int width, QLabel **label = nullptr)
{
    auto *l = new QLabel(caption, box);
    l->setGeometry(x - 64, y + 3, 62, 16);
    control->setGeometry(x, y, width, 21);
    if (label)
        *label = l;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int maxBytes)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    forms::limitBytes(e, maxBytes);
    return e;
}

} // namespace

TfrmItem_In::TfrmItem_In(const md::ItemSide &side, QWidget *owner) : md::TRecordForm(owner), m_side(side)
{
    const QString w = side.word;
    setObjectName(side.kind == md::ItemKind::Material ? QStringLiteral("frmCL_In") : QStringLiteral("frmSP_In"));
    setWindowTitle(side.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(516, 288);

    GroupBox1 = new QGroupBox(w + QStringLiteral("信息"), this);
    GroupBox1->setGeometry(16, 8, 465, 185);

    DBLookupComboBox1 = new QComboBox(GroupBox1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    place(GroupBox1, w + QStringLiteral("分类："), DBLookupComboBox1, 80, 20, 145);
    Edit1 = lineEdit(GroupBox1, "Edit1", 16);
    place(GroupBox1, w + QStringLiteral("编号："), Edit1, 304, 20, 145);
    Edit2 = lineEdit(GroupBox1, "Edit2", 60);
    place(GroupBox1, w + QStringLiteral("名称："), Edit2, 80, 52, 369);
    Edit3 = lineEdit(GroupBox1, "Edit3", 20);
    place(GroupBox1, QString(), Edit3, 80, 84, 145, &Label3);
    Edit4 = lineEdit(GroupBox1, "Edit4", 20);
    place(GroupBox1, QString(), Edit4, 304, 84, 145, &Label4);
    DBLookupComboBox2 = new QComboBox(GroupBox1);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    place(GroupBox1, QStringLiteral("单位："), DBLookupComboBox2, 80, 116, 145);
    Edit5 = new QLineEdit(GroupBox1);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    // Edit5KeyPress: digits and the point only, within the number rule.
    forms::figureField(Edit5, QStringLiteral("单价"));
    place(GroupBox1, QStringLiteral("单价："), Edit5, 304, 116, 145);
    Edit6 = lineEdit(GroupBox1, "Edit6", 100);
    place(GroupBox1, QStringLiteral("备注："), Edit6, 80, 148, 369);

    CheckBox1 = new QCheckBox(QStringLiteral("连续新增"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(96, 212, 97, 17);
    CheckBox1->setChecked(true);
    BitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(288, 208, 75, 25);
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(392, 208, 75, 25);
    BitBtn2->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    Label3->setText(side.f3Caption() + QStringLiteral("："));
    Label4->setText(side.f4Caption() + QStringLiteral("："));
    ui::guarded(this, [this] {
        dm::bindLookup(DBLookupComboBox1, m_side.categories);
        dm::bindLookup(DBLookupComboBox2, m_side.units);
        dm::setLookupValue(DBLookupComboBox1, rt.*m_side.defType);
        dm::setLookupValue(DBLookupComboBox2, rt.*m_side.defUnit);
    });
}

void TfrmItem_In::prepareForCaller(const md::ItemCaller &caller, md::LineGridTarget *opener)
{
    setWindowTitle(QStringLiteral("新增 ") + m_side.word);
    m_caller = caller;
    myFrom = QString::fromLatin1(caller.from);
    m_opener.reset(opener);
    CheckBox1->setEnabled(false);
    CheckBox1->setVisible(false);
}

void TfrmItem_In::myNew()
{
    myID = QStringLiteral("0");
    Edit1->setText(frmDM->myNum(m_side.table, m_side.prefix));
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    Edit6->clear();
}

void TfrmItem_In::myLoad()
{
    rt.theSQL = QStringLiteral("SELECT theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark FROM %1 "
                               "WHERE (ID = ?) ")
                    .arg(m_side.table);
    db::Query q(frmDM->ADOConnection1);
    q.open(rt.theSQL, {myID.toLongLong()});
    if (q.recordCount() != 1) {
        myNew();
        return;
    }
    m_shown.theNum = q.field(QStringLiteral("theNum"));
    m_shown.theName = q.field(QStringLiteral("theName"));
    dm::setLookupValue(DBLookupComboBox1, q.field(QStringLiteral("theType")));
    Edit1->setText(q.field(QStringLiteral("theNum")));
    Edit2->setText(q.field(QStringLiteral("theName")));
    Edit3->setText(q.field(QStringLiteral("theF3")));
    Edit4->setText(q.field(QStringLiteral("theF4")));
    dm::setLookupValue(DBLookupComboBox2, q.field(QStringLiteral("theUnit")));
    Edit5->setText(q.field(QStringLiteral("thePrice")));
    Edit6->setText(q.field(QStringLiteral("Remark")));
}

md::ItemRecord TfrmItem_In::record() const
{
    md::ItemRecord r;
    r.theType = dm::lookupValue(DBLookupComboBox1);
    r.theNum = Edit1->text();
    r.theName = Edit2->text();
    r.theF3 = Edit3->text();
    r.theF4 = Edit4->text();
    r.theUnit = dm::lookupValue(DBLookupComboBox2);
    r.thePrice = Edit5->text();
    r.Remark = Edit6->text();
    return r;
}

void TfrmItem_In::BitBtn1Click()
{
    if (forms::tellRefusedFigure(this))
        return;
    const md::ItemRecord rec = record();
    const bool wasNew = md::isNewRecord(myID);
    QString id;
    // One transaction: the item edited must still be live (another copy
    // may have deleted it while the form was open), then the checks in the
    // form's order, then the write. A refusal is shown after the rollback.
    if (!dm::runAction(this, [&] {
            if (!wasNew)
                md::requireLive(m_side.table, myID.toLongLong(),
                                md::deletedItemText(m_side.word, m_shown.theNum, m_shown.theName));
            if (const auto refusal = md::checkItem(m_side, rec, myID)) {
                QWidget *focus[] = {DBLookupComboBox1, Edit1, Edit2, Edit3, Edit4, DBLookupComboBox2, Edit5, Edit6};
                throw ui::Refusal(told(*refusal), refusal->moveFocus ? focus[int(refusal->field)] : nullptr);
            }
            id = md::saveItem(m_side, rec, myID);
        }))
        return;
    emit saved(id);

    if (!myFrom.isEmpty()) {
        ui::guarded(this, [&] { writeToCaller(rec, id); });
        accept();
        return;
    }
    ui::info(this, m_side.word + QStringLiteral("信息 保存成功！"));
    if (!wasNew || !CheckBox1->isChecked()) {
        accept();
        return;
    }
    ui::guarded(this, [this] { myNew(); });
    Edit2->setFocus();
}

QString TfrmItem_In::told(const md::Refusal<md::ItemField> &refusal) const
{
    // A category or unit not chosen from a list that is still empty (a
    // fresh database): the clerk is also told where they are added.
    const bool type = refusal.field == md::ItemField::Type;
    if (!type && refusal.field != md::ItemField::Unit)
        return refusal.text;
    if ((type ? DBLookupComboBox1 : DBLookupComboBox2)->count() > 0)
        return refusal.text;
    return md::emptyListText(refusal.text, m_side.word + (type ? QStringLiteral("分类") : QStringLiteral("单位")),
                             type ? m_side.categoryForm : m_side.unitForm);
}

void TfrmItem_In::writeToCaller(const md::ItemRecord &rec, const QString &id)
{
    md::LineGridTarget *target = m_opener.get();
    if (!target)
        return;
    md::PickedItem item;
    item.code = rec.theNum;
    item.name = rec.theName;
    item.f3 = rec.theF3;
    item.f4 = rec.theF4;
    item.unit = rec.theUnit;
    item.price = rec.thePrice.isEmpty() ? QStringLiteral("0") : rec.thePrice;
    item.id = id;
    // A new item has no stock row yet: the stock cell is left as it is.
    md::writeItemLine(*target, m_caller.grid, target->currentRow(m_caller.grid), item, false);
    md::sumGrid(*target, m_caller.grid);
}
