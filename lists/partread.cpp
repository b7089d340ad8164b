#include "lists/partread.h"

#include "lists/joins.h"
#include "lists/keyorder.h"
#include "lists/keyranges.h"
#include "lists/listquery.h"
#include "shell/schema/schema.h"

#include <QRegularExpression>

#include <limits>
#include <optional>

namespace lists {

namespace {

// A condition of a list's statement with its parameters: its fixed
// condition, or a clause of the filter (" AND (…) ").
struct Condition {
    QString sql;   // without the leading AND
    db::Params params;
    QStringList tables;

    bool namesOnly(const QString &table) const { return tables.size() == 1 && same(tables.first(), table); }
};

// The fixed condition of `s` and the clauses of `where`, one by one; a
// filter made otherwise than clause by clause is one condition.
QVector<Condition> conditionsOf(const Select &s, const Where &where)
{
    QVector<Condition> out;
    if (!s.where.isEmpty())
        out.push_back({s.where, {}, tablesNamed(s.where)});
    static const QRegularExpression andOf(QStringLiteral("^\\s*AND\\s+"));
    auto add = [&](const QString &clause, const db::Params &params) {
        QString sql = clause.trimmed();
        sql.remove(andOf);
        if (!sql.isEmpty())
            out.push_back({sql, params, tablesNamed(sql)});
    };
    if (where.clauses.join(QString()) != where.sql) {
        add(where.sql, where.params);
        if (!out.isEmpty())
            out.last().tables << QStringLiteral("*");   // never moved
        return out;
    }
    qsizetype param = 0;
    for (const QString &clause : where.clauses) {
        const qsizetype count = clause.count(QLatin1Char('?'));
        add(clause, where.params.mid(param, count));
        param += count;
    }
    return out;
}

// The conditions joined into one, and their parameters.
std::pair<QString, db::Params> joined(const QVector<Condition> &conditions)
{
    QStringList sql;
    db::Params params;
    for (const Condition &c : conditions) {
        sql << QStringLiteral("(%1)").arg(c.sql);
        params << c.params;
    }
    return {sql.join(QStringLiteral(" AND ")), params};
}

// The two tables of each join's condition "A.x = B.y" and their columns.
using Edge = Sides;

QVector<Edge> edgesOf(const QString &from)
{
    QVector<Edge> out;
    for (const Join &j : joinsOf(from)) {
        const std::optional<Sides> e = sidesOf(j.on);
        if (!e)
            throw keyReadRefused(j.on);
        out.push_back(*e);
    }
    return out;
}

// The IDs of the tables a part checks in memory, one set for each.
std::vector<IdSet> idsOf(db::Connection &conn, const QVector<Existence> &checked)
{
    std::vector<IdSet> ids;
    for (const Existence &e : checked)
        ids.push_back(IdSet::of(conn, e.table, e.condition, e.params));
    return ids;
}

// Whether a row of a part is in the list: each table checked in memory
// has the row's key among its IDs.
bool present(const db::Row &r, const QVector<Existence> &checked, const std::vector<IdSet> &ids)
{
    for (size_t i = 0; i < ids.size(); ++i) {
        const int column = checked.at(qsizetype(i)).column;
        if (r.kind(column) != db::Row::Kind::Integer || !ids[i].contains(r.integer(column)))
            return false;
    }
    return true;
}

} // namespace

QString partTableOf(const Select &s)
{
    return s.partTable.isEmpty() ? s.keyTable : s.partTable;
}

bool isMaster(const QString &table)
{
    static const QStringList masters{"UCL", "USP", "SUnits", "UCL_KC", "USP_KC"};
    return masters.contains(table, Qt::CaseInsensitive);
}

QStringList tablesNamed(const QString &text)
{
    static const QRegularExpression columnOf(QStringLiteral("\\b([A-Za-z_]\\w*)\\.[A-Za-z_]"));
    QStringList out;
    for (auto it = columnOf.globalMatch(text); it.hasNext();) {
        const QString t = it.next().captured(1);
        if (schema::isTable(t) && !out.contains(t, Qt::CaseInsensitive))
            out << t;
    }
    return out;
}

QString resumeClause(const QString &first, const QString &second)
{
    return QStringLiteral(" AND (? = 0 OR %1 > ? OR %2 > ?) ").arg(first, second);
}

db::Params resumeParams()
{
    return {0, 0, 0};
}

db::Connection::Resume resumeFrom(qsizetype from, qsizetype clause)
{
    return {2, [from, clause](const QVariantList &position, db::Params &params) {
                if (from >= 0)
                    params[from] = position.at(0);
                params[clause] = 1;
                params[clause + 1] = position.at(0);
                params[clause + 2] = position.at(1);
            }};
}

PartRead planParts(const Select &s, const Where &where, QVector<Column> columns)
{
    PartRead p;
    QVector<Condition> conditions = conditionsOf(s, where);
    QString text;   // what the part reads and compares, for the columns it names
    for (const Column &c : std::as_const(columns))
        text += c.expr + QLatin1Char(' ');
    for (const Condition &c : std::as_const(conditions))
        text += c.sql + QLatin1Char(' ');

    p.root = partTableOf(s);
    bool byItems = s.partsOfItems;
    if (byItems) {
        // Each item's rows through the log's index of items, when it holds
        // every column of the log the part names.
        QString through;
        for (const Edge &e : edgesOf(s.from))
            for (int side = 0; side < 2; ++side)
                if (same(e.table[side], s.keyTable) && same(e.table[1 - side], s.partTable))
                    through = e.column[side];
        const QStringList used = columnsOf(text, s.keyTable);
        const schema::Index *index = through.isEmpty() ? nullptr : schema::indexLedBy(s.keyTable, through, used);
        for (const QString &c : used)
            byItems = byItems && index
                      && (same(c, QStringLiteral("ID")) || index->columns.contains(c, Qt::CaseInsensitive));
        if (!byItems)
            p.root = s.keyTable;
    }
    p.keysAPart = byItems ? qMax(1, partKeys() / 8) : partKeys();
    p.bound = byItems;

    // The tables checked in memory, and the conditions that go with them.
    QStringList left;
    const QVector<Edge> edges = edgesOf(s.from);
    QStringList tables{firstTable(s.from)};
    for (const Edge &e : edges)
        for (const QString &t : e.table)
            if (!tables.contains(t, Qt::CaseInsensitive))
                tables << t;
    for (const QString &t : std::as_const(tables)) {
        if (same(t, p.root) || same(t, s.keyTable))
            continue;
        QVector<const Edge *> touching;
        for (const Edge &e : edges)
            if (same(e.table[0], t) || same(e.table[1], t))
                touching << &e;
        if (touching.size() != 1)
            continue;
        const Edge &e = *touching.first();
        const int own = same(e.table[0], t) ? 0 : 1;
        if (!same(e.column[own], QStringLiteral("ID")))
            continue;
        bool alone = true;
        for (const Column &c : std::as_const(columns))
            alone = alone && !tablesNamed(c.expr).contains(t, Qt::CaseInsensitive);
        for (const Condition &c : std::as_const(conditions))
            alone = alone && (!c.tables.contains(t, Qt::CaseInsensitive) || c.namesOnly(t));
        if (!alone)
            continue;
        QVector<Condition> own_;
        for (qsizetype i = 0; i < conditions.size();) {
            if (conditions.at(i).namesOnly(t))
                own_ << conditions.takeAt(i);
            else
                ++i;
        }
        const auto [condition, params] = joined(own_);
        p.checked.push_back({t, int(columns.size()), condition, params});
        columns << col(QStringLiteral("exists%1").arg(columns.size()),
                       e.table[1 - own] + QLatin1Char('.') + e.column[1 - own], QString());
        left << t;
    }

    // The part table: by a range of its keys, through the index of one
    // value asked for where there is one; its ranges bounded by what an
    // index of its own finds.
    static const QRegularExpression equal(QStringLiteral("^\\((\\w+)\\.(\\w+) = \\?\\)$"));
    static const QRegularExpression range(QStringLiteral("^\\((\\w+)\\.(\\w+) BETWEEN \\? AND \\?\\)$"));
    // One value: its ends found at once; else a range: one reading of its
    // index.
    QString rootAccess = QStringLiteral(" NOT INDEXED");
    std::optional<Condition> value, span;
    for (const Condition &c : std::as_const(conditions)) {
        if (!c.namesOnly(p.root))
            continue;
        if (const QRegularExpressionMatch m = equal.match(c.sql); m.hasMatch()) {
            const schema::Index *i = schema::indexOfColumn(p.root, m.captured(2));
            if (i && !value) {
                rootAccess = QStringLiteral(" INDEXED BY ") + i->name;
                value = c;
            }
        } else if (const QRegularExpressionMatch r = range.match(c.sql); r.hasMatch()) {
            if (const schema::Index *i = schema::indexLedBy(p.root, r.captured(2)); i && !span) {
                span = c;
                p.sliceColumn = r.captured(2);
                p.sliceIndex = i->name;
            }
        }
    }
    // A range of values alone (a range of dates): the parts are slices of
    // its values through their index, each reading what its slice holds,
    // wherever in the file its rows lie.
    if (value || !span) {
        p.sliceColumn.clear();
        p.sliceIndex.clear();
    } else {
        rootAccess = QStringLiteral(" INDEXED BY ") + p.sliceIndex;
    }
    if (value || span) {
        p.within = (value ? value : span)->sql;
        p.withinParams = (value ? value : span)->params;
        // Rows an index finds, one after the other in its order: one read
        // from the first to the last, which gives way to another copy's
        // save and goes on after the last row it read, as a range of keys
        // does.
        p.keysAPart = std::numeric_limits<int>::max();
    }

    // The order of a part's rows: its range's column (the root's key, or
    // the slice's value), then the key of the root, or of the key table's
    // rows of one item.
    const QString firstOrder = p.root + QLatin1Char('.') + (p.sliceColumn.isEmpty() ? QStringLiteral("ID") : p.sliceColumn);
    const QString secondOrder = (same(p.root, s.keyTable) || !byItems ? p.root : s.keyTable) + QStringLiteral(".ID");
    columns << col(QStringLiteral("resume1"), firstOrder, QString()) << col(QStringLiteral("resume2"), secondOrder, QString());

    Select part;
    part.columns = columns;
    part.from = rootedFrom(s.from, p.root, rootAccess, left, text);
    Where w;
    for (const Condition &c : std::as_const(conditions)) {
        if (part.where.isEmpty() && c.sql == s.where)
            part.where = c.sql;
        else
            w.sql += QStringLiteral(" AND %1 ").arg(c.sql);   // a clause of the filter, in its brackets
        p.params << c.params;
    }
    if (p.bound)
        w.sql += QStringLiteral(" AND (%1.ID <= ?) ").arg(s.keyTable);
    w.sql += QStringLiteral(" AND (%1 BETWEEN ? AND ?) ").arg(firstOrder);
    w.sql += resumeClause(firstOrder, secondOrder);
    p.table = p.root;
    p.sql = selectSql(part, w);
    return p;
}

void readParts(db::Connection &conn, const PartRead &p, const db::Params &bound,
               const std::function<void(double share)> &part, const std::function<void(const db::Row &)> &row)
{
    const std::vector<IdSet> ids = idsOf(conn, p.checked);
    auto read = [&](const QVariant &first, const QVariant &last, double share) {
        if (part)
            part(share);
        db::Params params = p.params;
        params << bound;
        const qsizetype from = params.size();
        params << first << last << resumeParams();
        conn.eachRow(
            p.sql, params,
            [&](const db::Row &r) {
                if (present(r, p.checked, ids))
                    row(r);
            },
            resumeFrom(from, from + 2));
    };
    if (!p.sliceColumn.isEmpty()) {
        conn.checkFile();
        read(p.withinParams.value(0), p.withinParams.value(1), 0);
        return;
    }
    forEachKeyRange(
        conn, p.table, p.within, p.withinParams,
        [&](qint64 first, qint64 last, double share) { read(first, last, share); }, p.keysAPart);
}

} // namespace lists
