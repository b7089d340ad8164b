#include "lists/listcursor.h"

#include "lists/joins.h"

#include "lists/keyranges.h"
#include "lists/listkeys.h"

#include "platform/db.h"
#include "platform/msgbox.h"
#include "platform/textorder.h"

#include <QColor>
#include <QHash>
#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <exception>
#include <numeric>

namespace lists {

namespace {

// Rows the export reads at a time (at one turn).
constexpr int kExportRead = 25 * ListCursor::kBlockRows;
// Keys whose values a title sort reads by one range of keys, when they lie
// close together.
constexpr int kSortRange = 20000;

// "<key> IN (?, ?, …)" with `n` places.
QString keyIn(const QString &key, int n)
{
    return QStringLiteral(" AND (%1 IN (%2)) ").arg(key, QStringList(n, QStringLiteral("?")).join(QStringLiteral(", ")));
}

// A row as a title sort orders it: the kind of its value, then the value
// (a number in an order-keeping code, a text by its rank), then its place
// in the list.
struct SortValue {
    enum Kind : quint8 { Null, Number, Text, Gone };   // Gone: no longer in the list
    quint64 order = 0;
    qint32 pos = 0;
    Kind kind = Gone;
    bool operator<(const SortValue &o) const
    {
        if (kind != o.kind)
            return kind < o.kind;
        if (order != o.order)
            return order < o.order;
        return pos < o.pos;
    }
};

// A number as an unsigned code of the same order (no NaN comes here; -0
// and 0 are one value).
quint64 orderOf(double d)
{
    if (d == 0)
        d = 0;
    quint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

} // namespace

ListCursor::ListCursor(QObject *parent) : GridModel(parent), m_blocks(kBlockRows, kBlocksKept) {}

void ListCursor::setList(db::Connection &conn, const Select &select, const Where &where, const QVector<Total> &totals)
{
    clear();
    ListKeys found = readKeys(conn, select, where, totals);
    m_conn = &conn;
    m_select = select;
    m_select.orderBy.clear();
    m_key = select.keyTable + QStringLiteral(".ID");
    // Rows read by their keys: the key table first, by key, every other
    // table then reached by its key or the index of its joined column, so
    // that a block costs its rows, whatever the order the description's
    // FROM fixes for its parts.
    QString text = select.where;
    for (const Column &c : select.columns)
        text += QLatin1Char(' ') + c.expr;
    m_keyFrom = rootedFrom(select.from, select.keyTable, QStringLiteral(" NOT INDEXED"), {}, text);
    m_keys = std::move(found.keys);
    m_totals = std::move(found.totals);
    m_goneColumn = 0;
    for (int i = 0; i < select.columns.size(); ++i)
        if (!(select.columns.at(i).flags & Hidden)) {
            m_goneColumn = i;
            break;
        }
    try {
        showFirstBlock(true);
    } catch (...) {
        clear();
        throw;
    }
}

void ListCursor::showFirstBlock(bool newColumns)
{
    BlockCache::Block first;
    if (!m_keys.isEmpty())
        first = readBlock(0);
    beginResetModel();
    if (newColumns) {
        QStringList aliases, captions;
        for (const Column &c : std::as_const(m_select.columns)) {
            aliases << c.alias;
            captions << c.caption;
        }
        setColumns(aliases, captions);
    }
    m_blocks.clear();
    m_failure.clear();
    ++m_listing;
    if (!m_keys.isEmpty())
        m_blocks.block(0, [&](qint64) { return std::move(first); });
    endResetModel();
}

void ListCursor::clear()
{
    beginResetModel();
    m_conn = nullptr;
    m_keys = {};
    m_order = {};
    m_blocks.clear();
    m_failure.clear();
    ++m_listing;
    endResetModel();
    GridModel::clear();
}

QVariantList ListCursor::goneRow() const
{
    QVariantList row(m_select.columns.size());
    if (!row.isEmpty())
        row[m_goneColumn] = kGone;
    return row;
}

QVector<QVariantList> ListCursor::read(const Keys &keys, qsizetype from, qsizetype n, std::vector<bool> *gone) const
{
    const int cols = int(m_select.columns.size());
    Select s = m_select;
    s.from = m_keyFrom;
    s.columns << col(QStringLiteral("rowKey"), m_key, QString());
    // Always as many places: one statement, prepared once; a short block
    // repeats its last key.
    Where w;
    w.sql = keyIn(m_key, kBlockRows);
    const QString sql = selectSql(s, w);
    QVector<QVariantList> out;
    out.reserve(n);
    QHash<qint64, int> found;
    for (qsizetype at = from; at < from + n; at += kBlockRows) {
        const int block = int(qMin<qsizetype>(kBlockRows, from + n - at));
        // Another file put in the place of this one is told, not read.
        m_conn->checkFile();
        w.params.clear();
        for (int i = 0; i < kBlockRows; ++i)
            w.params.append(keys.at(at + qMin(i, block - 1)));
        db::Query q(*m_conn);
        q.open(sql, w.params);
        found.clear();
        for (int r = 0; r < q.recordCount(); ++r)
            found.insert(q.rows().at(r).at(cols).toLongLong(), r);
        for (int i = 0; i < block; ++i) {
            const auto it = found.constFind(keys.at(at + i));
            if (it == found.constEnd()) {
                out.append(goneRow());
                gone->push_back(true);
            } else {
                const QVariantList &r = q.rows().at(*it);
                out.append(QVariantList(r.cbegin(), r.cbegin() + cols));
                gone->push_back(false);
            }
        }
    }
    return out;
}

BlockCache::Block ListCursor::readBlock(qint64 index) const
{
    BlockCache::Block p;
    const qsizetype from = index * kBlockRows;
    p.rows = read(Keys{m_keys, m_order}, from, qMin<qsizetype>(kBlockRows, m_keys.size() - from), &p.gone);
    return p;
}

const BlockCache::Block *ListCursor::blockOf(int row) const
{
    if (!m_conn || row < 0 || row >= m_keys.size())
        return nullptr;
    const qint64 index = row / kBlockRows;
    if (m_peeking || !m_failure.isEmpty()) {
        // Held rows only; a block read again only after the next 查询.
        return m_blocks.held(index);
    }
    // Asked while the grid paints or scrolls, or by an action reading the
    // current row: a failing block ends the reading until the next 查询,
    // and its error is told once the handling of the moment is over.
    try {
        return &m_blocks.block(index, [this](qint64 i) { return readBlock(i); });
    } catch (...) {
        m_failure = ui::exceptionText(std::current_exception());
        auto *self = const_cast<ListCursor *>(this);
        QMetaObject::invokeMethod(
            self, [self, text = m_failure] { emit self->readFailed(text); }, Qt::QueuedConnection);
        return nullptr;
    }
}

const QVariantList *ListCursor::rowValues(int row) const
{
    const BlockCache::Block *p = blockOf(row);
    const qsizetype at = row % kBlockRows;
    return p && at < p->rows.size() ? &p->rows.at(at) : nullptr;
}

bool ListCursor::isGone(int row) const
{
    const BlockCache::Block *p = blockOf(row);
    const size_t at = size_t(row % kBlockRows);
    return p && at < p->gone.size() && p->gone[at];
}

int ListCursor::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

QModelIndexList ListCursor::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                  Qt::MatchFlags flags) const
{
    const bool was = m_peeking;
    m_peeking = true;
    const QModelIndexList found = GridModel::match(start, role, value, hits, flags);
    m_peeking = was;
    return found;
}

namespace {
int g_sortReadsInParts = 0;
} // namespace

void setSortReadsInParts(int mode)
{
    g_sortReadsInParts = mode;
}

bool ListCursor::readsInParts(qsizetype rows) const
{
    if (m_select.partTable.isEmpty() || rows == 0 || g_sortReadsInParts < 0)
        return false;
    if (g_sortReadsInParts > 0)
        return true;
    qint64 low = 0, high = -1;
    m_conn->checkFile();
    const QString sql = keyBoundsSql(m_select.keyTable);
    m_conn->eachRow(sql, {}, [&](const db::Row &r) {
        if (r.kind(0) != db::Row::Kind::Null) {
            low = r.integer(0);
            high = r.integer(1);
        }
    });
    if (low > high)
        return true;   // no rows left: the parts find none at once
    // The span of the keys as an unsigned number: keys at both ends of 64
    // bits lie 2^64 - 1 apart.
    return quint64(rows) * 4 - 1 > quint64(high) - quint64(low);
}

void ListCursor::sort(int column, Qt::SortOrder order)
{
    if (!m_conn || column < 0 || column >= m_select.columns.size())
        return;
    const qsizetype n = m_keys.size();

    // Each row's sort value, one record a row, kept side by side (millions
    // of them sort fast only so).
    std::vector<SortValue> values(static_cast<size_t>(n));
    for (qsizetype pos = 0; pos < n; ++pos)
        values[size_t(pos)].pos = qint32(pos);
    // The keys in their own order, with their positions in the list: the
    // values are read a range of keys at a time where the keys lie close
    // together, else by a block's list of keys.
    std::vector<std::pair<qint64, qint32>> byKey(static_cast<size_t>(n));
    for (qsizetype pos = 0; pos < n; ++pos)
        byKey[size_t(pos)] = {m_keys.at(pos), qint32(pos)};
    std::sort(byKey.begin(), byKey.end());
    // Where the keys fill a fair share of their range (a list's lines, most
    // of its rows): each key's place looked up in a table of the range, not
    // searched for among millions of keys.
    std::vector<qint32> placeOfKey;
    const quint64 span = n > 0 ? quint64(byKey.back().first) - quint64(byKey.front().first) + 1 : 0;
    if (n >= 1024 && span != 0 && span / 4 <= quint64(n)) {
        placeOfKey.assign(size_t(span), -1);
        for (const auto &[key, pos] : byKey)
            placeOfKey[size_t(quint64(key) - quint64(byKey.front().first))] = pos;
    }
    auto placeOf = [&](qint64 key) -> qint32 {
        if (!placeOfKey.empty()) {
            const quint64 at = quint64(key) - quint64(byKey.front().first);
            return at < placeOfKey.size() ? placeOfKey[size_t(at)] : -1;
        }
        const auto it = std::lower_bound(byKey.cbegin(), byKey.cend(), std::pair<qint64, qint32>{key, 0});
        return it != byKey.cend() && it->first == key ? it->second : -1;
    };
    QHash<QByteArray, qint32> textIds;
    QVector<QString> texts;
    // The text of a value read once for its item or partner (SortValueOf::
    // once), by that place: one look-up in the texts for each item, not
    // for each of its lines.
    std::vector<qint32> textOfOnce;
    auto place = [&](SortValue &v, SortValueOf::Kind kind, double number, const QByteArray &text, qint32 once = -1) {
        switch (kind) {
        case SortValueOf::Null:
            v.kind = SortValue::Null;
            break;
        case SortValueOf::Number:
            v.kind = SortValue::Number;
            v.order = orderOf(number);
            break;
        case SortValueOf::Text: {
            v.kind = SortValue::Text;
            if (once >= 0 && size_t(once) < textOfOnce.size() && textOfOnce[size_t(once)] >= 0) {
                v.order = quint64(textOfOnce[size_t(once)]);
                break;
            }
            // Each text once: looked up as the file holds it, copied
            // only when new.
            auto id = textIds.constFind(text);
            if (id == textIds.constEnd()) {
                id = textIds.insert(QByteArray(text.constData(), text.size()), qint32(texts.size()));
                texts.append(QString::fromUtf8(text));
            }
            v.order = quint64(*id);
            if (once >= 0) {
                if (size_t(once) >= textOfOnce.size())
                    textOfOnce.resize(size_t(once) + 1, -1);
                textOfOnce[size_t(once)] = *id;
            }
        }
        }
    };
    const bool inParts = readsInParts(n);
    if (inParts) {
        // Most rows of a list read in parts: its values read in the same
        // parts, through the index of its lines as the 查询 reads them.
        readValues(*m_conn, m_select, m_select.columns.at(column).expr, [&](qint64 key, const SortValueOf &value) {
            if (const qint32 pos = placeOf(key); pos >= 0)
                place(values[size_t(pos)], value.kind, value.number, value.text, value.once);
        });
    }
    Select s;
    s.columns = {col(QStringLiteral("rowKey"), m_key, QString()),
                 col(QStringLiteral("sortValue"), m_select.columns.at(column).expr, QString())};
    s.from = m_keyFrom;
    s.where = m_select.where;
    const QString range = selectSql(s, Where{QStringLiteral(" AND (%1 BETWEEN ? AND ?) ").arg(m_key), {}});
    const QString listed = selectSql(s, Where{keyIn(m_key, kBlockRows), {}});
    for (size_t at = inParts ? size_t(n) : 0; at < size_t(n);) {
        size_t end = qMin(size_t(n), at + kSortRange);
        const qint64 lo = byKey[at].first, hi = byKey[end - 1].first;
        db::Params params;
        const bool asRange = quint64(hi) - quint64(lo) < 2 * quint64(end - at);
        if (asRange) {
            params = {lo, hi};
        } else {
            end = qMin(size_t(n), at + kBlockRows);
            for (size_t i = 0; i < size_t(kBlockRows); ++i)
                params.append(byKey[qMin(at + i, end - 1)].first);
        }
        m_conn->checkFile();
        m_conn->eachRow(asRange ? range : listed, params, [&](const db::Row &r) {
            const qint32 pos = placeOf(r.integer(0));
            if (pos < 0)
                return;   // a row of the range outside the list
            switch (r.kind(1)) {
            case db::Row::Kind::Null: place(values[size_t(pos)], SortValueOf::Null, 0, {}); break;
            case db::Row::Kind::Integer:
            case db::Row::Kind::Real: place(values[size_t(pos)], SortValueOf::Number, r.real(1), {}); break;
            default: place(values[size_t(pos)], SortValueOf::Text, 0, r.utf8(1));
            }
        });
        at = end;
    }
    byKey = {};
    placeOfKey = {};
    textOfOnce = {};
    textIds.clear();

    // Texts by their rank in the locale's order, equal texts one rank.
    quint64 ranks = 0;
    {
        const QVector<QByteArray> sortKeys = db::localeSortKeys(texts);
        texts.clear();
        QVector<qint32> ranked(sortKeys.size());
        std::iota(ranked.begin(), ranked.end(), 0);
        std::sort(ranked.begin(), ranked.end(), [&](qint32 a, qint32 b) { return sortKeys.at(a) < sortKeys.at(b); });
        QVector<quint64> rank(sortKeys.size());
        for (qsizetype i = 0, r = 0; i < ranked.size(); ++i) {
            if (i > 0 && sortKeys.at(ranked.at(i)) != sortKeys.at(ranked.at(i - 1)))
                ++r;
            rank[ranked.at(i)] = quint64(r);
            ranks = quint64(r) + 1;
        }
        for (SortValue &v : values)
            if (v.kind == SortValue::Text)
                v.order = rank.at(qsizetype(v.order));
    }

    // Rows gone since the 查询 last, in the list's order; the others by
    // value, descending reversing the kinds and the values, equal values
    // in the list's order.
    const auto gone = std::stable_partition(values.begin(), values.end(),
                                            [](const SortValue &v) { return v.kind != SortValue::Gone; });
    QVector<qint32> sorted(n);
    const bool textsOnly = std::all_of(values.begin(), gone, [](const SortValue &v) { return v.kind != SortValue::Number; });
    if (textsOnly) {
        // Texts and NULLs only (a name, a code): each row counted into its
        // rank (NULL before every text), the rows of one rank in the
        // list's order as they stand, with no comparison of rows.
        const bool desc = order == Qt::DescendingOrder;
        auto bucketOf = [&](const SortValue &v) {
            if (v.kind == SortValue::Null)
                return desc ? size_t(ranks) : size_t(0);
            return desc ? size_t(ranks - 1 - v.order) : size_t(v.order + 1);
        };
        std::vector<qint32> start(size_t(ranks) + 2, 0);
        for (auto v = values.begin(); v != gone; ++v)
            ++start[bucketOf(*v) + 1];
        for (size_t b = 1; b < start.size(); ++b)
            start[b] += start[b - 1];
        for (auto v = values.begin(); v != gone; ++v)
            sorted[start[bucketOf(*v)]++] = v->pos;
        for (auto v = gone; v != values.end(); ++v)
            sorted[qsizetype(v - values.begin())] = v->pos;
    } else {
        if (order == Qt::DescendingOrder)
            for (auto v = values.begin(); v != gone; ++v) {
                v->kind = SortValue::Kind(SortValue::Text - v->kind);
                v->order = ~v->order;
            }
        std::sort(values.begin(), gone);
        for (qsizetype i = 0; i < n; ++i)
            sorted[i] = values[size_t(i)].pos;
    }
    values = {};

    const QVector<qint32> was = m_order;
    m_order = std::move(sorted);
    try {
        showFirstBlock(false);
    } catch (...) {
        m_order = was;
        throw;
    }
}

void ListCursor::forEachRow(const std::function<void(const QVariantList &)> &row) const
{
    if (!m_conn)
        return;
    // Even when the grid holds every row: the export says so rather than
    // writing what another file put in this one's place hides.
    m_conn->checkFile();
    // The keys as they are now (shared, not copied): `row` may let events
    // through, and the grid paint, let blocks go or even list anew.
    const Keys keys{m_keys, m_order};
    const quint64 listing = m_listing;
    const qsizetype n = keys.keys.size();
    for (qsizetype at = 0; at < n;) {
        const BlockCache::Block *held = m_listing == listing ? m_blocks.held(at / kBlockRows) : nullptr;
        if (held) {
            const QVector<QVariantList> rows = held->rows;
            for (const QVariantList &r : rows)
                row(r);
            at += rows.size();
            continue;
        }
        // The blocks the grid does not hold, up to the next one it holds, a
        // few blocks to a read.
        qsizetype end = at;
        while (end < n && end - at < kExportRead && !(m_listing == listing && m_blocks.held(end / kBlockRows)))
            end = qMin(n, end + kBlockRows);
        std::vector<bool> gone;
        QVector<QVariantList> rows;
        {
            // Its blocks at one turn: another copy's save waits for them
            // once (a turn at most), not once a block, and the rows are
            // written into the workbook after the turn has gone.
            const db::TurnScope turn(*m_conn);
            rows = read(keys, at, end - at, &gone);
        }
        for (const QVariantList &r : rows)
            row(r);
        at = end;
    }
}

QVariant ListCursor::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ForegroundRole && index.isValid())
        return isGone(index.row()) ? QVariant(QColor(Qt::gray)) : QVariant();
    return GridModel::data(index, role);
}

} // namespace lists
