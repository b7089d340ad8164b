#include "documents/effects.h"

#include "documents/ledger/ledger.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/numtochar.h"
#include "shell/datamodule/runvalues.h"
#include "shell/schema/schema.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace docs {

const char *Refused::what() const noexcept
{
    switch (why) {
    case Why::NotNumber: return "save refused: a figure outside the number rule";
    case Why::Settled: return "delete refused: receipts or payments settle the document";
    case Why::Deleted: return "refused: the document is no longer live";
    }
    return "refused";
}

std::optional<Refused> settledRefusal(db::Connection &conn, const reg::DocType &type, const QString &number)
{
    const QStringList settlers = settlersOf(conn, type, number);
    if (settlers.isEmpty())
        return std::nullopt;
    Refused refusal;
    refusal.why = Refused::Why::Settled;
    refusal.type = &type;
    refusal.number = number;
    refusal.settlers = settlers;
    return refusal;
}

namespace {

Refused notNumber(const QString &caption)
{
    Refused refusal;
    refusal.caption = caption;
    return refusal;
}

using reg::Side;

QString L(const char *s) { return QString::fromLatin1(s); }

int lineTableIndex(const reg::DocType &t, const char *table)
{
    for (int i = 0; i < 2; ++i)
        if (t.lines[i] && qstrcmp(t.lines[i], table) == 0)
            return i;
    return -1;
}

void moveStock(db::Connection &conn, Side side, const QString &ck, qint64 item, double delta)
{
    if (side == Side::Material)
        ledger::mySaveKC_CL(conn, ck, item, delta);
    else
        ledger::mySaveKC_SP(conn, ck, item, delta);
}

void logMove(db::Connection &conn, Side side, const QString &type, const QString &num, const QString &ck, qint64 item,
             double in, double out, double price)
{
    if (side == Side::Material)
        ledger::SCL_List(conn, type, num, ck, item, in, out, price);
    else
        ledger::SSP_List(conn, type, num, ck, item, in, out, price);
}

// A stock move of a line: the quantity goes in or out of the warehouse and
// one flow-log row records it after the move.
void applyMove(db::Connection &conn, const reg::StockMove &m, int direction, const QString &logType,
               const QString &num, const QString &ck, qint64 item, double count, double price)
{
    const int sign = m.sign * direction;
    moveStock(conn, m.side, ck, item, sign > 0 ? count : -count);
    logMove(conn, m.side, logType, num, ck, item, sign > 0 ? count : 0, sign > 0 ? 0 : count, price);
}

// Materials of a product's bill, in bill order: (material, quantity per unit, price).
struct BillRow {
    qint64 material;
    double count;
    double price;
};

QVector<BillRow> billOf(db::Connection &conn, qint64 product)
{
    db::Query q(conn);
    const QString sql = QStringLiteral("SELECT CLID, theCount, thePrice FROM USP_CL WHERE (SPID = ?) ORDER BY theBH, ID");
    q.open(sql, {product});
    QVector<BillRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows.append({q.value(QStringLiteral("CLID")).toLongLong(), q.value(QStringLiteral("theCount")).toDouble(),
                     q.value(QStringLiteral("thePrice")).toDouble()});
    return rows;
}

// A bill material that a conditional move takes for one line of the
// document: worked out and checked before anything is written.
struct Taken {
    int move;        // index in the type's stock moves
    int line;        // index of the line in its line table
    qint64 item;
    double count;    // line quantity x the bill's quantity, as written
    double price;    // the bill's price
};

QVector<Taken> billTakings(db::Connection &conn, const reg::DocType &t, const QVariantMap &h,
                           const QVector<Line> *lines)
{
    QVector<Taken> taken;
    for (int c = 0; c < t.stockMoves; ++c) {
        const reg::StockMove &cm = t.stock[c];
        if (!cm.condition || h.value(L(cm.condition)).toString() != QStringLiteral("是"))
            continue;
        const QVector<Line> &ls = lines[lineTableIndex(t, cm.lineTable)];
        for (int i = 0; i < ls.size(); ++i)
            for (const BillRow &b : billOf(conn, ls[i].item))
                taken.append({c, i, b.material, db::roundMoney(ls[i].count * b.count), b.price});
    }
    return taken;
}

// Every quantity the save moves passes the number rule, a bill material's
// as well as a typed one, and so does their sum per warehouse and item,
// which is what the stock row takes.
void checkMoves(const reg::DocType &t, const QVariantMap &h, const QVector<Line> *lines, const QVector<Taken> &taken)
{
    const Refused refusal = notNumber(QStringLiteral("数量"));
    QHash<QString, double> sums;
    auto add = [&](const reg::StockMove &m, qint64 item, double count) {
        sums[QStringLiteral("%1|%2|%3").arg(int(m.side)).arg(h.value(L(m.warehouse)).toString()).arg(item)] +=
            m.sign * count;
    };
    for (int m = 0; m < t.stockMoves; ++m)
        if (!t.stock[m].condition)
            for (const Line &l : lines[lineTableIndex(t, t.stock[m].lineTable)])
                add(t.stock[m], l.item, l.count);
    for (const Taken &k : taken) {
        if (!dm::validNum(k.count))
            throw refusal;
        add(t.stock[k.move], k.item, k.count);
    }
    for (const double sum : std::as_const(sums))
        if (!dm::validNum(db::roundMoney(sum)))
            throw refusal;
}

// Stock effects of all lines, in line order: each line's own moves, then on
// save the bill materials its product takes.
void stockEffects(db::Connection &conn, const reg::DocType &t, const QVariantMap &header, const QVector<Line> *lines,
                  int direction, const QString &logType, const QString &num, const QVector<Taken> &taken = {})
{
    for (int m = 0; m < t.stockMoves; ++m) {
        const reg::StockMove &mv = t.stock[m];
        if (mv.condition)
            continue;
        const int li = lineTableIndex(t, mv.lineTable);
        const QString ck = header.value(L(mv.warehouse)).toString();
        // Transfers move each line out and in before the next line.
        const bool paired = m == 0 && t.stockMoves == 2 && qstrcmp(t.stock[1].lineTable, mv.lineTable) == 0 && !t.stock[1].condition;
        for (int i = 0; i < lines[li].size(); ++i) {
            const Line &l = lines[li][i];
            applyMove(conn, mv, direction, logType, num, ck, l.item, l.count, l.price);
            if (paired)
                applyMove(conn, t.stock[1], direction, logType, num, header.value(L(t.stock[1].warehouse)).toString(),
                          l.item, l.count, l.price);
            for (const Taken &k : taken) {
                const reg::StockMove &cm = t.stock[k.move];
                if (k.line == i && lineTableIndex(t, cm.lineTable) == li)
                    applyMove(conn, cm, direction, logType, num, header.value(L(cm.warehouse)).toString(), k.item,
                              k.count, k.price);
            }
        }
        if (paired)
            break;
    }
}

// What the save's conditional moves took is kept with the document, keyed
// by its header ID: a number can come again after a clear, and the flow
// log can be emptied on its own.
void keepTaken(db::Connection &conn, const reg::DocType &t, qint64 docId, const QVariantMap &h,
               const QVector<Taken> &taken)
{
    // Many rows to a statement (SQLite takes at most 999 values in one).
    constexpr int kRows = 150;
    for (int c = 0; c < t.stockMoves; ++c) {
        const reg::StockMove &cm = t.stock[c];
        if (!cm.kept)
            continue;
        QVector<const Taken *> rows;
        for (const Taken &k : taken)
            if (k.move == c)
                rows << &k;
        const QString ck = h.value(L(cm.warehouse)).toString();
        for (int from = 0; from < rows.size(); from += kRows) {
            const int n = int(std::min<qsizetype>(kRows, rows.size() - from));
            const QString sql = QStringLiteral("INSERT INTO %1 (DocID, theCK, %2, theCount, thePrice) VALUES %3")
                                    .arg(L(cm.kept), cm.side == Side::Material ? QStringLiteral("CLID") : QStringLiteral("SPID"),
                                         QStringList(n, QStringLiteral("(?, ?, ?, ?, ?)")).join(QStringLiteral(", ")));
            db::Params values;
            for (int i = from; i < from + n; ++i)
                values << docId << ck << rows[i]->item << rows[i]->count << rows[i]->price;
            conn.exec(sql, values);
        }
    }
}

// The delete gives back exactly what the save kept, in its order, whatever
// the bills of materials say by now.
void giveBackKept(db::Connection &conn, const reg::DocType &t, qint64 docId, const QString &logType, const QString &num)
{
    for (int c = 0; c < t.stockMoves; ++c) {
        const reg::StockMove &cm = t.stock[c];
        if (!cm.kept)
            continue;
        db::Query q(conn);
        const QString sql = QStringLiteral("SELECT theCK, %2 AS item, theCount, thePrice FROM %1 WHERE (DocID = ?) ORDER BY ID")
                                .arg(L(cm.kept), cm.side == Side::Material ? QStringLiteral("CLID") : QStringLiteral("SPID"));
        q.open(sql, {docId});
        for (q.first(); !q.eof(); q.next())
            applyMove(conn, cm, -1, logType, num, q.field(QStringLiteral("theCK")),
                      q.value(QStringLiteral("item")).toLongLong(),
                      q.value(QStringLiteral("theCount")).toDouble(), q.value(QStringLiteral("thePrice")).toDouble());
    }
}

QVector<Line> storedLines(db::Connection &conn, const char *table, const QString &num)
{
    db::Query q(conn);
    const QString sql = QStringLiteral("SELECT theID, thePrice, theCount, theMoney FROM %1 WHERE (theNum = ?) ORDER BY theBH, ID")
                            .arg(L(table));
    q.open(sql, {num});
    QVector<Line> lines;
    for (q.first(); !q.eof(); q.next())
        lines.append({q.value(QStringLiteral("theID")).toLongLong(), q.value(QStringLiteral("thePrice")).toDouble(),
                      q.value(QStringLiteral("theCount")).toDouble(), q.value(QStringLiteral("theMoney")).toDouble()});
    return lines;
}

// The amount that moves the partner balance and goes into the cash log.
double balanceAmount(const reg::DocType &t, const QVariantMap &h)
{
    return t.shape == reg::Shape::Settlement ? h.value(QStringLiteral("theMoney")).toDouble()
                                             : h.value(QStringLiteral("theYE")).toDouble();
}

double cashAmount(const reg::DocType &t, const QVariantMap &h)
{
    return t.shape == reg::Shape::Settlement ? h.value(QStringLiteral("theMoney")).toDouble()
                                             : h.value(QStringLiteral("theSJ")).toDouble();
}

// The amount written in capitals: receipts, payments and expenses take a
// typed amount that may be negative, and their capitals carry no sign.
double capitalsAmount(const reg::DocType &t, const QVariantMap &h)
{
    const double money = h.value(QStringLiteral("theMoney")).toDouble();
    const bool typed = t.shape == reg::Shape::Settlement || t.shape == reg::Shape::Expense;
    return typed ? std::abs(money) : money;
}

void moveBalance(db::Connection &conn, const reg::DocType &t, qint64 partner, double amount)
{
    if (!t.balanceColumn || amount == 0)
        return;
    const QString sql = QStringLiteral("UPDATE SUnits SET %1 = round4(%1 + ?) WHERE (ID = ?)").arg(L(t.balanceColumn));
    conn.exec(sql, {amount, partner});
}

void cashLog(db::Connection &conn, const reg::DocType &t, const QString &logType, const QString &num,
             const QVariantMap &h, int direction)
{
    if (!t.cashColumn)
        return;
    const double amount = cashAmount(t, h);
    const bool in = (qstrcmp(t.cashColumn, "IMoney") == 0) == (direction > 0);
    ledger::SA_List(conn, logType, num, h.value(QStringLiteral("theMT")).toString(),
                   h.value(QStringLiteral("UID")).toLongLong(), in ? amount : 0, in ? 0 : amount);
}

// Captions of the header numbers in the refusal of a number outside the
// rule; the amount paid or received takes the cash side's word.
struct NumberCaption {
    const char *column;
    const char *caption;
};
constexpr NumberCaption kNumberCaptions[] = {
    {.column = "theCount", .caption = "合计数量"}, {.column = "theMoney", .caption = "合计金额"},
    {.column = "CLCount", .caption = "材料数量"},  {.column = "CLMoney", .caption = "材料金额"},
    {.column = "SPCount", .caption = "商品数量"},  {.column = "SPMoney", .caption = "商品金额"},
    {.column = "theWLF", .caption = "物流费"},     {.column = "theJGF", .caption = "加工费"},
};

QString numberCaption(const reg::DocType &t, const QString &column)
{
    const bool received = t.cashColumn && qstrcmp(t.cashColumn, "IMoney") == 0;
    if (column == QLatin1String("theSJ") || (t.shape == reg::Shape::Settlement && column == QLatin1String("theMoney")))
        return received ? QStringLiteral("收款金额") : QStringLiteral("付款金额");
    if (t.shape == reg::Shape::Expense && column == QLatin1String("theMoney"))
        return QStringLiteral("费用金额");
    for (const NumberCaption &c : kNumberCaptions)
        if (column == QLatin1String(c.column))
            return QString::fromUtf8(c.caption);
    return QStringLiteral("金额");
}

bool isNumber(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && dm::validNum(db::roundMoney(d));
}

// Every number of the document passes the one number rule before the first
// statement: a number MONEY cannot keep exactly is refused, never stored.
void checkNumbers(const reg::DocType &t, const schema::Table &table, const QVariantMap &h, const QVector<Line> *lines)
{
    for (const schema::Column &c : table.columns)
        if (c.type == QLatin1String("MONEY") && c.name != QLatin1String("theYE") && h.contains(c.name)
            && !isNumber(h.value(c.name)))
            throw notNumber(numberCaption(t, c.name));
    for (int li = 0; li < 2; ++li)
        for (const Line &l : lines[li]) {
            const struct {
                double value;
                const char *caption;
            } cells[] = {{l.price, "单价"}, {l.count, "数量"}, {l.money, "金额"}};
            for (const auto &cell : cells)
                if (!dm::validNum(db::roundMoney(cell.value)))
                    throw notNumber(QString::fromUtf8(cell.caption));
        }
}

} // namespace

QString save(db::Connection &conn, NewDocument &doc)
{
    const reg::DocType &t = *doc.type;
    const schema::Table *table = schema::table(L(t.header));
    QVariantMap &h = doc.header;
    checkNumbers(t, *table, h, doc.lines);
    const QVector<Taken> taken = billTakings(conn, t, h, doc.lines);
    checkMoves(t, h, doc.lines, taken);
    // A document made from a product order: the order as stored now, inside
    // the save's transaction (another copy may have deleted it since the
    // form was opened); a deleted one is refused before anything is written.
    if (!doc.orderNum.isEmpty() && t.progressWord)
        liveHeader(conn, reg::get(reg::Doc::DD), doc.orderNum, QStringLiteral("theNum"), {DocAction::Kind::MadeFrom, &t});
    const QString num = ledger::myTakeNum(conn, L(t.header), L(t.prefix));

    h.insert(QStringLiteral("theDate"), rt.theWorkDate);
    h.insert(QStringLiteral("theDel"), QStringLiteral("否"));
    h.insert(QStringLiteral("theNum"), num);
    h.insert(QStringLiteral("UName"), rt.theUserName);
    const QStringList cols = table->columnNames();
    if (cols.contains(QStringLiteral("theYE")))
        h.insert(QStringLiteral("theYE"),
                 db::roundMoney(h.value(QStringLiteral("theMoney")).toDouble() - h.value(QStringLiteral("theSJ")).toDouble()));
    if (cols.contains(QStringLiteral("theDX")))
        h.insert(QStringLiteral("theDX"), dm::NumToChar(capitalsAmount(t, h)));
    if (t.shape == reg::Shape::Settlement)
        settlement::describe(doc.settles, h);
    else if (doc.settles)
        throw db::Error(QStringLiteral("%1 不结算单据").arg(reg::qs(t.name)));

    db::Params values;
    for (const QString &c : cols) {
        if (!h.contains(c))
            throw db::Error(QStringLiteral("单据缺少字段 %1").arg(c));
        values << h.value(c);
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table->name, cols.join(QStringLiteral(", ")),
                                    QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    conn.exec(insert, values);
    const qint64 docId = conn.lastInsertId();

    // Lines with their price updates, then the stock moves with their log rows.
    for (int li = 0; li < 2; ++li) {
        if (!t.lines[li])
            continue;
        const QString sql = QStringLiteral("INSERT INTO %1 (theNum, theID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, ?, ?, ?, ?)")
                                .arg(L(t.lines[li]));
        int bh = 0;
        for (const Line &l : doc.lines[li])
            conn.exec(sql, {num, l.item, l.price, l.count, l.money, ++bh});
    }
    if (t.priceTable) {
        const QString sql = QStringLiteral("UPDATE %1 SET thePrice = ? WHERE (ID = ?)").arg(L(t.priceTable));
        for (const Line &l : doc.lines[0])
            conn.exec(sql, {l.price, l.item});
    }
    stockEffects(conn, t, h, doc.lines, +1, reg::qs(t.name), num, taken);
    keepTaken(conn, t, docId, h, taken);

    const qint64 partner = h.value(QStringLiteral("UID")).toLongLong();
    if (doc.settles)
        settlement::settle(conn, t, doc.settles, partner, balanceAmount(t, h));
    else if (t.partner != reg::Partner::None)
        moveBalance(conn, t, partner, t.balanceSign * balanceAmount(t, h));
    cashLog(conn, t, reg::qs(t.name), num, h, +1);

    if (!doc.orderNum.isEmpty() && t.progressWord) {
        double clc = 0, clm = 0, spc = 0, spm = 0;
        if (t.progress == reg::Progress::Both) {
            clc = h.value(QStringLiteral("CLCount")).toDouble();
            clm = h.value(QStringLiteral("CLMoney")).toDouble();
            spc = h.value(QStringLiteral("SPCount")).toDouble();
            spm = h.value(QStringLiteral("SPMoney")).toDouble();
        } else if (t.progress == reg::Progress::Material) {
            clc = h.value(QStringLiteral("theCount")).toDouble();
            clm = h.value(QStringLiteral("theMoney")).toDouble();
        } else {
            spc = h.value(QStringLiteral("theCount")).toDouble();
            spm = h.value(QStringLiteral("theMoney")).toDouble();
        }
        const QString sql = QStringLiteral("INSERT INTO UDD_P (theNum, theType, theTNum, myDate, theJSR, CLCount, CLMoney, SPCount, SPMoney) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        conn.exec(sql, {doc.orderNum, reg::qs(t.progressWord), num, h.value(QStringLiteral("myDate")),
                                h.value(QStringLiteral("theJSR")), clc, clm, spc, spm});
    }
    return num;
}

DeleteResult remove(db::Connection &conn, const reg::DocType &t, const QString &number)
{
    // Read the header as stored now, inside the action's transaction, so a
    // document already deleted elsewhere is never reversed twice.
    db::Query q(conn);
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE (theNum = ?)").arg(L(t.header));
    q.open(sql, {number});
    if (q.isEmpty())
        return DeleteResult::NotFound;
    if (q.field(QStringLiteral("theDel")) == QStringLiteral("是"))
        return DeleteResult::AlreadyDeleted;
    // Its settlements first: deleting the document would give back money
    // that deleting the receipt or payment gives back again.
    if (const std::optional<Refused> refusal = settledRefusal(conn, t, number))
        throw *refusal;
    QVariantMap h;
    for (const QString &c : q.columns())
        h.insert(c, q.value(c));

    const QString logType = reg::qs(t.deleteText);
    QVector<Line> lines[2];
    for (int li = 0; li < 2; ++li)
        if (t.lines[li])
            lines[li] = storedLines(conn, t.lines[li], number);
    if (t.deleteText) {
        stockEffects(conn, t, h, lines, -1, logType, number);
        giveBackKept(conn, t, h.value(QStringLiteral("ID")).toLongLong(), logType, number);
    }

    const qint64 partner = h.value(QStringLiteral("UID")).toLongLong();
    const SettledDoc settled = t.shape == reg::Shape::Settlement ? settlement::settledBy(h) : SettledDoc{};
    if (settled)
        settlement::unsettle(conn, settled, partner, balanceAmount(t, h));
    else if (t.partner != reg::Partner::None)
        moveBalance(conn, t, partner, -t.balanceSign * balanceAmount(t, h));

    const QString mark = QStringLiteral("UPDATE %1 SET theDel = '是' WHERE (theNum = ?)").arg(L(t.header));
    conn.exec(mark, {number});

    if (t.deleteText)
        cashLog(conn, t, logType, number, h, -1);
    if (t.progressWord) {
        const QString progress = QStringLiteral("DELETE FROM UDD_P WHERE (theTNum = ?) AND (theType = ?)");
        conn.exec(progress, {number, reg::qs(t.progressWord)});
    }
    return DeleteResult::Deleted;
}

void modify(db::Connection &conn, NewDocument &doc, const QString &number)
{
    const reg::DocType &t = *doc.type;
    if (t.shape != reg::Shape::Order)
        throw db::Error(QStringLiteral("%1 不能修改").arg(reg::qs(t.name)));
    const schema::Table *table = schema::table(L(t.header));
    QVariantMap &h = doc.header;
    checkNumbers(t, *table, h, doc.lines);

    // The order as stored now, inside the action's transaction: a receipt
    // saved since the form was opened has already moved theSJ and theYE.
    const db::Query q = liveHeader(conn, t, number, QStringLiteral("UID, theSJ, theYE"), {DocAction::Kind::Modify});
    const qint64 oldPartner = q.value(QStringLiteral("UID")).toLongLong();
    const double oldYE = q.value(QStringLiteral("theYE")).toDouble();
    const double received = q.value(QStringLiteral("theSJ")).toDouble();

    const double total = h.value(QStringLiteral("theMoney")).toDouble();
    const double newYE = db::roundMoney(total - received);
    h.insert(QStringLiteral("theYE"), newYE);
    h.insert(QStringLiteral("theDX"), dm::NumToChar(total));

    // The header: every column of its table but those that keep their
    // stored values, in table order.
    static const QStringList kKept{QStringLiteral("theNum"), QStringLiteral("theDate"), QStringLiteral("theDel"),
                                   QStringLiteral("UName"), QStringLiteral("theSJ")};
    QStringList sets;
    db::Params values;
    for (const QString &c : table->columnNames()) {
        if (kKept.contains(c))
            continue;
        if (!h.contains(c))
            throw db::Error(QStringLiteral("单据缺少字段 %1").arg(c));
        sets << c + QStringLiteral(" = ?");
        values << h.value(c);
    }
    values << number;
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE (theNum = ?)").arg(table->name, sets.join(QStringLiteral(", ")));
    conn.exec(update, values);

    // The lines: replaced, numbered from 1 in the order given.
    const QString clear = QStringLiteral("DELETE FROM %1 WHERE (theNum = ?)").arg(L(t.lines[0]));
    conn.exec(clear, {number});
    const QString insert = QStringLiteral("INSERT INTO %1 (theNum, theID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, ?, ?, ?, ?)")
                               .arg(L(t.lines[0]));
    int bh = 0;
    for (const Line &l : doc.lines[0])
        conn.exec(insert, {number, l.item, l.price, l.count, l.money, ++bh});

    // The balance follows what is still owed on the order: the same partner
    // by the change, else the old one gives back its part and the new one
    // takes the new.
    const qint64 partner = h.value(QStringLiteral("UID")).toLongLong();
    if (partner == oldPartner) {
        moveBalance(conn, t, partner, t.balanceSign * db::roundMoney(newYE - oldYE));
    } else {
        moveBalance(conn, t, oldPartner, -t.balanceSign * oldYE);
        moveBalance(conn, t, partner, t.balanceSign * newYE);
    }
}


} // namespace docs
