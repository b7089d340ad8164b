/*
 * Holds a query's column aliases, header captions and rows as lists of values, and serves them to
 * views: display text through valueToText, raw values for editing. setQuery and setRows replace
 * the contents inside a model reset. data and value read rows only through rowValues, so a
 * subclass that loads its rows itself can override it. forEachRow and sort work on the loaded rows
 * directly; sort reorders them in place between layout signals.
 */
#include "platform/tablemodel.h"

#include "platform/decimal.h"

#include <algorithm>

namespace db {

QueryModel::QueryModel(QObject *parent) : QAbstractTableModel(parent) {}

void QueryModel::setQuery(const Query &q)
{
    beginResetModel();
    const QStringList old = m_columns;
    const QStringList oldCaptions = m_captions;
    m_columns = q.columns();
    m_captions = m_columns;
    // Captions carry over only where an old alias reappears exactly (indexOf is case-sensitive):
    // old ["id","name"] with "name" captioned "Name" and new ["name","qty"] give captions
    // ["Name","qty"].
    for (int i = 0; i < old.size(); ++i) {
        int c = m_columns.indexOf(old.at(i));
        if (c >= 0)
            m_captions[c] = oldCaptions.at(i);
    }
    m_rows = q.rows();
    endResetModel();
}

void QueryModel::setRows(const QStringList &aliases, const QStringList &captions, QVector<QVariantList> rows)
{
    beginResetModel();
    m_columns = aliases;
    m_captions = captions;
    m_rows = std::move(rows);
    endResetModel();
}

void QueryModel::clear()
{
    // Only the rows go; columns and captions stay, so the header keeps its captions.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void QueryModel::setColumns(const QStringList &aliases, const QStringList &captions)
{
    // Sends no reset signals; per the header, the caller is already inside its own model reset.
    m_columns = aliases;
    m_captions = captions;
}

const QVariantList *QueryModel::rowValues(int row) const
{
    return row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
}

void QueryModel::forEachRow(const std::function<void(const QVariantList &)> &row) const
{
    // The rows as they are now (shared, not copied): they stay so while `row`
    // lets events through, whatever the model is given meanwhile.
    const QVector<QVariantList> rows = m_rows;
    for (const QVariantList &r : rows)
        row(r);
}

void QueryModel::setCaption(const QString &alias, const QString &caption)
{
    int c = columnIndex(alias);
    // An unknown alias changes nothing and emits no signal.
    if (c < 0)
        return;
    m_captions[c] = caption;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    // Only the display and edit roles answer; a column past the aliases, or past the end of a
    // short row, gives an empty value.
    if (!index.isValid() || index.column() >= m_columns.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QVariantList *values = rowValues(index.row());
    if (!values || index.column() >= values->size())
        return QVariant();
    const QVariant &v = values->at(index.column());
    if (role == Qt::DisplayRole)
        return valueToText(v);
    if (role == Qt::EditRole)
        return v;
    return QVariant();
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_captions.size())
        return m_captions.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

static int compareValues(const QVariant &a, const QVariant &b)
{
    // Null sorts before any value, and two nulls compare equal.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    // Sums (exact figures) by their value, to the last digit.
    if (isNumber(a) && isNumber(b))
        return compareNumbers(a, b);
    return QString::localeAwareCompare(a.toString(), b.toString());
}

void QueryModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_columns.size())
        return;
    emit layoutAboutToBeChanged();
    // stable_sort keeps ties in their loaded order; descending flips the comparison instead of
    // reversing the result, so ties keep that order in both directions.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QVariantList &x, const QVariantList &y) {
        const int c = compareValues(x.at(column), y.at(column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    emit layoutChanged();
}

int QueryModel::columnIndex(const QString &alias) const
{
    // Matching here ignores case, unlike the caption carry-over in setQuery.
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(alias, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant QueryModel::value(int row, const QString &alias) const
{
    const int c = columnIndex(alias);
    const QVariantList *values = c < 0 ? nullptr : rowValues(row);
    return values && c < values->size() ? values->at(c) : QVariant();
}

QString QueryModel::text(int row, const QString &alias) const
{
    return valueToText(value(row, alias));
}

} // namespace db
