#pragma once
// The rows of a long list (a flow log of a million rows), loaded a page at
// a time as the grid scrolls down. The list runs newest first by one key
// column: each further page continues below the last key loaded, so the
// pages never overlap and rows written after the listing never slip in.

#include "lists/listdesc.h"

#include <QAbstractTableModel>

namespace db { class Connection; }

namespace lists {

class PagedModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PagedModel(QObject *parent = nullptr);

    // Runs the first page of the list. `keyAlias` names the column that
    // `select.orderBy` sorts descending ("<its expression> DESC").
    void setQuery(db::Connection &conn, const lists::Select &select, const lists::Where &where,
                  const QString &keyAlias, int pageSize = 500);
    void clear();

    // Further pages, as the grid asks for them.
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

    // The listing as of its first page: every row at or below the first
    // key (an empty clause when the list was empty).
    lists::Where listingWhere() const;
    bool isEmptyListing() const { return m_rows.isEmpty(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int columnIndex(const QString &alias) const;
    QString text(int row, const QString &alias) const;
    QVariant value(int row, const QString &alias) const;

private:
    void loadPage();

    db::Connection *m_conn = nullptr;
    lists::Select m_select;
    lists::Where m_where;
    QString m_keyExpr;
    int m_keyCol = -1;
    int m_pageSize = 500;
    bool m_atEnd = true;
    QVariant m_firstKey;
    QStringList m_columns;
    QStringList m_captions;
    QVector<QVariantList> m_rows;
};

} // namespace lists
