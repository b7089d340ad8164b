// A new database: its tables, its first rows, the registry that agrees with
// them, and the run-time values loaded from them.
#include "platform/password.h"
#include "shell/schema/menu.h"
#include "shell/schema/recordkinds.h"
#include "shell/schema/registry.h"
#include "shell/schema/schema.h"
#include "tests/testkit.h"

#include <QTest>

#include <algorithm>
#include <limits>

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void everyTableExistsWithItsColumns();
    void menuRowsAndFirstUserRights();
    void registryAgreesWithDocumentTitles();
    void registryFacts();
    void initialNameListsAndSettings();
    void runTimeValuesAndFallbacks();
    void databaseIsNeverOverwritten();
    void itemLinesFoundInEveryGroup_data();
    void itemLinesFoundInEveryGroup();
};

static QStringList column(testkit::Env &env, const QString &sql)
{
    db::Query q(env.conn());
    q.open(sql);
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.text(q.recNo(), 0);
    return out;
}

void TestSchema::everyTableExistsWithItsColumns()
{
    testkit::Env env;
    for (const auto &t : schema::tables()) {
        db::Query q(env.conn());
        q.open(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(t.name));
        QStringList expected{QStringLiteral("ID")};
        expected << t.columnNames();
        QCOMPARE(q.columns(), expected);
    }
    // The shapes that the lists and entry forms rely on.
    QCOMPARE(schema::table(QStringLiteral("UDD"))->columnNames().at(5), QStringLiteral("JHDate"));
    QCOMPARE(schema::table(QStringLiteral("UCDD"))->columnNames().at(5), QStringLiteral("SHDate"));
    QCOMPARE(schema::table(QStringLiteral("USWC"))->columnNames().mid(11),
             (QStringList{QStringLiteral("theCL"), QStringLiteral("theCLCK"), QStringLiteral("theWCR")}));
    QVERIFY(schema::table(QStringLiteral("USC_CL")) && schema::table(QStringLiteral("USC_SP")));
    QVERIFY(!schema::table(QStringLiteral("UFY_List")));
    // The period key, the 77 measures and the run that owns the row.
    QCOMPARE(schema::table(QStringLiteral("UBB"))->columns.size(), size_t(1 + 9 * 5 + 5 + 3 * 2 + 7 * 3 + 1));
    // Each table has a name of what it holds for the clerk's words, its
    // own: a table added without one would be named by its SQL name.
    QStringList kinds;
    for (const auto &t : schema::tables()) {
        const QString kind = schema::recordKind(t.name);
        QVERIFY2(!kind.isEmpty(), qPrintable(t.name));
        QVERIFY2(!kinds.contains(kind), qPrintable(t.name + QLatin1Char(' ') + kind));
        kinds << kind;
    }
    QCOMPARE(schema::recordKind(QStringLiteral("usc_sp")), QStringLiteral("生产单商品明细"));
    QCOMPARE(schema::recordKind(QStringLiteral("USWC_CL")), QStringLiteral("商品完成单用料"));
}

void TestSchema::menuRowsAndFirstUserRights()
{
    testkit::Env env;
    QCOMPARE(env.count(QStringLiteral("SMenu")), 184);
    QCOMPARE(env.count(QStringLiteral("SMenu"), QStringLiteral("MName = '-'")), 34);
    QCOMPARE(menu::rightsItemCount(), 184);
    QCOMPARE(env.scalar(QStringLiteral("SELECT MName FROM SMenu WHERE MNum = '0200'")), QStringLiteral("材料采购单"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT MName FROM SMenu WHERE MNum = '1116'")), QStringLiteral("商品查询"));
    QCOMPARE(env.scalar(QStringLiteral("SELECT MName FROM SMenu WHERE MNum = '0013'")), QStringLiteral("退出"));
    // Every SMenu row is an item of the menu table at that code, in order.
    QStringList fromTable;
    for (const auto &top : menu::topMenus())
        if (top.rightsApply)
            for (const auto &i : top.items)
                fromTable << QString::fromLatin1(i.mnum) + QLatin1Char(' ') + menu::qs(i.caption);
    QCOMPARE(column(env, QStringLiteral("SELECT MNum || ' ' || MName FROM SMenu ORDER BY MNum")), fromTable);
    QCOMPARE(column(env, QStringLiteral("SELECT MNum FROM SLevel WHERE UID = 1 ORDER BY MNum")),
             column(env, QStringLiteral("SELECT MNum FROM SMenu ORDER BY MNum")));

    QCOMPARE(env.count(QStringLiteral("SUser")), 1);
    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT ID, theName, thePass, theM, theD, theE, theP FROM SUser"));
    QCOMPARE(q.field(QStringLiteral("ID")), QStringLiteral("1"));
    QCOMPARE(q.field(QStringLiteral("theName")), QStringLiteral("管理员"));
    for (const char *r : {"theM", "theD", "theE", "theP"})
        QCOMPARE(q.field(QString::fromLatin1(r)), QStringLiteral("是"));
    const QString stored = q.field(QStringLiteral("thePass"));
    QVERIFY(stored.startsWith(QStringLiteral("$argon2")));   // a salted hash, not the password
    QVERIFY(pw::verify(stored, QString()));
    QVERIFY(!pw::verify(stored, QStringLiteral("x")));
}

void TestSchema::registryAgreesWithDocumentTitles()
{
    testkit::Env env;
    QCOMPARE(env.count(QStringLiteral("SDJ")), 24);
    QStringList stored = column(env, QStringLiteral("SELECT theID || ' ' || theName FROM SDJ ORDER BY ID"));
    QStringList fromRegistry;
    for (const auto &t : reg::docTypes())
        fromRegistry << QString::number(t.id) + QLatin1Char(' ') + reg::qs(t.name);
    QCOMPARE(stored, fromRegistry);
    QCOMPARE(stored.first(), QStringLiteral("1 材料采购单"));
    QCOMPARE(stored.last(), QStringLiteral("24 半成品完成单"));
    // Every document type's entry menu item carries its menu name.
    for (const auto &t : reg::docTypes()) {
        const menu::Item *item = menu::findByForm(QString::fromLatin1(t.entryForm));
        QVERIFY2(item, t.entryForm);
        QCOMPARE(menu::qs(item->caption), reg::qs(t.menuName));
    }
}

void TestSchema::registryFacts()
{
    // Seven prefixes are shared by two header tables.
    QMultiHash<QString, QString> byPrefix;
    for (const auto &t : reg::docTypes())
        byPrefix.insert(QString::fromLatin1(t.prefix), QString::fromLatin1(t.header));
    for (const char *p : {"CG", "CT", "XS", "XT", "DD", "BS", "DB"})
        QCOMPARE(byPrefix.count(QString::fromLatin1(p)), 2);
    QCOMPARE(byPrefix.size(), 24);

    const auto *cg = reg::byCode(QStringLiteral("CG"));
    QCOMPARE(cg->stock[0].sign, +1);
    QCOMPARE(QString::fromLatin1(cg->balanceColumn), QStringLiteral("theYF"));
    QCOMPARE(QString::fromLatin1(cg->cashColumn), QStringLiteral("OMoney"));
    QCOMPARE(reg::qs(cg->progressWord), QStringLiteral("采购"));
    const auto *sc = reg::byHeader(QStringLiteral("usc"));
    QCOMPARE(sc->stockMoves, 2);
    QCOMPARE(QString::fromLatin1(sc->stock[0].warehouse), QStringLiteral("CLCK"));
    QCOMPARE(sc->stock[1].side, reg::Side::Product);
    QVERIFY(!reg::byCode(QStringLiteral("FY"))->deleteText);
    QCOMPARE(reg::qs(reg::byId(22)->menuName), QStringLiteral("外发出库单"));
    QCOMPARE(reg::byId(22)->printModule, reg::PrintModule::DMP1);
    QVERIFY(reg::byCode(QStringLiteral("DD"))->balanceOnNewOnly);
    // Types that test stock on issue.
    QStringList checked;
    for (const auto &t : reg::docTypes())
        if (t.stockCheck != reg::Side::None)
            checked << QString::fromLatin1(t.code);
    QCOMPARE(checked, (QStringList{"SC", "XS", "CBS", "SBS", "CLY", "CXS"}));
}

void TestSchema::initialNameListsAndSettings()
{
    testkit::Env env;
    QCOMPARE(column(env, QStringLiteral("SELECT theName FROM SMType ORDER BY ID")), (QStringList{"现金", "汇款"}));
    QCOMPARE(column(env, QStringLiteral("SELECT theName FROM SUType ORDER BY ID")), (QStringList{"供应商", "客户", "两者皆是"}));
    QCOMPARE(column(env, QStringLiteral("SELECT theName FROM SWorker ORDER BY ID")), (QStringList{"掌柜", "店小二"}));
    QCOMPARE(column(env, QStringLiteral("SELECT theName FROM SW_CL")), QStringList{"材料仓库"});
    QCOMPARE(column(env, QStringLiteral("SELECT theName FROM SW_SP")), QStringList{"商品仓库"});
    QCOMPARE(column(env, QStringLiteral("SELECT theName FROM SOType ORDER BY ID")),
             (QStringList{"工资", "水费", "电费", "招待费", "办公用品"}));
    for (const char *empty : {"ST_CL", "ST_SP", "SU_CL", "SU_SP", "UCL", "USP", "SUnits", "UCG", "SCL_List", "UBB"})
        QCOMPARE(env.count(QString::fromLatin1(empty)), 0);
    QCOMPARE(env.scalar(QStringLiteral("SELECT theGG FROM SDept WHERE ID = 1")), QStringLiteral("欢迎使用Tovanel生产管理软件！"));
    QCOMPARE(column(env, QStringLiteral("SELECT theT || F1 || F3 || F4 FROM SCS ORDER BY ID")),
             (QStringList{"材料材料编号材料型号材料规格", "商品商品编号商品型号商品规格"}));
}

void TestSchema::runTimeValuesAndFallbacks()
{
    testkit::Env env;
    QCOMPARE(rt.theCompany, QStringLiteral("Halvoric信息科技有限公司"));
    QCOMPARE(rt.theCLFKC, QStringLiteral("否"));
    QCOMPARE(rt.theDefCLW, QStringLiteral("材料仓库"));
    QCOMPARE(rt.theDefSPW, QStringLiteral("商品仓库"));
    QCOMPARE(rt.theDefMT, QStringLiteral("现金"));
    QCOMPARE(rt.theDefMJ, QStringLiteral("店小二"));
    QCOMPARE(rt.theDefCLT, QString());
    QCOMPARE(rt.theVersion, QStringLiteral("5.9.0.6"));
    QCOMPARE(rt.theEdition, QStringLiteral("单机版"));
    QVERIFY(rt.theAppPath.endsWith(QLatin1Char('/')));

    // Two caption rows for materials fall back to the defaults; products keep theirs.
    env.conn().exec(QStringLiteral("UPDATE SCS SET F3 = '型', F4 = '规' WHERE theT = '商品'"));
    env.conn().exec(QStringLiteral("INSERT INTO SCS (F1, F2, F3, F4, F5, F6, F7, F8, theT) VALUES ('', '', 'x', 'y', '', '', '', '', '材料')"));
    env.conn().exec(QStringLiteral("UPDATE SDept SET CLFKC = '否', SPFKC = '是'"));
    dm::loadDept(env.conn());
    QCOMPARE(rt.theCLF3, QStringLiteral("材料型号"));
    QCOMPARE(rt.theCLF4, QStringLiteral("材料规格"));
    QCOMPARE(rt.theSPF3, QStringLiteral("型"));
    QCOMPARE(rt.theSPF4, QStringLiteral("规"));
    QCOMPARE(rt.theSPFKC, QStringLiteral("是"));

    // No company row: empty values, negative stock allowed by both switches.
    env.conn().exec(QStringLiteral("DELETE FROM SDept"));
    dm::loadDept(env.conn());
    QCOMPARE(rt.theCompany, QString());
    QCOMPARE(rt.theCLFKC, QString());

    // Several default rows leave all nine defaults empty.
    env.conn().exec(QStringLiteral("INSERT INTO SMRX (CLW, CLT, CLU, SPW, SPT, SPU, MT, MW, MJ) VALUES ('a','b','c','d','e','f','g','h','i')"));
    dm::loadMRX(env.conn());
    QCOMPARE(rt.theDefCLW, QString());
    QCOMPARE(rt.theDefMJ, QString());
}

void TestSchema::databaseIsNeverOverwritten()
{
    testkit::Env env;
    env.addPartner(QStringLiteral("留存"));
    const QString path = dm::databasePath(env.home());
    QVERIFY_THROWS_EXCEPTION(db::Error, schema::createDatabase(path, QStringLiteral("pcw571")));
    QCOMPARE(env.count(QStringLiteral("SUnits")), 1);
}

QTEST_GUILESS_MAIN(TestSchema)
// The keys of the lines of some items between two keys, found group by
// group through the lines' index of items, are those of one plain
// statement, whichever groups hold them: groups with no line between them
// (keys set far apart), a group whose items are all less than the least
// one asked for, one that holds lines without an item, one whose items
// all lie after it; with the least item known, and not.
void TestSchema::itemLinesFoundInEveryGroup_data()
{
    QTest::addColumn<QVariantList>("items");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    const qint64 g = schema::kLineGroup, all = std::numeric_limits<qint64>::max();
    QTest::newRow("one item, every key") << QVariantList{5} << qint64(1) << all;
    QTest::newRow("two items, every key") << QVariantList{9, 7} << qint64(1) << all;
    QTest::newRow("three items, every key") << QVariantList{5, 7, 9} << qint64(1) << all;
    QTest::newRow("an item only in the second group") << QVariantList{3} << qint64(1) << all;
    QTest::newRow("the least item and the greatest") << QVariantList{1, 9} << qint64(1) << all;
    QTest::newRow("an item of one group alone") << QVariantList{8} << qint64(1) << all;
    QTest::newRow("an item no line has") << QVariantList{42} << qint64(1) << all;
    QTest::newRow("keys from within a group to within another") << QVariantList{5, 7, 9} << 2 * g + 2 << 1000 * g + 7;
    QTest::newRow("keys of one group only") << QVariantList{8, 9} << 6 * g << 6 * g + 10;
    QTest::newRow("keys between the groups that hold lines") << QVariantList{5, 7, 9} << 10 * g << 900 * g;
}

void TestSchema::itemLinesFoundInEveryGroup()
{
    QFETCH(QVariantList, items);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    testkit::Env env;
    const qint64 g = schema::kLineGroup;
    // Lines by key and item (0: none).
    const std::vector<std::pair<qint64, int>> lines{
        {1, 5}, {2, 7}, {3, 9}, {4, 0}, {5, 7},      // group 0
        {g + 1, 1}, {g + 2, 2}, {g + 3, 3},          // group 1: items less than most asked for
        {2 * g + 1, 0}, {2 * g + 9, 0},              // group 2: lines without an item
        {5 * g + 3, 7}, {5 * g + 4, 9},              // group 5, after groups without lines
        {6 * g, 8},                                  // group 6: one item, after the least
        {1000 * g + 7, 5}, {1001 * g, 9}, {1001 * g + 1, 5}};
    for (const auto &[id, item] : lines)
        env.conn().exec(QStringLiteral("INSERT INTO UCG_List (ID, theNum, theID, theCount, thePrice, theMoney, theBH) "
                                       "VALUES (?, 'CG2401010001', ?, 1, 1, 1, 0)"),
                        {id, item ? QVariant(item) : QVariant()});
    QStringList marks;
    qint64 least = std::numeric_limits<qint64>::max();
    for (const QVariant &i : items) {
        marks << QStringLiteral("?");
        least = qMin(least, i.toLongLong());
    }
    const QString sql = schema::itemRowsSql(QStringLiteral("UCG_List"), marks.join(QStringLiteral(", ")));
    const QStringList expected =
        env.rows(QStringLiteral("SELECT ID FROM UCG_List WHERE ID BETWEEN ? AND ? AND theID IN (%1) ORDER BY ID")
                     .arg(marks.join(QStringLiteral(", "))),
                 db::Params{first, last} + items);
    for (const qint64 from : {least, std::numeric_limits<qint64>::min()}) {
        const db::Params params = db::Params{first, from, from, last, first, last} + items;
        QStringList found = env.rows(sql, params);
        std::sort(found.begin(), found.end(), [](const QString &a, const QString &b) { return a.toLongLong() < b.toLongLong(); });
        QCOMPARE(found, expected);
        // Searches only: no table or index of lines is read whole.
        for (const QString &step : env.rows(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params).filter(QStringLiteral("SCAN")))
            QVERIFY2(step.contains(QLatin1String("theGroups")) || step.contains(QLatin1String("SUBQUERY")), qPrintable(step));
    }
}

#include "tst_schema.moc"
