#include "lists/listkeys.h"

#include "lists/joins.h"
#include "lists/keyorder.h"
#include "lists/keyranges.h"
#include "lists/listquery.h"
#include "lists/numberlookup.h"
#include "lists/sum.h"
#include "platform/db.h"
#include "shell/runtime.h"
#include "shell/schema/schema.h"

#include <QHash>
#include <QRegularExpression>

#include <limits>
#include <optional>

namespace lists {

namespace {

bool g_partsOnly = false;

QString partTableOf(const Select &s)
{
    return s.partTable.isEmpty() ? s.keyTable : s.partTable;
}

// A table of the items, partners or stock rows: as many rows as the
// business has items, whatever the years.
bool isMaster(const QString &table)
{
    static const QStringList masters{"UCL", "USP", "SUnits", "UCL_KC", "USP_KC"};
    return masters.contains(table, Qt::CaseInsensitive);
}

// The tables a piece of SQL names ("UCL.theName LIKE …" names UCL).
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

// A table a part does not join: an item or a partner joined by its ID
// alone, whose columns the part neither reads nor compares with another
// table's. Its rows that the conditions on its own columns keep (the
// item's name typed, a partner not deleted) are read once as the 查询
// begins; the part reads the joined key instead (`column`), and a row
// counts when that key is one of those IDs: a look-up in memory in place
// of one in the file for each of hundreds of thousands of lines.
struct Existence {
    QString table;
    int column = 0;
    QString condition;
    db::Params params;
};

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

// How a 查询, or the read of a column for a title sort, reads its parts.
struct PartRead {
    QString table;            // whose ranges of keys the parts walk
    QString sql;              // its parameters: `params`, then `bound` when set, then the range
    db::Params params;
    bool bound = false;       // "<key table>.ID <= ?": the greatest key when the 查询 began
    QString within;           // the rows of `table` the ranges span (a condition an index serves)
    db::Params withinParams;
    int step = 0;             // keys a part
    QVector<Existence> checked;
    QString root;             // the first table of the part's FROM
    QString sliceColumn;      // set: one read of the values of this column `within` keeps (a range),
    QString sliceIndex;       // through this index led by it
};

// Where a read goes on once it has given way to another copy's save
// (db::Connection::Resume): its rows come in the order of two values, the
// last two columns of each row, and the statement ends with the clause
// " AND (? = 0 OR <first> > ? OR <second> > ?)", whose parameters follow
// the one that starts the read (`from`, the first value's least). Read from
// the start the flag is 0; the read that goes on after a row starts at the
// row's first value, and among the rows of that value after its second.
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

// The one way a part reads its rows, for `columns` (the key first) of `s`
// under `where`. The part starts at its range of keys of its table (the
// part table: a document's header, an item; the key table itself): NOT
// INDEXED, or where the filter asks for one value of a column indexed
// alone (a flow log's operation), INDEXED BY that index, whose rows of a
// value lie in the order of their keys: a part then reads what it finds
// in its range. Every other table is joined the one way rootedFrom says,
// or checked in memory (Existence).
//
// A list of a log whose index of items (or partners) holds every column
// of the log the part names is read in ranges of the items, each item's
// rows from that index (the whole material log, from an index a third of
// its size). Where the part needs a column of the log that index does not
// hold (a filter by operation, warehouse, user or date, a title sort by
// one of these), the log is read in ranges of its own keys, in the order
// it lies in the file: reaching each row of a log from an index of items
// would read it a row at a time all over the file.
//
// A filter on the part table's own column that an index serves (a range of
// dates, an operation) makes one read of the rows it finds, through that
// index in its order (`within`): a year of a five-year log reads that
// year's rows, wherever they lie in the file. Ranges of keys serve the
// reads that walk a table: each of them bounds what one statement walks
// before its next row.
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
    p.step = byItems ? qMax(1, partKeys() / 8) : partKeys();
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
        p.step = std::numeric_limits<int>::max();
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

// Walks the parts of `p`: `row` is handed each row of each part that the
// tables checked in memory keep; `part` is called before each part with
// the share of the ranges read so far.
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
        rt.theSQL = p.sql;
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
        [&](qint64 first, qint64 last, double share) { read(first, last, share); }, p.step);
}

// The filter of the one read. A clause on the columns of one table that
// the list joins by that table's ID (an item, a partner, a header's
// partner) looks up that table's IDs first, "<key> IN (SELECT ID FROM
// <table> WHERE …)": the same rows, and the rows are reached through the
// index of <key> instead of by reading every row to join it.
Where foundWhere(const Select &s, const Where &where)
{
    if (where.clauses.join(QString()) != where.sql || isMaster(s.keyTable))
        return where;   // a list of the items themselves reads them all at once
    Where out = where;
    out.sql.clear();
    out.clauses.clear();
    for (const QString &clause : where.clauses) {
        // A document number typed whole or in part: looked for in the
        // index of the numbers, which is far smaller than the documents.
        if (const QString table = numberTable(clause); !table.isEmpty()) {
            const QString c =
                QStringLiteral(" AND (%1.theNum IN (SELECT theNum FROM %1 WHERE theNum LIKE '%' || ? || '%')) ").arg(table);
            out.sql += c;
            out.clauses << c;
            continue;
        }
        const QStringList tables = tablesNamed(clause);
        QString c = clause;
        const qsizetype open = clause.indexOf(QLatin1Char('(')), close = clause.lastIndexOf(QLatin1Char(')'));
        const schema::Table *t = tables.size() == 1 ? schema::table(tables.first()) : nullptr;
        if (t && open >= 0 && close > open) {
            const QString table = t->name;
            const QString key = joinKey(s.from, table);
            const QString items =
                QStringLiteral("SELECT ID FROM %1 WHERE %2").arg(table, clause.mid(open + 1, close - open - 1));
            if (!key.isEmpty())
                c = QStringLiteral(" AND (%1 IN (%2)) ").arg(key, items);
        }
        out.sql += c;
        out.clauses << c;
    }
    return out;
}

// The columns of a part of the 查询: the key, the summed columns (`summed`
// gets their places) and the order values (from `orderColumn` on).
QVector<Column> partColumns(const Select &s, const QVector<Total> &totals, const QVector<Term> &terms,
                            QVector<int> *summed, int *orderColumn)
{
    QVector<Column> columns{col(QStringLiteral("rowKey"), s.keyTable + QStringLiteral(".ID"), QString())};
    for (const Total &t : totals) {
        const Column *c = s.column(t.column);
        if (!t.expr.isEmpty() || !c)
            throw keyReadRefused(QStringLiteral("合计 %1").arg(t.column));
        *summed << int(columns.size());
        columns << col(QStringLiteral("sum%1").arg(summed->size()), c->expr, QString());
    }
    *orderColumn = int(columns.size());
    if (!terms.isEmpty() && !terms.first().key)
        for (const Term &t : terms)
            if (!t.key)
                columns << col(QStringLiteral("order%1").arg(columns.size()), t.expr, QString());
    return columns;
}

// The statement of the whole filtered list as one read, planned from its
// filter, with the columns of a part, the tables in the order the filter's
// indexes suggest.
QString foundStatement(const Select &s, const Where &where, const QVector<Total> &totals, const QVector<Term> &terms,
                       QVector<int> *summed, int *orderColumn)
{
    Select part;
    part.columns = partColumns(s, totals, terms, summed, orderColumn);
    part.where = s.where;
    part.from = QString(s.from).replace(QStringLiteral(" CROSS JOIN "), QStringLiteral(" INNER JOIN "));
    const Where found = foundWhere(s, where);
    return selectSql(part, found);
}

// A filter that looks up items or partners by their own boxes (a code, a
// name, a type): the list's rows of the items found, read through the
// index of the column that joins them, an item at a time in the order of
// their keys. The read costs what it finds, whatever the years the file
// holds, and goes on where it stopped when it gives way to a save.
struct LookupRead {
    QString sql;
    db::Params params;
    qsizetype from = -1;     // the parameter of the first item the read starts at
    qsizetype clause = -1;   // the parameters of the resume clause
    QVector<int> summed;
    int orderColumn = 0;
};

std::optional<LookupRead> lookupRead(const Select &s, const Where &where, const QVector<Total> &totals,
                                     const QVector<Term> &terms)
{
    if (where.clauses.join(QString()) != where.sql || isMaster(s.keyTable))
        return std::nullopt;
    LookupRead out;
    Select part;
    part.columns = partColumns(s, totals, terms, &out.summed, &out.orderColumn);
    part.where = s.where;
    Where w;
    QString root, through;
    qsizetype param = 0;
    for (const QString &clause : where.clauses) {
        const qsizetype count = clause.count(QLatin1Char('?'));
        const db::Params params = where.params.mid(param, count);
        param += count;
        const QStringList tables = tablesNamed(clause);
        const qsizetype open = clause.indexOf(QLatin1Char('(')), close = clause.lastIndexOf(QLatin1Char(')'));
        const schema::Table *t = tables.size() == 1 ? schema::table(tables.first()) : nullptr;
        const QString key = t && open >= 0 && close > open && numberTable(clause).isEmpty() ? joinKey(s.from, t->name)
                                                                                             : QString();
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        const QString table = key.left(dot), column = key.mid(dot + 1);
        if (root.isEmpty() && dot > 0 && !same(table, t->name)
            && (schema::indexLedBy(table, column) || same(schema::itemColumn(table), column))) {
            root = table;
            through = column;
            const QString items = QStringLiteral("SELECT ID FROM %1 WHERE (%2)").arg(t->name, clause.mid(open + 1, close - open - 1));
            if (schema::itemsGrouped(table) && same(schema::itemColumn(table), column)) {
                // Lines of some items: their keys found group by group,
                // from the key the read starts at.
                w.sql += QStringLiteral(" AND (%1.ID IN (%2)) ").arg(table, schema::itemRowsSql(table, items));
                out.from = w.params.size();
                w.params << std::numeric_limits<qint64>::min() << params;
            } else {
                // The rows of some items or partners, from the item the read
                // starts at (a bound the search of the items need not
                // start from: their boxes may have an index of their own
                // that holds what the search compares, smaller than the
                // items, such as their codes').
                w.sql += QStringLiteral(" AND (%1 IN (%2 AND (+ID >= ?))) ").arg(key, items);
                w.params << params;
                out.from = w.params.size();
                w.params << std::numeric_limits<qint64>::min();
            }
            continue;
        }
        w.sql += clause;
        w.params << params;
    }
    if (root.isEmpty())
        return std::nullopt;
    QString text = part.where + w.sql;
    for (const Column &c : std::as_const(part.columns))
        text += QLatin1Char(' ') + c.expr;
    // The root's rows in the order of the items, each item's in the order
    // of their keys; lines found group by group, in the order of their keys.
    const bool grouped = schema::itemsGrouped(root) && same(schema::itemColumn(root), through);
    const QString second = root + QStringLiteral(".ID");
    const QString first = grouped ? second : root + QLatin1Char('.') + through;
    part.columns << col(QStringLiteral("resume1"), first, QString()) << col(QStringLiteral("resume2"), second, QString());
    const QString access = grouped ? QStringLiteral(" NOT INDEXED")
                                   : QStringLiteral(" INDEXED BY ") + schema::indexLedBy(root, through, columnsOf(text, root))->name;
    part.from = rootedFrom(s.from, root, access, {}, text);
    part.orderBy = grouped ? second : first + QStringLiteral(", ") + second;
    w.sql += resumeClause(first, second);
    out.clause = w.params.size();
    w.params << resumeParams();
    out.sql = selectSql(part, w);
    out.params = w.params;
    return out;
}

// Whether the plan of the whole filtered list reaches its rows through
// the indexes of the filter: it may walk the items, the partners and the
// stock rows (as many as the business has items, whatever the years) and
// the index of a table's document numbers (a number typed in part is
// looked for there), never a table of the documents, their lines or the
// logs, which grow with the years. (Engines before 3.36 write "SCAN TABLE
// x", later ones "SCAN x".)
bool planFindsByIndex(const QStringList &plan)
{
    static const QRegularExpression scan(QStringLiteral("^SCAN (?:TABLE )?(\\w+)( USING (COVERING )?INDEX (\\w+))?"));
    for (const QString &line : plan) {
        const QRegularExpressionMatch m = scan.match(line);
        if (!m.hasMatch())
            continue;
        const QString table = m.captured(1);
        // The items, partners and stock rows, and the groups of lines
        // a search for the lines of some items counts through.
        if (isMaster(table) || table == QLatin1String("theGroups") || table == QLatin1String("SUBQUERY"))
            continue;
        if (!m.captured(3).isEmpty() && schema::hasNumberIndex(table)
            && m.captured(4).compare(schema::numberIndex(table), Qt::CaseInsensitive) == 0)
            continue;
        return false;
    }
    return true;
}

// Whether the list's rows of one value of its first order term can stand
// apart from each other as the parts read them: not when that term is the
// key, or a column no two rows share (a document's number), whose rows
// come together.
bool runsMayRepeat(const QVector<Term> &terms)
{
    if (terms.isEmpty() || terms.first().key)
        return false;
    const QString expr = terms.first().expr;
    const qsizetype dot = expr.indexOf(QLatin1Char('.'));
    for (const schema::Index &i : schema::indexes())
        if (i.unique && i.where.isEmpty() && i.columns.size() == 1 && same(i.table, expr.left(dot))
            && same(i.columns.first(), expr.mid(dot + 1)))
            return false;
    return true;
}

} // namespace

void readValues(db::Connection &conn, const Select &s, const QString &expr,
                const std::function<void(qint64 key, const SortValueOf &value)> &row)
{
    auto valueOf = [](const db::Row &r, int column) {
        SortValueOf v;
        switch (r.kind(column)) {
        case db::Row::Kind::Null: break;
        case db::Row::Kind::Integer:
        case db::Row::Kind::Real:
            v.kind = SortValueOf::Number;
            v.number = r.real(column);
            break;
        default:
            v.kind = SortValueOf::Text;
            v.text = r.utf8(column);
        }
        return v;
    };
    const Column key = col(QStringLiteral("rowKey"), s.keyTable + QStringLiteral(".ID"), QString());
    // A column of an item or a partner the part need not join: its values
    // once for each of the table's IDs, and the rows read with the key
    // they join it by.
    static const QRegularExpression qualified(QStringLiteral("^(\\w+)\\.(\\w+)$"));
    const QRegularExpressionMatch m = qualified.match(expr.trimmed());
    const schema::Table *dimension = m.hasMatch() ? schema::table(m.captured(1)) : nullptr;
    const QString through = dimension ? joinKey(s.from, dimension->name) : QString();
    std::optional<PartRead> p;
    if (!through.isEmpty()) {
        PartRead byKey = planParts(s, Where{}, {key, col(QStringLiteral("through"), through, QString())});
        for (const Existence &e : std::as_const(byKey.checked))
            if (same(e.table, dimension->name))
                p = byKey;
    }
    const bool viaThrough = p.has_value();
    QHash<qint64, SortValueOf> byId;
    if (viaThrough) {
        rt.theSQL = QStringLiteral("SELECT ID, %1 FROM %2").arg(m.captured(2), dimension->name);
        conn.eachRow(rt.theSQL, {}, [&](const db::Row &r) {
            SortValueOf v = valueOf(r, 1);
            v.text = QByteArray(v.text.constData(), v.text.size());   // kept: a copy
            byId.insert(r.integer(0), v);
        });
    } else {
        p = planParts(s, Where{}, {key, col(QStringLiteral("sortValue"), expr, QString())});
    }
    db::Params bound;
    if (p->bound)
        bound << std::numeric_limits<qint64>::max();
    readParts(conn, *p, bound, {}, [&](const db::Row &r) {
        if (!viaThrough) {
            row(r.integer(0), valueOf(r, 1));
            return;
        }
        if (r.kind(1) != db::Row::Kind::Integer)
            return;
        const auto it = byId.constFind(r.integer(1));
        if (it != byId.constEnd())
            row(r.integer(0), *it);
    });
}

QString partSql(const Select &s, const Where &where, const QVector<Total> &totals)
{
    QVector<int> summed;
    int orderColumn = 0;
    return planParts(s, where, partColumns(s, totals, orderOf(s), &summed, &orderColumn)).sql;
}

bool partsOnly()
{
    return g_partsOnly;
}

void setPartsOnly(bool on)
{
    g_partsOnly = on;
}

FoundRead foundRead(const Select &s, const Where &where, const QVector<Total> &totals)
{
    if (const std::optional<LookupRead> l = lookupRead(s, where, totals, orderOf(s)))
        return {l->sql, l->params};
    QVector<int> summed;
    int orderColumn = 0;
    return {foundStatement(s, where, totals, orderOf(s), &summed, &orderColumn), where.params};
}

bool findsByIndex(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals)
{
    if (where.sql.trimmed().isEmpty())
        return false;
    const FoundRead found = foundRead(s, where, totals);
    return planFindsByIndex(conn.plan(found.sql, found.params));
}

ListKeys readKeys(db::Connection &conn, const Select &s, const Where &where, const QVector<Total> &totals)
{
    Q_ASSERT(!s.keyTable.isEmpty() && s.groupBy.isEmpty() && s.preKey.isEmpty());
    const QVector<Term> terms = orderOf(s);

    ListKeys out;
    QVector<Sum> sums(totals.size());
    auto total = [&] {
        for (const Sum &sum : std::as_const(sums))
            out.totals << sum.value();
        return out;
    };

    // The greatest key when the 查询 begins (none: an empty table): a read
    // that gives way to another copy's save and goes on leaves out rows
    // saved meanwhile, as one statement would. Ranges of keys need none:
    // their bounds are read as the 查询 begins.
    qint64 greatest = std::numeric_limits<qint64>::max();
    auto readGreatest = [&] {
        bool any = false;
        rt.theSQL = QStringLiteral("SELECT MAX(ID) FROM %1").arg(s.keyTable);
        conn.eachRow(rt.theSQL, {}, [&](const db::Row &r) {
            any = r.kind(0) != db::Row::Kind::Null;
            greatest = r.integer(0);
        });
        return any;
    };

    // A filter that an index answers: one read through that index.
    if (!where.sql.trimmed().isEmpty() && !partsOnly()) {
        bool none = false, many = false;
        const Where looked = numbersLookedUp(conn, where, &none, &many);
        if (none)
            return total();   // a number typed that no document number holds
        static const QRegularExpression numbers(QStringLiteral("\\.theNum IN \\(\\?"));
        // A list of the items, partners or stock rows themselves, or the
        // documents of the few numbers typed: one statement, few rows.
        if (isMaster(s.keyTable) || (!many && looked.sql.contains(numbers))) {
            QVector<int> foundSummed;
            int foundOrder = 0;
            const QString found = foundStatement(s, looked, totals, terms, &foundSummed, &foundOrder);
            rt.theSQL = found;
            if (planFindsByIndex(conn.plan(found, looked.params))) {
                Ordering order(terms, foundOrder, true);
                conn.eachRow(found, looked.params, [&](const db::Row &r) {
                    order.add(r, r.integer(0));
                    for (int i = 0; i < foundSummed.size(); ++i)
                        sums[i].add(r, foundSummed.at(i));
                });
                if (order.take(&out.keys))
                    return total();
                sums = QVector<Sum>(totals.size());
            }
        } else if (const std::optional<LookupRead> l = lookupRead(s, looked, totals, terms)) {
            // Items or partners looked up by their boxes: their rows
            // through the index that joins them, an item after the other.
            if (!readGreatest())
                return total();
            Ordering order(terms, l->orderColumn, true);
            rt.theSQL = l->sql;
            conn.eachRow(
                l->sql, l->params,
                [&](const db::Row &r) {
                    if (r.integer(0) > greatest)
                        return;
                    order.add(r, r.integer(0));
                    for (int i = 0; i < l->summed.size(); ++i)
                        sums[i].add(r, l->summed.at(i));
                },
                resumeFrom(l->from, l->clause));
            if (order.take(&out.keys))
                return total();
            sums = QVector<Sum>(totals.size());
        }
    }

    QVector<int> summed;
    int orderColumn = 0;
    const PartRead p = planParts(s, where, partColumns(s, totals, terms, &summed, &orderColumn));
    // The greatest key when the 查询 begins, where the parts are items.
    db::Params bound;
    if (p.bound || !p.sliceColumn.isEmpty()) {
        if (!readGreatest())
            return total();
        if (p.bound)
            bound << greatest;
    }
    // Each run put in order as it ends, unless the runs of one value may
    // stand apart: then every row's values are kept to the end.
    Ordering order(terms, orderColumn, runsMayRepeat(terms));
    readParts(
        conn, p, bound,
        [&](double share) {
            // Room for the rows the parts read so far suggest, once they
            // span a fair share of the keys: keys far apart (set by
            // another tool) would suggest more rows than there are keys.
            if (share >= 0.125 && order.rows() > 0 && !order.reserved())
                order.reserve(qint64(double(order.rows()) / share * 1.05) + 1024);
        },
        [&](const db::Row &r) {
            if (r.integer(0) > greatest)
                return;
            order.add(r, r.integer(0));
            for (int i = 0; i < summed.size(); ++i)
                sums[i].add(r, summed.at(i));
        });
    if (!order.take(&out.keys))
        throw keyReadRefused(s.orderBy);
    return total();
}

} // namespace lists
