#pragma once
// Read-only table model over the rows of a query, for the grids. Sorting
// happens on the loaded rows (NULL first, numbers by value, a sum to its
// last digit, texts by QString::localeAwareCompare, ties in their order);
// the database is not asked again. A model that reads its rows a page at
// a time as the grid shows them (a long list) builds on it: it gives the
// row count and each row's values (rowCount, rowValues) itself.

#include "platform/db.h"

#include <QAbstractTableModel>

namespace db {

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject *parent = nullptr);

    // Takes the columns and rows of an opened query.
    void setQuery(const Query &q);
    // Takes columns, their captions and rows read otherwise (rows added up
    // in memory from several reads).
    void setRows(const QStringList &aliases, const QStringList &captions, QVector<QVariantList> rows);
    virtual void clear();
    // Header captions by column alias (the alias stays the key).
    void setCaption(const QString &alias, const QString &caption);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QString text(int row, const QString &alias) const;
    QVariant value(int row, const QString &alias) const;
    int columnIndex(const QString &alias) const;
    QStringList columns() const { return m_columns; }

    // Every row of the model in its current order, values in the order of
    // columns(): here the loaded rows. `row` may let events through (a
    // progress dialog) and may throw to stop the walk (an export cancelled):
    // every implementation then lets the exception through with nothing
    // left open (no statement unfinished).
    virtual void forEachRow(const std::function<void(const QVariantList &)> &row) const;

protected:
    // The values of row `row` in the order of columns(); null when there is
    // no such row or it cannot be read. Here a loaded row.
    virtual const QVariantList *rowValues(int row) const;
    // For a model that loads its rows itself: the columns and their
    // captions (inside a model reset).
    void setColumns(const QStringList &aliases, const QStringList &captions);
    // For such a model: the rows it shows, in their order, held from now
    // on as loaded rows (no row changes, so no signal).
    void holdRows(QVector<QVariantList> rows) { m_rows = std::move(rows); }

private:
    QStringList m_columns;
    QStringList m_captions;
    QVector<QVariantList> m_rows;
};

} // namespace db
