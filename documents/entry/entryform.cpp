/*
 * Holds the parts of the entry dialog that follow from its description row: how the form is built,
 * mapping Ctl values to widgets, clearing it for a new document, filling it from a product order,
 * showing grid totals, routing md::PartnerTarget calls to the partner edits, and the partner
 * search. The constructor runs in a fixed order: buildUi creates only the controls the row names,
 * bindLists fills the lists, then myNew clears the form. The widget pointers stay nullptr where
 * the row has no such control, so most methods test them first. m_unitID holds the chosen partner.
 */
#include "documents/entry/entryform.h"

#include "documents/entry/entryfields.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmunits_in.h"
#include "masterdata/itemside.h"
#include "masterdata/records.h"
#include "platform/busy.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <memory>

namespace entry {

QString itemWord(md::ItemKind items)
{
    return md::itemSide(items).word;
}

TEntryForm::TEntryForm(reg::Doc doc, QWidget *owner) : TEntryForm(entry::desc(doc), owner) {}

TEntryForm::TEntryForm(const EntryDesc &desc, QWidget *owner) : QDialog(owner), m_desc(desc)
{
    // mid(1) drops the first character of the registry's form name, so "TfrmCG_In" becomes
    // "frmCG_In".
    setObjectName(S(docType().entryForm).mid(1));   // "frmCG_In"
    buildUi();
    // FormCreate: the lists and their defaults, then a cleared form.
    ui::guarded(this, [this] { bindLists(); });
    // myNew runs after bindLists, so a new form opens with its dates set and its edits and grids
    // empty.
    myNew();
}

TEntryForm::~TEntryForm() = default;

QWidget *TEntryForm::control(Ctl at) const
{
    // Ctl::None gives nullptr, and so does a control the row does not use, because its pointer was
    // never set.
    switch (at) {
    case Ctl::None: break;
    case Ctl::DateTimePicker1: return DateTimePicker1;
    case Ctl::DateTimePicker2: return DateTimePicker2;
    case Ctl::DBLookupComboBox1: return DBLookupComboBox1;
    case Ctl::DBLookupComboBox2: return DBLookupComboBox2;
    case Ctl::DBLookupComboBox3: return DBLookupComboBox3;
    case Ctl::DBLookupComboBox4: return DBLookupComboBox4;
    case Ctl::Edit1: return Edit1;
    case Ctl::Edit2: return Edit2;
    case Ctl::Edit3: return Edit3;
    case Ctl::Edit4: return Edit4;
    case Ctl::Edit5: return Edit5;
    case Ctl::Edit6: return Edit6;
    case Ctl::Edit7: return Edit7;
    case Ctl::Edit8: return Edit8;
    }
    return nullptr;
}

QString TEntryForm::text(Ctl at) const
{
    // qobject_cast of a null widget gives null, so a control the form lacks falls through every
    // branch and yields "".
    QWidget *w = control(at);
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *d = qobject_cast<QDateEdit *>(w))
        return d->date().toString(QStringLiteral("yyyy-MM-dd"));
    return QString();
}

bool TEntryForm::optionTicked() const
{
    // Without an option in the row CheckBox2 is nullptr, which counts as not ticked.
    return CheckBox2 && CheckBox2->isChecked();
}

bool TEntryForm::eventFilter(QObject *watched, QEvent *event)
{
    // A double click in a partner edit that searches: the partner search.
    if (event->type() == QEvent::MouseButtonDblClick && GroupBox1 && qobject_cast<QLineEdit *>(watched) &&
        static_cast<QWidget *>(watched)->parentWidget() == GroupBox1) {
        findUnitsLater();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TEntryForm::findUnitsLater()
{
    // From a key or mouse handler of an edit: the search may open a dialog,
    // so it runs once that handling is over.
    ui::later(this, [this] { ui::guarded(this, [this] { myFindUnits(); }); });
}

bool TEntryForm::holdsLines() const
{
    // Only the first gridCount grids are read, so grid(1) is never touched on a form with one
    // grid.
    for (int g = 0; g < m_desc.gridCount; ++g)
        if (!grid(g)->itemLines().isEmpty())
            return true;
    return false;
}

void TEntryForm::reject()
{
    // Esc, 退出 and the close box: a form holding lines asks before they are
    // thrown away.
    m_discard.closeOrAsk(this, holdsLines(), reg::qs(docType().name));
}

// ------------------------------------------------------------- a new document

void TEntryForm::myNew()
{
    // myDDNum and the list selections are left as they are. Only the grids, the partner edits,
    // m_unitID, the dates and the line edits of the document box are reset.
    for (int g = 0; g < m_desc.gridCount; ++g)
        grid(g)->clearLines();
    if (GroupBox1) {
        // Clearing the id along with the texts means a new document never keeps the previous
        // partner.
        m_unitID.clear();
        for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
            e->clear();
    }
    for (const FieldDesc &fd : m_desc.fieldList()) {
        QWidget *w = control(fd.at);
        if (fd.field == Field::Date)
            static_cast<QDateEdit *>(w)->setDate(workDate());
        else if (fd.field == Field::DueDate)
            static_cast<QDateEdit *>(w)->setDate(workDate().addDays(7));
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
    }
}

void TEntryForm::fromOrder(const QString &number, const QVector<md::FilledLine> &lines)
{
    myDDNum = number;
    for (const FieldDesc &fd : m_desc.fieldList())
        if (fd.field == Field::Remark)
            static_cast<QLineEdit *>(control(fd.at))->setText(QStringLiteral("订单：") + number);
    int g = 0;
    // The order's lines go into the first grid that holds products. With no such grid, only the
    // number and the remark are set.
    while (g < m_desc.gridCount && m_desc.grids[g].rules.items != md::ItemKind::Product)
        ++g;
    if (lines.isEmpty() || g == m_desc.gridCount)
        return;
    // Index 0 is StringGrid1 and any other index is StringGrid2, matching grid().
    const md::Grid name = g == 0 ? md::Grid::StringGrid1 : md::Grid::StringGrid2;
    md::fillLines(*this, name, lines);
    md::sumGrid(*this, name);
}

// ------------------------------------------------------------------- grids

md::LineGrid *TEntryForm::lineGrid(md::Grid g) const
{
    // Any value other than StringGrid2 maps to StringGrid1.
    return g == md::Grid::StringGrid2 ? StringGrid2 : StringGrid1;
}

void TEntryForm::showTotals(int g)
{
    // On a form with one grid, grid(1) is nullptr, so mySum2 does nothing.
    if (!grid(g))
        return;
    const md::Totals t = grid(g)->totals();
    for (const FieldDesc &fd : m_desc.fieldList()) {
        // Only Count and Money fields whose grid is g are written. Other fields keep the default
        // grid 0 and are skipped by the kind test below.
        if (fd.grid != g)
            continue;
        if (fd.field == Field::Count)
            static_cast<QLineEdit *>(control(fd.at))->setText(dm::numText(t.count));
        else if (fd.field == Field::Money)
            static_cast<QLineEdit *>(control(fd.at))->setText(dm::numText(t.money));
    }
}

void TEntryForm::mySum()
{
    // The Paid field follows the money total of grid 0, or 0 when the form has no grid.
    showTotals(0);
    // Every recomputation sets the amount paid back to the total.
    for (const FieldDesc &fd : m_desc.fieldList())
        if (fd.field == Field::Paid)
            static_cast<QLineEdit *>(control(fd.at))->setText(dm::numText(grid(0) ? grid(0)->totals().money : 0));
}

void TEntryForm::mySum2()
{
    showTotals(1);
}

void TEntryForm::gridEnter()
{
    if (StringGrid1)
        StringGrid1->keyPress(QLatin1Char('\r'));
}

void TEntryForm::lineEdited(int row)
{
    if (!StringGrid1)
        return;
    StringGrid1->upkeep(row);
    mySum();
}

// ---------------------------------------------------------- partner fields

QString TEntryForm::partnerText(md::PartnerEdit e) const
{
    QLineEdit *boxes[] = {Edit1, Edit2, Edit3, Edit4, Edit7};
    // Edit1 to Edit4 are found by int(e) - 1, so those enum values must be 1 to 4. Edit7 has its
    // own slot, and a missing Edit7 gives "".
    QLineEdit *box = e == md::PartnerEdit::Edit7 ? boxes[4] : boxes[int(e) - 1];
    return box ? box->text() : QString();
}

void TEntryForm::setPartnerText(md::PartnerEdit e, const QString &text)
{
    QLineEdit *boxes[] = {Edit1, Edit2, Edit3, Edit4, Edit7};
    if (QLineEdit *box = e == md::PartnerEdit::Edit7 ? boxes[4] : boxes[int(e) - 1])
        box->setText(text);
}

void TEntryForm::focusGrid()
{
    if (StringGrid1)
        StringGrid1->setFocus();
}

void TEntryForm::focusEdit(md::PartnerEdit e)
{
    QLineEdit *boxes[] = {Edit1, Edit2, Edit3, Edit4, Edit7};
    if (QLineEdit *box = e == md::PartnerEdit::Edit7 ? boxes[4] : boxes[int(e) - 1])
        box->setFocus();
}

md::SearchQuery TEntryForm::partnerSearch() const
{
    md::SearchQuery s;
    if (!GroupBox1)
        return s;
    // Each fragment ends with a space, so the conditions appended below join correctly. Typed
    // texts are bound as parameters and never spliced into the statement.
    s.sql = QStringLiteral("SELECT theName AS 单位名称, thePro AS 联系人, thePhone AS 联系电话, theAdd AS 联系地址, "
                           "Remark AS 备注, ID, theYS, theYF FROM SUnits WHERE (theDel = '否') AND (theType <> ?) ");
    // The supplier side lists suppliers and both; the customer side customers and both.
    s.params << (docType().partner == reg::Partner::Supplier ? QStringLiteral("客户") : QStringLiteral("供应商"));
    if (!Edit1->text().isEmpty()) {
        // Edit1 matches either theName or thePY. Each of the other edits adds one more AND
        // condition, and only when it is filled in.
        s.sql += QStringLiteral("AND (theName LIKE '%' || ? || '%' OR thePY LIKE '%' || ? || '%') ");
        s.params << Edit1->text() << Edit1->text();
    }
    const struct {
        QLineEdit *e;
        const char *column;
    } more[] = {{Edit2, "thePro"}, {Edit3, "thePhone"}, {Edit4, "theAdd"}};
    for (const auto &m : more)
        if (!m.e->text().isEmpty()) {
            s.sql += QStringLiteral("AND (%1 LIKE '%' || ? || '%') ").arg(QLatin1String(m.column));
            s.params << m.e->text();
        }
    s.sql += QStringLiteral("ORDER BY theName, thePro, thePhone ");
    return s;
}

void TEntryForm::myFindUnits()
{
    if (!GroupBox1)
        return;
    const md::PartnerCaller caller = partnerCaller(m_desc.doc);
    const md::SearchQuery s = partnerSearch();
    auto find = std::make_unique<TfrmFindUnits>(this);
    find->prepare(caller, this);
    find->ADOQuery1.open(s.sql, s.params);
    const int found = find->ADOQuery1.recordCount();
    // The number of matches decides what happens. With several matches the pick list opens and
    // handles the choice itself.
    if (found > 1) {
        ui::exec(*find);
        return;
    }
    if (found == 1) {
        const db::Query &q = find->ADOQuery1;
        // On forms with an amount box, a supplier puts its theYF into Edit7 and a customer its
        // theYS.
        if (caller.amountBox)
            setPartnerText(md::PartnerEdit::Edit7, q.field(caller.side == reg::Partner::Supplier ? QStringLiteral("theYF")
                                                                                                 : QStringLiteral("theYS")));
        md::writePartner(*this, caller, q.field(QStringLiteral("ID")), q.field(QStringLiteral("单位名称")),
                         q.field(QStringLiteral("联系人")), q.field(QStringLiteral("联系电话")),
                         q.field(QStringLiteral("联系地址")));
        return;
    }
    // With no match, the search dialog is released before the new-partner form opens, pre-filled
    // for this caller.
    find.reset();
    TfrmUnits_In create(this);
    create.prepareForCaller(caller, this);
    ui::exec(create);
}

} // namespace entry
