#pragma once
// The grid rows of a period report run, read from UBB a block at a time as
// the grid shows them: a century of days is 36,525 rows, of which a screen
// shows a few dozen. setRun reads the keys (UBB.ID) of the run's rows once,
// in the grid's order, so the grid's scroll bar spans every period from the
// start and a block is one read of its own key range, wherever it lies; the
// blocks read last are kept (lists::BlockCache) and older ones let go.
//
// Only the window that made a run writes its rows (they carry its key),
// and no copy takes them out while the window holds the run (RunHold), so
// a block read later holds what the run wrote.
//
// A block that cannot be read while the grid paints, or that finds rows of
// the run gone (taken out by another program: kRowsGoneShown), is recorded
// and told by readFailed once the painting is over; the grid reads no
// further block until the next run.

#include "lists/blockcache.h"
#include "reports/periodreport.h"

#include <QAbstractTableModel>

namespace db { class Connection; }

namespace period {

class RunRows : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RunRows(QObject *parent = nullptr);

    // Shows the rows of run `run`, with the run's figures that UBB does
    // not hold exactly (Sums::exactCells) in their places: reads their
    // keys and the first block (throws db::Error; the grid is then empty).
    void setRun(db::Connection &conn, Kind kind, qint64 run, ExactCells exact = {});

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int columnIndex(const QString &alias) const;
    QVariant value(int row, const QString &alias) const;
    QString text(int row, const QString &alias) const;

    // Rows held in memory at the moment (the blocks kept).
    int loadedRows() const { return int(m_blocks.heldRows()); }

    static constexpr int kBlockRows = lists::kGridBlockRows;
    static constexpr int kBlocksKept = 8;

signals:
    void readFailed(const QString &text);

private:
    // The values of a row; null when its block cannot be read.
    const QVariantList *row(int r) const;
    lists::BlockCache::Block readBlock(qint64 index) const;

    db::Connection *m_conn = nullptr;
    qint64 m_run = 0;
    ExactCells m_exact;
    QStringList m_columns;
    QStringList m_captions;
    QVector<qint64> m_keys;   // the run's row IDs, in the grid's order
    mutable lists::BlockCache m_blocks{kBlockRows, kBlocksKept};
    // A block that could not be read stops further reads until the next run.
    mutable bool m_failed = false;
};

} // namespace period
