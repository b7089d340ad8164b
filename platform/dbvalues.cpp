#include "platform/db.h"
#include "platform/decimal.h"

#include <cmath>

// The values of the connection layer: amounts rounded as MONEY keeps them,
// stored values as a user reads them.

namespace db {

namespace {

// From 2^52 on a double has no fraction left: its last place is a whole
// unit or more. Ten-thousandths that many have nothing to round.
constexpr double kNoFraction = 0x1p52;
// Below 2^53 every whole number has a double of its own: a whole double
// there is written as the digits of its qint64. Beyond, whole numbers
// share doubles (and from 2^63 on none fits a qint64): such a value is
// written through its decimal form, as a fraction is.
constexpr double kExactWholes = 0x1p53;
// How near a half a value's ten-thousandths must be to count as one: eight
// units in the last place of a double (its size times 2^-49), and never
// more than 2^-6 (see roundMoney).
constexpr double kHalfUlps = 0x1p-49;
constexpr double kHalfMost = 0x1p-6;

} // namespace

double roundMoney(double value)
{
    if (!std::isfinite(value))
        return value;
    const double y = value * 1e4;
    if (std::fabs(y) >= kNoFraction)
        return value;
    const double below = std::floor(y);
    const double frac = y - below;
    double r;
    // A half within the precision of a double is a half of the decimal the
    // value stands for (a fifth decimal 5 typed or computed): away from zero.
    // Values closer than that to a half differ from it only beyond the 15
    // significant digits a double holds. The margin stays well below a half
    // (kHalfMost): from 2^48 on eight units in the last place of a double
    // reach 0.5, and every value there (a whole 30000000000 too) would be
    // taken for a half and moved up.
    if (std::fabs(frac - 0.5) <= std::min(std::fabs(y) * kHalfUlps, kHalfMost))
        r = y > 0 ? below + 1 : below;
    else
        r = std::round(y);
    if (r == 0)
        return 0.0;
    return r / 1e4;
}

QString valueToText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (isDecimal(v))
        return v.value<Decimal>().text();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = roundMoney(v.toDouble());
        if (!std::isfinite(d))
            return QString::number(d);
        if (d == std::trunc(d) && std::fabs(d) < kExactWholes)
            return QString::number(qint64(d));
        QString s = QString::number(d, 'f', 4);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
        return s;
    }
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    default:
        return v.toString();
    }
}

} // namespace db
