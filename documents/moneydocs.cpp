#include "documents/moneydocs.h"

#include "documents/effects.h"
#include "platform/db.h"

namespace docs {

namespace {

using reg::Doc;
using Why = MoneyRefusal::Why;

// A typed amount: a lone "-" is no number here (it is not an empty amount).
bool readAmount(const QString &text, double *value)
{
    return dm::parseNum(text, value, false);
}

// What the number rule says of a typed amount of `doc`'s form; a lone "-"
// is no number here either.
std::optional<MoneyRefusal> amountRefusal(reg::Doc doc, const QString &text)
{
    const dm::NumFault fault = dm::numFault(text, nullptr, false);
    if (fault == dm::NumFault::None)
        return std::nullopt;
    MoneyRefusal r(doc, MoneyField::Amount, Why::Figure);
    r.figure = fault;
    return r;
}

void throwIf(const std::optional<MoneyRefusal> &r)
{
    if (r)
        throw *r;
}

// A partner chosen by the form that another copy marked deleted, or
// removed, since: refused before anything is written.
void requireLivePartner(db::Connection &conn, const SettlementInput &in)
{
    db::Query q(conn);
    q.open(QStringLiteral("SELECT theDel FROM SUnits WHERE (ID = ?)"), {in.unitId.toLongLong()});
    if (!q.isEmpty() && q.field(QStringLiteral("theDel")) == QStringLiteral("否"))
        return;
    MoneyRefusal r(in.doc, MoneyField::Partner, Why::Gone);
    r.partner = in.partnerName;
    throw r;
}

} // namespace

const char *MoneyRefusal::what() const noexcept
{
    switch (why) {
    case Why::Empty: return "save refused: a field is empty";
    case Why::Figure: return "save refused: an amount outside the number rule";
    case Why::Gone: return "save refused: the partner was deleted";
    }
    return "save refused";
}

std::optional<MoneyRefusal> check(const SettlementInput &in)
{
    const auto empty = [&](MoneyField field) { return MoneyRefusal(in.doc, field, Why::Empty); };
    // A name typed but never searched leaves no partner chosen.
    if (in.partnerName.isEmpty() || in.unitId.isEmpty())
        return empty(MoneyField::Partner);
    if (in.amount.isEmpty())
        return empty(MoneyField::Amount);
    if (in.person.isEmpty())
        return empty(MoneyField::Person);
    if (in.method.isEmpty())
        return empty(MoneyField::Method);
    if (in.amount == QLatin1String("0"))
        return empty(MoneyField::Amount);
    return amountRefusal(in.doc, in.amount);
}

QString save(db::Connection &conn, const SettlementInput &in)
{
    // Without a document to settle the receipt or payment settles the
    // partner's own balance: a partner that another copy deleted since it
    // was chosen takes nothing.
    if (!in.settles && !in.unitId.isEmpty())
        requireLivePartner(conn, in);
    throwIf(check(in));
    double amount = 0;
    readAmount(in.amount, &amount);
    NewDocument doc;
    doc.type = &reg::get(in.doc);
    doc.header = {{QStringLiteral("myDate"), in.myDate},
                  {QStringLiteral("UID"), in.unitId.toLongLong()},
                  {QStringLiteral("theMoney"), amount},
                  {QStringLiteral("theMW"), in.person},
                  {QStringLiteral("theMT"), in.method},
                  {QStringLiteral("Remark"), in.remark}};
    doc.settles = in.settles;
    return docs::save(conn, doc);
}

std::optional<MoneyRefusal> check(const ExpenseInput &in)
{
    const auto empty = [](MoneyField field) { return MoneyRefusal(Doc::FY, field, Why::Empty); };
    if (in.name.isEmpty())
        return empty(MoneyField::ExpenseName);
    if (in.memo.isEmpty())
        return empty(MoneyField::Memo);
    if (in.amount.isEmpty())
        return empty(MoneyField::Amount);
    if (in.payer.isEmpty())
        return empty(MoneyField::Person);
    if (in.method.isEmpty())
        return empty(MoneyField::Method);
    if (in.handler.isEmpty())
        return empty(MoneyField::Handler);
    return amountRefusal(Doc::FY, in.amount);
}

QString save(db::Connection &conn, const ExpenseInput &in)
{
    throwIf(check(in));
    double amount = 0;
    readAmount(in.amount, &amount);
    NewDocument doc;
    doc.type = &reg::get(Doc::FY);
    doc.header = {{QStringLiteral("myDate"), in.myDate},   {QStringLiteral("theOType"), in.name},
                  {QStringLiteral("theOMemo"), in.memo},   {QStringLiteral("theMoney"), amount},
                  {QStringLiteral("theMT"), in.method},    {QStringLiteral("theMW"), in.payer},
                  {QStringLiteral("theJSR"), in.handler},  {QStringLiteral("Remark"), in.remark}};
    return docs::save(conn, doc);
}

} // namespace docs
