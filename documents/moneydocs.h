#pragma once
// Receipts, payments and expenses as their entry forms collect them: the
// checks in the order the forms make them, then the save through the
// effects engine. Callable without a window: a check finds which field
// stops the save and why (MoneyRefusal); the forms word it
// (documents/entry/refused.h) and put the focus on its field.

#include "documents/settlement.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/schema/registry.h"

#include <QString>
#include <exception>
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

// The field of a receipt (SK), payment (FK) or expense (FY) that stops
// its save, and why. Thrown by a save inside the action, it ends it like an
// error (its transaction rolls back).
struct MoneyRefusal : std::exception {
    enum class Why {
        Empty,    // the field is empty or nothing is chosen in it; a receipt's or payment's amount "0" too
        Figure,   // the amount is outside the number rule: `figure` says how
        Gone,     // the partner chosen, `partner` by name, was deleted by another copy since
    };
    reg::Doc doc = reg::Doc::SK;
    MoneyField field = MoneyField::Amount;
    Why why = Why::Empty;
    dm::NumFault figure = dm::NumFault::None;
    QString partner;

    MoneyRefusal() = default;
    MoneyRefusal(reg::Doc doc, MoneyField field, Why why) : doc(doc), field(field), why(why) {}
    const char *what() const noexcept override;
};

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
// number rule refuses (a lone "-" is no number here).
std::optional<MoneyRefusal> check(const SettlementInput &in);

// Checks (throwing the MoneyRefusal), then saves on `conn` inside the
// caller's transaction and returns the new number. Without a document to
// settle, a partner deleted since it was chosen is refused first
// (MoneyRefusal::Gone).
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
