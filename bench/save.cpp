#include "bench/save.h"

#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/numtochar.h"
#include "shell/runtime.h"

#include <sqlcipher/sqlite3.h>

#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The statements a save of one type runs, as docs::save, the data module
// and the entry form's stock test run them; constants only.
struct BareType {
    reg::Doc doc;
    const char *count, *header, *line;
    const char *price;       // nullptr: no price update
    const char *stockTest;   // nullptr: no stock test
    const char *stock, *newStock, *log, *balance, *cash;
    const char *logType;
    int sign;                // +1 the lines come in, -1 they go out
    bool cashIn;             // the amount paid now is money in (IMoney)
};

// clang-format off
constexpr BareType kBareTypes[] = {
    {.doc = reg::Doc::CG,
     .count = "SELECT COUNT(*) AS n FROM UCG WHERE (theDate = ?)",
     .header = "INSERT INTO UCG (theDate, theDel, theNum, myDate, UID, theCK, theJSR, theCount, theMoney, theSJ, theYE, "
               "theMW, theMT, Remark, theDX, UName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     .line = "INSERT INTO UCG_List (theNum, theID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, ?, ?, ?, ?)",
     .price = "UPDATE UCL SET thePrice = ? WHERE (ID = ?)",
     .stockTest = nullptr,
     .stock = "UPDATE UCL_KC SET theCount = round4(theCount + ?) WHERE (theCK = ?) AND (CLID = ?)",
     .newStock = "INSERT INTO UCL_KC (theCK, CLID, theCount) VALUES (?, ?, ?)",
     .log = "INSERT INTO SCL_List (theDate, UName, theType, theNum, theCK, CLID, ICount, OCount, thePrice, WCount) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, COALESCE((SELECT theCount FROM UCL_KC WHERE (theCK = ?) AND (CLID = ?)), 0))",
     .balance = "UPDATE SUnits SET theYF = round4(theYF + ?) WHERE (ID = ?)",
     .cash = "INSERT INTO SA_List (theDate, UName, theType, theNum, theMT, UID, IMoney, OMoney) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
     .logType = "材料采购单",
     .sign = +1,
     .cashIn = false},
    {.doc = reg::Doc::XS,
     .count = "SELECT COUNT(*) AS n FROM UXS WHERE (theDate = ?)",
     .header = "INSERT INTO UXS (theDate, theDel, theNum, myDate, UID, theCK, theJSR, theCount, theMoney, theSJ, theYE, "
               "theMW, theMT, Remark, theDX, UName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     .line = "INSERT INTO UXS_List (theNum, theID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, ?, ?, ?, ?)",
     .price = "UPDATE USP SET thePrice = ? WHERE (ID = ?)",
     .stockTest = "SELECT SUM(theCount) FROM USP_KC WHERE (theCK = ?) AND (SPID = ?)",
     .stock = "UPDATE USP_KC SET theCount = round4(theCount + ?) WHERE (theCK = ?) AND (SPID = ?)",
     .newStock = "INSERT INTO USP_KC (theCK, SPID, theCount) VALUES (?, ?, ?)",
     .log = "INSERT INTO SSP_List (theDate, UName, theType, theNum, theCK, SPID, ICount, OCount, thePrice, WCount) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, COALESCE((SELECT theCount FROM USP_KC WHERE (theCK = ?) AND (SPID = ?)), 0))",
     .balance = "UPDATE SUnits SET theYS = round4(theYS + ?) WHERE (ID = ?)",
     .cash = "INSERT INTO SA_List (theDate, UName, theType, theNum, theMT, UID, IMoney, OMoney) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
     .logType = "商品销售单",
     .sign = -1,
     .cashIn = true},
};
// clang-format on

const BareType &bareType(reg::Doc doc)
{
    for (const BareType &b : kBareTypes)
        if (b.doc == doc)
            return b;
    throw std::runtime_error("no bare statements for this type");
}

// One document in plain values, taken from the document before the clock
// starts.
struct Plain {
    std::string myDate, ck, jsr, mw, mt, remark, dx;
    qint64 uid = 0;
    double count = 0, money = 0, paid = 0;
    std::vector<docs::Line> lines;
};

std::string utf8(const QVariant &v)
{
    return v.toString().toStdString();
}

Plain plain(const docs::NewDocument &d)
{
    const QVariantMap &h = d.header;
    Plain p;
    p.myDate = utf8(h.value(QStringLiteral("myDate")));
    p.ck = utf8(h.value(QStringLiteral("theCK")));
    p.jsr = utf8(h.value(QStringLiteral("theJSR")));
    p.mw = utf8(h.value(QStringLiteral("theMW")));
    p.mt = utf8(h.value(QStringLiteral("theMT")));
    p.remark = utf8(h.value(QStringLiteral("Remark")));
    p.uid = h.value(QStringLiteral("UID")).toLongLong();
    p.count = db::roundMoney(h.value(QStringLiteral("theCount")).toDouble());
    p.money = db::roundMoney(h.value(QStringLiteral("theMoney")).toDouble());
    p.paid = db::roundMoney(h.value(QStringLiteral("theSJ")).toDouble());
    p.dx = dm::NumToChar(p.money).toStdString();
    p.lines = std::vector<docs::Line>(d.lines[0].begin(), d.lines[0].end());
    for (docs::Line &l : p.lines) {
        l.price = db::roundMoney(l.price);
        l.count = db::roundMoney(l.count);
        l.money = db::roundMoney(l.money);
    }
    return p;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// The bare statements, prepared once on the connection's handle.
class Bare {
public:
    Bare(sqlite3 *db, const BareType &type)
        : m_db(db), m_type(type), m_prefix(reg::get(type.doc).prefix), m_logType(type.logType)
    {
        for (const char *sql : {type.count, type.header, type.line, type.price, type.stock, type.newStock, type.log,
                                type.balance, type.cash, type.stockTest}) {
            sqlite3_stmt *st = nullptr;
            if (sql && sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(m_db));
            m_st.push_back(st);
        }
    }
    ~Bare()
    {
        for (sqlite3_stmt *st : m_st)
            if (st)
                sqlite3_finalize(st);
    }

    int statements = 0;
    QVector<double> commits;   // time of the COMMIT alone, ms

    void save(const Plain &p, const std::string &workDate, const std::string &user)
    {
        exec("BEGIN IMMEDIATE");
        if (sqlite3_stmt *test = m_st[9]) {
            // The stock of each item of the document in the warehouse.
            std::vector<qint64> items;
            for (const docs::Line &l : p.lines)
                if (std::find(items.begin(), items.end(), l.item) == items.end())
                    items.push_back(l.item);
            for (qint64 item : items) {
                text(test, 1, p.ck);
                sqlite3_bind_int64(test, 2, item);
                step(test);
                done(test);
            }
        }
        sqlite3_stmt *count = m_st[0];
        text(count, 1, workDate);
        step(count);
        const qint64 n = sqlite3_column_int64(count, 0) + 1;
        done(count);
        char num[32];
        const QDate day = QDate::fromString(QString::fromStdString(workDate), Qt::ISODate);
        std::snprintf(num, sizeof num, "%s%02d%02d%02d%04lld", m_prefix, day.year() % 100, day.month(), day.day(), n);
        const std::string number = num;
        const double ye = db::roundMoney(p.money - p.paid);

        sqlite3_stmt *h = m_st[1];
        int i = 0;
        text(h, ++i, workDate);
        text(h, ++i, kNo);
        text(h, ++i, number);
        text(h, ++i, p.myDate);
        sqlite3_bind_int64(h, ++i, p.uid);
        text(h, ++i, p.ck);
        text(h, ++i, p.jsr);
        sqlite3_bind_double(h, ++i, p.count);
        sqlite3_bind_double(h, ++i, p.money);
        sqlite3_bind_double(h, ++i, p.paid);
        sqlite3_bind_double(h, ++i, ye);
        text(h, ++i, p.mw);
        text(h, ++i, p.mt);
        text(h, ++i, p.remark);
        text(h, ++i, p.dx);
        text(h, ++i, user);
        run(h);

        sqlite3_stmt *line = m_st[2];
        int bh = 0;
        for (const docs::Line &l : p.lines) {
            text(line, 1, number);
            sqlite3_bind_int64(line, 2, l.item);
            sqlite3_bind_double(line, 3, l.price);
            sqlite3_bind_double(line, 4, l.count);
            sqlite3_bind_double(line, 5, l.money);
            sqlite3_bind_int64(line, 6, ++bh);
            run(line);
        }
        if (sqlite3_stmt *price = m_st[3])
            for (const docs::Line &l : p.lines) {
                sqlite3_bind_double(price, 1, l.price);
                sqlite3_bind_int64(price, 2, l.item);
                run(price);
            }
        const bool in = m_type.sign > 0;
        sqlite3_stmt *stock = m_st[4], *newStock = m_st[5], *log = m_st[6];
        for (const docs::Line &l : p.lines) {
            sqlite3_bind_double(stock, 1, in ? l.count : -l.count);
            text(stock, 2, p.ck);
            sqlite3_bind_int64(stock, 3, l.item);
            run(stock);
            if (sqlite3_changes(m_db) == 0) {
                text(newStock, 1, p.ck);
                sqlite3_bind_int64(newStock, 2, l.item);
                sqlite3_bind_double(newStock, 3, in ? l.count : -l.count);
                run(newStock);
            }
            i = 0;
            text(log, ++i, workDate);
            text(log, ++i, user);
            text(log, ++i, m_logType);
            text(log, ++i, number);
            text(log, ++i, p.ck);
            sqlite3_bind_int64(log, ++i, l.item);
            sqlite3_bind_double(log, ++i, in ? l.count : 0);
            sqlite3_bind_double(log, ++i, in ? 0 : l.count);
            sqlite3_bind_double(log, ++i, l.price);
            text(log, ++i, p.ck);
            sqlite3_bind_int64(log, ++i, l.item);
            run(log);
        }
        if (ye != 0) {
            sqlite3_stmt *balance = m_st[7];
            sqlite3_bind_double(balance, 1, ye);
            sqlite3_bind_int64(balance, 2, p.uid);
            run(balance);
        }
        sqlite3_stmt *cash = m_st[8];
        i = 0;
        text(cash, ++i, workDate);
        text(cash, ++i, user);
        text(cash, ++i, m_logType);
        text(cash, ++i, number);
        text(cash, ++i, p.mt);
        sqlite3_bind_int64(cash, ++i, p.uid);
        sqlite3_bind_double(cash, ++i, m_type.cashIn ? p.paid : 0);
        sqlite3_bind_double(cash, ++i, m_type.cashIn ? 0 : p.paid);
        run(cash);
        QElapsedTimer commit;
        commit.start();
        exec("COMMIT");
        commits << double(commit.nsecsElapsed()) / 1e6;
    }

private:
    static inline const std::string kNo = "否";

    void text(sqlite3_stmt *st, int i, const std::string &s)
    {
        sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_STATIC);
    }
    void step(sqlite3_stmt *st)
    {
        ++statements;
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    void done(sqlite3_stmt *st) { sqlite3_reset(st); }
    void run(sqlite3_stmt *st)
    {
        step(st);
        done(st);
    }
    void exec(const char *sql)
    {
        ++statements;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db;
    const BareType &m_type;
    const char *m_prefix;
    std::string m_logType;
    std::vector<sqlite3_stmt *> m_st;
};

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}


} // namespace

void benchSave(db::Connection &conn, reg::Doc type, const std::function<docs::NewDocument()> &make, QTextStream &out,
               const std::function<void(docs::NewDocument &)> &ours)
{
    constexpr int kRuns = 50;
    Bare bare(conn.handle(), bareType(type));
    const std::string workDate = rt.theWorkDate.toStdString();
    const std::string user = rt.theUserName.toStdString();
    QVector<double> timesOurs, baseline;
    quint64 statements = 0;
    QElapsedTimer t;
    // Alternating, so both meet the same cache and the same table sizes.
    for (int i = 0; i < kRuns; ++i) {
        docs::NewDocument d = make();
        const quint64 before = conn.statementCount();
        t.start();
        {
            db::Transaction tx(conn);
            if (ours)
                ours(d);
            else
                docs::save(d);
            tx.commit();
        }
        timesOurs << ms(t);
        statements += conn.statementCount() - before;

        const Plain p = plain(make());
        t.start();
        bare.save(p, workDate, user);
        baseline << ms(t);
    }
    std::sort(timesOurs.begin(), timesOurs.end());
    const double oursMedian = median(timesOurs), bareMedian = median(baseline);
    const QString what = type == reg::Doc::CG ? QStringLiteral("99-line purchase save (committed):")
                                              : QStringLiteral("99-line %1 save (committed):").arg(reg::qs(reg::get(type).name));
    out << QStringLiteral("%1 median %2 ms, worst %3 ms, %4 statements\n")
               .arg(what)
               .arg(oursMedian, 0, 'f', 2)
               .arg(timesOurs.last(), 0, 'f', 2)
               .arg(statements / kRuns);
    out << QStringLiteral("  the same statements bare on SQLite: median %1 ms (COMMIT alone %2 ms), %3 statements; "
                          "ratio %4\n")
               .arg(bareMedian, 0, 'f', 2)
               .arg(median(bare.commits), 0, 'f', 2)
               .arg(bare.statements / kRuns)
               .arg(oursMedian / bareMedian, 0, 'f', 2)
        << Qt::flush;
}
