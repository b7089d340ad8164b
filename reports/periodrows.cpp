#include "reports/periodrows.h"

#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/runtime.h"

#include <QMetaObject>

namespace period {

RunRows::RunRows(QObject *parent) : QAbstractTableModel(parent) {}

void RunRows::setRun(db::Connection &conn, Kind kind, qint64 run, int count)
{
    beginResetModel();
    m_conn = &conn;
    m_run = run;
    m_count = count;
    // The key and the 77 measures, as the grid statement names them.
    m_columns = rowColumns();
    m_captions = QStringList{QString::fromUtf8(info(kind).keyCaption)};
    for (const MeasureColumn &m : measureColumns())
        m_captions << m.caption;
    m_pages.clear();
    m_failed = false;
    try {
        if (m_count > 0)
            load(0);
    } catch (...) {
        m_count = 0;
        m_pages.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

void RunRows::load(int page) const
{
    if (m_pages.size() >= kPagesKept) {
        auto oldest = m_pages.begin();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        m_pages.erase(oldest);
    }
    rt.theSQL = rowsSql() + QStringLiteral(" LIMIT ? OFFSET ?");
    db::Query q(*m_conn);
    q.open(rt.theSQL, {m_run, kPageRows, qlonglong(page) * kPageRows});
    m_pages.insert(page, Page{q.rows(), ++m_clock});
}

const QVariantList *RunRows::row(int r) const
{
    if (r < 0 || r >= m_count || !m_conn)
        return nullptr;
    const int page = r / kPageRows;
    auto it = m_pages.find(page);
    if (it == m_pages.end()) {
        if (m_failed)
            return nullptr;
        try {
            load(page);
        } catch (...) {
            // Asked while the grid paints: the box comes once the painting
            // is over.
            m_failed = true;
            const QString text = ui::exceptionText(std::current_exception());
            QMetaObject::invokeMethod(const_cast<RunRows *>(this), [text] { ui::error(nullptr, text); },
                                      Qt::QueuedConnection);
            return nullptr;
        }
        it = m_pages.find(page);
    }
    it->used = ++m_clock;
    const int at = r % kPageRows;
    return at < it->rows.size() ? &it->rows.at(at) : nullptr;
}

int RunRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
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

int RunRows::loadedRows() const
{
    int n = 0;
    for (const Page &p : std::as_const(m_pages))
        n += int(p.rows.size());
    return n;
}

} // namespace period
