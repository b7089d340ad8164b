#pragma once
// Receipts, payments and expenses as their entry forms collect them: the
// checks in the order the forms make them, then the save through the
// effects engine. Callable without a window; the forms show the refusal
// and put the focus on its field.

#include "documents/settlement.h"
#include "platform/db.h"
#include "shell/schema/registry.h"

#include <QString>
#include <optional>

namespace docs {

// The field of a receipt, payment or expense form that a refusal concerns.
enum class MoneyField {
    Partner,       // partner name (receipts, payments)
    Amount,
    Person,        // payee or payer
    Method,        // payment method
    ExpenseName,   // expenses
    Memo,
    Handler,
};

struct MoneyRefusal {
    MoneyField field;
    QString text;
};

// The words of a receipt (SK) or payment (FK) form.
struct SettlementWords {
    reg::Doc doc;
    const char *partner;   // "客户": the partner in refusals and the search caption
    const char *amount;    // "收款金额"
    const char *person;    // "收款人"
    const char *method;    // "收款方式"
    const char *date;      // "收款日期"
    const char *partnerBox;   // "客户信息"
    const char *moneyBox;     // "收款信息"
};
const SettlementWords &settlementWords(reg::Doc doc);

// A receipt or payment: the texts of its form.
struct SettlementInput {
    reg::Doc doc = reg::Doc::SK;   // SK or FK
    QString partnerName;           // Edit1 as shown
    QString unitId;                // myUnitID: set only by a partner search or an opener
    QString myDate;                // "yyyy-MM-dd"
    QString amount;                // Edit7 as typed; may be negative
    QString person;
    QString method;
    QString remark;
    SettledDoc settles;            // the document it was started from, or none
};

// The first refusal, in the form's order: partner name, chosen partner,
// amount empty, payee or payer, method, the amount "0", an amount the
// number rule refuses ("收款金额 不是有效的数字，请重新录入！",
// "收款金额 超出允许范围！", "收款金额 最多4位小数！").
std::optional<MoneyRefusal> check(const SettlementInput &in);

// Checks (refusing with ui::Refusal), then saves on `conn` inside the
// caller's transaction and returns the new number. Without a document to settle,
// a partner deleted since it was chosen is refused first
// ("往来单位 宏达商行 已删除！").
QString save(db::Connection &conn, const SettlementInput &in);

// An expense (FY): the texts of its form.
struct ExpenseInput {
    QString myDate;
    QString name;      // 费用名称
    QString memo;      // 费用说明
    QString amount;    // 费用金额; "0" and negative amounts are taken
    QString payer;
    QString method;
    QString handler;
    QString remark;
};

std::optional<MoneyRefusal> check(const ExpenseInput &in);
QString save(db::Connection &conn, const ExpenseInput &in);

} // namespace docs
