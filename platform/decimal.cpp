/*
 * Writes a Decimal as decimal text and as its nearest double, and supplies the QVariant helpers
 * that wrap, recognise, convert and order figures counted in ten-thousandths. Text is built digit
 * by digit from the 128-bit magnitude, so no double ever rounds it. Comparisons stay exact on
 * 128-bit units when both sides are a Decimal or an integer, and fall back to long double
 * otherwise. decimalValue registers the QString and double converters before the first Decimal
 * enters a QVariant.
 */
#include "platform/decimal.h"

#include <QDebug>
#include <limits>

namespace db {

namespace {

using Magnitude = unsigned __int128;

// The digits of a whole number, most significant first ("0" for 0).
QString wholeDigits(Magnitude n)
{
    // 40 characters cover the 39 digits of the largest unsigned 128-bit value. Digits fill the
    // buffer from its end backwards, so no reversal is needed.
    char buf[40];
    int at = sizeof buf;
    do {
        buf[--at] = char('0' + int(n % 10));
        n /= 10;
    } while (n != 0);
    return QString::fromLatin1(buf + at, qsizetype(sizeof buf) - at);
}

Magnitude magnitude(__int128 units)
{
    // The most negative value has no positive counterpart of its own type.
    return units < 0 ? Magnitude(0) - static_cast<Magnitude>(units) : static_cast<Magnitude>(units);
}

void registerConversions()
{
    // A function-local static initialiser runs once, thread-safely, so the converters are
    // registered at most once however often decimalValue is called.
    static const bool done = [] {
        QMetaType::registerConverter<Decimal, QString>(&Decimal::text);
        QMetaType::registerConverter<Decimal, double>(&Decimal::toDouble);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QString Decimal::text() const
{
    const __int128 u = units();
    const Magnitude m = magnitude(u);
    // Worked example: units -12345 give magnitude 12345, whole part 1, fraction 2345, so
    // "-1.2345". Units -5000 give fraction 5000, padded "5000", trimmed to "5", so "-0.5".
    QString s = wholeDigits(m / 10000);
    if (const int frac = int(m % 10000); frac != 0) {
        QString digits = QString::number(frac).rightJustified(4, QLatin1Char('0'));
        while (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        s += QLatin1Char('.') + digits;
    }
    // The sign is added once, after the digits; units 0 give "0", never "-0".
    return u < 0 ? QLatin1Char('-') + s : s;
}

double Decimal::toDouble() const
{
    const __int128 u = units();
    // A double holds every whole number below 2^53: one division, rounded
    // once, gives the nearest double.
    constexpr __int128 exact = __int128(1) << 53;
    // Both limits are exclusive: within ±2^53 the conversion of the units is exact, so only the
    // division rounds.
    if (u > -exact && u < exact)
        return static_cast<double>(u) / 1e4;
    // Read from the decimal, rounded once as well.
    return text().toDouble();
}

QDebug operator<<(QDebug debug, const Decimal &d)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "Decimal(" << qPrintable(d.text()) << ')';
    return debug;
}

int significantDigits(const QString &figure)
{
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < figure.size(); ++i) {
        const QChar c = figure.at(i);
        // Signs, points, separators and zeros are skipped while finding the first and last nonzero
        // digit.
        if (!c.isDigit() || c == QLatin1Char('0'))
            continue;
        if (first < 0)
            first = i;
        last = i;
    }
    if (first < 0)
        return 0;
    int n = 0;
    // Only digits are counted, so inner zeros count and the point does not. Worked example:
    // "100.05" spans '1' to '5', which counts 5 digits.
    for (qsizetype i = first; i <= last; ++i)
        n += figure.at(i).isDigit() ? 1 : 0;
    return n;
}

QVariant nearestNumber(const Decimal &d)
{
    // Division truncates toward zero; the result is used only when the figure is whole, and then
    // it is exact.
    const __int128 whole = d.units() / 10000;
    // A whole figure outside the 64-bit range becomes a double instead, as does any fractional
    // figure.
    if (d.isWhole() && whole >= std::numeric_limits<qint64>::min() && whole <= std::numeric_limits<qint64>::max())
        return qlonglong(whole);
    return d.toDouble();
}

QVariant decimalValue(__int128 units)
{
    registerConversions();
    return QVariant::fromValue(Decimal(units));
}

bool isDecimal(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Decimal>();
}

std::optional<__int128> exactUnits(const QVariant &v)
{
    if (isDecimal(v))
        return v.value<Decimal>().units();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // A count becomes ten-thousandths by multiplying by 10000. Any 64-bit count times 10000
        // fits in 128 bits.
        return static_cast<__int128>(v.toLongLong()) * 10000;
    case QMetaType::ULongLong:
        return static_cast<__int128>(v.toULongLong()) * 10000;
    default:
        return std::nullopt;
    }
}

bool isNumber(const QVariant &v)
{
    if (isDecimal(v))
        return true;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

int compareNumbers(const QVariant &a, const QVariant &b)
{
    // The exact path applies when both sides are a Decimal or an integer type; a double or float
    // on either side falls to the long double comparison.
    const std::optional<__int128> x = exactUnits(a), y = exactUnits(b);
    if (x && y)
        return *x < *y ? -1 : (*x > *y ? 1 : 0);
    // A double beside them: compared on a long double's 64 bits, beyond
    // what the double itself holds.
    const auto value = [](const QVariant &v, const std::optional<__int128> &units) -> long double {
        return units ? static_cast<long double>(*units) / 10000.0L : static_cast<long double>(v.toDouble());
    };
    const long double p = value(a, x), q = value(b, y);
    return p < q ? -1 : (p > q ? 1 : 0);
}

} // namespace db
