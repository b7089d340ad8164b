/*
 * Serves a period report run's UBB rows to a grid one block at a time. setRun reads every row ID
 * of the run once, highest first, then loads the first block. row maps a grid row to its block,
 * which readBlock fills with one rowsSql read bounded by that block's lowest and highest ID. If a
 * block fails while the grid paints, m_failed stops all further reads and readFailed is emitted
 * later through the event loop. data, value and text all read through row.
 */
#include "reports/periodrows.h"

#include "platform/db.h"
#include "platform/msgbox.h"

#include <QMetaObject>

namespace period {

RunRows::RunRows(QObject *parent) : QAbstractTableModel(parent) {}

void RunRows::setRun(db::Connection &conn, Kind kind, qint64 run, ExactCells exact)
{
    // The reset opens before any member changes, so an attached view never pairs the new keys with
    // old blocks.
    beginResetModel();
    m_conn = &conn;
    m_run = run;
    m_exact = std::move(exact);
    // The key and the 77 measures, as the grid statement names them.
    m_columns = rowColumns();
    m_captions = QStringList{QString::fromUtf8(info(kind).keyCaption)};
    for (const MeasureColumn &m : measureColumns())
        m_captions << m.caption;
    m_keys.clear();
    m_blocks.clear();
    m_failed = false;
    try {
        conn.eachRow(QStringLiteral("SELECT ID FROM UBB WHERE (theRun = ?) ORDER BY ID DESC"), {run},
                     [this](const db::Row &r) { m_keys.append(r.integer(0)); });
        if (!m_keys.isEmpty())
            m_blocks.block(0, [this](qint64 i) { return readBlock(i); });
    } catch (...) {
        // On any failure the model is left empty, and the reset is closed before the rethrow so
        // the view is not stuck mid-reset.
        m_keys.clear();
        m_blocks.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

lists::BlockCache::Block RunRows::readBlock(qint64 index) const
{
    // The block's rows are those of its key range within the run (other
    // runs' rows may lie between them).
    const qsizetype from = index * kBlockRows;
    // The last block may be short: if kBlockRows were 100 and there were 250 keys, block 2 would
    // span from 200 to 249.
    const qsizetype last = qMin<qsizetype>(from + kBlockRows, m_keys.size()) - 1;
    const QString sql = rowsSql();
    db::Query q(*m_conn);
    // The keys run descending, so at(last) is the lowest ID and at(from) the highest, matching
    // rowsSql's binding order (run, lowest, highest).
    q.open(sql, {m_run, m_keys.at(last), m_keys.at(from)});
    QVector<QVariantList> rows = q.rows();
    // A row of the run gone: none of the grid's rows can be trusted.
    if (rows.size() != last - from + 1)
        throw db::Error(kRowsGoneShown);
    for (QVariantList &row : rows)
        putExact(m_exact, row);
    return lists::BlockCache::Block{std::move(rows), {}};
}

const QVariantList *RunRows::row(int r) const
{
    if (r < 0 || r >= m_keys.size() || !m_conn)
        return nullptr;
    const qint64 index = r / kBlockRows;
    const lists::BlockCache::Block *block = nullptr;
    if (m_failed) {
        // After a failure only blocks already cached are served; nothing is read again.
        block = m_blocks.held(index);
    } else {
        try {
            block = &m_blocks.block(index, [this](qint64 i) { return readBlock(i); });
        } catch (...) {
            // Asked while the grid paints: the window tells it once the
            // painting is over.
            m_failed = true;
            auto *self = const_cast<RunRows *>(this);
            QMetaObject::invokeMethod(
                self, [self, text = ui::exceptionText(std::current_exception())] { emit self->readFailed(text); },
                Qt::QueuedConnection);
        }
    }
    const int at = r % kBlockRows;
    return block && at < block->rows.size() ? &block->rows.at(at) : nullptr;
}

int RunRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

int RunRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RunRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const QVariantList *values = row(index.row());
    if (!values || index.column() >= values->size())
        return QVariant();
    const QVariant &v = values->at(index.column());
    // Display shows text; EditRole returns the raw value.
    return role == Qt::DisplayRole ? QVariant(db::valueToText(v)) : v;
}

QVariant RunRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_captions.size())
        return m_captions.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

int RunRows::columnIndex(const QString &alias) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(alias, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RunRows::value(int r, const QString &alias) const
{
    const int c = columnIndex(alias);
    const QVariantList *values = c < 0 ? nullptr : row(r);
    return values && c < values->size() ? values->at(c) : QVariant();
}

QString RunRows::text(int r, const QString &alias) const
{
    return db::valueToText(value(r, alias));
}

} // namespace period
