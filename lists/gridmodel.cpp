#include "lists/pagedmodel.h"

#include "lists/listquery.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/runtime.h"

namespace lists {

PagedModel::PagedModel(QObject *parent) : QAbstractTableModel(parent) {}

void PagedModel::setQuery(db::Connection &conn, const lists::Select &select, const lists::Where &where,
                          const QString &keyAlias, int pageSize)
{
    const lists::Column *key = select.column(keyAlias);
    if (!key || select.orderBy != key->expr + QStringLiteral(" DESC"))
        throw db::Error(QStringLiteral("分页列表的排序列无效：") + keyAlias);

    beginResetModel();
    m_conn = &conn;
    m_select = select;
    m_where = where;
    m_keyExpr = key->expr;
    m_keyCol = select.indexOf(keyAlias);
    m_pageSize = qMax(1, pageSize);
    m_columns.clear();
    m_captions.clear();
    for (const lists::Column &c : select.columns) {
        m_columns << c.alias;
        m_captions << c.caption;
    }
    m_rows.clear();
    m_firstKey = QVariant();
    m_atEnd = false;
    try {
        loadPage();
    } catch (...) {
        m_rows.clear();
        m_atEnd = true;
        endResetModel();
        throw;
    }
    if (!m_rows.isEmpty())
        m_firstKey = m_rows.first().at(m_keyCol);
    endResetModel();
}

void PagedModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_atEnd = true;
    m_firstKey = QVariant();
    endResetModel();
}

void PagedModel::loadPage()
{
    lists::Where w = m_where;
    if (!m_rows.isEmpty()) {
        w.sql += QStringLiteral(" AND (") + m_keyExpr + QStringLiteral(" < ?) ");
        w.params << m_rows.last().at(m_keyCol);
    }
    rt.theSQL = lists::selectSql(m_select, w) + QStringLiteral(" LIMIT ") + QString::number(m_pageSize);
    db::Query q(*m_conn);
    q.open(rt.theSQL, w.params);
    if (q.recordCount() < m_pageSize)
        m_atEnd = true;
    if (q.isEmpty())
        return;
    const int first = int(m_rows.size());
    const bool inReset = first == 0;
    if (!inReset)
        beginInsertRows(QModelIndex(), first, first + q.recordCount() - 1);
    m_rows += q.rows();
    if (!inReset)
        endInsertRows();
}

bool PagedModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_atEnd && m_conn;
}

void PagedModel::fetchMore(const QModelIndex &parent)
{
    // Asked by the grid while it scrolls, outside any action: a failing
    // page shows the error box and ends the listing there.
    if (canFetchMore(parent) && !ui::guarded(nullptr, [this] { loadPage(); }))
        m_atEnd = true;
}

lists::Where PagedModel::listingWhere() const
{
    lists::Where w = m_where;
    if (m_firstKey.isValid()) {
        w.sql += QStringLiteral(" AND (") + m_keyExpr + QStringLiteral(" <= ?) ");
        w.params << m_firstKey;
    }
    return w;
}

int PagedModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PagedModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant PagedModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return QVariant();
    const QVariant &v = m_rows.at(index.row()).at(index.column());
    if (role == Qt::DisplayRole)
        return db::valueToText(v);
    if (role == Qt::EditRole)
        return v;
    return QVariant();
}

QVariant PagedModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_captions.size())
        return m_captions.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int PagedModel::columnIndex(const QString &alias) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(alias, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant PagedModel::value(int row, const QString &alias) const
{
    const int c = columnIndex(alias);
    if (row < 0 || row >= m_rows.size() || c < 0)
        return QVariant();
    return m_rows.at(row).at(c);
}

QString PagedModel::text(int row, const QString &alias) const
{
    return db::valueToText(value(row, alias));
}

} // namespace lists
