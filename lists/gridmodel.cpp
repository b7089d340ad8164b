#include "lists/gridmodel.h"

#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/runtime.h"

#include <QColor>
#include <QFont>
#include <QRegularExpression>

namespace lists {

namespace {

using Term = GridModel::Term;

// Rows the export reads at a time.
constexpr int kExportRows = 5000;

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

// A value of a row compared with its own column again: numbers exactly as
// stored.
QVariant bindable(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double)
        return QVariant::fromValue(db::Exact{v.toDouble()});
    return v;
}

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// How the conditions on an order's terms meet the planner.
enum class Reach {
    Index,        // as written: each run is a range of the order's index
    NoFirstRange, // the same, but the first term's range hidden (see below)
    None,         // every term hidden: one scan of the whole list (a sorted order)
};

// A term hidden from the planner: "+x" compares as x does (same collation)
// but names no column, so no index serves it.
QString hidden(const QString &expr)
{
    return QStringLiteral("+(") + expr + QStringLiteral(")");
}

// The rows after the row whose values of `order` are `key` (and that row
// too when `including`), as conditions each of which selects a run of
// rows that follow one another, in the order of the runs. Equal values are
// tested with IS, so that NULL matches NULL; NULL comes first ascending and
// last descending, as in ORDER BY.
QVector<Where> after(const QVector<Term> &order, const QVariantList &key, bool including, Reach reach)
{
    auto expr = [&](int i, bool range) {
        const bool hide = reach == Reach::None || (reach == Reach::NoFirstRange && range && i == 0);
        return hide ? hidden(order.at(i).expr) : order.at(i).expr;
    };
    auto prefix = [&](int n) {
        Where w;
        QStringList parts;
        for (int i = 0; i < n; ++i) {
            parts << expr(i, false) + QStringLiteral(" IS ?");
            w.params << bindable(key.at(i));
        }
        w.sql = parts.join(QStringLiteral(" AND "));
        return w;
    };
    QVector<Where> out;
    auto add = [&](Where w, const QString &condition, const QVariantList &params) {
        w.sql = w.sql.isEmpty() ? condition : w.sql + QStringLiteral(" AND ") + condition;
        w.params += params;
        out << w;
    };
    if (including)
        out << prefix(int(order.size()));
    for (int i = int(order.size()) - 1; i >= 0; --i) {
        const Term &t = order.at(i);
        const QVariant &v = key.at(i);
        const Where same = prefix(i);
        const QString e = expr(i, true);
        if (!t.desc) {
            if (isNull(v))
                add(same, e + QStringLiteral(" IS NOT NULL"), {});
            else
                add(same, e + QStringLiteral(" > ?"), {bindable(v)});
        } else if (!isNull(v)) {
            add(same, e + QStringLiteral(" < ?"), {bindable(v)});
            add(same, e + QStringLiteral(" IS NULL"), {});
        }
    }
    return out;
}

// Any of the runs, as one condition. The last run, the widest (after the
// first term alone), is tested first: most rows end the test there.
Where anyOf(const QVector<Where> &runs)
{
    Where w;
    QStringList parts;
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        const Where &r = *it;
        parts << QStringLiteral("(") + r.sql + QStringLiteral(")");
        w.params += r.params;
    }
    w.sql = parts.isEmpty() ? QStringLiteral("0") : parts.join(QStringLiteral(" OR "));
    return w;
}

// `base` narrowed by `condition`.
Where narrowed(Where base, const Where &condition)
{
    base.sql += QStringLiteral(" AND (") + condition.sql + QStringLiteral(") ");
    base.params += condition.params;
    return base;
}

// The list statement in `order`, with the order's values after the list's
// columns when `keys`.
Select ordered(Select s, const QVector<Term> &order, bool keys)
{
    QStringList terms;
    for (int i = 0; i < order.size(); ++i) {
        const Term &t = order.at(i);
        terms << (t.desc ? t.expr + QStringLiteral(" DESC") : t.expr);
        if (keys)
            s.columns << col(QStringLiteral("__k%1").arg(i), t.expr, QString());
    }
    s.orderBy = terms.join(QStringLiteral(", "));
    return s;
}

} // namespace

void GridModel::setList(db::Connection &conn, const Select &select, const Where &where)
{
    clear();
    QVector<Term> natural;
    if (select.groupBy.isEmpty() && select.preKey.isEmpty()) {
        natural = orderTerms(select.orderBy);
        const QString key = rowKey(natural, select.from);
        if (key.isEmpty())
            natural.clear();
        else
            natural << Term{key, false};
    }
    if (natural.isEmpty()) {
        runList(conn, select, where, *this);
        return;
    }

    m_conn = &conn;
    m_select = select;
    m_select.orderBy.clear();
    m_where = where;
    m_natural = m_order = natural;
    // The planner carries a range of a join column over to the column it is
    // joined to ("UXS.theNum < ?" to the lines' theNum), and may then read
    // the list from the other table and sort all of it for every part. The
    // first part's plan reads the list in its order: a range of a join
    // column is hidden, so that each part keeps that plan and skips what it
    // has read (cheaply, from the outer table's index).
    m_firstRange = !QRegularExpression(QStringLiteral("(^|[^A-Za-z0-9_.])") + QRegularExpression::escape(natural.first().expr)
                                       + QStringLiteral("($|[^A-Za-z0-9_])"))
                        .match(select.from)
                        .hasMatch();
    Part first;
    try {
        first = read(where, natural, kPageRows);
    } catch (...) {
        clear();
        throw;
    }
    QStringList aliases, captions;
    for (const Column &c : select.columns) {
        aliases << c.alias;
        captions << c.caption;
    }
    beginResetModel();
    setColumns(aliases, captions);
    m_first = first.first;
    m_last = first.last;
    m_atEnd = first.rows.size() < kPageRows;
    appendRows(std::move(first.rows), true);
    endResetModel();
}

void GridModel::clear()
{
    m_conn = nullptr;
    m_natural.clear();
    m_order.clear();
    m_first.clear();
    m_last.clear();
    m_atEnd = true;
    db::QueryModel::clear();
}

GridModel::Part GridModel::read(const Where &where, const QVector<Term> &order, int limit) const
{
    const Select s = ordered(m_select, order, true);
    rt.theSQL = selectSql(s, where) + QStringLiteral(" LIMIT ") + QString::number(limit);
    db::Query q(*m_conn);
    q.open(rt.theSQL, where.params);
    const int n = int(m_select.columns.size());
    Part p;
    p.rows.reserve(q.recordCount());
    for (const QVariantList &r : q.rows())
        p.rows << QVariantList(r.cbegin(), r.cbegin() + n);
    if (!q.isEmpty()) {
        p.first = QVariantList(q.rows().first().cbegin() + n, q.rows().first().cend());
        p.last = QVariantList(q.rows().last().cbegin() + n, q.rows().last().cend());
    }
    return p;
}

Where GridModel::sortedListing(const Where &condition) const
{
    return narrowed(narrowed(m_where, condition), anyOf(after(m_natural, m_first, true, Reach::None)));
}

GridModel::Part GridModel::readAfter(const QVariantList &key, bool including, int limit) const
{
    if (sorted())
        return read(sortedListing(anyOf(after(m_order, key, including, Reach::None))), m_order, limit);
    const QVector<Where> runs = after(m_order, key, including, m_firstRange ? Reach::Index : Reach::NoFirstRange);
    // The list's own order: run by run, each a range of the order's index.
    Part out;
    for (const Where &run : runs) {
        const int left = limit - int(out.rows.size());
        if (left <= 0)
            break;
        Part p = read(narrowed(m_where, run), m_order, left);
        if (p.rows.isEmpty())
            continue;
        if (out.rows.isEmpty())
            out.first = p.first;
        out.rows += std::move(p.rows);
        out.last = p.last;
    }
    return out;
}

bool GridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && isWindow() && !m_atEnd;
}

void GridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const int limit = sorted() ? qMax(kPageRows, rowCount()) : kPageRows;
    Part p;
    // Asked by the grid while it scrolls, outside any action: a failing
    // part shows the error box and ends the list there.
    if (!ui::guarded(nullptr, [&] { p = readAfter(m_last, false, limit); })) {
        m_atEnd = true;
        return;
    }
    m_atEnd = p.rows.size() < limit;
    if (p.rows.isEmpty())
        return;
    m_last = p.last;
    appendRows(std::move(p.rows), false);
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (!isWindow()) {
        db::QueryModel::sort(column, order);
        return;
    }
    if (column < 0 || column >= m_select.columns.size())
        return;
    QVector<Term> terms{{m_select.columns.at(column).expr + QStringLiteral(" COLLATE ") + db::localeCollation(),
                         order == Qt::DescendingOrder}};
    terms += m_natural;
    Part first;
    if (!m_first.isEmpty())
        first = read(sortedListing(Where{QStringLiteral("1"), {}}), terms, kPageRows);
    beginResetModel();
    m_order = terms;
    loadedRows().clear();
    m_last = first.last;
    m_atEnd = first.rows.size() < kPageRows;
    appendRows(std::move(first.rows), true);
    endResetModel();
}

void GridModel::forEachRow(const std::function<void(const QVariantList &)> &row) const
{
    if (!isWindow()) {
        db::QueryModel::forEachRow(row);
        return;
    }
    if (m_first.isEmpty())
        return;
    if (sorted()) {
        const Where w = sortedListing(Where{QStringLiteral("1"), {}});
        rt.theSQL = selectSql(ordered(m_select, m_order, false), w);
        m_conn->each(rt.theSQL, w.params, row);
        return;
    }
    Part p = readAfter(m_first, true, kExportRows);
    for (;;) {
        for (const QVariantList &r : std::as_const(p.rows))
            row(r);
        if (p.rows.size() < kExportRows)
            break;
        p = readAfter(p.last, false, kExportRows);
    }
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
