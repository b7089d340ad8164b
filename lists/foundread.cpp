#include "lists/foundread.h"

#include "lists/joins.h"
#include "lists/listquery.h"
#include "lists/numberlookup.h"
#include "lists/partread.h"
#include "shell/schema/schema.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace lists {

namespace {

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

} // namespace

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

std::optional<LookupRead> lookupRead(const Select &s, const Where &where, const QVector<Total> &totals,
                                     const QVector<Term> &terms, const QVector<qint64> *ids)
{
    if (where.clauses.join(QString()) != where.sql || isMaster(s.keyTable))
        return std::nullopt;
    LookupRead out;
    Select part;
    part.columns = partColumns(s, totals, terms, &out.summed, &out.orderColumn);
    part.where = s.where;
    Where w;
    QString root, through;
    // Lines of some items: the items' IDs (bound, or their statement) and
    // their parameters.
    bool grouped = false;
    QString itemIds;
    db::Params itemParams;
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
                // Lines of some items: the lines of the items' IDs, where
                // they were found beforehand, bound (each statement would
                // search the items again).
                grouped = true;
                out.items = items;
                out.itemsParams = params;
                QStringList marks;
                for (const qint64 id : ids ? *ids : QVector<qint64>{}) {
                    marks << QStringLiteral("?");
                    itemParams << id;
                }
                itemIds = ids ? marks.join(QStringLiteral(", ")) : items;
                if (!ids)
                    itemParams = params;
                w.sql += QStringLiteral(" AND (%1 IN (%2)) ").arg(key, itemIds);
                w.params << itemParams;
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
    if (grouped) {
        // The documents of the lines, read whole: from their header, by
        // its key, in the order of the keys; the lines joined to it by
        // their index of documents.
        const QString header = s.partTable;
        if (header.isEmpty() || same(header, root))
            return std::nullopt;
        const QString document = header + QStringLiteral(".ID");
        part.columns << col(QStringLiteral("resume1"), document, QString())
                     << col(QStringLiteral("resume2"), document, QString());
        part.from = rootedFrom(s.from, header, QStringLiteral(" NOT INDEXED"), {}, text + QLatin1Char(' ') + document);
        part.orderBy = document;
        QStringList marks;
        for (int i = 0; i < kDocumentsBound; ++i)
            marks << QStringLiteral("?");
        w.sql += QStringLiteral(" AND (%1 IN (%2)) ").arg(document, marks.join(QStringLiteral(", ")));
        out.documentsAt = w.params.size();
        for (int i = 0; i < kDocumentsBound; ++i)
            w.params << QVariant();
        w.sql += resumeClause(document, document);
        out.clause = w.params.size();
        w.params << resumeParams();
        out.sql = selectSql(part, w);
        out.params = w.params;

        // The search: the lines of the items group by group, from the key
        // the search starts at to the last of its part, each with its
        // document's key; no other condition (the read of the documents
        // applies the whole filter as it reads each of them).
        QStringList left{firstTable(s.from)};
        for (const Join &j : joinsOf(s.from))
            left << j.table;
        left.removeIf([&](const QString &t) { return same(t, root) || same(t, header); });
        const QString line = root + QStringLiteral(".ID");
        Select find;
        find.columns = {col(QStringLiteral("document"), document, QString()), col(QStringLiteral("resume1"), line, QString()),
                        col(QStringLiteral("resume2"), line, QString())};
        find.from = rootedFrom(s.from, root, QStringLiteral(" NOT INDEXED"), left, document);
        find.orderBy = line;
        Where f;
        f.sql = QStringLiteral(" AND (%1 IN (%2)) ").arg(line, schema::itemRowsSql(root, itemIds));
        // Each group is looked for where the least item found lies in it
        // (where the items are not known beforehand, at its start).
        const qint64 least = ids && !ids->isEmpty() ? *std::min_element(ids->cbegin(), ids->cend())
                                                    : std::numeric_limits<qint64>::min();
        f.params << std::numeric_limits<qint64>::min() << least << least << std::numeric_limits<qint64>::max()
                 << std::numeric_limits<qint64>::min() << std::numeric_limits<qint64>::max() << itemParams;
        f.sql += resumeClause(line, line);
        out.findClause = f.params.size();
        f.params << resumeParams();
        out.find = selectSql(find, f);
        out.findParams = f.params;
        out.table = root;
        return out;
    }
    // The root's rows in the order of the items, each item's in the order
    // of their keys.
    const QString second = root + QStringLiteral(".ID");
    const QString first = root + QLatin1Char('.') + through;
    part.columns << col(QStringLiteral("resume1"), first, QString()) << col(QStringLiteral("resume2"), second, QString());
    const QString access = QStringLiteral(" INDEXED BY ") + schema::indexLedBy(root, through, columnsOf(text, root))->name;
    part.from = rootedFrom(s.from, root, access, {}, text);
    part.orderBy = first + QStringLiteral(", ") + second;
    w.sql += resumeClause(first, second);
    out.clause = w.params.size();
    w.params << resumeParams();
    out.sql = selectSql(part, w);
    out.params = w.params;
    return out;
}

int lookupPartKeys()
{
    return partKeys() * 4;
}

db::Params LookupRead::findPart(qint64 first, qint64 last) const
{
    db::Params out = findParams;
    out[0] = first;
    out[3] = last;
    out[4] = first;
    out[5] = last;
    return out;
}

db::Params LookupRead::documents(const std::vector<qint64> &keys, size_t at) const
{
    db::Params out = params;
    for (qsizetype i = 0; i < kDocumentsBound; ++i)
        out[documentsAt + i] = at + size_t(i) < keys.size() ? QVariant(qlonglong(keys[at + size_t(i)])) : QVariant();
    return out;
}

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

} // namespace lists
