#include "platform/db.h"
#include "platform/decimal.h"

#include <cmath>

// The values of the connection layer: amounts rounded as MONEY keeps them,
// stored values as a user reads them.

namespace db {

double roundMoney(double value)
{
    if (!std::isfinite(value))
        return value;
    const double y = value * 1e4;
    // From 2^52 on a double has no fraction left at this scale.
    if (std::fabs(y) >= 4503599627370496.0)
        return value;
    const double below = std::floor(y);
    const double frac = y - below;
    double r;
    // A half within the precision of a double is a half of the decimal the
    // value stands for (a fifth decimal 5 typed or computed): away from zero.
    // Values closer than that to a half differ from it only beyond the 15
    // significant digits a double holds. The margin stays well below a half:
    // from 2^48 on eight units in the last place of a double reach 0.5, and
    // every value there (a whole 30000000000 too) would be taken for a half and
    // moved up.
    if (std::fabs(frac - 0.5) <= std::min(std::fabs(y) * 0x1p-49, 0x1p-6))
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
        if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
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
