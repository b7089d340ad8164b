/*
 * Writes an amount in yuan as Chinese capital numerals. NumToChar rounds the amount to whole fen,
 * refuses 10^15 fen or more, and passes the fen count to capitals. capitals writes a digit and a
 * unit for each filled position of a 15-wide field, then collapses the zeros with a fixed list of
 * replacements. The text overload parses the text with the C locale and calls the double overload.
 */
#include "shell/datamodule/numtochar.h"

#include <QLocale>
#include <cmath>

namespace dm {

AmountError::AmountError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// The field holds the amount in fen, 15 positions wide.
constexpr int kPositions = 15;
constexpr double kFenLimit = 1e15;

const QChar kDigits[10] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};

// Unit of each position of the field, from the left.
const QChar kUnits[kPositions] = {u'万', u'仟', u'佰', u'拾', u'亿', u'仟', u'佰', u'拾',
                                  u'万', u'仟', u'佰', u'拾', u'元', u'角', u'分'};

// Applied in this order, each to every occurrence.
const struct {
    const char16_t *from;
    const char16_t *to;
} kReplacements[] = {
    {u"零元", u"元"},  {u"零拾", u"零"}, {u"零佰", u"零"}, {u"零仟", u"零"},
    {u"零万", u"万"},  {u"零亿", u"亿"}, {u"亿万", u"亿"}, {u"零零零", u"零"},
    {u"零零", u"零"},  {u"零万", u"万"}, {u"零亿", u"亿"}, {u"亿万", u"亿"},
    {u"零元", u"元"},
};

// Nearest whole number, an exact half going to the even neighbour.
double roundHalfEven(double x)
{
    const double f = std::floor(x);
    const double rest = x - f;
    if (rest > 0.5)
        return f + 1;
    if (rest < 0.5)
        return f;
    // An exact half goes to the even neighbour: a rest of 0.5 turns 12.5 into 12 and 13.5 into 14.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

QString capitals(qint64 fen)
{
    // Any count below 10^15 has at most 15 digits, so the field never overflows, and a digit in
    // place p always takes kUnits[p].
    const QString field = QString::number(fen).rightJustified(kPositions, u' ');
    QString text;
    for (int p = 0; p < kPositions; ++p) {
        const QChar c = field.at(p);
        if (c == u' ')
            continue;
        text += kDigits[c.digitValue()];
        text += kUnits[p];
    }
    // For 1005 yuan (100500 fen) the loop gives 壹仟零佰零拾伍元零角零分; the replacements reduce this to
    // 壹仟零伍元零角零分.
    for (const auto &r : kReplacements)
        text.replace(QString::fromUtf16(r.from), QString::fromUtf16(r.to));
    const QString zeroJiao = QStringLiteral("零角");
    const QString zeroFen = QStringLiteral("零分");
    // Jiao and fen both zero give 整, as in 壹仟零伍元整. Otherwise 零 keeps the gap, so 1.05 yuan gives
    // 壹元零伍分.
    text.replace(zeroJiao, text.contains(zeroFen) ? QStringLiteral("整") : QStringLiteral("零"));
    text.remove(zeroFen);
    return text;
}

} // namespace

QString NumToChar(double amount)
{
    // A non-finite amount is mapped to the limit so that it throws; the sign is put back at the
    // end.
    const double fen = std::isfinite(amount) ? roundHalfEven(std::fabs(amount) * 100.0) : kFenLimit;
    if (fen >= kFenLimit)
        throw AmountError(QStringLiteral("金额超出范围"));
    // An amount such as 0.004 rounds to 0 fen and gives an empty text, even when it is negative.
    if (fen == 0)
        return {};
    const QString text = capitals(qint64(fen));
    return amount < 0 ? u'负' + text : text;
}

QString NumToChar(const QString &amount)
{
    const QString t = amount.trimmed();
    if (t.isEmpty() || t == u"-")
        return {};
    QLocale c = QLocale::c();
    // With group separators refused, "1,000" fails to parse and throws rather than being read as
    // 1000.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(t, &ok);
    if (!ok)
        throw AmountError(QStringLiteral("'%1' 不是有效的金额").arg(amount));
    return NumToChar(value);
}

} // namespace dm
