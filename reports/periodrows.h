#pragma once
// The grid rows of a period report run, read from UBB a page at a time as
// the grid shows them: a century of days is 36,525 rows, of which a screen
// shows a few dozen. The row count is known from the run, so the grid's
// scroll bar spans every period from the start; the pages read last are
// kept and older ones let go.
//
// Only the window that made a run writes its rows (they carry its key),
// so a page read later holds what the run wrote.

#include "reports/periodreport.h"

#include <QAbstractTableModel>
#include <QHash>

namespace db { class Connection; }

namespace period {

class RunRows : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RunRows(QObject *parent = nullptr);

    // Shows the `count` rows of run `run`, reading its first page (throws
    // db::Error; the grid is then empty).
    void setRun(db::Connection &conn, Kind kind, qint64 run, int count);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int columnIndex(const QString &alias) const;
    QVariant value(int row, const QString &alias) const;
    QString text(int row, const QString &alias) const;

    // Rows held in memory at the moment (the pages kept).
    int loadedRows() const;

    static constexpr int kPageRows = 200;
    static constexpr int kPagesKept = 8;

private:
    // The values of a row; null when its page cannot be read.
    const QVariantList *row(int r) const;
    void load(int page) const;

    db::Connection *m_conn = nullptr;
    qint64 m_run = 0;
    int m_count = 0;
    QStringList m_columns;
    QStringList m_captions;
    struct Page {
        QVector<QVariantList> rows;
        quint64 used = 0;
    };
    mutable QHash<int, Page> m_pages;
    mutable quint64 m_clock = 0;
    // A page that could not be read stops further reads until the next run
    // (its error is shown once, outside the painting that asked for it).
    mutable bool m_failed = false;
};

} // namespace period
