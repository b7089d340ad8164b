#include "shell/datamodule/dm.h"

#include "platform/msgbox.h"

#include <QRegularExpression>
#include <cmath>

TfrmDM *frmDM = nullptr;

TfrmDM::TfrmDM(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("frmDM"));
}

TfrmDM::~TfrmDM()
{
    if (frmDM == this)
        frmDM = nullptr;
}

namespace dm {

bool validNum(double value)
{
    return std::isfinite(value) && std::fabs(value) < kMaxNum && db::roundMoney(value) == value;
}

namespace {

// A plain decimal text ("-12.50"): at most four decimals besides trailing
// zeros. Texts in other forms ("1e5") are judged by their value alone.
bool decimalsFit(const QString &t)
{
    const qsizetype point = t.indexOf(QLatin1Char('.'));
    if (point < 0)
        return true;
    qsizetype end = t.size();
    while (end > point + 1 && t.at(end - 1) == QLatin1Char('0'))
        --end;
    for (qsizetype i = point + 1; i < end; ++i)
        if (!t.at(i).isDigit())
            return true;
    return end - point - 1 <= 4;
}

// The number a text stands for, whatever its size: "" and (with dashIsZero)
// "-" are 0; false for a text that is no finite number.
bool readNum(const QString &t, double *value, bool dashIsZero)
{
    if (t.isEmpty() || (dashIsZero && t == QLatin1String("-"))) {
        *value = 0;
        return true;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// A plain decimal too long for a double ("999…9" of 400 digits, or
// "0.000…1" of 400 places) is still a number: beyond the rule, or with too
// many decimals.
NumFault outOfDouble(const QString &t)
{
    static const QRegularExpression plain(QStringLiteral("^[-+]?0*([0-9]*)(\\.[0-9]*)?$"));
    const QRegularExpressionMatch m = plain.match(t);
    if (!m.hasMatch() || !t.contains(QRegularExpression(QStringLiteral("[0-9]"))))
        return NumFault::NotNumber;
    return m.captured(1).isEmpty() ? NumFault::TooManyDecimals : NumFault::TooLarge;
}

} // namespace

NumFault numFault(const QString &text, double *value, bool dashIsZero)
{
    const QString t = text.trimmed();
    double v = 0;
    if (!readNum(t, &v, dashIsZero))
        return outOfDouble(t);
    if (std::fabs(v) >= kMaxNum)
        return NumFault::TooLarge;
    if (!validNum(v) || !decimalsFit(t))
        return NumFault::TooManyDecimals;
    if (value)
        *value = v;
    return NumFault::None;
}

bool parseNum(const QString &text, double *value, bool dashIsZero)
{
    return numFault(text, value, dashIsZero) == NumFault::None;
}

double toNum(const QString &text)
{
    double v = 0;
    return readNum(text.trimmed(), &v, true) ? v : 0;
}

QString notNumberText(const QString &label)
{
    return label + QStringLiteral(" 不是有效的数字，请重新录入！");
}

QString beyondRuleText(const QString &what)
{
    return what + QStringLiteral(" 超出允许范围！");
}

QString quoted(const QString &text)
{
    // A figure a field takes, in its plain form (below kMaxNum: a sign, 11
    // digits, a point and 4 decimals, 17 characters), is quoted whole, with
    // room for a few characters mistyped around it; a longer paste is cut,
    // so that its box keeps the usual width.
    constexpr qsizetype kShown = 30;
    if (text.size() <= kShown)
        return QStringLiteral("“%1”").arg(text);
    // A character of two UTF-16 units is kept whole or left out.
    const qsizetype cut = text.at(kShown - 1).isHighSurrogate() ? kShown - 1 : kShown;
    return QStringLiteral("“%1…”").arg(text.left(cut));
}

QString notNumberTyped(const QString &text)
{
    return quoted(text) + QStringLiteral(" 不是有效的数字！");
}

QString tooManyDecimalsText(const QString &what)
{
    return what + QStringLiteral(" 最多4位小数！");
}

std::optional<QString> fieldRefusal(const QString &label, const QString &text, bool typed, bool dashIsZero)
{
    switch (numFault(text, nullptr, dashIsZero)) {
    case NumFault::None: return std::nullopt;
    case NumFault::NotNumber: return typed ? notNumberTyped(text) : notNumberText(label);
    case NumFault::TooLarge: return beyondRuleText(label);
    case NumFault::TooManyDecimals: return tooManyDecimalsText(label);
    }
    return std::nullopt;
}

QString numText(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);   // "inf", "nan": no number, refused on reading
    const double r = db::roundMoney(value);
    if (r == 0)
        return QStringLiteral("0");
    return QString::number(r, 'g', 15);
}

bool runAction(QWidget *parent, const std::function<void()> &body)
{
    return runAction(parent, [&](db::Connection &) { body(); });
}

bool runAction(QWidget *parent, const std::function<void(db::Connection &)> &body)
{
    return ui::guarded(parent, [&] {
        db::Connection &conn = frmDM->ADOConnection1;
        db::Transaction tx(conn);
        body(conn);
        tx.commit();
    });
}

} // namespace dm
