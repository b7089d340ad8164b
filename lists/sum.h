#pragma once
// SUM of money and quantities, exactly. Every stored amount has at most
// four decimals (MONEY is written rounded), so each value is added as whole
// ten-thousandths, on 128 bits: the sum is exact, whatever the order of the
// values and however they fall into parts, and every path (a list's totals,
// the parts of a grouping, an export's 合计) gives the same figure for the
// same values. The result is a whole number when only whole numbers were
// added (a COUNT), NULL when nothing was added, as SUM gives it; otherwise
// the exact figure itself (db::Decimal), which every window, sheet and
// sort takes as it is, never through a double.

#include "platform/db.h"
#include "platform/decimal.h"

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>

namespace lists {

// Where the ten-thousandths of a value are counted otherwise: below 10^11
// (every figure a field takes) a double's product with 10^4 still holds
// every digit, beyond it no longer. unitsOf here and the statements'
// unitsSum (unitsum.cpp) both split at this one figure, so that a value
// counts alike in memory and in a statement.
inline constexpr qint64 kUnitsSplit = 100000000000;

// The ten-thousandths of a stored amount or quantity, a half away from
// zero, as a statement's unitsSum counts them (unitsum.h): below
// kUnitsSplit (every figure a field takes) as round(x * 10^4); beyond, where a
// double's product with 10^4 no longer holds every digit, the whole part
// and the fraction apart, so a stock or balance of 333333333333333.25
// counts as just that. Without the statement's limit of 64 bits: a value
// beyond 10^26, or not finite, counts as that limit; NaN as 0.
inline __int128 unitsOf(double x)
{
    if (std::isnan(x))
        return 0;
    if (std::fabs(x) < double(kUnitsSplit))
        return static_cast<qint64>(std::round(x * 1e4));   // every value a field takes: converted on 64 bits, at once
    const double y = std::clamp(x, -1e26, 1e26);
    const double whole = std::trunc(y);
    return static_cast<__int128>(whole) * 10000 + static_cast<__int128>(std::round((y - whole) * 1e4));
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
        m_units += unitsOf(x);
    }
    // Ten-thousandths counted elsewhere (a statement summing
    // CAST(ROUND(x * 10000) AS INTEGER)); `real` marks them as amounts.
    void addUnits(__int128 units, bool real = true)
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
    // A value of a grid: a whole number (of 64 bits, either sign), an
    // exact figure (a sum) or a double, each exactly.
    void add(const QVariant &v)
    {
        if (v.isNull())
            return;
        if (db::isDecimal(v))
            addUnits(v.value<db::Decimal>().units());
        else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            addWhole(v.toLongLong());
        else if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::UInt)
            addUnits(static_cast<__int128>(v.toULongLong()) * 10000, false);
        else
            addReal(v.toDouble());
    }
    void add(const Sum &other)
    {
        m_any = m_any || other.m_any;
        m_real = m_real || other.m_real;
        m_units += other.m_units;
    }
    bool isNull() const { return !m_any; }
    QVariant value() const
    {
        if (!m_any)
            return QVariant();
        if (!m_real && m_units % 10000 == 0) {
            const __int128 whole = m_units / 10000;
            if (whole >= std::numeric_limits<qint64>::min() && whole <= std::numeric_limits<qint64>::max())
                return qlonglong(whole);
        }
        return db::decimalValue(m_units);
    }

private:
    __int128 m_units = 0;   // ten-thousandths
    bool m_any = false, m_real = false;
};

} // namespace lists
