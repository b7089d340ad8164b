#include "lists/listkeys.h"

#include "lists/foundread.h"
#include "lists/joins.h"
#include "lists/keyorder.h"
#include "lists/keyranges.h"
#include "lists/listquery.h"
#include "lists/partread.h"
#include "lists/numberlookup.h"
#include "lists/sum.h"
#include "platform/db.h"
#include "shell/schema/schema.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <optional>

namespace lists {

namespace {

bool g_partsOnly = false;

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
        const QString sql = QStringLiteral("SELECT ID, %1 FROM %2").arg(m.captured(2), dimension->name);
        conn.eachRow(sql, {}, [&](const db::Row &r) {
            SortValueOf v = valueOf(r, 1);
            v.text = QByteArray(v.text.constData(), v.text.size());   // kept: bytes of its own
            v.once = qint32(byId.size());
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
        return l->table.isEmpty() ? FoundRead{l->sql, l->params} : FoundRead{l->find, l->findParams};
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
    // The 查询's statements keep its turn from one to the next while no
    // save waits, and for the read's while (Connection::holdMs) once one
    // does: a save comes between them then, not between each two of them,
    // making the read wait for it at each.
    const db::TurnScope turns(conn);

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
        const QString sql = QStringLiteral("SELECT MAX(ID) FROM %1").arg(s.keyTable);
        conn.eachRow(sql, {}, [&](const db::Row &r) {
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
        } else if (std::optional<LookupRead> l = lookupRead(s, looked, totals, terms)) {
            // Items or partners looked up by their boxes: their rows
            // through the index that joins them, an item after the other.
            if (!readGreatest())
                return total();
            bool manyItems = false;
            if (!l->table.isEmpty()) {
                // Lines of some items: the items found once for the 查询,
                // their IDs bound to the search and to the read; more than
                // kBoundItems of them, the parts of documents below, each
                // line's item looked up as the part reads it.
                QVector<qint64> ids;
                conn.eachRow(l->items + QStringLiteral(" LIMIT ?"), db::Params(l->itemsParams) << kBoundItems + 1,
                             [&](const db::Row &r) { ids << r.integer(0); });
                if (ids.isEmpty())
                    return total();
                manyItems = ids.size() > kBoundItems;
                if (!manyItems)
                    l = lookupRead(s, looked, totals, terms, &ids);
            }
            if (!manyItems) {
                Ordering order(terms, l->orderColumn, true);
                auto add = [&](const db::Row &r) {
                    const qint64 key = r.integer(0);
                    if (key > greatest)
                        return;
                    order.add(r, key);
                    for (int i = 0; i < l->summed.size(); ++i)
                        sums[i].add(r, l->summed.at(i));
                };
                if (l->table.isEmpty()) {
                    conn.eachRow(l->sql, l->params, add, resumeFrom(l->from, l->clause));
                } else {
                    // The documents that hold lines of the items, found
                    // group by group a part of the lines' keys at a time,
                    // then read whole, a few hundred at a time: a stop, or
                    // a save between two statements, falls between two
                    // documents.
                    std::vector<qint64> documents;
                    forEachKeyRange(
                        conn, l->table,
                        [&](qint64 first, qint64 last, double) {
                            conn.eachRow(
                                l->find, l->findPart(first, last),
                                [&](const db::Row &r) { documents.push_back(r.integer(0)); },
                                resumeFrom(0, l->findClause));
                        },
                        lookupPartKeys());
                    std::sort(documents.begin(), documents.end());
                    documents.erase(std::unique(documents.begin(), documents.end()), documents.end());
                    for (size_t at = 0; at < documents.size(); at += kDocumentsBound) {
                        conn.checkFile();
                        conn.eachRow(l->sql, l->documents(documents, at), add, resumeFrom(-1, l->clause));
                    }
                }
                if (order.take(&out.keys))
                    return total();
                sums = QVector<Sum>(totals.size());
            }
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
            const qint64 key = r.integer(0);
            if (key > greatest)
                return;
            order.add(r, key);
            for (int i = 0; i < summed.size(); ++i)
                sums[i].add(r, summed.at(i));
        });
    if (!order.take(&out.keys))
        throw keyReadRefused(s.orderBy);
    return total();
}

} // namespace lists
