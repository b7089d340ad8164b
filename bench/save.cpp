/*
 * Measures how much the program's document save costs over the SQL it must run anyway. benchSave
 * alternates fifty times between formSave (the stock test, then docs::save, in one committed
 * transaction on the data module's connection) and a Bare replay of the same inserts and updates,
 * using statements prepared once on the same database. When a MinimalDatabase is given, the replay
 * also runs on a freshly built file of plain tables holding as many rows. plain turns a document
 * into bind-ready values before each clock starts, and stockUp tops up stock so the stock test
 * passes. Medians, page counts and their ratios are printed against fixed limits.
 */
#include "bench/save.h"

#include "bench/limits.h"
#include "bench/timing.h"
#include "documents/entry/stocktest.h"
#include "documents/ledger/ledger.h"
#include "platform/db.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/numtochar.h"
#include "shell/datamodule/runvalues.h"
#include "shell/schema/schema.h"

#include <sqlcipher/sqlite3.h>

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

namespace {

// The stock tables of an item side, as the data module writes them.
struct StockSide {
    // The stock table, its item key column and the flow-log table that Bare writes for a move on
    // this side.
    reg::Side side;
    const char *stock, *key, *log;
};

// Only the material and product sides have tables; stockSide throws for any other, so a type whose
// move or test names another side cannot be saved bare.
constexpr StockSide kStockSides[] = {
    {.side = reg::Side::Material, .stock = "UCL_KC", .key = "CLID", .log = "SCL_List"},
    {.side = reg::Side::Product, .stock = "USP_KC", .key = "SPID", .log = "SSP_List"},
};

const StockSide &stockSide(reg::Side side)
{
    for (const StockSide &s : kStockSides)
        if (s.side == side)
            return s;
    throw std::runtime_error("no stock tables for this side");
}

// Returns 0 or 1, the slot of t.lines naming `table`; a null slot is skipped, and a name in
// neither slot throws.
int lineTable(const reg::DocType &t, const char *table)
{
    for (int i = 0; i < 2; ++i)
        if (t.lines[i] && qstrcmp(t.lines[i], table) == 0)
            return i;
    throw std::runtime_error("stock move on no line table");
}

// The move of the type's tested side (the test reads its warehouse and lines).
const reg::StockMove *testedMove(const reg::DocType &t)
{
    // Returns the first unconditional move on the checked side. It is nullptr when the type checks
    // no stock or every such move has a condition, and then neither the stock test nor stockUp
    // runs.
    if (t.stockCheck == reg::Side::None)
        return nullptr;
    for (int m = 0; m < t.stockMoves; ++m)
        if (t.stock[m].side == t.stockCheck && !t.stock[m].condition)
            return &t.stock[m];
    return nullptr;
}

md::ItemKind itemKind(reg::Side side)
{
    // Every side other than material, None included, maps to the product kind.
    return side == reg::Side::Material ? md::ItemKind::Material : md::ItemKind::Product;
}

std::string utf8(const QVariant &v)
{
    return v.toString().toStdString();
}

// Each QString::arg fills the lowest-numbered marker left, at every place it occurs. So the
// flow-log insert, given {"SCL_List", "UCL_KC", "CLID"}, gets CLID at both of its %3 places.
std::string format(const char *pattern, std::initializer_list<const char *> args)
{
    QString s = QString::fromLatin1(pattern);
    for (const char *a : args)
        s = s.arg(QLatin1String(a));
    return s.toStdString();
}

// How a header column gets its value in the bare save.
enum class Role { Given, WorkDate, Deleted, Number, User, Balance };

// One header value, converted from the document before the clock starts.
struct Value {
    // Given values come from the document; every other role is filled by Bare::save from the work
    // date, the user or the computed balance.
    Role role = Role::Given;
    enum { Text, Int, Real } kind = Text;
    std::string text;
    qint64 integer = 0;
    double real = 0;
};

// One document in plain values.
struct Plain {
    // One value per schema column, in the schema's order; Bare::save binds value i at placeholder
    // i + 1 of the header insert.
    std::vector<Value> header;   // in the table's column order
    // Rounded money and paid; their difference is the balance the bare save writes into the header
    // and books to the partner.
    double money = 0, paid = 0;
    qint64 uid = 0;
    std::string mt;
    std::vector<docs::Line> lines[2];
};

// Everything is converted here so the timed bare save only binds. A header key missing from the
// map reads as an invalid QVariant, so it binds 0 or an empty text. A document linked to an order,
// or one that settles anything, throws, as the bare statements write neither.
Plain plain(const docs::NewDocument &d)
{
    const QVariantMap &h = d.header;
    if (!d.orderNum.isEmpty() || d.settles)
        throw std::runtime_error("the bare save links no order and settles nothing");
    Plain p;
    p.money = db::roundMoney(h.value(QStringLiteral("theMoney")).toDouble());
    p.paid = db::roundMoney(h.value(QStringLiteral("theSJ")).toDouble());
    p.uid = h.value(QStringLiteral("UID")).toLongLong();
    p.mt = utf8(h.value(QStringLiteral("theMT")));
    static const std::pair<const char *, Role> kRoles[] = {{"theDate", Role::WorkDate}, {"theDel", Role::Deleted},
                                                           {"theNum", Role::Number},    {"UName", Role::User},
                                                           {"theYE", Role::Balance}};
    for (const schema::Column &c : schema::table(QString::fromLatin1(d.type->header))->columns) {
        Value v;
        // The role names are distinct, so at most one matches; an unmatched column stays Given.
        for (const auto &[name, role] : kRoles)
            if (c.name == QLatin1String(name))
                v.role = role;
        if (v.role == Role::Given) {
            // theDX is tested before the type, so it always binds as text: dm::NumToChar of the
            // rounded money, whatever type the schema gives it.
            if (c.name == QLatin1String("theDX")) {
                v.text = dm::NumToChar(p.money).toStdString();
            } else if (c.type == QLatin1String("MONEY")) {
                v.kind = Value::Real;
                v.real = db::roundMoney(h.value(c.name).toDouble());
            } else if (c.type == QLatin1String("INT")) {
                v.kind = Value::Int;
                v.integer = h.value(c.name).toLongLong();
            } else {
                v.text = utf8(h.value(c.name));
            }
        }
        p.header.push_back(std::move(v));
    }
    // Both line vectors are copied with price, count and money rounded; an empty slot stays empty.
    for (int li = 0; li < 2; ++li) {
        p.lines[li] = std::vector<docs::Line>(d.lines[li].begin(), d.lines[li].end());
        for (docs::Line &l : p.lines[li]) {
            l.price = db::roundMoney(l.price);
            l.count = db::roundMoney(l.count);
            l.money = db::roundMoney(l.money);
        }
    }
    return p;
}

// The bare statements of one type, prepared once on the connection's handle.
class Bare {
public:
    // `remembered`: numbers are taken as the program takes them, the day's
    // count against the record of the numbers given; otherwise (the minimal
    // schema) from the day's count alone.
    Bare(sqlite3 *db, const reg::DocType &type, bool remembered = true)
        : m_db(db), m_type(type), m_table(type.header), m_prefix(type.prefix), m_logType(reg::qs(type.name).toStdString()),
          m_remembered(remembered)
    {
        // m_columns keeps the header's column names, so column() can later find the warehouse
        // columns by name.
        const schema::Table *table = schema::table(QString::fromLatin1(type.header));
        const QStringList &cols = m_columns = table->columnNames();
        if (remembered) {
            // The day's next number comes from the larger of two values: the sequence recorded in
            // SNum for this table and day (0 when there is none), and the count of header rows
            // dated that day. A recorded 12 and 10 rows give 12, so the save numbers 13.
            m_count = prepare(format("SELECT MAX(COALESCE((SELECT theSeq FROM SNum WHERE (theTable = ?) AND (theDate = ?)), 0), "
                                     "(SELECT COUNT(*) FROM %1 WHERE (theDate = ?))) AS n",
                                     {type.header}));
            // Tried first on each save; only when it changes no row is the insert run, so the
            // first save of a day creates the SNum row.
            m_seqUpdate = prepare("UPDATE SNum SET theSeq = ? WHERE (theTable = ?) AND (theDate = ?)");
            m_seqInsert = prepare("INSERT INTO SNum (theTable, theDate, theSeq) VALUES (?, ?, ?)");
        } else {
            // The minimal file has no SNum table, so its numbers follow the day's row count alone.
            m_count = prepare(format("SELECT COUNT(*) AS n FROM %1 WHERE (theDate = ?)", {type.header}));
        }
        // Every schema column gets its own placeholder, in the same order in which plain fills the
        // header values.
        m_header = prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table->name, cols.join(QStringLiteral(", ")),
                                    QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")))
                               .toStdString());
        for (int li = 0; li < 2; ++li)
            if (type.lines[li])
                m_lines[li] = prepare(format("INSERT INTO %1 (theNum, theID, thePrice, theCount, theMoney, theBH) "
                                             "VALUES (?, ?, ?, ?, ?, ?)",
                                             {type.lines[li]}));
        // Sets each item's price from the lines of the first line table; types without a price
        // table skip it.
        if (type.priceTable)
            m_price = prepare(format("UPDATE %1 SET thePrice = ? WHERE (ID = ?)", {type.priceTable}));
        if (const reg::StockMove *m = testedMove(type)) {
            const StockSide &s = stockSide(m->side);
            m_tested = m;
            m_testedLines = lineTable(type, m->lineTable);
            m_testedStore = column(m->warehouse);
            // A SUM over the warehouse and item; its result is never read, as only the cost of the
            // read counts.
            m_stockTest = prepare(format("SELECT SUM(theCount) FROM %1 WHERE (theCK = ?) AND (%2 = ?)", {s.stock, s.key}));
        }
        for (int i = 0; i < type.stockMoves; ++i) {
            const reg::StockMove &mv = type.stock[i];
            // A conditional move throws, and so do two moves on the same line table: the bare save
            // writes each move unconditionally from a single line table.
            if (mv.condition || (i == 0 && type.stockMoves == 2 && qstrcmp(type.stock[1].lineTable, mv.lineTable) == 0))
                throw std::runtime_error("the bare save has no conditional moves and no transfers");
            const StockSide &s = stockSide(mv.side);
            // For each line, the update adds the signed count through round4, and the insert
            // creates the stock row when none exists. The log row's WCount is read by a subquery
            // after that change, so it records the stock left.
            m_moves.push_back(
                {.move = &mv,
                 .line = lineTable(type, mv.lineTable),
                 .store = column(mv.warehouse),
                 .update = prepare(format("UPDATE %1 SET theCount = round4(theCount + ?) WHERE (theCK = ?) AND (%2 = ?)",
                                          {s.stock, s.key})),
                 .insert = prepare(format("INSERT INTO %1 (theCK, %2, theCount) VALUES (?, ?, ?)", {s.stock, s.key})),
                 .log = prepare(format("INSERT INTO %1 (theDate, UName, theType, theNum, theCK, %3, ICount, OCount, "
                                       "thePrice, WCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "COALESCE((SELECT theCount FROM %2 WHERE (theCK = ?) AND (%3 = ?)), 0))",
                                       {s.log, s.stock, s.key}))});
        }
        if (type.balanceColumn)
            m_balance = prepare(format("UPDATE SUnits SET %1 = round4(%1 + ?) WHERE (ID = ?)", {type.balanceColumn}));
        if (type.cashColumn)
            m_cash = prepare("INSERT INTO SA_List (theDate, UName, theType, theNum, theMT, UID, IMoney, OMoney) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    }
    // m_all holds every statement that prepare made, so each is finalized exactly once here.
    ~Bare()
    {
        for (sqlite3_stmt *st : m_all)
            sqlite3_finalize(st);
    }
    // Copies would finalize the same statement handles twice, so the class cannot be copied.
    Bare(const Bare &) = delete;
    Bare &operator=(const Bare &) = delete;

    // Counts every step and every exec, BEGIN and COMMIT included, summed over all saves.
    int statements = 0;
    QVector<double> commits;   // time of the COMMIT alone, ms

    // Every step runs in one transaction begun with BEGIN IMMEDIATE, which takes the write lock at
    // the start. The order is: stock reads, numbering, header, lines, prices, stock moves with
    // their log rows, the partner's balance, the cash log, then COMMIT. A failing step throws with
    // the engine's message.
    void save(const Plain &p, const std::string &workDate, const std::string &user)
    {
        exec("BEGIN IMMEDIATE");
        if (m_tested) {
            // The stock of each item of the tested lines in their warehouse.
            const std::string &ck = p.header[m_testedStore].text;
            // Each distinct item is read once, in first-seen order, however many lines repeat it.
            std::vector<qint64> items;
            for (const docs::Line &l : p.lines[m_testedLines])
                if (std::find(items.begin(), items.end(), l.item) == items.end())
                    items.push_back(l.item);
            for (qint64 item : items) {
                text(m_stockTest, 1, ck);
                sqlite3_bind_int64(m_stockTest, 2, item);
                run(m_stockTest);
            }
        }
        if (m_remembered) {
            text(m_count, 1, m_table);
            text(m_count, 2, workDate);
            text(m_count, 3, workDate);
        } else {
            text(m_count, 1, workDate);
        }
        // execute leaves the statement unreset, so the count column can be read first; the reset
        // follows once it has been.
        execute(m_count);
        // n is one past the highest number used: with a remembered sequence of 12, n is 13.
        const qint64 n = sqlite3_column_int64(m_count, 0) + 1;
        sqlite3_reset(m_count);
        if (m_remembered) {
            sqlite3_bind_int64(m_seqUpdate, 1, n);
            text(m_seqUpdate, 2, m_table);
            text(m_seqUpdate, 3, workDate);
            run(m_seqUpdate);
            // sqlite3_changes reports the rows the last statement changed; zero means this table
            // and day have no SNum row yet.
            if (sqlite3_changes(m_db) == 0) {
                text(m_seqInsert, 1, m_table);
                text(m_seqInsert, 2, workDate);
                sqlite3_bind_int64(m_seqInsert, 3, n);
                run(m_seqInsert);
            }
        }
        char num[32];
        const QDate day = QDate::fromString(QString::fromStdString(workDate), Qt::ISODate);
        // The prefix, then two digits each for year % 100, month and day, then n padded to at
        // least four digits: n = 7 ends the number in 0007, and n = 12345 keeps all five digits.
        // workDate must be in ISO form for QDate to read it.
        std::snprintf(num, sizeof num, "%s%02d%02d%02d%04lld", m_prefix, day.year() % 100, day.month(), day.day(), n);
        const std::string number = num;
        // The balance bound into theYE and booked to the partner is money less paid, rounded.
        const double ye = db::roundMoney(p.money - p.paid);

        // i is the 1-based placeholder index, kept in step with the header values.
        int i = 0;
        for (const Value &v : p.header) {
            ++i;
            switch (v.role) {
            case Role::WorkDate: text(m_header, i, workDate); break;
            case Role::Deleted: text(m_header, i, kNo); break;
            case Role::Number: text(m_header, i, number); break;
            case Role::User: text(m_header, i, user); break;
            case Role::Balance: sqlite3_bind_double(m_header, i, ye); break;
            case Role::Given:
                if (v.kind == Value::Real)
                    sqlite3_bind_double(m_header, i, v.real);
                else if (v.kind == Value::Int)
                    sqlite3_bind_int64(m_header, i, v.integer);
                else
                    text(m_header, i, v.text);
                break;
            }
        }
        run(m_header);

        for (int li = 0; li < 2; ++li) {
            sqlite3_stmt *line = m_lines[li];
            // theBH restarts at 1 for each line table and numbers its lines in order.
            int bh = 0;
            for (const docs::Line &l : p.lines[li]) {
                // Bound SQLITE_STATIC: number lives until save returns, which outlasts every step
                // that reads it.
                text(line, 1, number);
                sqlite3_bind_int64(line, 2, l.item);
                sqlite3_bind_double(line, 3, l.price);
                sqlite3_bind_double(line, 4, l.count);
                sqlite3_bind_double(line, 5, l.money);
                sqlite3_bind_int64(line, 6, ++bh);
                run(line);
            }
        }
        if (m_price)
            for (const docs::Line &l : p.lines[0]) {
                sqlite3_bind_double(m_price, 1, l.price);
                sqlite3_bind_int64(m_price, 2, l.item);
                run(m_price);
            }
        for (const Move &m : m_moves) {
            // A positive sign moves stock in; an outgoing move subtracts the count and logs it
            // under OCount.
            const bool in = m.move->sign > 0;
            const std::string &ck = p.header[m.store].text;
            for (const docs::Line &l : p.lines[m.line]) {
                sqlite3_bind_double(m.update, 1, in ? l.count : -l.count);
                text(m.update, 2, ck);
                sqlite3_bind_int64(m.update, 3, l.item);
                run(m.update);
                // No row yet for this warehouse and item, so the insert starts it at the signed
                // count.
                if (sqlite3_changes(m_db) == 0) {
                    text(m.insert, 1, ck);
                    sqlite3_bind_int64(m.insert, 2, l.item);
                    sqlite3_bind_double(m.insert, 3, in ? l.count : -l.count);
                    run(m.insert);
                }
                // i is reused as the placeholder index; placeholders 10 and 11 repeat the
                // warehouse and item for the WCount subquery.
                i = 0;
                text(m.log, ++i, workDate);
                text(m.log, ++i, user);
                text(m.log, ++i, m_logType);
                text(m.log, ++i, number);
                text(m.log, ++i, ck);
                sqlite3_bind_int64(m.log, ++i, l.item);
                sqlite3_bind_double(m.log, ++i, in ? l.count : 0);
                sqlite3_bind_double(m.log, ++i, in ? 0 : l.count);
                sqlite3_bind_double(m.log, ++i, l.price);
                text(m.log, ++i, ck);
                sqlite3_bind_int64(m.log, ++i, l.item);
                run(m.log);
            }
        }
        // Skipped when the balance is zero; balanceSign sets whether the balance raises or lowers
        // the partner's column.
        if (m_balance && ye != 0) {
            sqlite3_bind_double(m_balance, 1, m_type.balanceSign * ye);
            sqlite3_bind_int64(m_balance, 2, p.uid);
            run(m_balance);
        }
        if (m_cash) {
            // The type's cash column decides whether the paid amount goes into IMoney or OMoney;
            // the other gets 0.
            const bool cashIn = qstrcmp(m_type.cashColumn, "IMoney") == 0;
            i = 0;
            text(m_cash, ++i, workDate);
            text(m_cash, ++i, user);
            text(m_cash, ++i, m_logType);
            text(m_cash, ++i, number);
            text(m_cash, ++i, p.mt);
            sqlite3_bind_int64(m_cash, ++i, p.uid);
            sqlite3_bind_double(m_cash, ++i, cashIn ? p.paid : 0);
            sqlite3_bind_double(m_cash, ++i, cashIn ? 0 : p.paid);
            run(m_cash);
        }
        // The COMMIT alone is timed into commits, in addition to the whole save that the caller
        // times.
        QElapsedTimer commit;
        commit.start();
        exec("COMMIT");
        commits << ms(commit);
    }

private:
    // Static, so the pointer bound SQLITE_STATIC stays valid across every save.
    static inline const std::string kNo = "否";

    struct Move {
        const reg::StockMove *move;
        int line, store;   // its line table, its warehouse among the header values
        sqlite3_stmt *update, *insert, *log;
    };

    // Any statement the engine rejects throws with its message; each prepared one is kept in m_all
    // for the destructor.
    sqlite3_stmt *prepare(const std::string &sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        m_all.push_back(st);
        return st;
    }
    // Where a given header column (a warehouse) stands among the header values.
    int column(const char *name) const
    {
        const int i = m_columns.indexOf(QLatin1String(name));
        if (i < 0)
            throw std::runtime_error("no such header column");
        return i;
    }
    // SQLITE_STATIC makes the engine keep the pointer rather than copy the text, so s must outlive
    // the step that reads it.
    void text(sqlite3_stmt *st, int i, const std::string &s)
    {
        sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_STATIC);
    }
    // One execution of a prepared statement (sqlite3_step), counted.
    void execute(sqlite3_stmt *st)
    {
        ++statements;
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    void run(sqlite3_stmt *st)
    {
        execute(st);
        sqlite3_reset(st);
    }
    // Runs SQL text once without keeping a statement, and counts it like a step.
    void exec(const char *sql)
    {
        ++statements;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }

    sqlite3 *m_db;
    const reg::DocType &m_type;
    const std::string m_table;   // bound as a static text by the numbering
    const char *m_prefix;
    std::string m_logType;
    bool m_remembered;
    std::vector<sqlite3_stmt *> m_all;
    // Each statement stays null when the type has no use for it; save tests m_price, m_balance,
    // m_cash and m_tested before using theirs.
    sqlite3_stmt *m_count = nullptr, *m_seqUpdate = nullptr, *m_seqInsert = nullptr, *m_header = nullptr, *m_lines[2] = {}, *m_price = nullptr,
                 *m_stockTest = nullptr, *m_balance = nullptr, *m_cash = nullptr;
    QStringList m_columns;
    const reg::StockMove *m_tested = nullptr;
    // Which of the two line tables the stock test reads, and where its warehouse stands among the
    // header values.
    int m_testedLines = 0, m_testedStore = 0;
    std::vector<Move> m_moves;
};

// The tables of the minimal database: those the type's bare save writes.
struct MinimalTables {
    // The table names of the minimal file, plus the stock table's item key column.
    QString header, lines, items, stock, stockKey, log, partners, cash;
};

// Only a type with a first line table, a price table, exactly one stock move, a balance column and
// a cash column qualifies; any other throws before the file is made.
MinimalTables minimalTables(const reg::DocType &t)
{
    const reg::StockMove *m = t.stockMoves ? &t.stock[0] : nullptr;
    if (!t.lines[0] || !t.priceTable || !m || t.stockMoves != 1 || !t.balanceColumn || !t.cashColumn)
        throw std::runtime_error("the minimal database holds a type with lines, prices, one stock move, a partner and cash");
    const StockSide &side = stockSide(m->side);
    return {.header = QString::fromLatin1(t.header),
            .lines = QString::fromLatin1(t.lines[0]),
            .items = QString::fromLatin1(t.priceTable),
            .stock = QString::fromLatin1(side.stock),
            .stockKey = QString::fromLatin1(side.key),
            .log = QString::fromLatin1(side.log),
            .partners = QStringLiteral("SUnits"),
            .cash = QStringLiteral("SA_List")};
}

// A table of ours with its columns as declared types only: no collation,
// no checks, a plain row key.
QString plainTable(const QString &name)
{
    // ID INTEGER PRIMARY KEY makes ID the row key; INT columns are declared INTEGER, and every
    // other type as the schema names it.
    QStringList cols{QStringLiteral("ID INTEGER PRIMARY KEY")};
    for (const schema::Column &c : schema::table(name)->columns)
        cols << c.name + QLatin1Char(' ') + (c.type == QLatin1String("INT") ? QStringLiteral("INTEGER") : c.type);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(name, cols.join(QStringLiteral(", ")));
}

qint64 count(db::Connection &c, const QString &sql)
{
    // Returns the first column of the first row.
    db::Query q(c);
    q.open(sql);
    return q.value(0, 0).toLongLong();
}

// Every row of `table` in `from`, keys and all, into the same table of `to`.
void copyRows(db::Connection &from, db::Connection &to, const QString &table)
{
    // ID is copied with the rest, so the item and partner keys the bare save binds keep their
    // values; each row goes in as its own INSERT.
    const QStringList cols = QStringList{QStringLiteral("ID")} + schema::table(table)->columnNames();
    db::Query q(from);
    q.open(QStringLiteral("SELECT %1 FROM %2").arg(cols.join(QStringLiteral(", ")), table));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, cols.join(QStringLiteral(", ")),
                                    QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    for (const QVariantList &row : q.rows())
        to.exec(insert, row);
}

// Lines are numbered from 1 in the document's order and carry the item and count.
QVector<entry::stock::Line> stockLines(const QVector<docs::Line> &lines)
{
    QVector<entry::stock::Line> out;
    int n = 0;
    for (const docs::Line &l : lines)
        out.append({.line = ++n, .item = l.item, .count = l.count});
    return out;
}

} // namespace

struct MinimalDatabase::Data {
    // dir is declared before conn, so conn is destroyed first and the temporary folder, file
    // included, is removed after the file closes.
    QTemporaryDir dir;
    db::Connection conn;
    QString description;
    // The template is appended to folder as given, so folder must end in a separator.
    explicit Data(const QString &folder) : dir(folder + QStringLiteral("minimal-XXXXXX")) {}
};

// Items, partners and stock rows are copied from the bench database. Header, lines, flow log and
// cash log are filled with generated rows, as many as the bench holds for all types together, so
// the bare save here meets tables of as many rows.
MinimalDatabase::MinimalDatabase(db::Connection &bench, const QString &folder, reg::Doc type, QTextStream &out)
    : d(std::make_unique<Data>(folder))
{
    QElapsedTimer timer;
    timer.start();
    const reg::DocType &t = reg::get(type);
    const MinimalTables m = minimalTables(t);
    if (!d->dir.isValid())
        throw std::runtime_error("no folder for the minimal database");
    const QString path = d->dir.filePath(QStringLiteral("minimal.edb"));
    d->conn.create(path, dm::databaseKey(folder));
    db::Connection &c = d->conn;

    // What the bench's database holds: every document and line of every
    // type, every item flow-log row and cash-log row.
    qint64 documents = 0, lines = 0;
    // Counted over every document type, not only `type`, so the one header table of the minimal
    // file holds them all.
    for (const reg::DocType &x : reg::docTypes()) {
        documents += count(bench, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(x.header)));
        for (const char *table : x.lines)
            if (table)
                lines += count(bench, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }
    const qint64 logs = count(bench, QStringLiteral("SELECT COUNT(*) FROM SCL_List"))
                        + count(bench, QStringLiteral("SELECT COUNT(*) FROM SSP_List"));
    const qint64 cash = count(bench, QStringLiteral("SELECT COUNT(*) FROM SA_List"));

    // synchronous is OFF only while building; it is set back to FULL before any timed save.
    c.exec(QStringLiteral("PRAGMA synchronous = OFF"));
    {
        db::Transaction tx(c);
        for (const QString &table : {m.header, m.lines, m.items, m.stock, m.log, m.partners, m.cash})
            c.exec(plainTable(table));
        // The unique index on warehouse and item serves both the stock update's WHERE and its
        // WCount subquery.
        c.exec(QStringLiteral("CREATE UNIQUE INDEX MX_%1 ON %1 (theCK, %2)").arg(m.stock, m.stockKey));
        c.exec(QStringLiteral("CREATE INDEX MX_%1 ON %1 (theDate)").arg(m.header));
        c.exec(QStringLiteral("CREATE INDEX MX_%1 ON %1 (theNum)").arg(m.lines));
        c.exec(QStringLiteral("CREATE INDEX MX_%1 ON %1 (theDate)").arg(m.log));
        // Copied with their IDs, so the generated rows can point at real items and partners.
        for (const QString &table : {m.items, m.partners, m.stock})
            copyRows(bench, c, table);

        // Documents over five years from 2020-01-01, the same number each
        // day, numbered per day as the numbering does; the lines and log
        // rows spread over them in order, on items and partners spread
        // over the copied ones.
        const qint64 perDay = std::max<qint64>(1, (documents + 5 * 365 - 1) / (5 * 365));
        const qint64 firstItem = count(c, QStringLiteral("SELECT MIN(ID) FROM %1").arg(m.items));
        // Kept at least 1 so the modulo in item never divides by zero; partners are kept the same
        // way.
        const qint64 items = std::max<qint64>(1, count(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(m.items)));
        const qint64 firstPartner = count(c, QStringLiteral("SELECT MIN(ID) FROM %1").arg(m.partners));
        const qint64 partners = std::max<qint64>(1, count(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(m.partners)));
        const QString prefix = QString::fromLatin1(t.prefix);
        const QString logType = reg::qs(t.name);
        const QString store = QStringLiteral("材料仓库");
        // Row i of n belongs to document k = i * documents / n, dated and
        // numbered from k (?1 is the prefix of the numbers).
        const QString perDayText = QString::number(perDay);
        // A recursive CTE numbers i from 0 to n − 1. Documents fall perDay to a day, perDay being
        // the ceiling of documents over 1825 days, so 200,000 documents give 110 a day. With 1,000
        // documents (perDay 1) and 3,000 lines, line i = 5 falls to k = 1: one day after the
        // first, numbered 0001, and every document gets three lines.
        auto rows = [&](qint64 n, const QString &select) {
            const QString day = QStringLiteral("date('2020-01-01', '+' || (k / ") + perDayText + QStringLiteral(") || ' days')");
            return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ")
                   + QString::number(n) + QStringLiteral(") SELECT ") + select + QStringLiteral(" FROM (SELECT i, k, ")
                   + day + QStringLiteral(" AS day, ?1 || strftime('%y%m%d', ") + day
                   + QStringLiteral(") || printf('%04d', k % ") + perDayText + QStringLiteral(" + 1) AS num FROM (SELECT i, i * ")
                   + QString::number(documents) + QStringLiteral(" / ") + QString::number(n) + QStringLiteral(" AS k FROM n))");
        };
        // Items are taken from the lowest copied ID onward, offset by (i * 7919) modulo the item
        // count; partners are taken the same way per document, with 31.
        const QString item = QString::number(firstItem) + QStringLiteral(" + (i * 7919) % ") + QString::number(items);
        const QString partner = QString::number(firstPartner) + QStringLiteral(" + (k * 31) % ") + QString::number(partners);
        // Every header row gets the same fixed amounts; ?1 is the number prefix, ?2 the warehouse
        // and ?3 the user. Each insert is skipped at a count of zero, because the CTE would still
        // yield row 0 and divide by n = 0.
        if (documents > 0)
            c.exec(QStringLiteral("INSERT INTO ") + m.header
                       + QStringLiteral(" (theDate, theDel, theNum, myDate, UID, theCK, theJSR, theCount, theMoney, theSJ, "
                                        "theYE, theMW, theMT, Remark, theDX, UName) ")
                       + rows(documents, QStringLiteral("day, '否', num, day, ") + partner
                                             + QStringLiteral(", ?2, '店小二', 40, 500, 250, 250, '掌柜', '现金', '', "
                                                              "'伍佰元整', ?3")),
                   {prefix, store, rt.theUserName});
        // theBH cycles from 1 to 10.
        if (lines > 0)
            c.exec(QStringLiteral("INSERT INTO ") + m.lines
                       + QStringLiteral(" (theNum, theID, thePrice, theCount, theMoney, theBH) ")
                       + rows(lines, QStringLiteral("num, ") + item + QStringLiteral(", 12.5, 4, 50, 1 + i % 10")),
                   {prefix});
        // ?2 is the user, ?3 the type's name and ?4 the warehouse; the counts and price are fixed.
        if (logs > 0)
            c.exec(QStringLiteral("INSERT INTO ") + m.log + QStringLiteral(" (theDate, UName, theType, theNum, theCK, ")
                       + m.stockKey + QStringLiteral(", ICount, OCount, thePrice, WCount) ")
                       + rows(logs, QStringLiteral("day, ?2, ?3, num, ?4, ") + item + QStringLiteral(", 4, 0, 12.5, 100")),
                   {prefix, rt.theUserName, logType, store});
        if (cash > 0)
            c.exec(QStringLiteral("INSERT INTO ") + m.cash
                       + QStringLiteral(" (theDate, UName, theType, theNum, theMT, UID, IMoney, OMoney) ")
                       + rows(cash, QStringLiteral("day, ?2, ?3, num, '现金', ") + partner + QStringLiteral(", 0, 250")),
                   {prefix, rt.theUserName, logType});
        tx.commit();
    }
    // With FULL, each timed COMMIT waits for the disk.
    c.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    // The engine's own rollback journal, whatever journal ours keeps: the
    // floor does not move with our choice.
    c.exec(QStringLiteral("PRAGMA journal_mode = DELETE"));

    d->description = QStringLiteral("%1 documents, %2 lines, %3 flow-log rows, %4 MB")
                         .arg(documents)
                         .arg(lines)
                         .arg(logs)
                         .arg(double(QFileInfo(path).size()) / (1024 * 1024), 0, 'f', 0);
    out << QStringLiteral("Built the minimal database (%1) in %2 s\n")
               .arg(d->description)
               .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
        << Qt::flush;
}

// Defined here, where Data is complete, so the unique_ptr can delete it.
MinimalDatabase::~MinimalDatabase() = default;

db::Connection &MinimalDatabase::connection()
{
    return d->conn;
}

QString MinimalDatabase::description() const
{
    return d->description;
}

// Passing 1 resets the counter, so each call returns the pages written to the cache since the
// previous call; a first call only clears it.
qint64 pagesWritten(db::Connection &conn)
{
    int current = 0, highest = 0;
    sqlite3_db_status(conn.handle(), SQLITE_DBSTATUS_CACHE_WRITE, &current, &highest, 1);
    return current;
}

// Runs on the data module's connection, whatever connection the caller holds.
// entry::stock::require gets the warehouse named by the tested move and the lines of the tested
// line table, then docs::save returns the new number.
QString formSave(docs::NewDocument &d)
{
    if (const reg::StockMove *m = testedMove(*d.type))
        entry::stock::require(frmDM->ADOConnection1, itemKind(m->side),
                              d.header.value(QString::fromLatin1(m->warehouse)).toString(),
                              stockLines(d.lines[lineTable(*d.type, m->lineTable)]));
    return docs::save(frmDM->ADOConnection1, d);
}

// For each line of the tested line table, reads its item's stock in the document's warehouse and
// books only the shortfall through the ledger: holding 3 against a count of 10 adds 7. A type with
// no tested move returns untouched. The top-up commits in its own transaction.
void stockUp(db::Connection &c, const docs::NewDocument &d)
{
    const reg::StockMove *m = testedMove(*d.type);
    if (!m)
        return;
    const StockSide &s = stockSide(m->side);
    const QString ck = d.header.value(QString::fromLatin1(m->warehouse)).toString();
    db::Transaction tx(c);
    db::Query q(c);
    const QString sql = QStringLiteral("SELECT SUM(theCount) FROM %1 WHERE (theCK = ?) AND (%2 = ?)")
                            .arg(QLatin1String(s.stock), QLatin1String(s.key));
    for (const docs::Line &l : d.lines[lineTable(*d.type, m->lineTable)]) {
        q.open(sql, {ck, l.item});
        // An empty result counts as no stock held.
        const double held = q.isEmpty() ? 0 : q.value(0, 0).toDouble();
        if (held >= l.count)
            continue;
        if (m->side == reg::Side::Material)
            ledger::mySaveKC_CL(c, ck, l.item, l.count - held);
        else
            ledger::mySaveKC_SP(c, ck, l.item, l.count - held);
    }
    tx.commit();
}

void benchSave(db::Connection &conn, reg::Doc type, const std::function<docs::NewDocument()> &make,
               const QString &what, QTextStream &out, MinimalDatabase *minimal)
{
    constexpr int kRuns = 50;
    // The bare statements run on the same database handle, so their rows stay in the bench
    // database beside those of the form save.
    Bare bare(conn.handle(), reg::get(type));
    std::unique_ptr<Bare> floor;
    // On the minimal file the numbering uses the day's row count, as that file has no SNum.
    if (minimal)
        floor = std::make_unique<Bare>(minimal->connection().handle(), reg::get(type), false);
    QVector<double> floorTimes;
    const std::string workDate = rt.theWorkDate.toStdString();
    const std::string user = rt.theUserName.toStdString();
    QVector<double> timesOurs, baseline, pagesOurs, pagesFloor;
    quint64 statements = 0;
    QElapsedTimer t;
    // Alternating, so both meet the same cache and the same table sizes.
    for (int i = 0; i < kRuns; ++i) {
        // make() runs before the clock, so any work it does, stockUp included, is untimed.
        docs::NewDocument d = make();
        const quint64 before = conn.statementCount();
        // Clears the page counter so that the next read covers this save only.
        pagesWritten(conn);
        t.start();
        {
            db::Transaction tx(conn);
            formSave(d);
            tx.commit();
        }
        timesOurs << ms(t);
        pagesOurs << pagesWritten(conn);
        statements += conn.statementCount() - before;

        // A fresh document, converted before the clock, so the bare save writes its own rows under
        // its own number.
        const Plain p = plain(make());
        t.start();
        bare.save(p, workDate, user);
        baseline << ms(t);

        if (floor) {   // the very rows the bare statements just wrote
            pagesWritten(minimal->connection());
            t.start();
            floor->save(p, workDate, user);
            floorTimes << ms(t);
            pagesFloor << pagesWritten(minimal->connection());
        }
    }
    // The ratios are taken from medians, so a few slow runs weigh little.
    const double oursMedian = median(timesOurs), bareMedian = median(baseline);
    out << QStringLiteral("%1 median %2 ms, worst %3 ms, %4 statements, %5 pages written\n")
               .arg(what)
               .arg(oursMedian, 0, 'f', 2)
               .arg(*std::max_element(timesOurs.begin(), timesOurs.end()), 0, 'f', 2)
               .arg(statements / kRuns)
               .arg(median(pagesOurs), 0, 'f', 0);
    // A save costs at most twice its own statements run bare. Against the
    // same rows on the minimal schema it writes at most twice the pages (the
    // indexes the reads need), and takes at most two and a half times the
    // time: the commit's pages lie apart in a file about twice the size, and
    // the disk takes longer for them than their number says.
    constexpr double kBareRatio = 2, kMinimalPages = 2, kMinimalRatio = 2.5;
    const double bareRatio = oursMedian / bareMedian;
    out << QStringLiteral("  the same statements bare on SQLite: median %1 ms (COMMIT alone %2 ms), %3 statements; "
                          "ratio %4 (limit %5)%6\n")
               .arg(bareMedian, 0, 'f', 2)
               .arg(median(bare.commits), 0, 'f', 2)
               .arg(bare.statements / kRuns)
               .arg(bareRatio, 0, 'f', 2)
               .arg(kBareRatio, 0, 'f', 2)
               .arg(Verdict().ratio(QStringLiteral("ratio"), bareRatio, kBareRatio).mark())
        << Qt::flush;
    if (floor) {
        const double floorRatio = oursMedian / median(floorTimes);
        // The floor's pages are taken as at least 1, so a zero median cannot divide by zero.
        const double pagesRatio = median(pagesOurs) / qMax(1.0, median(pagesFloor));
        out << QStringLiteral("  the same rows on a minimal schema (only the keys, a date index on the header, a number "
                              "index on the lines, a date index on the flow log; %1): median %2 ms (COMMIT alone %3 ms), "
                              "%5 pages written (x%8, limit x%9); ratio %4 (limit %6)%7\n")
                   .arg(minimal->description())
                   .arg(median(floorTimes), 0, 'f', 2)
                   .arg(median(floor->commits), 0, 'f', 2)
                   .arg(floorRatio, 0, 'f', 2)
                   .arg(median(pagesFloor), 0, 'f', 0)
                   .arg(kMinimalRatio, 0, 'f', 2)
                   .arg(Verdict()
                            .ratio(QStringLiteral("ratio"), floorRatio, kMinimalRatio)
                            .ratio(QStringLiteral("pages"), pagesRatio, kMinimalPages)
                            .mark())
                   .arg(pagesRatio, 0, 'f', 2)
                   .arg(kMinimalPages, 0, 'f', 2)
            << Qt::flush;
    }
}

} // namespace bench
