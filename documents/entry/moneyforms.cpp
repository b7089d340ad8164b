#include "documents/entry/moneyforms.h"

#include "documents/entry/refused.h"
#include "shell/forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>

QPointer<TfrmSK_In> frmSK_In;
QPointer<TfrmFK_In> frmFK_In;
QPointer<TfrmOut_In> frmOut_In;

using entry::Ctl;
using entry::Field;

namespace {

// The list whose hand-over puts the focus on the amount when the form shows
// (as the partner management's does).
struct AmountFocus {
    reg::Doc doc;
    const char *from;
};
constexpr AmountFocus kAmountFocus[] = {{.doc = reg::Doc::SK, .from = "XS_M"}, {.doc = reg::Doc::FK, .from = "CG_M"}};

// The kind of control of the form's row that holds each field of a refusal.
struct FieldOf {
    docs::MoneyField field;
    Field kind;
};
constexpr FieldOf kFields[] = {
    {.field = docs::MoneyField::Amount, .kind = Field::Amount},
    {.field = docs::MoneyField::Person, .kind = Field::Payer},
    {.field = docs::MoneyField::Method, .kind = Field::Method},
    {.field = docs::MoneyField::ExpenseName, .kind = Field::ExpenseName},
    {.field = docs::MoneyField::Memo, .kind = Field::Text},
    {.field = docs::MoneyField::Handler, .kind = Field::Handler},
};

// The control of the first field of `kind` in the form's row.
QWidget *controlOf(const entry::TEntryForm &f, Field kind)
{
    for (const entry::FieldDesc &fd : f.desc().fieldList())
        if (fd.field == kind)
            return f.control(fd.at);
    return nullptr;
}

QString textOf(const entry::TEntryForm &f, Field kind)
{
    for (const entry::FieldDesc &fd : f.desc().fieldList())
        if (fd.field == kind)
            return f.text(fd.at);
    return QString();
}

std::optional<entry::TEntryForm::Refusal> refusalOf(const entry::TEntryForm &f,
                                                    const std::optional<docs::MoneyRefusal> &r)
{
    if (!r)
        return std::nullopt;
    QWidget *focus = r->field == docs::MoneyField::Partner ? f.Edit1 : nullptr;
    for (const FieldOf &m : kFields)
        if (m.field == r->field)
            focus = controlOf(f, m.kind);
    return entry::TEntryForm::Refusal{entry::refusedText(*r), focus};
}

// The receipt (SK) or payment (FK) form, owned by `owner`, in its form variable.
TSettleForm *newSettleForm(reg::Doc doc, QWidget *owner)
{
    if (doc == reg::Doc::SK) {
        frmSK_In = new TfrmSK_In(owner);
        return frmSK_In;
    }
    frmFK_In = new TfrmFK_In(owner);
    return frmFK_In;
}

// Opened by a window: the form saves once and closes.
void saveOnce(TSettleForm *f)
{
    f->CheckBox1->setChecked(false);
    f->CheckBox1->hide();
}

} // namespace

// ------------------------------------------------------------ receipts and payments

TSettleForm::TSettleForm(reg::Doc doc, QWidget *owner) : TEntryForm(doc, owner) {}

docs::SettlementInput TSettleForm::input() const
{
    docs::SettlementInput in;
    in.doc = docType().doc();
    in.partnerName = Edit1->text();
    in.unitId = myUnitID();
    in.myDate = textOf(*this, Field::Date);
    in.amount = textOf(*this, Field::Amount);
    in.person = textOf(*this, Field::Payer);
    in.method = textOf(*this, Field::Method);
    in.remark = textOf(*this, Field::Remark);
    if (myDType)
        in.settles = {myDType, myDNum};
    return in;
}

std::optional<entry::TEntryForm::Refusal> TSettleForm::customCheck(int)
{
    return refusalOf(*this, docs::check(input()));
}

QString TSettleForm::write(db::Connection &conn, docs::NewDocument &)
{
    return docs::save(conn, input());
}

void TSettleForm::finishSave(const QString &number)
{
    const std::function<void()> refresh = myRefresh;
    const bool closes = !CheckBox1->isChecked();
    TEntryForm::finishSave(number);
    // The window that opened the form shows the new balances.
    if (closes && refresh)
        refresh();
}

void TSettleForm::showEvent(QShowEvent *event)
{
    TEntryForm::showEvent(event);
    bool amount = myFrom == QLatin1String("U");
    for (const AmountFocus &a : kAmountFocus)
        amount = amount || (a.doc == docType().doc() && myFrom == QLatin1String(a.from));
    if (amount) {
        // The amount the opener filled in, selected: typing replaces it.
        Edit7->setFocus();
        Edit7->selectAll();
    }
}

// ------------------------------------------------------------ expenses

docs::ExpenseInput TfrmOut_In::input() const
{
    docs::ExpenseInput in;
    in.myDate = textOf(*this, Field::Date);
    in.name = textOf(*this, Field::ExpenseName);
    in.memo = textOf(*this, Field::Text);
    in.amount = textOf(*this, Field::Amount);
    in.payer = textOf(*this, Field::Payer);
    in.method = textOf(*this, Field::Method);
    in.handler = textOf(*this, Field::Handler);
    in.remark = textOf(*this, Field::Remark);
    return in;
}

std::optional<entry::TEntryForm::Refusal> TfrmOut_In::customCheck(int)
{
    return refusalOf(*this, docs::check(input()));
}

QString TfrmOut_In::write(db::Connection &conn, docs::NewDocument &)
{
    return docs::save(conn, input());
}

// ------------------------------------------------------------ hand-overs

namespace entry {

void openSettlement(const SettlementStart &s)
{
    if (!s.window)
        return;
    TSettleForm *f = newSettleForm(s.form, s.window);
    f->myFrom = s.from;
    f->setMyUnitID(s.unitId);
    f->Edit1->setText(s.partner);
    f->Edit2->setText(s.contact);
    f->Edit3->setText(s.phone);
    f->Edit4->setText(s.address);
    f->Edit7->setText(s.amount);
    if (s.settles) {
        f->myDT = s.kind;
        f->myDNum = s.number;
        f->myDType = s.settles;
        f->Edit8->setText(s.remark);
        // The partner is the document's.
        f->GroupBox1->setEnabled(false);
    }
    saveOnce(f);
    f->myRefresh = s.refresh;
    forms::showDialog(f);
}

} // namespace entry
