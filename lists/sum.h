#pragma once
// SUM of money and quantities, exactly. Every stored amount has at most
// four decimals (MONEY is written rounded), so each value is added as whole
// ten-thousandths: the sum is exact, whatever the order of the values and
// however they fall into parts, and every path (a list's totals, the parts
// of a grouping, an export's 合计) gives the same figure for the same values.
// The result is a whole number when only whole numbers were added (a
// COUNT), NULL when nothing was added, as SUM gives it; otherwise the
// double nearest the exact decimal sum (unitsValue).
// A value beyond what four decimals keep in a double (|x| >= 9e14) is added
// as it stands, on a long double of its own.

#include "platform/db.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>

namespace lists {

// The double nearest the decimal that `units` ten-thousandths stand for:
// every figure to its fourth decimal below 9 * 10^14, whole numbers exactly
// up to 9 * 10^15, and beyond that the nearest a double holds.
inline double unitsValue(__int128 units)
{
    constexpr __int128 exact = __int128(1) << 53;   // a double holds every integer below
    if (units > -exact && units < exact)
        return static_cast<double>(units) / 1e4;     // one rounding
    const __int128 whole = units / 10000;
    return static_cast<double>(whole) + static_cast<double>(units % 10000) / 1e4;
}

// The ten-thousandths of a stored amount or quantity, as a statement's
// CAST(ROUND(x * 10000) AS INTEGER) counts them (a half away from zero),
// without its limit of 64 bits (a value no field takes, beyond 10^26, or
// not finite, counts as that limit).
inline __int128 unitsOf(double x)
{
    constexpr double limit = 0x1p100;
    const double y = std::round(x * 1e4);
    if (std::isnan(y))
        return 0;
    return static_cast<__int128>(std::clamp(y, -limit, limit));
}

class Sum {
public:
    void addWhole(qint64 v)
    {
        m_any = true;
        m_units += static_cast<__int128>(v) * 10000;
    }
    void addReal(double x)
    {
        m_any = true;
        m_real = true;
        if (std::fabs(x) < 9e14)
            m_units += std::llround(x * 1e4);
        else
            m_beyond += x;   // no decimals left at this size anyway
    }
    // Ten-thousandths counted elsewhere (a statement summing
    // CAST(ROUND(x * 10000) AS INTEGER)); `real` marks them as amounts.
    void addUnits(qint64 units, bool real = true)
    {
        m_any = true;
        m_real = m_real || real;
        m_units += units;
    }
    void add(const db::Row &r, int column)
    {
        switch (r.kind(column)) {
        case db::Row::Kind::Null: break;
        case db::Row::Kind::Integer: addWhole(r.integer(column)); break;
        default: addReal(r.real(column));
        }
    }
    void add(const QVariant &v)
    {
        if (v.isNull())
            return;
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            addWhole(v.toLongLong());
        else
            addReal(v.toDouble());
    }
    void add(const Sum &other)
    {
        m_any = m_any || other.m_any;
        m_real = m_real || other.m_real;
        m_units += other.m_units;
        m_beyond += other.m_beyond;
    }
    bool isNull() const { return !m_any; }
    QVariant value() const
    {
        if (!m_any)
            return QVariant();
        if (!m_real && m_beyond == 0 && m_units % 10000 == 0) {
            const __int128 whole = m_units / 10000;
            if (whole >= std::numeric_limits<qint64>::min() && whole <= std::numeric_limits<qint64>::max())
                return qlonglong(whole);
        }
        const double exact = unitsValue(m_units);
        return m_beyond == 0 ? exact : db::roundMoney(exact + static_cast<double>(m_beyond));
    }

private:
    __int128 m_units = 0;   // ten-thousandths
    long double m_beyond = 0;
    bool m_any = false, m_real = false;
};

} // namespace lists
