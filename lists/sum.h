#pragma once
// SUM of money and quantities, exactly. Every stored amount has at most
// four decimals (MONEY is written rounded), so each value is added as whole
// ten-thousandths: the sum is exact, whatever the order of the values and
// however they fall into parts, and every path (a list's totals, the parts
// of a grouping, an export's 合计) gives the same figure for the same values.
// The result is a whole number when only whole numbers were added (a
// COUNT), NULL when nothing was added, as SUM gives it; otherwise the
// ten-thousandths divided once, the double nearest the exact decimal sum.
// A value beyond what four decimals keep in a double (|x| >= 9e14) is added
// as it stands, on a long double of its own.

#include "platform/db.h"

#include <QVariant>
#include <cmath>
#include <limits>

namespace lists {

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
        const double exact = static_cast<double>(m_units) / 1e4;
        return m_beyond == 0 ? exact : db::roundMoney(exact + static_cast<double>(m_beyond));
    }

private:
    __int128 m_units = 0;   // ten-thousandths
    long double m_beyond = 0;
    bool m_any = false, m_real = false;
};

} // namespace lists
