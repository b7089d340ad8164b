#pragma once
// The data module: the one database connection of the program's windows,
// which each window hands down to the services (statements.h), the ledger
// and the engine's verbs of the actions it runs; and the rules of a number
// typed.

#include "platform/db.h"

#include <QObject>
#include <functional>
#include <optional>

class QWidget;

class TfrmDM : public QObject {
    Q_OBJECT
public:
    explicit TfrmDM(QObject *parent = nullptr);
    ~TfrmDM() override;

    db::Connection ADOConnection1;
};

extern TfrmDM *frmDM;

namespace dm {

// The one rule for every number a user types, a grid holds or a file
// brings: finite, below 10^11 in magnitude and with at most four decimals,
// so that MONEY keeps it exactly (at most 15 significant digits).
inline constexpr double kMaxNum = 1e11;
bool validNum(double value);

// A number typed into a field or cell: "" (and, unless dashIsZero is false,
// "-") count as 0. Returns false for a text that is not a number ("." or
// "1.2.3") or a number outside the rule above ("1e20", "0.00001").
bool parseNum(const QString &text, double *value, bool dashIsZero = true);
// Why parseNum refuses a text: it is no number at all, or a number beyond
// 10^11 in magnitude, or one with more than four decimals.
enum class NumFault { None, NotNumber, TooLarge, TooManyDecimals };
NumFault numFault(const QString &text, double *value = nullptr, bool dashIsZero = true);
// The value of a number text for sums and comparisons on a form, outside
// the rule too ("1e20" is 1e20); 0 for a text that is no finite number.
// Never a check: what is written is checked with parseNum first.
double toNum(const QString &text);
// The refusal of a number outside the rule: the field's label followed by
// " 不是有效的数字，请重新录入！".
QString notNumberText(const QString &label);
// The refusal of a number beyond the rule: what it is followed by
// " 超出允许范围！" ("合计金额 超出允许范围！", "第3行 数量 超出允许范围！").
QString beyondRuleText(const QString &what);
// A refused text as a message quotes it: “text”, its first 30 characters
// followed by "…" when it is longer, so a pasted page of digits makes a box
// of the usual size.
QString quoted(const QString &text);
// The refusal of a typed text that is no number at all, quoted:
// "“1.2.” 不是有效的数字！".
QString notNumberTyped(const QString &text);
// The refusal of a number with a fifth decimal: what it is followed by
// " 最多4位小数！" ("付款金额 最多4位小数！", "第3行 单价 最多4位小数！").
QString tooManyDecimalsText(const QString &what);
// What the rule says of the text of a field named `label` (an amount, a
// price), as a grid's cell says it of its own: a text that is no number,
// quoted while it is typed or pasted ("“12x” 不是有效的数字！") and named
// by the field at the save ("付款金额 不是有效的数字，请重新录入！"); a
// number beyond the rule ("付款金额 超出允许范围！"); one with a fifth
// decimal ("付款金额 最多4位小数！"). Nothing when the rule takes the text
// (parseNum with dashIsZero).
std::optional<QString> fieldRefusal(const QString &label, const QString &text, bool typed, bool dashIsZero = true);
// A number computed on a form (line amounts, totals, differences), as
// cells, totals and saved texts show it: rounded to four decimals
// (db::roundMoney), in general decimal form with at most 15 significant
// digits ("10", "2.5"). A result that is no number gives a text that
// parseNum refuses.
QString numText(double value);

// One user action that writes: runs `body` in one transaction on the data
// module's connection; on any error nothing of it stays and the standard
// error box shows the error (a ui::Refusal its plain message), after the
// rollback. Returns true when the action committed. `body` is handed the
// connection the action runs on, and hands it down to the engine's verbs
// and the services it calls.
bool runAction(QWidget *parent, const std::function<void(db::Connection &)> &body);
// The same for a body that takes no connection: a test's action, which
// reaches the connection of its own fixture. A window's action takes the
// one it is handed.
bool runAction(QWidget *parent, const std::function<void()> &body);

} // namespace dm
