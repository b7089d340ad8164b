/*
 * Implements the entry form for one item of a given side, material or product, with fields at
 * fixed positions. The constructor binds the category and unit lists and preselects the side's
 * defaults. myNew blanks the form for a new record with a generated code; myLoad fills it from the
 * row whose ID is myID. Saving collects the fields through record() and hands a RecordSave to
 * md::saveRecord. That save checks and writes through the write callback, emits saved, and, when a
 * caller waits, writes the item into the caller's grid. m_side is a reference, so the side object
 * must outlive the form.
 */
#include "masterdata/frmitem_in.h"

#include "masterdata/recordfields.h"
#include "masterdata/recordsave.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"
#include "shell/datamodule/runvalues.h"
#include "shell/datamodule/statements.h"
#include "shell/figurefield.h"
#include "shell/forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

TfrmItem_In::TfrmItem_In(const md::ItemSide &side, QWidget *owner) : md::TRecordForm(owner), m_side(side)
{
    const QString w = side.word;
    // Materials get the object name frmCL_In; every other kind gets frmSP_In.
    setObjectName(side.kind == md::ItemKind::Material ? QStringLiteral("frmCL_In") : QStringLiteral("frmSP_In"));
    setWindowTitle(side.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(516, 288);

    GroupBox1 = new QGroupBox(w + QStringLiteral("信息"), this);
    GroupBox1->setGeometry(16, 8, 465, 185);

    DBLookupComboBox1 = new QComboBox(GroupBox1);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    md::placeField(GroupBox1, w + QStringLiteral("分类："), DBLookupComboBox1, 80, 20, 145);
    Edit1 = md::textField(GroupBox1, "Edit1", 16);
    md::placeField(GroupBox1, w + QStringLiteral("编号："), Edit1, 304, 20, 145);
    Edit2 = md::textField(GroupBox1, "Edit2", 60);
    md::placeField(GroupBox1, w + QStringLiteral("名称："), Edit2, 80, 52, 369);
    Edit3 = md::textField(GroupBox1, "Edit3", 20);
    md::placeField(GroupBox1, QString(), Edit3, 80, 84, 145, &Label3);
    Edit4 = md::textField(GroupBox1, "Edit4", 20);
    md::placeField(GroupBox1, QString(), Edit4, 304, 84, 145, &Label4);
    DBLookupComboBox2 = new QComboBox(GroupBox1);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    md::placeField(GroupBox1, QStringLiteral("单位："), DBLookupComboBox2, 80, 116, 145);
    Edit5 = new QLineEdit(GroupBox1);
    Edit5->setObjectName(QStringLiteral("Edit5"));
    // Edit5KeyPress: digits and the point only, within the number rule.
    forms::figureField(Edit5, QStringLiteral("单价"));
    md::placeField(GroupBox1, QStringLiteral("单价："), Edit5, 304, 116, 145);
    Edit6 = md::textField(GroupBox1, "Edit6", 100);
    md::placeField(GroupBox1, QStringLiteral("备注："), Edit6, 80, 148, 369);

    // The continuous-add box and the save and close buttons come from the shared save row;
    // prepareForCaller later hides the box.
    const md::SaveRow row = md::saveRow(this, 288);
    CheckBox1 = row.another;
    BitBtn1 = row.save;
    BitBtn2 = row.close;
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

    // FormCreate
    Label3->setText(side.f3Caption() + QStringLiteral("："));
    Label4->setText(side.f4Caption() + QStringLiteral("："));
    // The lookups are bound before values are set on them. defType and defUnit are member pointers
    // into rt, so each side reads its own default from the same runtime values.
    ui::guarded(this, [this] {
        dm::bindLookup(DBLookupComboBox1, m_side.categories);
        dm::bindLookup(DBLookupComboBox2, m_side.units);
        dm::setLookupValue(DBLookupComboBox1, rt.*m_side.defType);
        dm::setLookupValue(DBLookupComboBox2, rt.*m_side.defUnit);
    });
}

void TfrmItem_In::prepareForCaller(const md::ItemCaller &caller, md::LineGridTarget *opener)
{
    // A waiting caller wants exactly one item, so continuous add is disabled and hidden.
    setWindowTitle(QStringLiteral("新增 ") + m_side.word);
    m_caller = caller;
    // A non-empty myFrom is what makes BitBtn1Click set the toCaller step.
    myFrom = QString::fromLatin1(caller.from);
    // writeToCaller reads this back and does nothing when get() yields null.
    m_opener.reset(opener);
    CheckBox1->setEnabled(false);
    CheckBox1->setVisible(false);
}

void TfrmItem_In::myNew()
{
    // ID "0" marks a new record for checkItem and saveItem.
    myID = QStringLiteral("0");
    // The code is the next number dm::myNum gives for the side's table and prefix. The category
    // and unit boxes are not reset, so they keep their current choice.
    Edit1->setText(dm::myNum(frmDM->ADOConnection1, m_side.table, m_side.prefix));
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    Edit6->clear();
}

void TfrmItem_In::myLoad()
{
    const QString sql = QStringLiteral("SELECT theType, theNum, theName, theF3, theF4, theUnit, thePrice, Remark FROM %1 "
                                       "WHERE (ID = ?) ")
                            .arg(m_side.table);
    db::Query q(frmDM->ADOConnection1);
    q.open(sql, {myID.toLongLong()});
    // If the row is gone or the ID matches nothing, the form falls back to a blank new record with
    // myID "0".
    if (q.recordCount() != 1) {
        myNew();
        return;
    }
    // Only the code and name as loaded are kept, so a row deleted meanwhile is named by its stored
    // values, not by what was typed.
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
    const md::ItemRecord rec = record();
    md::RecordSave save;
    save.table = m_side.table;
    // The deletion message is built from the loaded code and name in m_shown.
    save.gone = md::deletedItemText(m_side.word, m_shown.theNum, m_shown.theName);
    save.write = [&](db::Connection &conn) {
        if (const auto refusal = md::checkItem(conn, m_side, rec, myID)) {
            // This array's order must match md::ItemField, because int(refusal->field) indexes it;
            // for example, index 2 focuses Edit2, the name.
            QWidget *focus[] = {DBLookupComboBox1, Edit1, Edit2, Edit3, Edit4, DBLookupComboBox2, Edit5, Edit6};
            throw ui::Refusal(told(*refusal), refusal->moveFocus ? focus[int(refusal->field)] : nullptr);
        }
        return md::saveItem(conn, m_side, rec, myID);
    };
    save.saved = [this](const QString &id) { emit saved(id); };
    // The caller step is added only when the form was opened for a waiting caller.
    if (!myFrom.isEmpty())
        save.toCaller = [&](const QString &id) { writeToCaller(rec, id); };
    save.done = m_side.word + QStringLiteral("信息 保存成功！");
    save.another = CheckBox1;
    // After a continuous-add save, entry resumes at the name box.
    save.next = [this] { Edit2->setFocus(); };
    md::saveRecord(*this, save);
}

QString TfrmItem_In::told(const md::Refusal<md::ItemField> &refusal) const
{
    // A category or unit not chosen from a list that is still empty (a
    // fresh database): the clerk is also told where they are added.
    const bool type = refusal.field == md::ItemField::Type;
    // Only refusals of the category or unit get extra text; all others pass through unchanged.
    if (!type && refusal.field != md::ItemField::Unit)
        return refusal.text;
    // A list with entries means the clerk simply chose none. Only an empty list adds a hint naming
    // the list (for example "材料分类") and the side's form where entries are added.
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
    // An empty price is sent as "0" so the caller's line receives a number.
    item.price = rec.thePrice.isEmpty() ? QStringLiteral("0") : rec.thePrice;
    item.id = id;
    // A new item has no stock row yet: the stock cell is left as it is.
    md::writeItemLine(*target, m_caller.grid, target->currentRow(m_caller.grid), item, false);
    // The grid's totals are recomputed after the line is written.
    md::sumGrid(*target, m_caller.grid);
}
