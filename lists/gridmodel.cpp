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
    std::shared_ptr<GroupRows::Held> spare = clearKeepingRoom();
    conn.checkFile();
    if (!select.partTable.isEmpty() && !select.groupBy.isEmpty()) {
        // Over documents: in parts, each a short read (groupread.h).
        Groups g = readGroups(conn, select, where, totals, std::move(spare));
        beginResetModel();
        setColumns(g.aliases, g.captions);
        m_groups = std::move(g.rows);
        m_grouped = true;
        endResetModel();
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

void LoadedRows::clear()
{
    clearKeepingRoom();
}

std::shared_ptr<GroupRows::Held> LoadedRows::clearKeepingRoom()
{
    // What GridModel::clear lets go, and the groups, in one reset.
    beginResetModel();
    std::shared_ptr<GroupRows::Held> room = m_groups.release();
    m_grouped = false;
    m_row.clear();
    m_rowAt = -1;
    m_totals.clear();
    holdRows({});
    endResetModel();
    return room;
}

int LoadedRows::rowCount(const QModelIndex &parent) const
{
    if (!m_grouped)
        return GridModel::rowCount(parent);
    return parent.isValid() ? 0 : int(m_groups.size());
}

const QVariantList *LoadedRows::rowValues(int row) const
{
    if (!m_grouped)
        return GridModel::rowValues(row);
    if (row < 0 || row >= m_groups.size())
        return nullptr;
    if (m_rowAt != row) {
        m_groups.fill(row, &m_row);
        m_rowAt = row;
    }
    return &m_row;
}

void LoadedRows::sort(int column, Qt::SortOrder order)
{
    if (m_grouped) {
        // Sorted, the rows are held as loaded rows: the same rows in the
        // same order until the sort itself moves them.
        QVector<QVariantList> rows;
        rows.reserve(m_groups.size());
        for (qsizetype i = 0; i < m_groups.size(); ++i)
            rows << m_groups.at(i);
        holdRows(std::move(rows));
        m_grouped = false;
        m_groups = GroupRows();
        m_rowAt = -1;
    }
    GridModel::sort(column, order);
}

void LoadedRows::forEachRow(const std::function<void(const QVariantList &)> &row) const
{
    if (!m_grouped) {
        GridModel::forEachRow(row);
        return;
    }
    // The groups as they are now (shared): they stay so while `row` lets
    // events through, whatever the model is given meanwhile.
    const GroupRows groups = m_groups;
    QVariantList values;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        groups.fill(i, &values);
        row(values);
    }
}

} // namespace lists
