#include "lists/gridmodel.h"

#include "lists/groupread.h"
#include "lists/sum.h"

#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/runtime.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>

namespace lists {

namespace {

// One term of an order: an expression, descending or not.
struct Term {
    QString expr;
    bool desc = false;
};

// Rows the export reads before it writes them.
constexpr int kExportPart = 10 * GridModel::kPageRows;
// Keys whose values a title sort reads by one range of keys, when they lie
// close together.
constexpr int kSortRange = 20000;

// The terms of an ORDER BY clause.
QVector<Term> orderTerms(const QString &orderBy)
{
    QVector<Term> terms;
    QString current;
    auto flush = [&] {
        QString t = current.trimmed();
        current.clear();
        if (t.isEmpty())
            return;
        Term term;
        if (t.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive)) {
            term.desc = true;
            t.chop(5);
        } else if (t.endsWith(QLatin1String(" ASC"), Qt::CaseInsensitive)) {
            t.chop(4);
        }
        term.expr = t.trimmed();
        terms << term;
    };
    int depth = 0;
    QChar quote;
    for (const QChar c : orderBy) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return terms;
}

// The key of the rows of a list: the row key of the table its order ends
// on ("UCG_List.rowid" for "UCG.theNum DESC, UCG_List.theBH"), or of the
// first table of its FROM when the last term names no table. Each row of a
// list is one row of that table, the other tables joining one row each
// (a document's header and partner to a line, an item to a flow-log row).
// Empty when no table can be named.
QString rowKey(const QVector<Term> &order, const QString &from)
{
    static const QRegularExpression qualified(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\.[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression first(QStringLiteral("^[\\s(]*([A-Za-z_][A-Za-z0-9_]*)(\\s|$)"));
    if (order.isEmpty())
        return {};
    QRegularExpressionMatch m = qualified.match(order.last().expr);
    if (!m.hasMatch())
        m = first.match(from);
    return m.hasMatch() ? m.captured(1) + QStringLiteral(".rowid") : QString();
}

// Whether `expr` names the row key `key` ("UXS_List.rowid") itself: the
// key table's ID or rowid, or a bare ID or rowid.
bool namesKey(const QString &expr, const QString &key)
{
    const QString table = key.left(key.indexOf(QLatin1Char('.')) + 1);
    QString e = expr.trimmed();
    if (e.startsWith(table, Qt::CaseInsensitive))
        e = e.mid(table.size());
    return e.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
           || e.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0;
}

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

// A value of an order's term as read, compared as the engine orders plain
// columns: NULL first, then numbers by value, then texts byte by byte.
struct OrderValue {
    enum Kind : quint8 { Null, Number, Text };
    Kind kind = Null;
    double number = 0;
    QByteArray text;

    static OrderValue of(const db::Row &r, int column)
    {
        OrderValue v;
        switch (r.kind(column)) {
        case db::Row::Kind::Null: break;
        case db::Row::Kind::Integer:
        case db::Row::Kind::Real:
            v.kind = Number;
            v.number = r.real(column);
            break;
        default:
            v.kind = Text;
            v.text = r.utf8(column);   // not copied: compared at once or kept by copy
        }
        return v;
    }
    int compare(const OrderValue &o) const
    {
        if (kind != o.kind)
            return kind < o.kind ? -1 : 1;
        if (kind == Number)
            return number < o.number ? -1 : (number > o.number ? 1 : 0);
        if (kind == Text)
            return text < o.text ? -1 : (text > o.text ? 1 : 0);
        return 0;
    }
    void keep()
    {
        if (kind == Text)
            text = QByteArray(text.constData(), text.size());
    }
};

// The rows of one value of an order's first term, as they are read: put in
// the order of the other terms, then of the key, when the next value comes.
class Run {
public:
    explicit Run(const QVector<Term> &rest) : m_rest(rest) {}
    void add(const db::Row &r, int runColumn, qint64 key, QVector<qint64> &keys)
    {
        OrderValue v = OrderValue::of(r, runColumn);
        if (!m_keys.isEmpty() && v.compare(m_value) != 0)
            end(keys);
        if (m_keys.isEmpty()) {
            v.keep();
            m_value = v;
        }
        m_keys.append(key);
        for (int i = 0; i < m_rest.size(); ++i) {
            m_values.append(OrderValue::of(r, runColumn + 1 + i));
            m_values.last().keep();
        }
    }
    void end(QVector<qint64> &keys)
    {
        const qsizetype n = m_keys.size(), terms = m_rest.size();
        if (n == 1 || (n > 1 && terms == 0 && std::is_sorted(m_keys.cbegin(), m_keys.cend()))) {
            keys.append(m_keys);
        } else if (n > 1) {
            m_order.resize(n);
            std::iota(m_order.begin(), m_order.end(), 0);
            std::sort(m_order.begin(), m_order.end(), [&](qsizetype a, qsizetype b) {
                for (qsizetype i = 0; i < terms; ++i)
                    if (const int c = m_values.at(a * terms + i).compare(m_values.at(b * terms + i)); c != 0)
                        return m_rest.at(i).desc ? c > 0 : c < 0;
                return m_keys.at(a) < m_keys.at(b);
            });
            for (qsizetype i : std::as_const(m_order))
                keys.append(m_keys.at(i));
        }
        m_keys.clear();
        m_values.clear();
    }

private:
    const QVector<Term> &m_rest;
    OrderValue m_value;
    QVector<qint64> m_keys;          // of the run's rows
    QVector<OrderValue> m_values;    // of the other terms, row by row
    QVector<qsizetype> m_order;
};

} // namespace

void GridModel::setList(db::Connection &conn, const Select &select, const Where &where, const QVector<Total> &totals)
{
    clear();
    QVector<Term> natural;
    QString key;
    if (select.groupBy.isEmpty() && select.preKey.isEmpty()) {
        natural = orderTerms(select.orderBy);
        key = rowKey(natural, select.from);
    }
    if (key.isEmpty()) {
        // A grouping over documents is read in parts (groupread.h); any
        // other is a statement for its rows and one for its totals, so
        // that another copy's save waits for one of them at most.
        conn.checkFile();
        if (!select.partTable.isEmpty()) {
            // Over documents: in parts, each a short read (groupread.h).
            Groups g = readGroups(conn, select, where, totals);
            setRows(g.aliases, g.captions, std::move(g.rows));
            m_totals = std::move(g.totals);
            return;
        }
        runList(conn, select, where, *this);
        m_totals = runTotals(conn, select, totals, where);
        return;
    }

    // The keys of the list in its order, made total by the key itself, and
    // its totals: one read. A total that sums a column is added up from
    // the same statement as the keys; any other is a statement of its own.
    Select keys;
    keys.columns = {col(QStringLiteral("rowKey"), key, QString())};
    keys.from = select.from;
    keys.where = select.where;
    QVector<int> summed;   // per total: its column in `keys`, or -1
    bool others = false;
    for (const Total &t : totals) {
        const Column *c = select.column(t.column);
        if (t.expr.isEmpty() && c) {
            summed << int(keys.columns.size());
            keys.columns << col(QStringLiteral("sum%1").arg(summed.size()), c->expr, QString());
        } else {
            summed << -1;
            others = true;
        }
    }
    // The order: a list in the order of its keys (a log, newest first)
    // takes them in whatever order the planner reads them fastest (through
    // an index that holds the summed columns too) and puts them in order
    // here. Any other is read in the order of its first term, which an
    // index gives without sorting, and each run of rows equal in it is put
    // in the order of the other terms and the key here (a document's lines
    // by line number): the engine would sort every run on its own, a third
    // of the read's time.
    bool byKey = true;
    for (const Term &t : std::as_const(natural))
        byKey = byKey && namesKey(t.expr, key);
    const QVector<Term> rest = byKey ? QVector<Term>() : natural.mid(1);
    const int runColumn = int(keys.columns.size());
    if (!byKey) {
        const Term &t = natural.first();
        keys.orderBy = t.desc ? t.expr + QStringLiteral(" DESC") : t.expr;
        keys.columns << col(QStringLiteral("runValue"), t.expr, QString());
        for (int i = 0; i < rest.size(); ++i)
            keys.columns << col(QStringLiteral("orderValue%1").arg(i + 1), rest.at(i).expr, QString());
    }
    QVector<qint64> all;
    QVector<Sum> sums(totals.size());
    QVariantList other;
    Run run(rest);
    {
        db::ReadTransaction read(conn);
        rt.theSQL = selectSql(keys, where);
        conn.eachRow(rt.theSQL, where.params, [&](const db::Row &r) {
            const qint64 k = r.integer(0);
            if (byKey)
                all.append(k);
            else
                run.add(r, runColumn, k, all);
            for (int i = 0; i < summed.size(); ++i)
                if (summed.at(i) >= 0)
                    sums[i].add(r, summed.at(i));
        });
        if (others)
            other = runTotals(conn, select, totals, where);
    }
    run.end(all);
    QVariantList figures;
    for (int i = 0; i < totals.size(); ++i)
        figures << (summed.at(i) >= 0 ? sums.at(i).value() : other.value(i));
    all.squeeze();
    if (byKey) {
        if (natural.first().desc)
            std::sort(all.begin(), all.end(), std::greater<qint64>());
        else
            std::sort(all.begin(), all.end());
    }

    m_conn = &conn;
    m_select = select;
    m_select.orderBy.clear();
    m_key = key;
    m_keys = std::move(all);
    m_totals = figures;
    m_goneColumn = 0;
    for (int i = 0; i < select.columns.size(); ++i)
        if (!(select.columns.at(i).flags & Hidden)) {
            m_goneColumn = i;
            break;
        }
    try {
        showFirstPart(true);
    } catch (...) {
        clear();
        throw;
    }
}

void GridModel::showFirstPart(bool newColumns)
{
    Part first;
    first.rows = read(0, qMin<qsizetype>(kPageRows, m_keys.size()), &first.gone);
    beginResetModel();
    if (newColumns) {
        QStringList aliases, captions;
        for (const Column &c : std::as_const(m_select.columns)) {
            aliases << c.alias;
            captions << c.caption;
        }
        setColumns(aliases, captions);
    }
    m_parts.clear();
    m_stopped = false;
    if (!m_keys.isEmpty())
        m_parts.emplace(0, std::move(first));
    endResetModel();
}

void GridModel::clear()
{
    beginResetModel();
    m_conn = nullptr;
    m_keys = {};
    m_order = {};
    m_parts.clear();
    m_totals.clear();
    m_stopped = false;
    endResetModel();
    db::QueryModel::clear();
}

QVariantList GridModel::goneRow() const
{
    QVariantList row(m_select.columns.size());
    if (!row.isEmpty())
        row[m_goneColumn] = kGone;
    return row;
}

QVector<QVariantList> GridModel::read(qsizetype from, qsizetype n, std::vector<bool> *gone) const
{
    const int cols = int(m_select.columns.size());
    Select s = m_select;
    s.columns << col(QStringLiteral("rowKey"), m_key, QString());
    // Always as many places: one statement, prepared once; a short part
    // repeats its last key.
    Where w;
    w.sql = keyIn(m_key, kPageRows);
    rt.theSQL = selectSql(s, w);
    const QString sql = rt.theSQL;
    QVector<QVariantList> out;
    out.reserve(n);
    QHash<qint64, int> found;
    for (qsizetype at = from; at < from + n; at += kPageRows) {
        const int part = int(qMin<qsizetype>(kPageRows, from + n - at));
        // Another file put in the place of this one is told, not read.
        m_conn->checkFile();
        w.params.clear();
        for (int i = 0; i < kPageRows; ++i)
            w.params.append(keyAt(at + qMin(i, part - 1)));
        db::Query q(*m_conn);
        q.open(sql, w.params);
        found.clear();
        for (int r = 0; r < q.recordCount(); ++r)
            found.insert(q.rows().at(r).at(cols).toLongLong(), r);
        for (int i = 0; i < part; ++i) {
            const auto it = found.constFind(keyAt(at + i));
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

const GridModel::Part *GridModel::partOf(int row) const
{
    if (!isWindow() || row < 0 || row >= m_keys.size())
        return nullptr;
    const qint64 index = row / kPageRows;
    const auto it = m_parts.find(index);
    if (it != m_parts.end())
        return &it->second;
    if (m_peeking || m_stopped)
        return nullptr;
    // Asked while the grid paints or scrolls, or by an action reading the
    // current row: a failing part ends the reading until the next 查询, and
    // its error box shows once the handling of the moment is over.
    Part part;
    const qsizetype from = index * kPageRows;
    if (!ui::guardedInHandler(nullptr, [&] {
            part.rows = read(from, qMin<qsizetype>(kPageRows, m_keys.size() - from), &part.gone);
        })) {
        m_stopped = true;
        return nullptr;
    }
    return &m_parts.emplace(index, std::move(part)).first->second;
}

const QVariantList *GridModel::rowValues(int row) const
{
    if (!isWindow())
        return db::QueryModel::rowValues(row);
    const Part *p = partOf(row);
    const qsizetype at = row % kPageRows;
    return p && at < p->rows.size() ? &p->rows.at(at) : nullptr;
}

bool GridModel::isGone(int row) const
{
    const Part *p = partOf(row);
    const size_t at = size_t(row % kPageRows);
    return p && at < p->gone.size() && p->gone[at];
}

qint64 GridModel::heldRows() const
{
    if (!isWindow())
        return rowCount();
    qint64 n = 0;
    for (const auto &p : m_parts)
        n += p.second.rows.size();
    return n;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    if (!isWindow())
        return db::QueryModel::rowCount(parent);
    return parent.isValid() ? 0 : int(m_keys.size());
}

QModelIndexList GridModel::match(const QModelIndex &start, int role, const QVariant &value, int hits,
                                 Qt::MatchFlags flags) const
{
    const bool was = m_peeking;
    m_peeking = true;
    const QModelIndexList found = db::QueryModel::match(start, role, value, hits, flags);
    m_peeking = was;
    return found;
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (!isWindow()) {
        db::QueryModel::sort(column, order);
        return;
    }
    if (column < 0 || column >= m_select.columns.size())
        return;
    const qsizetype n = m_keys.size();

    // Each row's sort value, one record a row, kept side by side (millions
    // of them sort fast only so).
    std::vector<SortValue> values(static_cast<size_t>(n));
    for (qsizetype pos = 0; pos < n; ++pos)
        values[size_t(pos)].pos = qint32(pos);
    // The keys in their own order, with their positions in the list: the
    // values are read a part of keys at a time, a part lying close
    // together as one range of keys, any other by its list of keys.
    std::vector<std::pair<qint64, qint32>> byKey(static_cast<size_t>(n));
    for (qsizetype pos = 0; pos < n; ++pos)
        byKey[size_t(pos)] = {m_keys.at(pos), qint32(pos)};
    std::sort(byKey.begin(), byKey.end());
    QHash<QByteArray, qint32> textIds;
    QVector<QString> texts;
    Select s;
    s.columns = {col(QStringLiteral("rowKey"), m_key, QString()),
                 col(QStringLiteral("sortValue"), m_select.columns.at(column).expr, QString())};
    s.from = m_select.from;
    s.where = m_select.where;
    const QString range = selectSql(s, Where{QStringLiteral(" AND (%1 BETWEEN ? AND ?) ").arg(m_key), {}});
    const QString listed = selectSql(s, Where{keyIn(m_key, kPageRows), {}});
    for (size_t at = 0; at < size_t(n);) {
        size_t end = qMin(size_t(n), at + kSortRange);
        const qint64 lo = byKey[at].first, hi = byKey[end - 1].first;
        db::Params params;
        if (hi - lo < 2 * qint64(end - at)) {
            params = {lo, hi};
            rt.theSQL = range;
        } else {
            end = qMin(size_t(n), at + kPageRows);
            for (size_t i = 0; i < size_t(kPageRows); ++i)
                params.append(byKey[qMin(at + i, end - 1)].first);
            rt.theSQL = listed;
        }
        const auto first = byKey.cbegin() + qsizetype(at), last = byKey.cbegin() + qsizetype(end);
        m_conn->checkFile();
        m_conn->eachRow(rt.theSQL, params, [&](const db::Row &r) {
            const qint64 k = r.integer(0);
            const auto it = std::lower_bound(first, last, std::pair<qint64, qint32>{k, 0});
            if (it == last || it->first != k)
                return;   // a row of the range outside the list
            SortValue &v = values[size_t(it->second)];
            switch (r.kind(1)) {
            case db::Row::Kind::Null:
                v.kind = SortValue::Null;
                break;
            case db::Row::Kind::Integer:
            case db::Row::Kind::Real:
                v.kind = SortValue::Number;
                v.order = orderOf(r.real(1));
                break;
            default: {
                // Each text once: looked up as the file holds it, copied
                // only when new.
                const QByteArray t = r.utf8(1);
                auto id = textIds.constFind(t);
                if (id == textIds.constEnd()) {
                    id = textIds.insert(QByteArray(t.constData(), t.size()), qint32(texts.size()));
                    texts.append(QString::fromUtf8(t));
                }
                v.kind = SortValue::Text;
                v.order = quint64(*id);
            }
            }
        });
        at = end;
    }
    byKey = {};
    textIds.clear();

    // Texts by their rank in the locale's order, equal texts one rank.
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
    if (order == Qt::DescendingOrder)
        for (auto v = values.begin(); v != gone; ++v) {
            v->kind = SortValue::Kind(SortValue::Text - v->kind);
            v->order = ~v->order;
        }
    std::sort(values.begin(), gone);
    QVector<qint32> sorted(n);
    for (qsizetype i = 0; i < n; ++i)
        sorted[i] = values[size_t(i)].pos;
    values = {};

    const QVector<qint32> was = m_order;
    m_order = std::move(sorted);
    try {
        showFirstPart(false);
    } catch (...) {
        m_order = was;
        throw;
    }
}

void GridModel::forEachRow(const std::function<void(const QVariantList &)> &row) const
{
    if (!isWindow()) {
        db::QueryModel::forEachRow(row);
        return;
    }
    // Even when the grid holds every row: the export says so rather than
    // writing what another file put in this one's place hides.
    m_conn->checkFile();
    const qsizetype n = m_keys.size();
    for (qsizetype at = 0; at < n;) {
        const auto held = m_parts.find(at / kPageRows);
        if (held != m_parts.end()) {
            // A copy (shared, not copied): the grid may let a part go
            // while `row` lets events through (an export's progress).
            const QVector<QVariantList> rows = held->second.rows;
            for (const QVariantList &r : rows)
                row(r);
            at += rows.size();
            continue;
        }
        // The parts the grid has not read, up to the next one it holds, a
        // few parts to a read.
        qsizetype end = at;
        while (end < n && end - at < kExportPart && !m_parts.count(end / kPageRows))
            end = qMin(n, end + kPageRows);
        std::vector<bool> gone;
        const QVector<QVariantList> part = read(at, end - at, &gone);
        for (const QVariantList &r : part)
            row(r);
        at = end;
    }
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ForegroundRole && index.isValid() && isWindow())
        return isGone(index.row()) ? QVariant(QColor(Qt::gray)) : QVariant();
    return db::QueryModel::data(index, role);
}

void GridModel::setMark(int column, Mark mark)
{
    const int old = m_markCol;
    m_markCol = mark == Mark::None ? -1 : column;
    m_mark = mark;
    if (old >= 0)
        emit headerDataChanged(Qt::Horizontal, old, old);
    if (m_markCol >= 0)
        emit headerDataChanged(Qt::Horizontal, m_markCol, m_markCol);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == m_markCol && m_mark != Mark::None) {
        if (role == Qt::ForegroundRole)
            return QColor(m_mark == Mark::Ascending ? Qt::red : Qt::blue);
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
    }
    return db::QueryModel::headerData(section, orientation, role);
}

} // namespace lists
