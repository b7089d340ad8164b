// Numbering, master-data codes, stock rows and the three flow logs.
#include "documents/ledger/ledger.h"
#include "shell/datamodule/statements.h"
#include "shell/schema/schema.h"
#include "tests/testkit.h"

#include <QTest>

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void documentNumberSequence_data();
    void documentNumberSequence();
    void deletedDocumentsStillCountAndTablesCountApart();
    void numberDatePartFollowsWorkDate();
    void numberNeverGivenTwice();
    void masterDataCodes();
    void retIdIsTheRowJustInserted();
    void unknownTableIsRefused();
    void stockRowsAndItemLogs();
    void issueOfNegativeQuantityAndProducts();
    void cashLog();
};

// Inserts `n` header rows dated `day` into `table` in one statement.
static void seedHeaders(testkit::Env &env, const QString &table, int n, const QString &day, const QString &del = QStringLiteral("否"))
{
    // The recursive CTE always yields x = 1 before its bound is checked, so n = 0 would still
    // insert one row. Each row gets a number like day 2024-01-05, x = 3 → S2024010500003; the
    // bound values run n, theDate, theDel, the day for replace(), myDate.
    env.conn().exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                                   "INSERT INTO %1 (theDate, theDel, theNum, myDate) "
                                   "SELECT ?, ?, printf('S%s%05d', replace(?, '-', ''), x), ? FROM c").arg(table),
                    {n, day, del, day, day});
}

// The date part is yyMMdd of the work date (2024-01-05 → 240105), and the serial is padded to four
// digits but widens past 9999: with 9999 rows already there, the next is 10000.
void TestDataModule::documentNumberSequence_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first") << 0 << "CG2401050001";
    QTest::newRow("ninth") << 8 << "CG2401050009";
    QTest::newRow("tenth") << 9 << "CG2401050010";
    QTest::newRow("100th") << 99 << "CG2401050100";
    QTest::newRow("1000th") << 999 << "CG2401051000";
    QTest::newRow("10000th") << 9999 << "CG24010510000";
}

void TestDataModule::documentNumberSequence()
{
    QFETCH(int, before);
    QFETCH(QString, expected);
    testkit::Env env(QStringLiteral("2024-01-05"));
    // Guarded because seedHeaders with n = 0 would still add one row and shift every expected
    // serial by one.
    if (before > 0)
        seedHeaders(env, QStringLiteral("UCG"), before, QStringLiteral("2024-01-05"));
    seedHeaders(env, QStringLiteral("UCG"), 3, QStringLiteral("2024-01-04"));   // other days don't count
    QCOMPARE(ledger::myRetNum(env.conn(), QStringLiteral("UCG"), QStringLiteral("CG")), expected);
}

void TestDataModule::deletedDocumentsStillCountAndTablesCountApart()
{
    testkit::Env env(QStringLiteral("2024-01-05"));
    // The seeded row is marked deleted ('是'), yet the expected next serial is 0002, so deleted
    // headers still use up their number.
    seedHeaders(env, QStringLiteral("UCG"), 1, QStringLiteral("2024-01-05"), QStringLiteral("是"));
    QCOMPARE(ledger::myRetNum(env.conn(), QStringLiteral("UCG"), QStringLiteral("CG")), QStringLiteral("CG2401050002"));
    // A product sale and a material sale of one day both start at 0001.
    QCOMPARE(ledger::myRetNum(env.conn(), QStringLiteral("UXS"), QStringLiteral("XS")), QStringLiteral("XS2401050001"));
    // UXS and UCXS share the XS prefix but each starts its own sequence, so the same number can
    // come out of both tables.
    QCOMPARE(ledger::myRetNum(env.conn(), QStringLiteral("UCXS"), QStringLiteral("XS")), QStringLiteral("XS2401050001"));
    QCOMPARE(ledger::myRetNum(env.conn(), QStringLiteral("USCG"), QStringLiteral("CG")), QStringLiteral("CG2401050001"));
    // A number stands once in its header table.
    env.conn().exec(QStringLiteral("INSERT INTO UXS (theDate, theDel, theNum, myDate) VALUES ('2024-01-05', '否', 'XS2401050001', '2024-01-05')"));
    // The second identical insert must fail with db::Error on this connection, so a duplicate
    // theNum in one header table is rejected by the schema itself.
    QVERIFY_THROWS_EXCEPTION(db::Error, env.conn().exec(QStringLiteral(
        "INSERT INTO UXS (theDate, theDel, theNum, myDate) VALUES ('2024-01-05', '否', 'XS2401050001', '2024-01-05')")));
}

void TestDataModule::numberDatePartFollowsWorkDate()
{
    testkit::Env env(QStringLiteral("2009-12-31"));
    // The year is kept to two digits: 2009-12-31 gives 091231.
    QCOMPARE(ledger::myRetNum(env.conn(), QStringLiteral("UCG"), QStringLiteral("CG")), QStringLiteral("CG0912310001"));
    // An unparsable work date must end in db::Error rather than a number with a garbled date part.
    rt.theWorkDate = QStringLiteral("not a date");
    QVERIFY_THROWS_EXCEPTION(db::Error, ledger::myRetNum(env.conn(), QStringLiteral("UCG"), QStringLiteral("CG")));
}

// A number taken is remembered per header table and work date: emptying
// the table (数据清空) does not bring it back. Looking takes nothing, and a
// take whose action is rolled back is given again.
void TestDataModule::numberNeverGivenTwice()
{
    testkit::Env env(QStringLiteral("2024-01-05"));
    TfrmDM &dm = env.dm();
    // Each take runs inside runAction, so whether the number stays taken depends on that action
    // ending without a throw.
    auto take = [&](const QString &table, const QString &prefix) {
        QString n;
        dm::runAction(nullptr, [&] { n = ledger::myTakeNum(dm.ADOConnection1, table, prefix); });
        return n;
    };
    QCOMPARE(ledger::myRetNum(dm.ADOConnection1, "UCG", "CG"), QStringLiteral("CG2401050001"));
    QCOMPARE(ledger::myRetNum(dm.ADOConnection1, "UCG", "CG"), QStringLiteral("CG2401050001"));
    QCOMPARE(take("UCG", "CG"), QStringLiteral("CG2401050001"));
    QCOMPARE(take("UCG", "CG"), QStringLiteral("CG2401050002"));
    env.conn().exec("DELETE FROM UCG");
    // Two numbers were taken before the table was emptied, so the next looked-up serial is 0003
    // even though UCG has no rows.
    QCOMPARE(ledger::myRetNum(dm.ADOConnection1, "UCG", "CG"), QStringLiteral("CG2401050003"));
    // Rows of the day beyond the last number taken still count.
    seedHeaders(env, QStringLiteral("UCG"), 5, QStringLiteral("2024-01-05"));
    // Five rows of the day now exist and the last take was 0002; the expected 0006 is one past the
    // larger of the two.
    QCOMPARE(take("UCG", "CG"), QStringLiteral("CG2401050006"));
    // Tables and days keep their own sequences.
    QCOMPARE(take("USCG", "CG"), QStringLiteral("CG2401050001"));
    rt.theWorkDate = QStringLiteral("2024-01-06");
    // A new work date starts that table's sequence again at 0001; the date is set back on the next
    // line so later takes land on 2024-01-05.
    QCOMPARE(take("UCG", "CG"), QStringLiteral("CG2401060001"));
    rt.theWorkDate = QStringLiteral("2024-01-05");
    // The throw makes runAction return false and undoes the take inside it, so the following take
    // gives 0007 again, not 0008.
    QVERIFY(!dm::runAction(nullptr, [&] {
        ledger::myTakeNum(dm.ADOConnection1, "UCG", "CG");
        throw db::Error(QStringLiteral("中断"));
    }));
    QCOMPARE(take("UCG", "CG"), QStringLiteral("CG2401050007"));
    // SNum holds one row per table and work date with the highest serial taken, which is why UCG
    // on 2024-01-05 reads 7.
    QCOMPARE(env.rows("SELECT theTable, theDate, theSeq FROM SNum ORDER BY theTable, theDate"),
             (QStringList{"UCG|2024-01-05|7", "UCG|2024-01-06|1", "USCG|2024-01-05|1"}));
}

void TestDataModule::masterDataCodes()
{
    testkit::Env env;
    // An empty table yields the first six-digit code.
    QCOMPARE(dm::myNum(env.conn(), QStringLiteral("UCL"), QStringLiteral("CL")), QStringLiteral("CL000001"));
    for (int i = 0; i < 41; ++i)
        env.addItem(QStringLiteral("UCL"), QStringLiteral("X%1").arg(i), QStringLiteral("n"));
    env.conn().exec(QStringLiteral("UPDATE UCL SET theDel = '是' WHERE ID = 1"));   // deleted rows count
    // 41 rows exist, one of them deleted, and the next code is 42: every row counts.
    QCOMPARE(dm::myNum(env.conn(), QStringLiteral("UCL"), QStringLiteral("CL")), QStringLiteral("CL000042"));
    QCOMPARE(dm::myNum(env.conn(), QStringLiteral("USP"), QStringLiteral("SP")), QStringLiteral("SP000001"));

    // Adds CL42 through CL999999, 999958 rows, bringing UCL to 999999 rows; the next code,
    // 1000000, runs past six digits.
    env.conn().exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 42 UNION ALL SELECT x + 1 FROM c WHERE x < 999999) "
                                   "INSERT INTO UCL (theNum, theName, theDel) SELECT 'CL' || x, 'n', '否' FROM c"));
    QCOMPARE(env.count(QStringLiteral("UCL")), 999999);
    QCOMPARE(dm::myNum(env.conn(), QStringLiteral("UCL"), QStringLiteral("CL")), QStringLiteral("CL1000000"));
}

void TestDataModule::retIdIsTheRowJustInserted()
{
    testkit::Env env;
    // With no insert made on this connection into UCL, the answer is the text 0.
    QCOMPARE(dm::myRetID(env.conn(), QStringLiteral("UCL")), QStringLiteral("0"));
    env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("a"));
    const qint64 second = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("b"));
    QCOMPARE(dm::myRetID(env.conn(), QStringLiteral("UCL")), QString::number(second));
    // Another connection adding a row later does not change what this one inserted.
    db::Connection other;
    other.setDatabase(dm::databasePath(env.home()), dm::databaseKey(env.home()));
    other.exec(QStringLiteral("INSERT INTO UCL (theNum, theName, theDel) VALUES ('CL000003', 'c', '否')"));
    QCOMPARE(dm::myRetID(env.conn(), QStringLiteral("UCL")), QString::number(second));
    // Only UCL was inserted into on this connection, so USP answers 0.
    QCOMPARE(dm::myRetID(env.conn(), QStringLiteral("USP")), QStringLiteral("0"));
}

void TestDataModule::unknownTableIsRefused()
{
    testkit::Env env;
    // A table name carrying a second statement must be refused before anything runs; the count
    // afterwards succeeds only if UCL still exists.
    QVERIFY_THROWS_EXCEPTION(db::Error, dm::myNum(env.conn(), QStringLiteral("UCL; DROP TABLE UCL"), QStringLiteral("CL")));
    QVERIFY_THROWS_EXCEPTION(db::Error, ledger::myRetNum(env.conn(), QStringLiteral("Nope"), QStringLiteral("CG")));
    QCOMPARE(env.count(QStringLiteral("UCL")), 0);
}

void TestDataModule::stockRowsAndItemLogs()
{
    testkit::Env env(QStringLiteral("2024-03-01"));
    // The user name set here is what each log row below records as UName.
    rt.theUserName = QStringLiteral("店员甲");
    const qint64 m = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const QString A = QStringLiteral("仓库A"), B = QStringLiteral("仓库B");

    // Each stock call applies a signed change to one warehouse and material pair: A ends at 10 + 5
    // = 15, B at -3, each pair kept in one row.
    ledger::mySaveKC_CL(env.conn(), A, m, 10);
    ledger::SCL_List(env.conn(), QStringLiteral("材料采购单"), QStringLiteral("CG2403010001"), A, m, 10, 0, 2.5);
    ledger::mySaveKC_CL(env.conn(), B, m, -3);
    ledger::SCL_List(env.conn(), QStringLiteral("材料领用单"), QStringLiteral("LY2403010001"), B, m, 0, 3, 2.5);
    ledger::mySaveKC_CL(env.conn(), A, m, 5);
    ledger::SCL_List(env.conn(), QStringLiteral("材料采购单"), QStringLiteral("CG2403010002"), A, m, 5, 0, 2.5);
    // A log row for a pair without a stock row records 0.
    ledger::SCL_List(env.conn(), QStringLiteral("库存修改"), QString(), QStringLiteral("仓库C"), m, 1, 0, 0);

    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT theCK, theCount FROM UCL_KC ORDER BY theCK"));
    QCOMPARE(q.recordCount(), 2);   // A updated in place, no second row
    QCOMPARE(q.field(QStringLiteral("theCK")), A);
    QCOMPARE(q.field(QStringLiteral("theCount")), QStringLiteral("15"));
    q.next();
    QCOMPARE(q.field(QStringLiteral("theCount")), QStringLiteral("-3"));

    // WCount is the stock of that pair after the move, read from the stock row: 10, then -3, then
    // 15.
    q.open(QStringLiteral("SELECT theDate, UName, theType, theNum, theCK, ICount, OCount, thePrice, WCount FROM SCL_List ORDER BY ID"));
    const QStringList expected[] = {
        {"2024-03-01", "店员甲", "材料采购单", "CG2403010001", "仓库A", "10", "0", "2.5", "10"},
        {"2024-03-01", "店员甲", "材料领用单", "LY2403010001", "仓库B", "0", "3", "2.5", "-3"},
        {"2024-03-01", "店员甲", "材料采购单", "CG2403010002", "仓库A", "5", "0", "2.5", "15"},
        {"2024-03-01", "店员甲", "库存修改", "", "仓库C", "1", "0", "0", "0"},
    };
    QCOMPARE(q.recordCount(), 4);
    for (int r = 0; r < 4; ++r) {
        QStringList row;
        // Rows are compared column by column as text, so numbers must read as 10, 2.5 and so on,
        // with no trailing zeros.
        for (int c = 0; c < q.columnCount(); ++c)
            row << q.text(r, c);
        QCOMPARE(row, expected[r]);
    }
}

void TestDataModule::issueOfNegativeQuantityAndProducts()
{
    testkit::Env env;
    const qint64 p = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("桌子"));
    const QString W = QStringLiteral("商品仓库");
    ledger::mySaveKC_SP(env.conn(), W, p, 4);
    // Issuing a negative quantity -(-2) adds 2.
    const double q = -2;
    // -q is 2, so stock goes from 4 to 6 while the log keeps the issued quantity -2 as OCount.
    ledger::mySaveKC_SP(env.conn(), W, p, -q);
    ledger::SSP_List(env.conn(), QStringLiteral("商品销售单"), QStringLiteral("XS2401050001"), W, p, 0, q, 100);
    QCOMPARE(env.scalar(QStringLiteral("SELECT theCount FROM USP_KC WHERE SPID = ?"), {p}), QStringLiteral("6"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT WCount FROM SSP_List")), QStringLiteral("6"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT OCount FROM SSP_List")), QStringLiteral("-2"));
    // Warehouse names match without regard to Latin case: one row per pair.
    ledger::mySaveKC_SP(env.conn(), QStringLiteral("wh"), p, 1);
    ledger::mySaveKC_SP(env.conn(), QStringLiteral("WH"), p, 1);
    // wh and WH merge into one row and 商品仓库 keeps its own, giving 2 rows for this product.
    QCOMPARE(env.count(QStringLiteral("USP_KC"), QStringLiteral("SPID = ?"), {p}), 2);
}

void TestDataModule::cashLog()
{
    testkit::Env env(QStringLiteral("2024-02-29"));
    const qint64 u = env.addPartner(QStringLiteral("甲公司"));
    // Money paid out by a material purchase: IMoney 0 and OMoney 150.75, tied to the partner u.
    ledger::SA_List(env.conn(), QStringLiteral("材料采购单"), QStringLiteral("CG2402290001"), QStringLiteral("现金"), u, 0, 150.75);
    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT theDate, UName, theType, theNum, theMT, UID, IMoney, OMoney FROM SA_List"));
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.field(QStringLiteral("theDate")), QStringLiteral("2024-02-29"));
    // No user name is set in this test, and the row is expected to carry 管理员.
    QCOMPARE(q.field(QStringLiteral("UName")), QStringLiteral("管理员"));
    QCOMPARE(q.field(QStringLiteral("UID")), QString::number(u));
    QCOMPARE(q.field(QStringLiteral("IMoney")), QStringLiteral("0"));
    QCOMPARE(q.field(QStringLiteral("OMoney")), QStringLiteral("150.75"));
}

// Runs the private slots in declaration order without creating a GUI application object.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
