#pragma once
// SUM of values added up one by one, as the database sums a column: whole
// numbers exactly, others compensated (the rounding of each addition is
// carried on); NULL when nothing was added. The lists add up their keys'
// totals and the parts of a grouping with it.

#include "platform/db.h"

#include <QVariant>
#include <cmath>

namespace lists {

class Sum {
public:
    void addWhole(qint64 v)
    {
        m_any = true;
        m_whole += v;
    }
    void addReal(double x)
    {
        m_any = true;
        m_real = true;
        const double t = m_sum + x;
        m_carry += std::fabs(m_sum) >= std::fabs(x) ? (m_sum - t) + x : (x - t) + m_sum;
        m_sum = t;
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
    QVariant value() const
    {
        if (!m_any)
            return QVariant();
        if (!m_real)
            return qlonglong(m_whole);
        return double(m_whole) + (m_sum + m_carry);
    }

private:
    double m_sum = 0, m_carry = 0;
    qint64 m_whole = 0;
    bool m_any = false, m_real = false;
};

} // namespace lists
