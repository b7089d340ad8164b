#include "reports/periodreport.h"

#include "lists/keyranges.h"
#include "lists/sum.h"
#include "platform/db.h"
#include "platform/decimal.h"
#include "shell/datamodule/dm.h"

#include <QHash>
#include <QScopeGuard>
#include <limits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace period {

namespace {

using reg::Doc;

// clang-format off
const KindInfo kKinds[] = {
    {.kind = Kind::Day,   .form = "TfrmBB_D", .caption = "日报表", .keyCaption = "日期", .keyLength = 10},
    {.kind = Kind::Month, .form = "TfrmBB_M", .caption = "月报表", .keyCaption = "月份", .keyLength = 7},
    {.kind = Kind::Year,  .form = "TfrmBB_Y", .caption = "年报表", .keyCaption = "年份", .keyLength = 4},
};

const DocKind kOrders[] = {
    {.doc = Doc::DD, .code = "DD", .measures = Measures::Five,
     .captions = {"订单数", "订单数量", "订单金额", "订单已收", "订单应收"}, .width = 60},
};
const DocKind kPurchases[] = {
    {.doc = Doc::CG, .code = "CG", .measures = Measures::Five,
     .captions = {"材料采购单数", "材料采购数量", "材料采购金额", "材料采购已付", "材料采购应付"}, .width = 80},
    {.doc = Doc::SCG, .code = "SCG", .measures = Measures::Five,
     .captions = {"商品采购单数", "商品采购数量", "商品采购金额", "商品采购已付", "商品采购应付"}, .width = 80},
};
const DocKind kProduction[] = {
    {.doc = Doc::SC, .code = "SC", .measures = Measures::Production,
     .captions = {"生产单数", "材料数量", "材料金额", "商品数量", "商品金额"}, .width = 60},
};
const DocKind kRequisitions[] = {
    {.doc = Doc::CLY, .code = "LY", .measures = Measures::Three,
     .captions = {"领用单数", "领用数量", "领用金额"}, .width = 60},
};
const DocKind kCompletions[] = {
    {.doc = Doc::SWC, .code = "WC", .measures = Measures::Three,
     .captions = {"完成单数", "完成数量", "完成金额"}, .width = 60},
};
const DocKind kReturnsToStore[] = {
    {.doc = Doc::CGH, .code = "GH", .measures = Measures::Three,
     .captions = {"归还单数", "归还数量", "归还金额"}, .width = 60},
};
const DocKind kSales[] = {
    {.doc = Doc::XS, .code = "XS", .measures = Measures::Five,
     .captions = {"商品销售单数", "商品销售数量", "商品销售金额", "商品销售已收", "商品销售应收"}, .width = 80},
    {.doc = Doc::CXS, .code = "CXS", .measures = Measures::Five,
     .captions = {"材料销售单数", "材料销售数量", "材料销售金额", "材料销售已收", "材料销售应收"}, .width = 80},
};
const DocKind kReceipts[] = {
    {.doc = Doc::SK, .code = "SK", .measures = Measures::Two, .captions = {"收款单数", "收款金额"}, .width = 60},
};
const DocKind kPayments[] = {
    {.doc = Doc::FK, .code = "FK", .measures = Measures::Two, .captions = {"付款单数", "付款金额"}, .width = 60},
};
const DocKind kExpenses[] = {
    {.doc = Doc::FY, .code = "FY", .measures = Measures::Two, .captions = {"费用单数", "费用金额"}, .width = 60},
};
const DocKind kTransfers[] = {
    {.doc = Doc::CDB, .code = "CDB", .measures = Measures::Three,
     .captions = {"材料调拨单数", "材料调拨数量", "材料调拨金额"}, .width = 80},
    {.doc = Doc::SDB, .code = "SDB", .measures = Measures::Three,
     .captions = {"商品调拨单数", "商品调拨数量", "商品调拨金额"}, .width = 80},
};
const DocKind kLosses[] = {
    {.doc = Doc::CBS, .code = "CBS", .measures = Measures::Three,
     .captions = {"材料报损单数", "材料报损数量", "材料报损金额"}, .width = 80},
    {.doc = Doc::SBS, .code = "SBS", .measures = Measures::Three,
     .captions = {"商品报损单数", "商品报损数量", "商品报损金额"}, .width = 80},
};
// Purchase returns bring money back (已收, 应收), sales returns pay it out.
const DocKind kReturns[] = {
    {.doc = Doc::CT, .code = "CT", .measures = Measures::Five,
     .captions = {"材料采购退货单数", "材料采购退货数量", "材料采购退货金额", "材料采购退货已收", "材料采购退货应收"}, .width = 100},
    {.doc = Doc::XT, .code = "XT", .measures = Measures::Five,
     .captions = {"商品销售退货单数", "商品销售退货数量", "商品销售退货金额", "商品销售退货已付", "商品销售退货应付"}, .width = 100},
    {.doc = Doc::SCT, .code = "SCT", .measures = Measures::Five,
     .captions = {"商品采购退货单数", "商品采购退货数量", "商品采购退货金额", "商品采购退货已收", "商品采购退货应收"}, .width = 100},
    {.doc = Doc::CXT, .code = "CXT", .measures = Measures::Five,
     .captions = {"材料销售退货单数", "材料销售退货数量", "材料销售退货金额", "材料销售退货已付", "材料销售退货应付"}, .width = 100},
};

// Receipts and payments have no handler column.
const ReportGroup kGroupTable[kGroups] = {
    {.box = 13, .caption = "订单", .handler = true,  .kinds = kOrders},
    {.box = 3,  .caption = "采购", .handler = true,  .kinds = kPurchases},
    {.box = 4,  .caption = "生产", .handler = true,  .kinds = kProduction},
    {.box = 5,  .caption = "领用", .handler = true,  .kinds = kRequisitions},
    {.box = 6,  .caption = "完成", .handler = true,  .kinds = kCompletions},
    {.box = 14, .caption = "归还", .handler = true,  .kinds = kReturnsToStore},
    {.box = 7,  .caption = "销售", .handler = true,  .kinds = kSales},
    {.box = 8,  .caption = "收款", .handler = false, .kinds = kReceipts},
    {.box = 9,  .caption = "付款", .handler = false, .kinds = kPayments},
    {.box = 10, .caption = "费用", .handler = true,  .kinds = kExpenses},
    {.box = 11, .caption = "调拨", .handler = true,  .kinds = kTransfers},
    {.box = 12, .caption = "报损", .handler = true,  .kinds = kLosses},
    {.box = 15, .caption = "退货", .handler = true,  .kinds = kReturns},
};
// clang-format on

// The header columns a measure set sums, in column order after the count.
QStringList summed(Measures m)
{
    switch (m) {
    case Measures::Five:
        return {"theCount", "theMoney", "theSJ", "theYE"};
    case Measures::Production:
        return {"CLCount", "CLMoney", "SPCount", "SPMoney"};
    case Measures::Three:
        return {"theCount", "theMoney"};
    case Measures::Two:
        return {"theMoney"};
    }
    return {};
}

QString isoDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate periodStart(Kind kind, const QDate &d)
{
    switch (kind) {
    case Kind::Day:
        return d;
    case Kind::Month:
        return QDate(d.year(), d.month(), 1);
    case Kind::Year:
        return QDate(d.year(), 1, 1);
    }
    return d;
}

QString keyOf(Kind kind, const QDate &d)
{
    return isoDate(d).left(info(kind).keyLength);
}

QString measureList(const QString &pattern)
{
    QStringList cols;
    for (const MeasureColumn &c : measureColumns())
        cols << pattern.arg(c.alias);
    return cols.join(QStringLiteral(", "));
}

} // namespace

const KindInfo &info(Kind kind)
{
    return kKinds[int(kind)];
}

int measureCount(Measures m)
{
    return 1 + int(summed(m).size());
}

std::span<const ReportGroup> groups()
{
    return kGroupTable;
}

const QVector<MeasureColumn> &measureColumns()
{
    static const QVector<MeasureColumn> cols = [] {
        QVector<MeasureColumn> c;
        for (int g = 0; g < kGroups; ++g)
            for (const DocKind &k : kGroupTable[g].kinds)
                for (int i = 0; i < measureCount(k.measures); ++i)
                    c.append({QString::fromLatin1(k.code) + QString::number(i + 1), QString::fromUtf8(k.captions[i]),
                              k.width, g, i == 0});
        return c;
    }();
    return cols;
}

QDate defaultFrom(Kind kind, const QDate &work)
{
    switch (kind) {
    case Kind::Day:
        return work.addMonths(-1).addDays(1);
    case Kind::Month:
        return QDate(work.year(), work.month(), 1).addMonths(-11);
    case Kind::Year:
        return QDate(work.year() - 1, 1, 1);
    }
    return work;
}

QDate defaultTo(Kind kind, const QDate &work)
{
    switch (kind) {
    case Kind::Day:
        return work;
    case Kind::Month:
        return defaultFrom(kind, work).addMonths(12).addDays(-1);
    case Kind::Year:
        return QDate(work.year(), 12, 31);
    }
    return work;
}

QDate Periods::start(int i) const
{
    switch (kind) {
    case Kind::Day:
        return first.addDays(i);
    case Kind::Month:
        return first.addMonths(i);
    case Kind::Year:
        return first.addYears(i);
    }
    return first;
}

QString Periods::key(int i) const
{
    return keyOf(kind, start(i));
}

int Periods::indexOf(const QString &key) const
{
    if (key.size() != info(kind).keyLength)
        return -1;
    int i = -1;
    switch (kind) {
    case Kind::Day:
        if (const QDate d = QDate::fromString(key, QStringLiteral("yyyy-MM-dd")); d.isValid())
            i = int(first.daysTo(d));
        break;
    case Kind::Month:
        if (const QDate d = QDate::fromString(key, QStringLiteral("yyyy-MM")); d.isValid())
            i = (d.year() - first.year()) * 12 + d.month() - first.month();
        break;
    case Kind::Year:
        if (const QDate d = QDate::fromString(key, QStringLiteral("yyyy")); d.isValid())
            i = d.year() - first.year();
        break;
    }
    return i >= 0 && i < count && this->key(i) == key ? i : -1;
}

Periods periodsOf(Kind kind, const QDate &from, const QDate &to)
{
    Periods p;
    p.kind = kind;
    if (!from.isValid() || !to.isValid() || from > to)
        return p;
    p.first = periodStart(kind, from);
    const QDate last = periodStart(kind, to);
    switch (kind) {
    case Kind::Day:
        p.count = int(p.first.daysTo(last)) + 1;
        break;
    case Kind::Month:
        p.count = (last.year() - p.first.year()) * 12 + last.month() - p.first.month() + 1;
        break;
    case Kind::Year:
        p.count = last.year() - p.first.year() + 1;
        break;
    }
    return p;
}

int progressMaximum(const Criteria &c)
{
    int n = 1;
    for (int g = 0; g < kGroups; ++g)
        if (c.ticked[g])
            n += int(kGroupTable[g].kinds.size());
    return n;
}

namespace {

// The documents of the periods of a range: from the first period's first
// day to the day before the period after the last one.
struct Range {
    QString first, end;
};

Range rangeOf(const Periods &p)
{
    return {isoDate(p.first), isoDate(p.start(p.count))};
}

// The part statement of one kind: the date and each summed column as
// stored, of every live document of the range whose key lies in the part
// (bound first). The header is read by its key alone (NOT INDEXED leaves
// the rowid), so a part reads its own rows whatever the range of dates.
// The rows are added up by their periods as they come (collectKind): a
// GROUP BY of the period would sort every row first, which took longer
// than reading them (the five-year 年报表 at 700,000 documents: 0.63 s
// against 0.25 s).
PartStatement partOf(const DocKind &k, bool handler, const Criteria &c, const Range &r)
{
    QStringList columns{QStringLiteral("myDate")};
    columns << summed(k.measures);
    PartStatement p;
    p.table = QLatin1String(reg::get(k.doc).header);
    p.sql = QStringLiteral("SELECT %1 FROM %2 NOT INDEXED WHERE (ID BETWEEN ? AND ?) AND (theDel = '否') "
                           "AND (myDate >= ?) AND (myDate < ?)")
                .arg(columns.join(QStringLiteral(", ")), p.table);
    p.params = {qlonglong(0), qlonglong(0), r.first, r.end};
    if (handler && c.handlerTicked) {
        p.sql += QStringLiteral(" AND (theJSR = ?)");
        p.params << c.handler;
    }
    return p;
}

// Calls `each` with every ticked kind, its part statement and the index
// of its first column in measureColumns().
void forEachTicked(const Criteria &c, const Range &r,
                   const std::function<void(const DocKind &, const PartStatement &, int)> &each)
{
    int base = 0;
    for (int g = 0; g < kGroups; ++g) {
        const ReportGroup &group = kGroupTable[g];
        for (const DocKind &k : group.kinds) {
            if (c.ticked[g])
                each(k, partOf(k, group.handler, c, r), base);
            base += measureCount(k.measures);
        }
    }
}

// Adds the documents of one kind to `sums`, part by part: the parts of the
// keys of the range's documents, found through the index of their dates
// (lists::forEachKeyRange). Each value counts as its whole ten-thousandths
// (lists::unitsOf, as a list's totals count it), on 128 bits, whatever its
// size; a part's sums join the run's once the whole part is read.
void collectKind(db::Connection &conn, const DocKind &k, PartStatement part, int base, const Range &r, Sums &sums)
{
    const Periods &periods = sums.periods;
    const int columns = int(measureColumns().size());
    const int n = measureCount(k.measures);
    const qsizetype keyLength = info(periods.kind).keyLength;
    using Cells = std::array<__int128, 5>;
    QHash<QByteArray, int> periodOf;   // period key → index, -1 for none of the range
    // A part's cells: those of the periods it has met so far, in the order
    // met, and where each period's are (-1: none yet).
    std::vector<std::pair<int, Cells>> read;
    std::vector<int> cellsAt(size_t(periods.count), -1);
    // The date of the row before and its cells: documents of one date
    // often come together.
    std::string lastDate;
    int lastAt = -1;   // -1: no period of the range; -2: no row yet
    lists::forEachKeyRange(
        conn, part.table, QStringLiteral("(myDate >= ?) AND (myDate < ?)"), {r.first, r.end},
        [&](qint64 first, qint64 last, double) {
            part.params[0] = first;
            part.params[1] = last;
            lastAt = -2;
            conn.eachRow(part.sql, part.params, [&](const db::Row &row) {
                const QByteArray date = row.utf8(0);
                if (lastAt == -2 || lastDate.size() != size_t(date.size())
                    || memcmp(lastDate.data(), date.constData(), lastDate.size()) != 0) {
                    lastDate.assign(date.constData(), size_t(date.size()));
                    const QByteArray key = QByteArray::fromRawData(lastDate.data(), qMin(keyLength, date.size()));
                    auto it = periodOf.constFind(key);
                    if (it == periodOf.constEnd())
                        it = periodOf.insert(QByteArray(key.constData(), key.size()),
                                             periods.indexOf(QString::fromUtf8(key)));
                    lastAt = *it;
                    if (lastAt >= 0) {
                        int &at = cellsAt[size_t(lastAt)];
                        if (at < 0) {
                            at = int(read.size());
                            read.push_back({lastAt, Cells{}});
                        }
                        lastAt = at;
                    }
                }
                if (lastAt < 0)
                    return;
                Cells &cells = read[size_t(lastAt)].second;
                cells[0] += 1;   // the count
                for (int i = 1; i < n; ++i) {
                    switch (row.kind(i)) {
                    case db::Row::Kind::Null:
                        break;
                    case db::Row::Kind::Integer:
                        cells[size_t(i)] += __int128(row.integer(i)) * 10000;
                        break;
                    default:
                        cells[size_t(i)] += lists::unitsOf(row.real(i));
                    }
                }
            });
            for (const auto &[p, cells] : read) {
                cellsAt[size_t(p)] = -1;
                std::vector<__int128> &values = sums.rows[p];
                if (values.empty())
                    values.assign(size_t(columns), 0);
                for (int i = 0; i < n; ++i)
                    values[size_t(base + i)] += cells[size_t(i)];
            }
            read.clear();
        });
}

} // namespace

QVariant Sums::value(int column, __int128 units)
{
    if (measureColumns().at(column).count)
        return qlonglong(units);
    return db::decimalValue(units);
}

ExactCells Sums::exactCells() const
{
    // Below kUnitsSplit (10^15 ten-thousandths) the number is the figure.
    constexpr __int128 read = __int128(lists::kUnitsSplit) * 10000;
    const QVector<MeasureColumn> &cols = measureColumns();
    ExactCells out;
    for (const auto &[p, values] : rows) {
        for (int i = 0; i < cols.size(); ++i) {
            const __int128 units = values.at(size_t(i));
            if (cols.at(i).count || (units < read && units > -read))
                continue;
            const QVariant figure = value(i, units);
            const db::Decimal d = figure.value<db::Decimal>();
            if (db::valueToText(db::nearestNumber(d)) != d.text())
                out[periods.key(p)].append({i, figure});
        }
    }
    return out;
}

void putExact(const ExactCells &exact, QVariantList &row)
{
    if (exact.isEmpty() || row.isEmpty())
        return;
    const auto it = exact.constFind(row.at(0).toString());
    if (it == exact.cend())
        return;
    for (const ExactCell &c : *it)
        if (1 + c.column < row.size())
            row[1 + c.column] = c.value;
}

QVariantList Sums::totals() const
{
    const QVector<MeasureColumn> &cols = measureColumns();
    QVariantList out;
    for (int i = 0; i < cols.size(); ++i) {
        __int128 sum = 0;
        for (const auto &[p, values] : rows)
            sum += values.at(size_t(i));
        out << value(i, sum);
    }
    return out;
}

QVector<PartStatement> partStatements(Kind kind, const Criteria &c, qint64 low, qint64 high)
{
    QVector<PartStatement> out;
    const Periods periods = periodsOf(kind, c.from, c.to);
    if (periods.count == 0)
        return out;
    forEachTicked(c, rangeOf(periods), [&](const DocKind &, const PartStatement &p, int) {
        out << p;
        out.last().params[0] = low;
        out.last().params[1] = high;
    });
    return out;
}

Sums collect(db::Connection &conn, Kind kind, const Criteria &c, const std::function<void()> &progress)
{
    Sums sums;
    sums.periods = periodsOf(kind, c.from, c.to);
    if (sums.periods.count == 0)
        return sums;
    const Range r = rangeOf(sums.periods);
    // Many short reads: the turn, once waited for, serves several.
    const db::TurnScope turns(conn);
    forEachTicked(c, r, [&](const DocKind &k, const PartStatement &p, int base) {
        collectKind(conn, k, p, base, r, sums);
        if (progress)
            progress();
    });
    return sums;
}

void write(db::Connection &conn, const Sums &sums, qint64 run)
{
    const db::ToldAsRead read(conn);
    const db::TurnScope turns(conn);
    clear(conn, run);
    const QVector<MeasureColumn> &cols = measureColumns();
    const Periods &periods = sums.periods;
    if (periods.count == 0)
        return;

    // The type checks of UBB's columns build their lists of allowed types
    // once per statement: row by row, a century of days would pay that
    // 36,525 times. The periods with documents wait in a table of this
    // connection that has no checks (and takes no lock of the file), and
    // the rows go into UBB a part at a time, each part one statement.
    QStringList names;
    for (const MeasureColumn &m : cols)
        names << m.alias;
    const QString columns = names.join(QStringLiteral(", "));
    const QString create = QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS UBB_Sums (thePeriod INTEGER PRIMARY KEY, %1)").arg(columns);
    conn.exec(create);
    const auto emptied = qScopeGuard([&] {
        try {
            conn.exec(QStringLiteral("DELETE FROM temp.UBB_Sums"));
        } catch (const std::exception &) {
        }
    });
    const QString empty = QStringLiteral("DELETE FROM temp.UBB_Sums");
    conn.exec(empty);
    const QString stage = QStringLiteral("INSERT INTO temp.UBB_Sums (thePeriod, %1) VALUES (?, %2)")
                              .arg(columns, QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    for (const auto &[p, values] : sums.rows) {
        db::Params row{p};
        for (int i = 0; i < cols.size(); ++i)
            row << Sums::value(i, values.at(size_t(i)));   // a figure as the number nearest it
        conn.exec(stage, row);
    }

    // The periods from `a` to `b` in order, from the first day of `a`:
    // their values, or zeros.
    static const char *const increments[] = {"+1 day", "+1 month", "+1 year"};
    QStringList values;
    for (const QString &name : std::as_const(names))
        values << QStringLiteral("IFNULL(s.%1, 0)").arg(name);
    const QString insert =
        QStringLiteral("WITH RECURSIVE p(i, d) AS (SELECT ?, ? UNION ALL SELECT i + 1, date(d, '%1') FROM p WHERE i < ?) "
                       "INSERT INTO UBB (theRun, myDate, %2) SELECT ?, substr(p.d, 1, %3), %4 "
                       "FROM p LEFT JOIN temp.UBB_Sums s ON s.thePeriod = p.i")
            .arg(QLatin1String(increments[int(periods.kind)]), columns)
            .arg(info(periods.kind).keyLength)
            .arg(values.join(QStringLiteral(", ")));
    try {
        for (int a = 0; a < periods.count; a += kWriteRows) {
            const int b = qMin(periods.count, a + kWriteRows) - 1;
            db::Transaction tx(conn);
            conn.exec(insert, {a, isoDate(periods.start(a)), b, run});
            tx.commit();
        }
    } catch (...) {
        // No window shows the run: what went in goes out again.
        try {
            clear(conn, run);
        } catch (const std::exception &) {
        }
        throw;
    }
}

void fill(db::Connection &conn, Kind kind, const Criteria &c, qint64 run, const std::function<void()> &progress)
{
    write(conn, collect(conn, kind, c, progress), run);
    if (progress)
        progress();
}

void clear(db::Connection &conn, qint64 run)
{
    const db::TurnScope turns(conn);
    while (clearPart(conn, run)) {
    }
}

bool clearPart(db::Connection &conn, qint64 run)
{
    const db::ToldAsRead read(conn);
    const QString any = QStringLiteral("SELECT ID FROM UBB WHERE (theRun = ?) LIMIT 1");
    const QString part = QStringLiteral("DELETE FROM UBB WHERE ID IN (SELECT ID FROM UBB WHERE (theRun = ?) LIMIT ?)");
    // A run without rows (a new key) costs no write.
    if (conn.eachRow(any, {run}, [](const db::Row &) {}) == 0)
        return false;
    db::Transaction tx(conn);
    const int gone = conn.exec(part, {run, kWriteRows});
    tx.commit();
    return gone == kWriteRows;
}

QString rowsSql()
{
    return QStringLiteral("SELECT myDate, %1 FROM UBB WHERE (theRun = ?) AND (ID BETWEEN ? AND ?) ORDER BY ID DESC").arg(measureList(QStringLiteral("%1")));
}

QStringList rowColumns()
{
    QStringList c{QStringLiteral("myDate")};
    for (const MeasureColumn &m : measureColumns())
        c << m.alias;
    return c;
}

qint64 runRowCount(db::Connection &conn, qint64 run)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM UBB WHERE (theRun = ?)");
    qint64 n = 0;
    conn.eachRow(sql, {run}, [&](const db::Row &r) { n = r.integer(0); });
    return n;
}

RunSheet::RunSheet(db::Connection &conn, qint64 run, ExactCells exact, qint64 rows)
    : m_conn(conn), m_run(run), m_exact(std::move(exact)), m_rows(rows)
{
    const QStringList columns = rowColumns();
    setColumns(columns, columns);
}

void RunSheet::forEachRow(const std::function<void(const QVariantList &)> &row) const
{
    // A block of rows read, then handed on: the file is not held while the
    // sheet is written. A block is what one transaction of write() wrote
    // (kWriteRows), each read of it as short as that transaction.
    constexpr int kBlock = kWriteRows;
    const QString sql = QStringLiteral("SELECT ID, myDate, %1 FROM UBB WHERE (theRun = ?) AND (ID < ?) ORDER BY ID DESC LIMIT ?")
                            .arg(measureList(QStringLiteral("%1")));
    qint64 before = std::numeric_limits<qint64>::max();
    qint64 handed = 0;
    QVector<QVariantList> block;
    for (;;) {
        block.clear();
        // The file moved or replaced while the sheet is written: no file.
        m_conn.checkFile();
        m_conn.each(sql, {m_run, before, kBlock}, [&](const QVariantList &values) { block << values; });
        // The last block (short) makes the run whole, or the walk ends here
        // and the sheet goes unwritten.
        const bool last = block.size() < kBlock;
        if (m_rows >= 0 && (handed + block.size() > m_rows || (last && handed + block.size() != m_rows)))
            throw db::Error(kRowsGone);
        for (QVariantList &values : block) {
            before = values.takeFirst().toLongLong();
            putExact(m_exact, values);
            row(values);
            ++handed;
        }
        if (last)
            break;
    }
}

} // namespace period
