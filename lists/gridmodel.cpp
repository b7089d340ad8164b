#include "lists/gridmodel.h"

#include "lists/groupread.h"
#include "lists/sum.h"
#include "platform/db.h"

#include <QColor>
#include <QFont>

namespace lists {

bool GridModel::isGone(int) const
{
    return false;
}

void GridModel::clear()
{
    m_totals.clear();
    db::QueryModel::clear();
}

void GridModel::setSortIndicator(int column, SortIndicator indicator)
{
    const int old = m_sortColumn;
    m_sortColumn = indicator == SortIndicator::None ? -1 : column;
    m_sortIndicator = indicator;
    if (old >= 0)
        emit headerDataChanged(Qt::Horizontal, old, old);
    if (m_sortColumn >= 0)
        emit headerDataChanged(Qt::Horizontal, m_sortColumn, m_sortColumn);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == m_sortColumn && m_sortIndicator != SortIndicator::None) {
        if (role == Qt::ForegroundRole)
            return QColor(m_sortIndicator == SortIndicator::Ascending ? Qt::red : Qt::blue);
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
    }
    return db::QueryModel::headerData(section, orientation, role);
}

void LoadedRows::setList(db::Connection &conn, const Select &select, const Where &where, const QVector<Total> &totals)
{
    clear();
    conn.checkFile();
    if (!select.partTable.isEmpty() && !select.groupBy.isEmpty()) {
        // Over documents: in parts, each a short read (groupread.h).
        Groups g = readGroups(conn, select, where, totals);
        setRows(g.aliases, g.captions, std::move(g.rows));
        m_totals = std::move(g.totals);
        return;
    }
    runList(conn, select, where, *this);
    // A column's total is the sum of the rows read; a total of another
    // aggregate is a statement of its own.
    QVector<Total> others;
    QVector<int> column(totals.size(), -1);
    for (int i = 0; i < totals.size(); ++i) {
        const Total &t = totals.at(i);
        const Column *c = select.column(t.column);
        if (c && (t.expr.isEmpty() ? select.groupBy.isEmpty() : t.expr == c->expr))
            column[i] = columnIndex(t.column);
        else
            others << t;
    }
    const QVariantList figures = runTotals(conn, select, others, where);
    for (int i = 0, other = 0; i < totals.size(); ++i) {
        if (column.at(i) < 0) {
            m_totals << figures.value(other++);
            continue;
        }
        Sum sum;
        forEachRow([&](const QVariantList &row) { sum.add(row.value(column.at(i))); });
        m_totals << sum.value();
    }
}

} // namespace lists
