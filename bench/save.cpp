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

// The statements a material purchase save runs, as docs::save and the data
// module run them.
const char *const kCount = "SELECT COUNT(*) AS n FROM UCG WHERE (theDate = ?)";
const char *const kHeader =
    "INSERT INTO UCG (theDate, theDel, theNum, myDate, UID, theCK, theJSR, theCount, theMoney, theSJ, theYE, theMW, "
    "theMT, Remark, theDX, UName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char *const kLine = "INSERT INTO UCG_List (theNum, theID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, ?, ?, ?, ?)";
const char *const kPrice = "UPDATE UCL SET thePrice = ? WHERE (ID = ?)";
const char *const kStock = "UPDATE UCL_KC SET theCount = round4(theCount + ?) WHERE (theCK = ?) AND (CLID = ?)";
const char *const kNewStock = "INSERT INTO UCL_KC (theCK, CLID, theCount) VALUES (?, ?, ?)";
const char *const kLog =
    "INSERT INTO SCL_List (theDate, UName, theType, theNum, theCK, CLID, ICount, OCount, thePrice, WCount) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, COALESCE((SELECT theCount FROM UCL_KC WHERE (theCK = ?) AND (CLID = ?)), 0))";
const char *const kBalance = "UPDATE SUnits SET theYF = round4(theYF + ?) WHERE (ID = ?)";
const char *const kCash =
    "INSERT INTO SA_List (theDate, UName, theType, theNum, theMT, UID, IMoney, OMoney) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";

// One purchase in plain values, taken from the document before the clock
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
    explicit Bare(sqlite3 *db) : m_db(db)
    {
        for (const char *sql : {kCount, kHeader, kLine, kPrice, kStock, kNewStock, kLog, kBalance, kCash}) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(m_db));
            m_st.push_back(st);
        }
    }
    ~Bare()
    {
        for (sqlite3_stmt *st : m_st)
            sqlite3_finalize(st);
    }

    int statements = 0;
    QVector<double> commits;   // time of the COMMIT alone, ms

    void save(const Plain &p, const std::string &workDate, const std::string &user)
    {
        exec("BEGIN IMMEDIATE");
        sqlite3_stmt *count = m_st[0];
        text(count, 1, workDate);
        step(count);
        const qint64 n = sqlite3_column_int64(count, 0) + 1;
        done(count);
        char num[32];
        const QDate day = QDate::fromString(QString::fromStdString(workDate), Qt::ISODate);
        std::snprintf(num, sizeof num, "CG%02d%02d%02d%04lld", day.year() % 100, day.month(), day.day(), n);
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
        sqlite3_stmt *price = m_st[3];
        for (const docs::Line &l : p.lines) {
            sqlite3_bind_double(price, 1, l.price);
            sqlite3_bind_int64(price, 2, l.item);
            run(price);
        }
        sqlite3_stmt *stock = m_st[4], *newStock = m_st[5], *log = m_st[6];
        for (const docs::Line &l : p.lines) {
            sqlite3_bind_double(stock, 1, l.count);
            text(stock, 2, p.ck);
            sqlite3_bind_int64(stock, 3, l.item);
            run(stock);
            if (sqlite3_changes(m_db) == 0) {
                text(newStock, 1, p.ck);
                sqlite3_bind_int64(newStock, 2, l.item);
                sqlite3_bind_double(newStock, 3, l.count);
                run(newStock);
            }
            i = 0;
            text(log, ++i, workDate);
            text(log, ++i, user);
            text(log, ++i, kType);
            text(log, ++i, number);
            text(log, ++i, p.ck);
            sqlite3_bind_int64(log, ++i, l.item);
            sqlite3_bind_double(log, ++i, l.count);
            sqlite3_bind_double(log, ++i, 0);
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
        text(cash, ++i, kType);
        text(cash, ++i, number);
        text(cash, ++i, p.mt);
        sqlite3_bind_int64(cash, ++i, p.uid);
        sqlite3_bind_double(cash, ++i, 0);
        sqlite3_bind_double(cash, ++i, p.paid);
        run(cash);
        QElapsedTimer commit;
        commit.start();
        exec("COMMIT");
        commits << double(commit.nsecsElapsed()) / 1e6;
    }

private:
    static inline const std::string kNo = "否";
    static inline const std::string kType = "材料采购单";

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
    std::vector<sqlite3_stmt *> m_st;
};

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}


} // namespace

void benchSave(db::Connection &conn, const std::function<docs::NewDocument()> &make, QTextStream &out)
{
    constexpr int kRuns = 50;
    Bare bare(conn.handle());
    const std::string workDate = rt.theWorkDate.toStdString();
    const std::string user = rt.theUserName.toStdString();
    QVector<double> ours, baseline;
    quint64 statements = 0;
    QElapsedTimer t;
    // Alternating, so both meet the same cache and the same table sizes.
    for (int i = 0; i < kRuns; ++i) {
        docs::NewDocument d = make();
        const quint64 before = conn.statementCount();
        t.start();
        {
            db::Transaction tx(conn);
            docs::save(d);
            tx.commit();
        }
        ours << ms(t);
        statements += conn.statementCount() - before;

        const Plain p = plain(make());
        t.start();
        bare.save(p, workDate, user);
        baseline << ms(t);
    }
    std::sort(ours.begin(), ours.end());
    const double oursMedian = median(ours), bareMedian = median(baseline);
    out << QStringLiteral("99-line purchase save (committed): median %1 ms, worst %2 ms, %3 statements\n")
               .arg(oursMedian, 0, 'f', 2)
               .arg(ours.last(), 0, 'f', 2)
               .arg(statements / kRuns);
    out << QStringLiteral("  the same statements bare on SQLite: median %1 ms (COMMIT alone %2 ms), %3 statements; "
                          "ratio %4\n")
               .arg(bareMedian, 0, 'f', 2)
               .arg(median(bare.commits), 0, 'f', 2)
               .arg(bare.statements / kRuns)
               .arg(oursMedian / bareMedian, 0, 'f', 2);
}
