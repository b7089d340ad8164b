/*
 * Turns the document engine's refusal exceptions into the clerk's message text. refusedText builds
 * one string for each refusal kind; the money variant names the field through a per-document table
 * of words. told wraps an action so that either exception leaves as a ui::Refusal carrying that
 * text.
 */
#include "documents/entry/refused.h"

#include "documents/typerow.h"
#include "masterdata/records.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/schema/registry.h"

namespace entry {

namespace {

using docs::MoneyField;
using reg::Doc;

// The names of the fields of the receipt, payment and expense forms in
// their refusals; a field a form lacks has none.
struct MoneyWords {
    Doc doc;
    const char *partner;
    const char *amount;
    const char *person;
    const char *method;
    // An empty string marks a field the form lacks, so fieldName gives an empty name for it.
    const char *expenseName;
    const char *memo;
    const char *handler;
};

// clang-format off
constexpr MoneyWords kMoneyWords[] = {
    {.doc = Doc::SK, .partner = "客户", .amount = "收款金额", .person = "收款人", .method = "收款方式",
     .expenseName = "", .memo = "", .handler = ""},
    {.doc = Doc::FK, .partner = "供应商", .amount = "付款金额", .person = "付款人", .method = "付款方式",
     .expenseName = "", .memo = "", .handler = ""},
    {.doc = Doc::FY, .partner = "", .amount = "费用金额", .person = "付款人", .method = "付款方式",
     .expenseName = "费用名称", .memo = "费用说明", .handler = "经手人"},
};
// clang-format on

QString fieldName(const MoneyWords &w, MoneyField field)
{
    switch (field) {
    case MoneyField::Partner: return QString::fromUtf8(w.partner);
    case MoneyField::Amount: return QString::fromUtf8(w.amount);
    case MoneyField::Person: return QString::fromUtf8(w.person);
    case MoneyField::Method: return QString::fromUtf8(w.method);
    case MoneyField::ExpenseName: return QString::fromUtf8(w.expenseName);
    case MoneyField::Memo: return QString::fromUtf8(w.memo);
    case MoneyField::Handler: return QString::fromUtf8(w.handler);
    }
    // Reached only for a MoneyField value outside the listed enumerators.
    return QString();
}

// A field typed into is "不能为空"; a field chosen from a list is asked for.
bool typedField(MoneyField field)
{
    // Partner, Amount and Memo are typed in. Every other field is picked from a list, so an Empty
    // refusal for them reads 请选择 followed by the name.
    return field == MoneyField::Partner || field == MoneyField::Amount || field == MoneyField::Memo;
}

// The verb of an action on a document that is no longer live.
QString verbOf(const docs::DocAction &action)
{
    switch (action.kind) {
    // Plain yields an empty verb, so deletedDocText writes the short 已删除！ form.
    case docs::DocAction::Kind::Plain: return QString();
    case docs::DocAction::Kind::Modify: return QStringLiteral("修改");
    // A hand-over uses the progress word of the document type doing it; MadeFrom and Settle both
    // dereference action.by.
    case docs::DocAction::Kind::MadeFrom: return reg::qs(action.by->progressWord);
    case docs::DocAction::Kind::Settle:
        // Only an SK settler reads 收款; any other settling type reads 付款.
        return action.by->doc() == Doc::SK ? QStringLiteral("收款") : QStringLiteral("付款");
    }
    return QString();
}

} // namespace

QString refusedText(const docs::Refused &refused)
{
    switch (refused.why) {
    case docs::Refused::Why::NotNumber:
        return dm::notNumberText(refused.caption);
    case docs::Refused::Why::Settled:
        // The settling type's name comes from the registry row of settledBy, and the settler
        // numbers are joined with 、.
        return reg::qs(refused.type->name) + QLatin1Char(' ') + refused.number + QStringLiteral(" 已有")
               + reg::qs(reg::get(*refused.type->settledBy).name) + QLatin1Char(' ')
               + refused.settlers.join(QStringLiteral("、")) + QStringLiteral("，请先删除！");
    case docs::Refused::Why::Deleted:
        return deletedDocText(*refused.type, refused.number, verbOf(refused.action));
    }
    return QString();
}

QString refusedText(const docs::MoneyRefusal &refused)
{
    // The row of refused.doc in kMoneyWords supplies the field's display name.
    const QString name = fieldName(docs::typeRow(kMoneyWords, refused.doc, "refusedText", "not a money document"),
                                   refused.field);
    switch (refused.why) {
    case docs::MoneyRefusal::Why::Empty:
        return typedField(refused.field) ? name + QStringLiteral(" 不能为空！") : QStringLiteral("请选择 %1！").arg(name);
    case docs::MoneyRefusal::Why::Figure:
        switch (refused.figure) {
        // None is treated like NotNumber and gives the not-a-number text.
        case dm::NumFault::None:
        case dm::NumFault::NotNumber: return dm::notNumberText(name);
        case dm::NumFault::TooLarge: return dm::beyondRuleText(name);
        case dm::NumFault::TooManyDecimals: return dm::tooManyDecimalsText(name);
        }
        // A figure fault outside the listed cases falls through to the empty string at the end.
        break;
    case docs::MoneyRefusal::Why::Gone:
        return md::deletedPartnerText(refused.partner);
    }
    return QString();
}

QString deletedDocText(const reg::DocType &type, const QString &number, const QString &verb)
{
    const QString head = reg::qs(type.name) + QLatin1Char(' ') + number;
    // For type 材料采购单 and number X1, an empty verb gives "材料采购单 X1 已删除！", while the default 修改
    // gives "材料采购单 X1 已删除，不能修改！".
    if (verb.isEmpty())
        return head + QStringLiteral(" 已删除！");
    return head + QStringLiteral(" 已删除，不能") + verb + QStringLiteral("！");
}

void told(const std::function<void()> &action)
{
    // Only the two engine refusal types are translated; any other exception passes through
    // unchanged.
    try {
        action();
    } catch (const docs::Refused &refused) {
        throw ui::Refusal(refusedText(refused));
    } catch (const docs::MoneyRefusal &refused) {
        throw ui::Refusal(refusedText(refused));
    }
}

} // namespace entry
