// What every read of a list costs, counted by the engine itself: the
// instructions of its program and the rows it walks from end to end
// (sqlite3_stmt_status), which read the same on any engine and any machine,
// where the wording of a plan does not.
//
// A file of a few years in a small factory's shape: three thousand
// documents of every kind, a material flow log that a few items and one
// operation fill, and a few hundred items. Over every list window, each of
// its filter pairs ticked alone and the pairs a clerk uses with a date
// range, the 查询 that reads through its filter's index and the 查询 that
// reads in parts cost one pass over the list's rows at most: a part that
// searched another index for each item, or a block that walked the
// headers to find its lines, costs many passes here and fails. A 统计 of
// the statistics windows, under every grouping, reads its documents' rows
// once as well, and sorts none of them.
#include "app/formlist.h"
#include "documents/detail/linedetail.h"
#include "lists/filterpanel.h"
#include "lists/keyranges.h"
#include "lists/listcursor.h"
#include "lists/listkeys.h"
#include "lists/listquery.h"
#include "lists/listwindow.h"
#include "lists/sum.h"
#include "shell/schema/registry.h"
#include "shell/schema/schema.h"
#include "reports/flowlogs.h"
#include "statistics/statwindow.h"
#include "shell/datamodule/runvalues.h"
#include "tests/otherrun.h"
#include "tests/testkit.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

class TestListWork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyReadCostsOnePass();
    void blocksReadTheirRowsByKey();
    void aRangeOfDatesReadsWhatItFinds();
    void everyGroupingReadsItsRowsOnce();
    void oneItemsLogReadsItsOwnPages();
    void fewRowsFarApartMoveOn_data();
    void fewRowsFarApartMoveOn();
    void longSavesLeaveTheReadItsShare();
    void aRestartHandsOnARowFirst();
};

namespace {

constexpr int kDocuments = 3000;   // of every kind
constexpr int kLogRows = 24000;    // of the material flow log, half of them one operation
constexpr int kMaterials = 400, kProducts = 200, kPartners = 50;

// The engine's work for every statement run while it is watched.
struct Watched {
    struct Statement {
        QString sql;
        db::Connection::Work work;
    };
    QVector<Statement> statements;
    explicit Watched(db::Connection &conn) : m_conn(conn)
    {
        conn.setWorkWatch([this](const QString &sql, const db::Connection::Work &w) { statements.push_back({sql, w}); });
    }
    ~Watched() { m_conn.setWorkWatch({}); }
    qint64 instructions() const
    {
        qint64 n = 0;
        for (const Statement &s : statements)
            n += s.work.instructions;
        return n;
    }
    QString shown() const
    {
        QStringList out;
        for (const Statement &s : statements)
            out << QStringLiteral("  %1 instructions, %2 scanned: %3").arg(s.work.instructions).arg(s.work.fullScanSteps).arg(s.sql.left(600));
        return out.join(QLatin1Char('\n'));
    }

private:
    db::Connection &m_conn;
};

bool has(const QString &table, const QString &column)
{
    return schema::table(table)->columnNames().contains(column, Qt::CaseInsensitive);
}

// The file: items, partners, the documents of every kind with two lines
// each (a production two of each side), the order progress, the three flow
// logs, all in one transaction, straight into the tables.
void buildFile(testkit::Env &env)
{
    db::Connection &c = env.conn();
    db::Transaction t(c);
    const QString count = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    c.exec(count.arg(kMaterials)
           + QStringLiteral("INSERT INTO UCL (theNum, theName, thePY, theType, theUnit, theF3, theF4, Remark, theDel) "
                            "SELECT printf('CL%06d', i), '材料' || i, 'CL' || i, '原料', '个', '', '', '', '否' FROM n"));
    c.exec(count.arg(kProducts)
           + QStringLiteral("INSERT INTO USP (theNum, theName, thePY, theType, theUnit, theF3, theF4, Remark, theDel) "
                            "SELECT printf('SP%06d', i), '商品' || i, 'SP' || i, '成品', '个', '', '', '', '否' FROM n"));
    c.exec(count.arg(kPartners)
           + QStringLiteral("INSERT INTO SUnits (theName, thePY, theType, thePro, thePhone, theDel) "
                            "SELECT '单位' || i, 'DW' || i, '两者皆是', '', '', '否' FROM n"));
    for (const reg::DocType &d : reg::docTypes()) {
        const QString h = QLatin1String(d.header);
        const QString day = QStringLiteral("date('2021-01-01', '+' || (i * 1400 / %1) || ' days')").arg(kDocuments);
        QStringList cols{"theNum", "myDate", "theDate", "theDel"};
        QStringList values{QStringLiteral("'") + QLatin1String(d.prefix) + QStringLiteral("' || printf('24%04d%04d', i % 1000, i)"),
                           day, day, QStringLiteral("'否'")};
        const std::pair<const char *, const char *> more[] = {
            {"UID", "1 + i % 50"}, {"theCK", "'材料仓库'"}, {"theJSR", "'张三'"}, {"JHDate", "'2024-01-05'"},
            {"SHDate", "'2024-01-05'"}, {"CLCK", "'材料仓库'"}, {"SPCK", "'商品仓库'"}, {"theCount", "2"},
            {"theMoney", "10"}, {"theSJ", "10"}, {"theYE", "0"}};
        for (const auto &[column, value] : more)
            if (has(h, QLatin1String(column))) {
                cols << QLatin1String(column);
                values << QString::fromUtf8(value);
            }
        c.exec(count.arg(kDocuments)
               + QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM n").arg(h, cols.join(','), values.join(',')));
        for (int side = 0; side < 2; ++side) {
            if (!d.lines[size_t(side)])
                continue;
            const QString l = QLatin1String(d.lines[size_t(side)]);
            const bool products = d.shape == reg::Shape::Production ? side == 1 : d.itemSide == reg::Side::Product;
            const int items = products ? kProducts : kMaterials;
            QStringList lc{"theNum", "theID", "theBH", "theCount", "theMoney"};
            QStringList lv{"theNum", QStringLiteral("1 + (ID * 7 + b) % %1").arg(items), "b", "1", "5"};
            if (has(l, QStringLiteral("thePrice"))) {
                lc << "thePrice";
                lv << "5";
            }
            c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4, (SELECT 1 AS b UNION ALL SELECT 2)")
                       .arg(l, lc.join(','), lv.join(','), h));
        }
    }
    c.exec(QStringLiteral("INSERT INTO UCL_KC (theCK, CLID, theCount) SELECT '材料仓库', ID, 5 FROM UCL"));
    c.exec(QStringLiteral("INSERT INTO USP_KC (theCK, SPID, theCount) SELECT '商品仓库', ID, 5 FROM USP"));
    c.exec(QStringLiteral("INSERT INTO UDD_P (theNum, theTNum, theType, myDate, theJSR) "
                          "SELECT theNum, 'SC' || substr(theNum, 3), '生产', myDate, '张三' FROM UDD"));
    // The material log: half its rows one operation of a few items, the
    // rest spread over every item and the other operations.
    c.exec(count.arg(kLogRows)
           + QStringLiteral("INSERT INTO SCL_List (theDate, theType, theNum, theCK, CLID, ICount, OCount, thePrice, WCount, UName) "
                            "SELECT date('2021-01-01', '+' || (i * 1400 / %1) || ' days'), "
                            "CASE WHEN i % 2 = 0 THEN '材料领用单' WHEN i % 3 = 0 THEN '材料采购单' ELSE '生产单' END, "
                            "'CG' || i, CASE WHEN i % 5 = 0 THEN '辅料仓库' ELSE '材料仓库' END, "
                            "CASE WHEN i % 2 = 0 THEN 1 + i % 10 ELSE 1 + i % %2 END, 1, 0, 1, i, "
                            "CASE WHEN i % 7 = 0 THEN '李四' ELSE '管理员' END FROM n")
                 .arg(kLogRows)
                 .arg(kMaterials));
    c.exec(count.arg(kLogRows / 2)
           + QStringLiteral("INSERT INTO SSP_List (theDate, theType, theNum, theCK, SPID, ICount, OCount, thePrice, WCount, UName) "
                            "SELECT date('2021-01-01', '+' || (i * 1400 / %1) || ' days'), "
                            "CASE WHEN i % 2 = 0 THEN '商品销售单' ELSE '商品完成单' END, 'XS' || i, '商品仓库', "
                            "1 + i % %2, 0, 1, 1, i, '管理员' FROM n")
                 .arg(kLogRows / 2)
                 .arg(kProducts));
    c.exec(count.arg(kLogRows / 2)
           + QStringLiteral("INSERT INTO SA_List (theDate, theType, theNum, UID, IMoney, OMoney, UName) "
                            "SELECT date('2021-01-01', '+' || (i * 1400 / %1) || ' days'), "
                            "CASE WHEN i % 2 = 0 THEN '商品销售单' ELSE '材料采购单' END, 'XS' || i, 1 + i % %2, 1, 0, '管理员' FROM n")
                 .arg(kLogRows / 2)
                 .arg(kPartners));
    t.commit();
}

// A pair ticked with a value that finds many of the file's rows: every
// document of the file's years, the operation most of the log has, the
// warehouse and the user most rows name, "1" in a text box.
lists::FilterValue ticked(const lists::Filter &f)
{
    lists::FilterValue v;
    v.ticked = true;
    v.text = QStringLiteral("1");
    const QString column = f.columns.value(0);
    if (column.endsWith(QLatin1String(".theType")) && column.contains(QLatin1String("_List")))
        v.text = column.startsWith(QLatin1String("SCL")) ? QStringLiteral("材料领用单") : QStringLiteral("商品销售单");
    else if (column.endsWith(QLatin1String(".theCK")) || column.endsWith(QLatin1String("CK")))
        v.text = column.startsWith(QLatin1String("SSP")) ? QStringLiteral("商品仓库") : QStringLiteral("材料仓库");
    else if (column.endsWith(QLatin1String(".UName")))
        v.text = QStringLiteral("管理员");
    else if (f.input == lists::Input::Lookup)
        v.text = QStringLiteral("张三");
    v.from = QDate(2021, 1, 1);
    v.to = QDate(2024, 12, 31);
    v.choice = f.choices.isEmpty() ? -1 : 0;
    return v;
}

// The pairs of `d` to tick together: each alone, and a date range with
// each pair of a partner, an item, an operation or a warehouse.
QVector<QVector<int>> pairsOf(const lists::ListDesc &d)
{
    QVector<QVector<int>> out{{}};
    int dates = -1;
    for (int f = 0; f < d.filters.size(); ++f) {
        out.push_back({f});
        if (dates < 0 && d.filters.at(f).input == lists::Input::DateRange)
            dates = f;
    }
    static const QRegularExpression withDates(
        QStringLiteral("^(SUnits|UCL|USP)\\.|\\.(theType|theCK|CLCK|SPCK|theRK)$"));
    if (dates >= 0)
        for (int f = 0; f < d.filters.size(); ++f)
            if (f != dates && withDates.match(d.filters.at(f).columns.value(0)).hasMatch())
                out.push_back({dates, f});
    return out;
}

// The rows of the tables a list reads: what one pass over them reads.
qint64 rowsOf(const QHash<QString, qint64> &rows, const lists::Select &s)
{
    static const QRegularExpression table(QStringLiteral("\\b([A-Z]\\w*)\\b"));
    qint64 n = 0;
    QStringList seen;
    for (auto it = table.globalMatch(s.from); it.hasNext();) {
        const QString t = it.next().captured(1);
        if (schema::isTable(t) && !seen.contains(t)) {
            seen << t;
            n += rows.value(t);
        }
    }
    return n;
}

// The most a statement may walk from end to end: the items, partners and
// stock rows (read whole into memory for a look-up, as many as the
// business has items; twice where the planner looks up the items a filter
// finds for the lines and for the join to the items alike), or the numbers
// of one kind of document (a number typed in part, looked for in their
// index).
qint64 walkable(const QHash<QString, qint64> &rows, const QString &sql)
{
    static const QRegularExpression number(QStringLiteral("FROM (\\w+)(?: INDEXED BY \\w+)? WHERE \\(?theNum"));
    const QRegularExpressionMatch m = number.match(sql);
    if (m.hasMatch())
        return rows.value(m.captured(1));
    qint64 most = 0;
    for (const QString &t : {"UCL", "USP", "SUnits", "UCL_KC", "USP_KC"})
        most = qMax(most, rows.value(t));
    return 2 * most;
}

// The rows of every table of the schema.
QHash<QString, qint64> tableRows(testkit::Env &env)
{
    QHash<QString, qint64> out;
    for (const schema::Table &t : schema::tables())
        out.insert(t.name, env.count(t.name));
    return out;
}

// Materials CL000001 to CL<materials>, and one supplier, 单位1.
void materialsAndSupplier(db::Connection &c, int materials)
{
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                          "INSERT INTO UCL (theNum, theName, thePY, theType, theUnit, theDel) "
                          "SELECT printf('CL%06d', i), '材料' || i, 'CL' || i, '原料', '个', '否' FROM n"),
           {materials});
    c.exec(QStringLiteral("INSERT INTO SUnits (theName, thePY, theType, theDel) VALUES ('单位1', 'DW1', '供应商', '否')"));
}

// --saver <database> [ms] [folder]: another copy saving back to back, each
// save a purchase of one line of material 2 (kept open `ms` before it
// commits, as a save on a disk slow to sync), saying "ready" after its
// first; given a folder, each save after the first once the test asks for
// it by the file "<folder>/go<n>" (n = 1, 2, …), and once it is committed
// saying so by the file "<folder>/done<n>".
int saver(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const int keptOpen = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
    const QString folder = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), QStringLiteral("pcw571"));
    for (qint64 n = 1;; ++n) {
        while (n > 1 && !folder.isEmpty() && !QFileInfo::exists(QStringLiteral("%1/go%2").arg(folder).arg(n - 1)))
            QThread::msleep(1);
        db::Transaction tx(conn);
        const QString number = QStringLiteral("CGS%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
        conn.exec(QStringLiteral("INSERT INTO UCG (theNum, myDate, theDate, UID, theCK, theJSR, theMoney, theDel) "
                                 "VALUES (?, '2024-03-01', '2024-03-01', 1, '材料仓库', '张三', 9, '否')"),
                  {number});
        conn.exec(QStringLiteral("INSERT INTO UCG_List (theNum, theBH, theID, theCount, thePrice, theMoney) "
                                 "VALUES (?, 1, 2, 3, 3, 9)"),
                  {number});
        if (keptOpen > 0)
            QThread::msleep(keptOpen);
        tx.commit();
        if (n == 1) {
            std::puts("ready");
            std::fflush(stdout);
        } else if (!folder.isEmpty()) {
            QFile done(QStringLiteral("%1/done%2").arg(folder).arg(n - 1));
            if (!done.open(QIODevice::WriteOnly))
                return 3;
        }
    }
}

// Other copies that save when asked (saver with a folder): ask() asks each
// for one save and waits until one has queued (its flag on the turn file),
// then as long as the read of `conn` holds the file before it looks for
// saves, and the pause between two looks: the read's next look (within a
// thousand instructions of the engine) finds the save queued, and it
// stops for it before its next row of a new place. False when none queued
// within a minute.
class AskedSavers {
public:
    AskedSavers(testkit::Env &env, int copies, int keptOpenMs) : m_conn(env.conn())
    {
        for (int i = 0; i < copies; ++i) {
            m_folders.push_back(std::make_unique<QTemporaryDir>());
            m_runs.push_back(std::make_unique<testkit::OtherRun>(
                QStringList{QStringLiteral("--saver"), dm::databasePath(env.home()), QString::number(keptOpenMs),
                            m_folders.back()->path()},
                "ready", false));
        }
    }
    bool ready() const
    {
        return std::all_of(m_runs.begin(), m_runs.end(), [](const auto &r) { return r->ready(); });
    }
    bool running() const
    {
        return std::all_of(m_runs.begin(), m_runs.end(), [](const auto &r) { return r->p.state() == QProcess::Running; });
    }
    bool ask()
    {
        ++m_asked;
        for (const auto &folder : m_folders) {
            QFile go(QStringLiteral("%1/go%2").arg(folder->path()).arg(m_asked));
            if (!go.open(QIODevice::WriteOnly))
                return false;
        }
        QElapsedTimer wait;
        wait.start();
        while (!m_conn.saveOfAnotherWaits())
            if (wait.elapsed() > 60000)
                return false;
        QThread::msleep(static_cast<unsigned long>(m_conn.holdMs()) + 2);
        return true;
    }

    // Waits until every save asked for is committed; false when one was not
    // within a minute.
    bool settle() const
    {
        QElapsedTimer wait;
        wait.start();
        for (const auto &folder : m_folders)
            while (m_asked > 0 && !QFileInfo::exists(QStringLiteral("%1/done%2").arg(folder->path()).arg(m_asked))) {
                if (wait.elapsed() > 60000)
                    return false;
                QThread::msleep(1);
            }
        return true;
    }

private:
    db::Connection &m_conn;
    std::vector<std::unique_ptr<QTemporaryDir>> m_folders;
    std::vector<std::unique_ptr<testkit::OtherRun>> m_runs;
    int m_asked = 0;
};

} // namespace

void TestListWork::initTestCase()
{
    app::registerForms();
}

// Every way a 查询 reads, for every list window and the pairs a clerk ticks:
// no statement walks a table of the documents, their lines or the logs
// from end to end (a part reads its range of keys, a block its keys), and
// the whole 查询 costs at most one pass over the rows of the list's tables,
// the instructions of the engine counted, whether the one read finds the
// rows or the parts take over.
void TestListWork::everyReadCostsOnePass()
{
    testkit::Env env;
    buildFile(env);
    const QHash<QString, qint64> rows = tableRows(env);
    const auto restore = qScopeGuard([] { lists::setPartsOnly(false); });
    // Instructions of the engine a row of one pass may take: the joins of a
    // line (its header, item and partner), the sums and order values read.
    constexpr qint64 kInstructionsPerRow = 60;
    int cases = 0;
    for (const QString &form : testkit::listForms()) {
        auto w = testkit::openList(form);
        if (!w || w->desc().list.keyTable.isEmpty())
            continue;
        const lists::ListDesc &d = w->desc();
        const qint64 onePass = kInstructionsPerRow * rowsOf(rows, d.list) + 20000;
        for (const QVector<int> &pair : pairsOf(d)) {
            QVector<lists::FilterValue> values(d.filters.size());
            QStringList captions;
            for (const int f : pair) {
                values[f] = ticked(d.filters.at(f));
                captions << d.filters.at(f).caption;
            }
            const lists::Where where = lists::buildWhere(d.filters, values);
            for (const bool inParts : {false, true}) {
                lists::setPartsOnly(inParts);
                Watched watched(env.conn());
                const lists::ListKeys keys = lists::readKeys(env.conn(), d.list, where, d.totals);
                const QString shown = QStringLiteral("%1 [%2]%3: %4 rows, %5 instructions against %6\n%7")
                                          .arg(form, captions.join(QLatin1String(", ")),
                                               inParts ? QStringLiteral(" in parts") : QString())
                                          .arg(keys.keys.size())
                                          .arg(watched.instructions())
                                          .arg(onePass)
                                          .arg(watched.shown());
                QVERIFY2(watched.instructions() <= onePass, qPrintable(shown));
                for (const Watched::Statement &s : std::as_const(watched.statements))
                    QVERIFY2(s.work.fullScanSteps <= walkable(rows, s.sql) && s.work.autoIndexRows == 0,
                             qPrintable(QStringLiteral("%1 walked, %2 into automatic indexes, %3 walkable\n")
                                            .arg(s.work.fullScanSteps)
                                            .arg(s.work.autoIndexRows)
                                            .arg(walkable(rows, s.sql))
                                        + shown));
                ++cases;
            }
        }
    }
    QVERIFY2(cases > 1000, qPrintable(QString::number(cases)));
}

// A block of a list is read by its keys, whatever order the description
// fixes for its parts: the first and the last block of each list cost what
// their rows do, and no statement walks a table whole. A block is 200 rows:
// a list of up to 200 rows is one block, its last row shown with its first.
void TestListWork::blocksReadTheirRowsByKey()
{
    testkit::Env env;
    buildFile(env);
    int lists = 0;
    for (const QString &form : testkit::listForms()) {
        auto w = testkit::openList(form);
        if (!w || w->desc().list.keyTable.isEmpty())
            continue;
        const lists::ListDesc &d = w->desc();
        lists::ListCursor rows;
        Watched watched(env.conn());
        rows.setList(env.conn(), d.list, lists::Where{}, d.totals);
        QVERIFY2(rows.rowCount() > 0, qPrintable(form));
        const int last = rows.rowCount() - 1;
        QVERIFY(rows.index(last, 0).data().isValid() || rows.isGone(last));
        int blocks = 0;
        for (const Watched::Statement &s : std::as_const(watched.statements)) {
            if (!s.sql.contains(QStringLiteral(".ID IN (?")))
                continue;
            ++blocks;
            QVERIFY2(s.work.fullScanSteps == 0 && s.work.instructions <= 400 * 200,
                     qPrintable(form + QLatin1Char('\n') + watched.shown()));
        }
        QVERIFY2(blocks == (last < 200 ? 1 : 2), qPrintable(form + QLatin1Char('\n') + watched.shown()));
        ++lists;
    }
    QVERIFY2(lists > 60, qPrintable(QString::number(lists)));
}

// Rows of one year entered among those of later years (a clerk catching up
// on last year's documents): a 查询 of that year, read in parts, reads the
// rows its index finds where they lie, a slice of its dates at a time,
// never every key between the first of them and the last. Tried on the
// material log and on the purchases, whose parts start at the headers.
void TestListWork::aRangeOfDatesReadsWhatItFinds()
{
    testkit::Env env;
    constexpr int kRows = 40000, kApart = 20;   // one row in kApart of 2021, the others of 2024
    {
        db::Connection &c = env.conn();
        db::Transaction t(c);
        const QString count = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(kRows);
        const QString day = QStringLiteral("CASE WHEN i % %1 = 0 THEN date('2021-01-01', '+' || (i % 300) || ' days') "
                                           "ELSE date('2024-01-01', '+' || (i % 300) || ' days') END")
                                .arg(kApart);
        c.exec(QStringLiteral("INSERT INTO UCL (theNum, theName, theType, theUnit, theDel) VALUES ('CL000001', '钢板', '原料', '张', '否')"));
        c.exec(QStringLiteral("INSERT INTO SUnits (theName, theType, theDel) VALUES ('宏达商行', '供应商', '否')"));
        c.exec(count + QStringLiteral("INSERT INTO SCL_List (theDate, theType, theNum, theCK, CLID, ICount, OCount, thePrice, WCount, UName) "
                                      "SELECT %1, '材料采购单', 'CG' || i, '材料仓库', 1, 1, 0, 1, i, '管理员' FROM n").arg(day));
        c.exec(count + QStringLiteral("INSERT INTO UCG (theNum, myDate, theDate, UID, theCK, theJSR, theMoney, theDel) "
                                      "SELECT 'CG' || printf('24%08d', i), %1, %1, 1, '材料仓库', '张三', 10, '否' FROM n").arg(day));
        t.commit();
    }
    const auto restore = qScopeGuard([] { lists::setPartsOnly(false); });
    for (const QString &form : {QStringLiteral("TfrmCL_List"), QStringLiteral("TfrmCG_M")}) {
        auto w = testkit::openList(form);
        QVERIFY(w);
        const lists::ListDesc &d = w->desc();
        int dates = -1;
        for (int f = 0; f < d.filters.size() && dates < 0; ++f)
            if (d.filters.at(f).input == lists::Input::DateRange)
                dates = f;
        QVERIFY(dates >= 0);
        QVector<lists::FilterValue> values(d.filters.size());
        values[dates].ticked = true;
        values[dates].from = QDate(2021, 1, 1);
        values[dates].to = QDate(2021, 12, 31);
        const lists::Where where = lists::buildWhere(d.filters, values);
        lists::setPartsOnly(true);
        Watched watched(env.conn());
        const lists::ListKeys parts = lists::readKeys(env.conn(), d.list, where, d.totals);
        const qint64 found = kRows / kApart;
        QCOMPARE(parts.keys.size(), found);
        QVERIFY2(watched.instructions() <= 60 * found + 20000,
                 qPrintable(QStringLiteral("%1: %2 instructions\n%3").arg(form).arg(watched.instructions()).arg(watched.shown())));
        lists::setPartsOnly(false);
        const lists::ListKeys one = lists::readKeys(env.conn(), d.list, where, d.totals);
        QCOMPARE(parts.keys, one.keys);
        QCOMPARE(parts.totals, one.totals);
        if (form == QLatin1String("TfrmCL_List")) {
            // The log's newest row first, as the statement orders it.
            QVector<qint64> newestFirst;
            for (const QString &k : env.rows("SELECT ID FROM SCL_List WHERE theDate BETWEEN '2021-01-01' AND "
                                             "'2021-12-31' ORDER BY ID DESC"))
                newestFirst << k.toLongLong();
            QCOMPARE(parts.keys, newestFirst);
        }
    }
}

// Every statistics window under every grouping it offers, with no
// criterion and with its dates ticked: the parts of the 统计 read the rows
// of its documents once, as one statement's pass over them does, and sort
// nothing: a part that grouped its rows by a date, a number or an item in
// its statement would sort every row it read, in every part; the records'
// names are read by their keys, or by ranges of them, once.
void TestListWork::everyGroupingReadsItsRowsOnce()
{
    testkit::Env env;
    buildFile(env);
    const QHash<QString, qint64> rows = tableRows(env);
    constexpr qint64 kInstructionsPerRow = 60;
    const auto restore = qScopeGuard([] { lists::setPartKeys(0); });
    lists::setPartKeys(700);   // a few parts of every kind of document
    int cases = 0, groupings = 0;
    for (const stats::Member &m : stats::members()) {
        for (const stats::Group g : m.groups)
            groupings += g != stats::Group::None ? 2 : 0;
        stats::StatWindow w(m);
        const qint64 onePass = kInstructionsPerRow * rowsOf(rows, w.desc().list) + 20000;
        for (const bool dates : {false, true}) {
            w.panel()->checkBox(1)->setChecked(dates);
            w.panel()->dateFrom(1)->setDate(QDate(2021, 1, 1));
            w.panel()->dateTo(1)->setDate(QDate(2024, 12, 31));
            for (int i = 0; i < w.groupCombo()->count(); ++i) {
                w.groupCombo()->setCurrentIndex(i);
                Watched watched(env.conn());
                w.BitBtn1Click();
                const QString shown = QStringLiteral("%1 by %2%3: %4 groups, %5 instructions against %6\n%7")
                                          .arg(m.form, w.groupCombo()->currentText(), dates ? QStringLiteral(", dates") : QString())
                                          .arg(w.recordCount())
                                          .arg(watched.instructions())
                                          .arg(onePass)
                                          .arg(watched.shown());
                QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(shown + env.messages.last()));
                QVERIFY2(w.recordCount() > 0, qPrintable(shown));
                QVERIFY2(watched.instructions() <= onePass, qPrintable(shown));
                for (const Watched::Statement &st : std::as_const(watched.statements))
                    QVERIFY2(st.work.sorts == 0 && st.work.fullScanSteps == 0 && st.work.autoIndexRows == 0,
                             qPrintable(QStringLiteral("%1 sorts, %2 walked, %3 into automatic indexes\n")
                                            .arg(st.work.sorts)
                                            .arg(st.work.fullScanSteps)
                                            .arg(st.work.autoIndexRows)
                                        + shown));
                ++cases;
            }
        }
    }
    QCOMPARE(cases, groupings);
}

// One material's flow log, as 查看流动日志 opens it and by its code in
// the panel, reads the pages that hold its rows and nothing more: with the
// engine's cache empty (as after another copy's save), the 查询 and its
// first block of rows read about the same pages once the log holds four
// times as many rows (of other materials), and no more than a page or two
// for each of its rows. Counted by the pages the engine read from the
// file, never by the clock.
void TestListWork::oneItemsLogReadsItsOwnPages()
{
    testkit::Env env;
    constexpr int kMaterials = 200, kRows = 20000, kMine = 120;
    const QString count = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    // `rows` rows of the log from row `first` on, every `mine`th of
    // material 1 (0: none), the others of the other materials.
    auto addRows = [&](int rows, int first, int mine) {
        db::Transaction t(env.conn());
        env.conn().exec(count.arg(rows)
                        + QStringLiteral("INSERT INTO SCL_List (theDate, theType, theNum, theCK, CLID, ICount, OCount, "
                                         "thePrice, WCount, UName) SELECT date('2021-01-01', '+' || ((i + %1) / 20) || ' days'), "
                                         "'材料采购单', 'CG' || (i + %1), '材料仓库', CASE WHEN %2 > 0 AND i % %2 = 0 THEN 1 "
                                         "ELSE 2 + i % %3 END, 1, 0, 1, i, '管理员' FROM n")
                            .arg(first)
                            .arg(mine)
                            .arg(kMaterials - 1));
        t.commit();
    };
    env.conn().exec(count.arg(kMaterials)
                    + QStringLiteral("INSERT INTO UCL (theNum, theName, thePY, theType, theUnit, theDel) "
                                     "SELECT printf('CL%06d', i), '材料' || i, 'CL' || i, '原料', '个', '否' FROM n"));
    addRows(kRows, 0, kRows / kMine);
    auto w = testkit::openList(QStringLiteral("TfrmCL_List"));
    QVERIFY(w);
    const lists::ListDesc &d = w->desc();
    int code = -1;
    for (int f = 0; f < d.filters.size(); ++f)
        if (d.filters.at(f).columns.value(0) == QLatin1String("UCL.theNum"))
            code = f;
    QVERIFY(code >= 0);
    QVector<lists::FilterValue> values(d.filters.size());
    values[code].ticked = true;
    values[code].text = QStringLiteral("CL000001");
    const QVector<lists::Where> reads{reports::itemLogFilter(reports::Log::Material, 1),
                                      lists::buildWhere(d.filters, values)};
    // The pages of the 查询 of material 1 and of its first block of rows,
    // read with the engine's cache empty.
    auto pagesOf = [&](const lists::Where &where) {
        sqlite3_db_release_memory(env.conn().handle());
        Watched watched(env.conn());
        lists::ListCursor list;
        list.setList(env.conn(), d.list, where, d.totals);
        qint64 pages = 0;
        for (const Watched::Statement &s : std::as_const(watched.statements))
            pages += s.work.pages;
        return std::pair{list.count(), pages};
    };
    QVector<std::pair<qint64, qint64>> before;
    for (const lists::Where &where : reads)
        before << pagesOf(where);
    addRows(3 * kRows, kRows, 0);
    for (int i = 0; i < reads.size(); ++i) {
        const auto [rows, pages] = pagesOf(reads.at(i));
        const QString shown = QStringLiteral("%1: %2 rows, %3 pages; once the log is four times larger %4 rows, %5 pages")
                                  .arg(i == 0 ? QStringLiteral("查看流动日志") : QStringLiteral("材料编号"))
                                  .arg(before.at(i).first)
                                  .arg(before.at(i).second)
                                  .arg(rows)
                                  .arg(pages);
        qInfo("%s", qPrintable(shown));
        QCOMPARE(rows, qint64(kMine));
        QCOMPARE(before.at(i).first, qint64(kMine));
        // Its own rows, a page or two each, and the few pages that lead
        // to them, as many whatever the other materials' rows.
        QVERIFY2(pages <= 2 * kMine + 40, qPrintable(shown));
        QVERIFY2(pages <= before.at(i).second * 11 / 10 + 5, qPrintable(shown));
    }
}

// A read of few rows found through many groups (材料采购明细 by one 材料编号,
// its lines far apart among those of other materials) beside other copies
// of the program (other processes started from this program again with
// "--saver"), each of which saves whenever the read hands on a row. The
// read gives way as soon as it sees a save queued (no time of its own
// first), and so stops again and again; it always gets further between
// two stops, never stopping twice at one place: it ends with the rows and
// totals of the read alone, stopping at most once for each of its rows
// and each of its statements, and each stop costs it at most the search of
// one part again, never the whole search.
void TestListWork::fewRowsFarApartMoveOn_data()
{
    QTest::addColumn<int>("copies");
    QTest::newRow("beside one copy saving") << 1;
    QTest::newRow("beside three copies saving") << 3;
}

void TestListWork::fewRowsFarApartMoveOn()
{
    QFETCH(int, copies);
    testkit::Env env;
    // 30,000 purchase lines of 40 materials, 10 to a purchase; every
    // 1,000th line is material 1's: 30 lines, each among 999 of other
    // materials, about one in each group of lines.
    constexpr int kLines = 30000, kEvery = 1000;
    {
        db::Connection &c = env.conn();
        db::Transaction t(c);
        const QString count = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
        materialsAndSupplier(c, 40);
        c.exec(count.arg(kLines / 10)
               + QStringLiteral("INSERT INTO UCG (theNum, myDate, theDate, UID, theCK, theJSR, theMoney, theDel) "
                                "SELECT printf('CG24%08d', i), date('2023-01-01', '+' || (i % 700) || ' days'), "
                                "date('2023-01-01', '+' || (i % 700) || ' days'), 1, '材料仓库', '张三', 10, '否' FROM n"));
        c.exec(count.arg(kLines)
               + QStringLiteral("INSERT INTO UCG_List (theNum, theBH, theID, theCount, thePrice, theMoney) "
                                "SELECT printf('CG24%08d', (i + 9) / 10), i % 10, CASE WHEN i % %1 = 0 THEN 1 ELSE 2 + i % 39 END, "
                                "i % 9 + 0.5, 2, (i % 9 + 0.5) * 2 FROM n")
                     .arg(kEvery));
        t.commit();
    }
    const lists::ListDesc d = detail::partnerDetail(reg::Doc::CG);
    QVector<lists::FilterValue> values(d.filters.size());
    for (int f = 0; f < d.filters.size(); ++f)
        if (d.filters.at(f).caption == QStringLiteral("材料编号")) {
            values[f].ticked = true;
            values[f].text = QStringLiteral("CL000001");
        }
    const lists::Where where = lists::buildWhere(d.filters, values);
    QVERIFY(!where.sql.isEmpty());
    // Parts of a few groups each, so that the read has several.
    lists::setPartKeys(640);
    const auto restore = qScopeGuard([] {
        lists::setPartKeys(0);
        db::Connection::setGiveWayAfterMs(-1);
    });

    // What the read found, and what it cost: the instructions of the engine
    // for each statement that searched groups of lines (a part, with its runs
    // again after each stop).
    struct Read {
        QStringList shown;
        std::vector<qint64> partInstructions;
        quint64 stops = 0;
    };
    auto read = [&] {
        Read r;
        env.conn().setWorkWatch([&r](const QString &sql, const db::Connection::Work &w) {
            if (sql.contains(QLatin1String("theGroups")))
                r.partInstructions.push_back(w.instructions);
        });
        const quint64 before = env.conn().gaveWay();
        const lists::ListKeys keys = lists::readKeys(env.conn(), d.list, where, d.totals);
        env.conn().setWorkWatch({});
        r.stops = env.conn().gaveWay() - before;
        for (const qint64 k : keys.keys)
            r.shown << QString::number(k);
        for (const QVariant &t : keys.totals)
            r.shown << lists::totalText(t);
        return r;
    };
    auto instructions = [](const Read &r) {
        qint64 n = 0;
        for (const qint64 s : r.partInstructions)
            n += s;
        return n;
    };

    // Alone: the rows and totals of one plain statement.
    const QString lines = QStringLiteral(
        "FROM UCG INNER JOIN SUnits ON UCG.UID = SUnits.ID INNER JOIN UCG_List ON UCG_List.theNum = UCG.theNum "
        "INNER JOIN UCL ON UCG_List.theID = UCL.ID WHERE UCG.theDel = '否' AND UCL.theNum = 'CL000001'");
    QStringList expected = env.rows(QStringLiteral("SELECT UCG_List.ID %1 ORDER BY UCG.theNum DESC, UCG_List.theBH").arg(lines));
    QCOMPARE(expected.size(), kLines / kEvery);
    lists::Sum count, money;
    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT UCG_List.theCount, UCG_List.theMoney %1").arg(lines));
    for (const QVariantList &row : q.rows()) {
        count.add(row.at(0));
        money.add(row.at(1));
    }
    expected << lists::totalText(count.value()) << lists::totalText(money.value());
    const Read alone = read();
    QCOMPARE(alone.shown, expected);
    QCOMPARE(alone.stops, quint64(0));
    const qint64 part = *std::max_element(alone.partInstructions.begin(), alone.partInstructions.end());

    // Beside the copies, each asked for a save at each of the first three
    // rows of every statement (lines found, and documents read; not in the
    // last read) and at the fourth document read, with 26 to come: the read
    // gives way as soon as it sees a save queued (no time of its own
    // first), and stops at least for the last. Each read ends as alone, stopping at most once for each
    // row it hands on (each line found, then each line again as its
    // document is read) and for each statement, and each stop costs it at
    // most the search of one part again.
    AskedSavers savers(env, copies, 0);
    QVERIFY2(savers.ready(), "the other copies did not save");
    db::Connection::setGiveWayAfterMs(0);
    bool asked = true;
    quint64 gaveAtAsk = 0;
    int afterAsk = 0;
    qint64 cached = 0, cachedBefore = 0;
    int judged = 0;      // stops the cache could be judged by
    bool early = true;   // saves asked at the first rows of each statement
    quint64 checkedTakes = 0;   // takes after another copy's save that kept the pages
    QStringList stale;
    env.conn().setRowWatch([&](qint64 handed) {
        db::Connection &c = env.conn();
        if (afterAsk == 1 && c.gaveWay() != gaveAtAsk) {
            // The first row after the stop for the fourth document's save:
            // the pages the save made stale went before the read took the
            // file again (letting a full cache go while holding the file
            // would keep the next save waiting): the cache it held as it
            // took the file is less than half what it held before the stop;
            // or, where its pages stay across another copy's saves
            // (db::checkPages), the take was one that kept them.
            afterAsk = 2;
            judged += cachedBefore >= 32 * 1024 ? 1 : 0;
            if (cachedBefore >= 32 * 1024 && c.cacheAtLastHold() >= cachedBefore / 2
                && db::pageCheckCounts(c.handle()).takesChecked == checkedTakes)
                stale << QStringLiteral("%1 bytes cached as the file was taken again, %2 before the stop")
                             .arg(c.cacheAtLastHold())
                             .arg(cachedBefore);
        }
        cachedBefore = cached;
        checkedTakes = db::pageCheckCounts(c.handle()).takesChecked;
        int used = 0, highest = 0;
        sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
        cached = used;
        if ((early && handed <= 3) || (handed == 4 && afterAsk == 0)) {
            if (handed == 4) {
                afterAsk = 1;
                gaveAtAsk = c.gaveWay();
            }
            asked = asked && savers.ask();
        }
    });
    const auto unwatch = qScopeGuard([&] { env.conn().setRowWatch({}); });
    for (int run = 0; run < 3; ++run) {
        afterAsk = 0;
        // The last read asks only at the fourth document, holding the pages
        // of the lines it found (no save let them go before: the saves asked
        // before are all done first).
        early = run < 2;
        if (!early)
            QVERIFY2(savers.settle(), "a save of the other copies was not done");
        const Read r = read();
        QVERIFY2(asked, "a save of the other copies never queued");
        const qint64 rows = kLines / kEvery, parts = qint64(r.partInstructions.size());
        const QString shown = QStringLiteral("run %1: %2 stops, %3 rows, %4 parts; %5 instructions of its parts, alone %6 "
                                             "(a part %7)")
                                  .arg(run + 1)
                                  .arg(r.stops)
                                  .arg(rows)
                                  .arg(parts)
                                  .arg(instructions(r))
                                  .arg(instructions(alone))
                                  .arg(part);
        qInfo("%s", qPrintable(shown));
        QCOMPARE(r.shown, expected);
        QVERIFY2(afterAsk == 2, qPrintable(QStringLiteral("no stop after the fourth document's save; ") + shown));
        QVERIFY2(qint64(r.stops) <= 2 * rows + parts + 1, qPrintable(shown));
        // Each part is searched once, and again after each stop from where
        // the read stood in it at most: no run of a part costs more than the
        // longest part alone (the copies' lines make parts of their own).
        QVERIFY2(instructions(r) <= (parts + qint64(r.stops)) * (part + part / 10 + 100), qPrintable(shown));
        QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1Char('\n'))));
    }
    QVERIFY2(judged >= 1, qPrintable(QStringLiteral("%1 stops with the pages of the lines found cached").arg(judged)));
    QVERIFY2(savers.running(), "another copy ended");
}

// A long read (a material flow log, its rows handed on slowly) beside a
// copy whose every save takes a tenth of a second (kept open that long, as
// on a disk slow to sync). The read gives way as soon as a save waits, and
// after each stop holds the file half again as long as the saves it let
// go took: never less than one save's tenth of a second (however many
// went before it), and half again that after a stop behind one save. So
// it hands on many rows between two of its stops, rather than giving way
// again at its next row and waiting a whole save for each row. It ends
// with the rows and totals of the read alone, with fewer stops than a
// tenth of its rows (it hands on a row a millisecond at most, some hundred
// rows in a tenth of a second, where a read that gave way at every row
// would stop once a row).
void TestListWork::longSavesLeaveTheReadItsShare()
{
    testkit::Env env;
    constexpr int kRows = 1500;
    {
        db::Connection &c = env.conn();
        db::Transaction t(c);
        materialsAndSupplier(c, 10);
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(kRows)
               + QStringLiteral("INSERT INTO SCL_List (theDate, theType, theNum, theCK, CLID, ICount, OCount, thePrice, "
                                "WCount, UName) SELECT date('2023-01-01', '+' || (i % 700) || ' days'), '材料采购单', "
                                "'CG' || i, '材料仓库', 1 + i % 10, i % 7 + 1, 0, 2, i, '管理员' FROM n"));
        t.commit();
    }
    const lists::ListDesc d = reports::flowLog(reports::Log::Material);
    lists::setPartKeys(500);
    const auto restore = qScopeGuard([&] {
        lists::setPartKeys(0);
        db::Connection::setGiveWayAfterMs(-1);
        env.conn().setRowWatch({});
    });
    auto read = [&] {
        QStringList shown;
        const lists::ListKeys keys = lists::readKeys(env.conn(), d.list, lists::Where{}, d.totals);
        for (const qint64 k : keys.keys)
            shown << QString::number(k);
        for (const QVariant &t : keys.totals)
            shown << lists::totalText(t);
        return shown;
    };
    const QStringList alone = read();
    QCOMPARE(alone.size(), kRows + d.totals.size());

    testkit::OtherRun other(QStringList{QStringLiteral("--saver"), dm::databasePath(env.home()), QStringLiteral("100")},
                            "ready", false);
    QVERIFY2(other.ready(), "the other copy did not save");
    db::Connection::setGiveWayAfterMs(0);
    db::Connection &c = env.conn();
    const quint64 gave = c.gaveWay();
    // The hold after each stop, as the first row after it is handed on.
    QList<qint64> holds;
    quint64 seen = gave;
    c.setRowWatch([&](qint64) {
        if (c.gaveWay() != seen) {
            seen = c.gaveWay();
            holds << c.holdMs();
        }
        QThread::msleep(1);
    });
    QStringList beside;
    try {
        beside = read();
    } catch (const db::Error &e) {
        QFAIL(qPrintable(QStringLiteral("refused after %1 stops: %2").arg(c.gaveWay() - gave).arg(e.details())));
    }
    QCOMPARE(beside, alone);
    const qint64 stops = qint64(c.gaveWay() - gave);
    const QString shown = QStringLiteral("%1 stops for %2 rows").arg(stops).arg(kRows);
    qInfo("%s", qPrintable(shown));
    QVERIFY2(stops > 0, "the read met no save of the other copy");
    QVERIFY2(stops * 10 <= kRows, qPrintable(shown));
    QString holdsText;
    for (const qint64 h : holds)
        holdsText += QStringLiteral(" %1").arg(h);
    QVERIFY2(!holds.isEmpty() && *std::min_element(holds.begin(), holds.end()) >= 100,
             qPrintable(QStringLiteral("holds after the stops, ms:") + holdsText));
    QVERIFY2(*std::max_element(holds.begin(), holds.end()) >= 150,
             qPrintable(QStringLiteral("holds after the stops, ms:") + holdsText));
    QVERIFY2(other.p.state() == QProcess::Running, "the other copy ended");
}

// A read that gives way before its first row starts again from where it
// stood, and then hands on a row before it may stop again: a read whose
// rows lie far apart (a row in 50,000 documents, read in one statement)
// beside a copy saving back to back, giving way as soon as it sees a save
// queued, never stops twice between two rows it hands on, nor twice before
// its first, however often the saves come; it hands on every row. Another
// copy saves at every row it hands on, so that it stops again and again.
void TestListWork::aRestartHandsOnARowFirst()
{
    testkit::Env env;
    constexpr int kDocuments = 200000, kApart = 50000;
    {
        db::Connection &c = env.conn();
        db::Transaction t(c);
        materialsAndSupplier(c, 2);
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO UCG (theNum, myDate, theDate, UID, theCK, theJSR, theMoney, theDel) "
                              "SELECT printf('CG24%08d', i), '2024-01-02', '2024-01-02', 1, '材料仓库', '张三', 9, '否' FROM n")
                   .arg(kDocuments));
        t.commit();
    }
    testkit::OtherRun other(QStringList{QStringLiteral("--saver"), dm::databasePath(env.home())}, "ready", false);
    QVERIFY2(other.ready(), "the other copy did not save");
    AskedSavers asked(env, 1, 0);
    QVERIFY2(asked.ready(), "the other copy did not save");
    db::Connection::setGiveWayAfterMs(0);
    db::Connection &c = env.conn();
    const auto restore = qScopeGuard([&] {
        db::Connection::setGiveWayAfterMs(-1);
        c.setRowWatch({});
    });
    quint64 before = 0;
    bool queued = true;
    QStringList twice;
    c.setRowWatch([&](qint64 handed) {
        if (c.gaveWay() > before + 1)
            twice << QStringLiteral("%1 stops before row %2").arg(c.gaveWay() - before).arg(handed);
        before = c.gaveWay();
        queued = queued && asked.ask();
    });
    const QString sql = QStringLiteral("SELECT ID FROM UCG WHERE (ID > ?) AND (ID <= ?) AND (ID % ? = 0) ORDER BY ID");
    for (int run = 0; run < 3; ++run) {
        before = c.gaveWay();
        const quint64 start = before;
        QVector<qint64> rows;
        try {
            c.eachRow(sql, {0, kDocuments, kApart}, [&](const db::Row &r) { rows << r.integer(0); },
                      {1, [](const QVariantList &position, db::Params &params) { params[0] = position.at(0); }});
        } catch (const db::Error &e) {
            QFAIL(qPrintable(QStringLiteral("refused after %1 stops: %2").arg(c.gaveWay() - start).arg(e.details())));
        }
        QVERIFY2(queued, "a save of the other copy never queued");
        QCOMPARE(rows.size(), kDocuments / kApart);
        QCOMPARE(rows.last(), qint64(kDocuments));
        QVERIFY2(twice.isEmpty(), qPrintable(twice.join(QLatin1Char('\n'))));
        // The read met the saves asked at its rows: it stopped for them.
        // Not a stop before every row: right after a long wait for its turn
        // the read holds the file as long as it waited, and on a busy
        // machine the next row may come within that time.
        QVERIFY2(c.gaveWay() > start, "the read met no save of the other copies");
    }
    QVERIFY2(other.p.state() == QProcess::Running && asked.running(), "another copy ended");
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--saver") == 0)
        return saver(argc, argv);
    QApplication app(argc, argv);
    TestListWork test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_listwork.moc"
