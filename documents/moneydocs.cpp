#include "documents/moneydocs.h"

#include "documents/effects.h"
#include "documents/typerow.h"
#include "masterdata/records.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"

namespace docs {

namespace {

using reg::Doc;

// clang-format off
constexpr SettlementWords kWords[] = {
    {.doc = Doc::SK, .partner = "客户", .amount = "收款金额", .person = "收款人", .method = "收款方式",
     .date = "收款日期", .partnerBox = "客户信息", .moneyBox = "收款信息"},
    {.doc = Doc::FK, .partner = "供应商", .amount = "付款金额", .person = "付款人", .method = "付款方式",
     .date = "付款日期", .partnerBox = "供应商信息", .moneyBox = "付款信息"},
};
// clang-format on

QString S(const char *s) { return QString::fromUtf8(s); }

std::optional<MoneyRefusal> refuse(MoneyField field, const QString &text)
{
    return MoneyRefusal{field, text};
}

// A typed amount: a lone "-" is no number here (it is not an empty amount).
bool readAmount(const QString &text, double *value)
{
    return dm::parseNum(text, value, false);
}

// What the rule says of a typed amount, named by its field: a lone "-" is
// no number here either.
std::optional<QString> amountRefusal(const QString &label, const QString &text)
{
    return dm::fieldRefusal(label, text, false, false);
}

void throwIf(const std::optional<MoneyRefusal> &r)
{
    if (r)
        throw ui::Refusal(r->text);
}

} // namespace

const SettlementWords &settlementWords(reg::Doc doc)
{
    return docs::typeRow(kWords, doc, "settlementWords", "not a receipt or payment");
}

std::optional<MoneyRefusal> check(const SettlementInput &in)
{
    const SettlementWords &w = settlementWords(in.doc);
    const QString empty = QStringLiteral(" 不能为空！");
    // A name typed but never searched leaves no partner chosen.
    if (in.partnerName.isEmpty() || in.unitId.isEmpty())
        return refuse(MoneyField::Partner, S(w.partner) + empty);
    if (in.amount.isEmpty())
        return refuse(MoneyField::Amount, S(w.amount) + empty);
    if (in.person.isEmpty())
        return refuse(MoneyField::Person, QStringLiteral("请选择 %1！").arg(S(w.person)));
    if (in.method.isEmpty())
        return refuse(MoneyField::Method, QStringLiteral("请选择 %1！").arg(S(w.method)));
    if (in.amount == QLatin1String("0"))
        return refuse(MoneyField::Amount, S(w.amount) + empty);
    if (const auto why = amountRefusal(S(w.amount), in.amount))
        return refuse(MoneyField::Amount, *why);
    return std::nullopt;
}

QString save(db::Connection &conn, const SettlementInput &in)
{
    // Without a document to settle the receipt or payment settles the
    // partner's own balance: a partner that another copy deleted since it
    // was chosen takes nothing.
    if (!in.settles && !in.unitId.isEmpty())
        md::requireLive(conn, QStringLiteral("SUnits"), in.unitId.toLongLong(), md::deletedPartnerText(in.partnerName));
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
    if (in.name.isEmpty())
        return refuse(MoneyField::ExpenseName, QStringLiteral("请选择 费用名称！"));
    if (in.memo.isEmpty())
        return refuse(MoneyField::Memo, QStringLiteral("费用说明 不能为空！"));
    if (in.amount.isEmpty())
        return refuse(MoneyField::Amount, QStringLiteral("费用金额 不能为空！"));
    if (in.payer.isEmpty())
        return refuse(MoneyField::Person, QStringLiteral("请选择 付款人！"));
    if (in.method.isEmpty())
        return refuse(MoneyField::Method, QStringLiteral("请选择 付款方式！"));
    if (in.handler.isEmpty())
        return refuse(MoneyField::Handler, QStringLiteral("请选择 经手人！"));
    if (const auto why = amountRefusal(QStringLiteral("费用金额"), in.amount))
        return refuse(MoneyField::Amount, *why);
    return std::nullopt;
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
