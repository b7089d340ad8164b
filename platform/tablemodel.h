#pragma once
// Read-only table model over the rows of a query, for the grids. Sorting
// happens on the loaded rows (numbers as numbers, texts as texts); the
// database is not asked again.

#include "platform/db.h"

#include <QAbstractTableModel>

namespace db {

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject *parent = nullptr);

    // Takes the columns and rows of an opened query.
    void setQuery(const Query &q);
    void clear();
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

private:
    QStringList m_columns;
    QStringList m_captions;
    QVector<QVariantList> m_rows;
};

} // namespace db
