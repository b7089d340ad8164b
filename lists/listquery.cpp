/*
 * Builds the statements of a list description and runs them. buildWhere turns the ticked filter
 * pairs into one Where of appended clauses and bound parameters. tail joins FROM, the
 * description's fixed condition and that filter, and selectSql, totalsSql and runTotals all build
 * on it, so the list and its totals read the same rows with the same parameters in the same order.
 * runList fills a query model and its captions; runTotals sums columns as whole ten-thousandths
 * through readSummed, falling back to sums made here row by row.
 */
#include "lists/listquery.h"

#include "lists/unitsum.h"
#include "lists/sum.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QScopeGuard>

namespace lists {

// Null when no column has the alias; callers then fall back to the alias itself as an expression
// or caption.
const Column *Select::column(const QString &alias) const
{
    const int i = indexOf(alias);
    return i < 0 ? nullptr : &columns.at(i);
}

// Linear search without regard to case, first match wins: "qty" finds a column aliased "QTY".
int Select::indexOf(const QString &alias) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).alias.compare(alias, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A work date that does not parse as yyyy-MM-dd falls back to the clock. Months are added before
// days, so a base on the 31st plus one month lands on the 30th of a 30-day month, and the days
// count from there.
QDate defaultDate(DateBase base, int months, int days)
{
    QDate d = base == DateBase::Clock ? QDate::currentDate()
                                      : QDate::fromString(rt.theWorkDate, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::currentDate();
    // addMonths keeps the day, cut to the last day of a shorter month.
    return d.addMonths(months).addDays(days);
}

static QString isoDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Filters and values pair by position, up to the shorter list. An unticked pair adds nothing, nor
// does a pair with no columns unless it is a Choice, whose clause comes whole from the
// description.
Where buildWhere(const QVector<Filter> &filters, const QVector<FilterValue> &values)
{
    Where w;
    for (int i = 0; i < filters.size() && i < values.size(); ++i) {
        const Filter &f = filters.at(i);
        const FilterValue &v = values.at(i);
        if (!v.ticked || (f.columns.isEmpty() && f.input != Input::Choice))
            continue;
        const qsizetype before = w.sql.size();
        // Whatever text this pair appended becomes one entry of clauses when the iteration's scope
        // ends, including through break; a pair that appended nothing records no clause.
        const auto clause = qScopeGuard([&] {
            if (w.sql.size() > before)
                w.clauses << w.sql.mid(before);
        });
        switch (f.input) {
        case Input::Edit:
            // With no operator, every column is matched as a substring and the text is bound once
            // per column: columns A and B with text x give (A LIKE … OR B LIKE …) with parameters
            // x, x.
            if (f.op.isEmpty()) {
                QStringList parts;
                for (const QString &c : f.columns) {
                    parts << c + QStringLiteral(" LIKE '%' || ? || '%'");
                    w.params << v.text;
                }
                w.sql += QStringLiteral(" AND (") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
            } else {
                // Only the first column is compared, against the text turned into a number by
                // dm::toNum.
                w.sql += QStringLiteral(" AND (%1 %2 ?) ").arg(f.columns.first(), f.op);
                w.params << dm::toNum(v.text);
            }
            break;
        case Input::DateRange:
            // Both ends are inclusive and bound as yyyy-MM-dd text, like a Date's single value.
            w.sql += QStringLiteral(" AND (%1 BETWEEN ? AND ?) ").arg(f.columns.first());
            w.params << isoDate(v.from) << isoDate(v.to);
            break;
        case Input::Date:
            w.sql += QStringLiteral(" AND (%1 = ?) ").arg(f.columns.first());
            w.params << isoDate(v.from);
            break;
        case Input::Lookup:
            w.sql += QStringLiteral(" AND (%1 = ?) ").arg(f.columns.first());
            w.params << v.text;
            break;
        case Input::Choice:
            // An index outside the choices adds nothing; a chosen clause is appended as written
            // and binds no parameter.
            if (v.choice >= 0 && v.choice < f.choices.size())
                w.sql += f.choices.at(v.choice).clause;
            break;
        }
    }
    return w;
}

// With no fixed condition but a filter, WHERE (1 = 1) gives the filter's leading AND something to
// follow; with neither, no WHERE at all.
static QString tail(const Select &s, const Where &where)
{
    QString sql = QStringLiteral(" FROM ") + s.from;
    if (!s.where.isEmpty())
        sql += QStringLiteral(" WHERE (") + s.where + QStringLiteral(")");
    else if (!where.sql.isEmpty())
        sql += QStringLiteral(" WHERE (1 = 1)");
    sql += where.sql;
    return sql;
}

// The two-stage grouping of a Select with a preKey (see listdesc.h).
static QString preGroupedSql(const Select &s, const Where &where)
{
    Q_ASSERT(!s.columns.isEmpty() && !s.preTable.isEmpty() && !s.groupBy.isEmpty());
    const Column &first = s.columns.first();
    // The inner statement groups the filtered rows by preKey and computes each aggregate; the
    // outer joins each group to preTable by its ID and adds the partial figures again under
    // groupBy. That is why every column after the first must be a SUM or a COUNT: summing partial
    // counts or sums gives the whole.
    QStringList inner{s.preKey + QStringLiteral(" AS theKey")};
    QStringList outer{first.expr + QStringLiteral(" AS ") + first.alias};
    for (const Column &c : s.columns.mid(1)) {
        Q_ASSERT(c.expr.startsWith(QLatin1String("SUM(")) || c.expr.startsWith(QLatin1String("COUNT(")));
        inner << c.expr + QStringLiteral(" AS ") + c.alias;
        outer << QStringLiteral("SUM(x.%1) AS %1").arg(c.alias);
    }
    return QStringLiteral("SELECT %1 FROM (SELECT %2%3 GROUP BY %4) AS x INNER JOIN %5 ON %5.ID = x.theKey GROUP BY %6")
        .arg(outer.join(QStringLiteral(", ")), inner.join(QStringLiteral(", ")), tail(s, where), s.preKey, s.preTable,
             s.groupBy);
}

QString selectSql(const Select &s, const Where &where)
{
    QString sql;
    if (!s.preKey.isEmpty()) {
        sql = preGroupedSql(s, where);
    } else {
        QStringList cols;
        for (const Column &c : s.columns)
            cols << c.expr + QStringLiteral(" AS ") + c.alias;
        sql = QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + tail(s, where);
        if (!s.groupBy.isEmpty())
            sql += QStringLiteral(" GROUP BY ") + s.groupBy;
    }
    if (!s.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + s.orderBy;
    return sql;
}

// A total's own expression is used as written; otherwise the column's expression is summed, or the
// total's name itself when no column has that alias.
QString totalsSql(const Select &s, const QVector<Total> &totals, const Where &where)
{
    QStringList cols;
    for (const Total &t : totals) {
        const Column *c = s.column(t.column);
        const QString expr = !t.expr.isEmpty() ? t.expr : QStringLiteral("SUM(%1)").arg(c ? c->expr : t.column);
        cols << expr + QStringLiteral(" AS ") + t.column;
    }
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + tail(s, where);
}

void runList(db::Connection &conn, const Select &s, const Where &where, db::QueryModel &model)
{
    model.clear();
    const QString sql = selectSql(s, where);
    db::Query q(conn);
    q.open(sql, where.params);
    model.setQuery(q);
    for (const Column &c : s.columns)
        model.setCaption(c.alias, c.caption);
}

QVariantList runTotals(db::Connection &conn, const Select &s, const QVector<Total> &totals, const Where &where)
{
    QVariantList out;
    if (totals.isEmpty())
        return out;
    // A column's sum counts whole ten-thousandths, which the engine adds
    // exactly; an aggregate of its own is taken to ten-thousandths as read.
    // Beyond 64 bits of ten-thousandths (unitsum.h) each column's values
    // are read row by row and added up here, and an aggregate of its own
    // is read by a statement of its own.
    QStringList summed, values, own;
    for (const Total &t : totals) {
        const Column *c = s.column(t.column);
        const QString expr = c ? c->expr : t.column;
        summed << (t.expr.isEmpty() ? unitsSum(expr) : t.expr) + QStringLiteral(" AS ") + t.column;
        values << (t.expr.isEmpty() ? QStringLiteral("(%1)").arg(expr) : QStringLiteral("NULL"));
        if (!t.expr.isEmpty())
            own << t.expr;
    }
    QVector<Sum> sums(totals.size());
    bool rowByRow = false;
    // The first callback adds the one summed row: integer units for plain sums, Sum::add for own
    // aggregates. The second, on falling back, clears what it added and notes it. The third adds
    // each row's values, skipping own aggregates, which that statement reads as NULL.
    readSummed(
        conn, QStringLiteral("SELECT ") + summed.join(QStringLiteral(", ")) + tail(s, where),
        QStringLiteral("SELECT ") + values.join(QStringLiteral(", ")) + tail(s, where), where.params,
        [&](const db::Row &r) {
            for (int i = 0; i < totals.size(); ++i) {
                if (!totals.at(i).expr.isEmpty())
                    sums[i].add(r, i);
                else if (r.kind(i) != db::Row::Kind::Null)
                    sums[i].addUnits(r.integer(i));
            }
        },
        [&] {
            sums = QVector<Sum>(totals.size());
            rowByRow = true;
        },
        [&](const db::Row &r) {
            for (int i = 0; i < totals.size(); ++i)
                if (totals.at(i).expr.isEmpty())
                    sums[i].add(r, i);
        });
    // After a fallback the own aggregates still need their figures, so a statement holding only
    // them is read; o counts own columns alone, so totals (sum, own, sum, own) take result columns
    // 0 and 1.
    if (rowByRow && !own.isEmpty()) {
        const QString sql = QStringLiteral("SELECT ") + own.join(QStringLiteral(", ")) + tail(s, where);
        conn.eachRow(sql, where.params, [&](const db::Row &r) {
            for (int i = 0, o = 0; i < totals.size(); ++i)
                if (!totals.at(i).expr.isEmpty())
                    sums[i].add(r, o++);
        });
    }
    for (const Sum &sum : std::as_const(sums))
        out << sum.value();
    return out;
}

// The totals bar shows 0 rather than a blank for a null or empty figure.
QString totalText(const QVariant &v)
{
    const QString s = db::valueToText(v);
    return s.isEmpty() ? QStringLiteral("0") : s;
}

} // namespace lists
