// Numbers as MONEY keeps them: the one rule for typed and imported numbers,
// the one rounding of what is written, totals that are the sums of the rows
// shown, number columns that refuse texts, and the key of an insert.
#include "documents/effects.h"
#include "documents/entry/refused.h"
#include "documents/ledger/ledger.h"
#include "lists/sum.h"
#include "masterdata/itemside.h"
#include "platform/msgbox.h"
#include "shell/datamodule/statements.h"
#include "tests/testkit.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    void numberRule_data();
    void numberRule();
    void whyATextIsRefused_data();
    void whyATextIsRefused();
    void refusedTextsQuotedShort();
    void rounding_data();
    void rounding();
    void storedAmountsAreTheRoundedValues();
    void halvesGoAwayFromZero_data();
    void halvesGoAwayFromZero();
    void numberColumnsRefuseTexts_data();
    void numberColumnsRefuseTexts();
    void insertKeyIsThisTablesOwn();
    void documentNumbersCheckedBeforeWriting();
};

void TestNumbers::numberRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << true << 0.0;
    QTest::newRow("dash") << "-" << true << 0.0;
    QTest::newRow("plain") << "12.5" << true << 12.5;
    QTest::newRow("negative") << "-3" << true << -3.0;
    QTest::newRow("blanks around") << " 12.5 " << true << 12.5;
    QTest::newRow("four decimals") << "0.0001" << true << 0.0001;
    QTest::newRow("trailing zeros") << "1.50000" << true << 1.5;
    QTest::newRow("largest") << "99999999999.9999" << true << 99999999999.9999;
    QTest::newRow("largest negative") << "-99999999999.9999" << true << -99999999999.9999;
    QTest::newRow("exponent") << "1.5e3" << true << 1500.0;
    QTest::newRow("five decimals") << "0.00001" << false << 0.0;
    QTest::newRow("a half beyond") << "1.00005" << false << 0.0;
    QTest::newRow("ten to the eleventh") << "100000000000" << false << 0.0;
    QTest::newRow("an ID number") << "110101199003077777" << false << 0.0;
    QTest::newRow("200 nines") << QString(200, QLatin1Char('9')) << false << 0.0;
    QTest::newRow("1e308") << "1e308" << false << 0.0;
    QTest::newRow("1e20") << "1e20" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("letters") << "1a" << false << 0.0;
}

void TestNumbers::numberRule()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double v = -1;
    QCOMPARE(dm::parseNum(text, &v), ok);
    if (ok)
        QVERIFY2(v == value, qPrintable(QString::number(v, 'g', 17)));
}

void TestNumbers::whyATextIsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fault");
    using F = dm::NumFault;
    const QString nines(400, QLatin1Char('9'));
    QTest::newRow("plain") << "12.5" << int(F::None);
    QTest::newRow("lone point") << "." << int(F::NotNumber);
    QTest::newRow("two points") << "1.2.3" << int(F::NotNumber);
    QTest::newRow("letters") << "12a" << int(F::NotNumber);
    QTest::newRow("infinity") << "inf" << int(F::NotNumber);
    QTest::newRow("ten to the eleventh") << "100000000000" << int(F::TooLarge);
    QTest::newRow("1e20") << "1e20" << int(F::TooLarge);
    // Digits no double holds are still a number: too large, or too fine.
    QTest::newRow("400 nines") << nines << int(F::TooLarge);
    QTest::newRow("400 nines, negative") << "-" + nines << int(F::TooLarge);
    QTest::newRow("400 nines and a point") << nines + "." << int(F::TooLarge);
    QTest::newRow("400 nines after two points") << "1.2." + nines << int(F::NotNumber);
    QTest::newRow("five decimals") << "0.00001" << int(F::TooManyDecimals);
    QTest::newRow("400 places") << "0." + QString(400, QLatin1Char('0')) + "1" << int(F::TooManyDecimals);
}

// The kind of refusal decides the message a cell shows: a number beyond the
// rule is named by its column, only a text that is no number is quoted.
void TestNumbers::whyATextIsRefused()
{
    QFETCH(QString, text);
    QFETCH(int, fault);
    QCOMPARE(int(dm::numFault(text)), fault);
}

// A refused text is quoted with at most its first 30 characters; the
// number rule's messages end with "！" as the others do.
void TestNumbers::refusedTextsQuotedShort()
{
    QCOMPARE(dm::notNumberTyped(QStringLiteral("1.2.")), QStringLiteral("“1.2.” 不是有效的数字！"));
    const QString thirty = QStringLiteral("1.2.") + QString(26, QLatin1Char('3'));
    QCOMPARE(dm::quoted(thirty), "“" + thirty + "”");
    QCOMPARE(dm::quoted(thirty + "4"), "“" + thirty + "…”");
    QCOMPARE(dm::quoted(QString(100000, QLatin1Char('9'))), "“" + QString(30, QLatin1Char('9')) + "…”");
    // A character of two units across the cut is left out whole.
    const QString wide = QString(29, QLatin1Char('1')) + QStringLiteral("😀2");
    QCOMPARE(dm::quoted(wide), "“" + QString(29, QLatin1Char('1')) + "…”");
    QCOMPARE(md::cellNum(QStringLiteral("7")), 7.0);
    try {
        md::cellNum(QStringLiteral("1.2.") + QString(100, QLatin1Char('5')));
        QFAIL("a text that is no number was read");
    } catch (const ui::Refusal &r) {
        QCOMPARE(r.text(), "“1.2." + QString(26, QLatin1Char('5')) + "…” 不是有效的数字！");
    }
}

void TestNumbers::rounding_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    QTest::addColumn<QString>("shown");
    // A half goes away from zero whether the double lies just below or just
    // above the decimal it stands for.
    QTest::newRow("1.00005") << 1.00005 << 1.0001 << "1.0001";
    QTest::newRow("2.00005") << 2.00005 << 2.0001 << "2.0001";
    QTest::newRow("-1.00005") << -1.00005 << -1.0001 << "-1.0001";
    QTest::newRow("1.85175") << 1.2345 * 1.5 << 1.8518 << "1.8518";
    QTest::newRow("1.00006") << 1.00006 << 1.0001 << "1.0001";
    QTest::newRow("a third") << 1.0 / 3 << 0.3333 << "0.3333";
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << 0.3 << "0.3";
    QTest::newRow("a product") << 1234.56 * 100.27 << 123789.3312 << "123789.3312";
    QTest::newRow("tiny negative") << -0.00001 << 0.0 << "0";
    QTest::newRow("whole") << 12.0 << 12.0 << "12";
}

void TestNumbers::rounding()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QFETCH(QString, shown);
    const double r = db::roundMoney(value);
    QVERIFY2(r == rounded, qPrintable(QString::number(r, 'g', 17)));
    QVERIFY(!std::signbit(r) || r != 0);
    QVERIFY(db::roundMoney(r) == r);   // rounding again changes nothing
    QCOMPARE(db::valueToText(value), shown);
    QCOMPARE(dm::numText(value), shown);
}

// What is written is the four-decimal value shown, so a stock is the sum of
// its moves and a total the sum of its rows, to the last decimal.
void TestNumbers::storedAmountsAreTheRoundedValues()
{
    testkit::Env env;
    const QString W = QStringLiteral("材料仓库");
    const qint64 item = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("A"));
    for (int i = 0; i < 2; ++i) {
        ledger::mySaveKC_CL(env.conn(), W, item, 1.00006);
        ledger::SCL_List(env.conn(), QStringLiteral("材料采购单"), QString(), W, item, 1.00006, 0, 1);
    }
    QCOMPARE(env.rows("SELECT ICount, WCount FROM SCL_List ORDER BY ID"), (QStringList{"1.0001|1.0001", "1.0001|2.0002"}));
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC"), QStringLiteral("2.0002"));
    QCOMPARE(env.scalar("SELECT theCount = (SELECT SUM(ICount) FROM SCL_List) FROM UCL_KC"), QStringLiteral("1"));
    // Ten moves of 0.1 end as exactly 1, not 0.9999999999999999.
    for (int i = 0; i < 10; ++i)
        ledger::mySaveKC_CL(env.conn(), QStringLiteral("B"), item, 0.1);
    QCOMPARE(env.scalar("SELECT theCount = 1 FROM UCL_KC WHERE theCK = 'B'"), QStringLiteral("1"));

    // Three rows shown as 0.3333 total 0.9999.
    for (int i = 0; i < 3; ++i)
        ledger::SA_List(env.conn(), QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("现金"), 1, 1.0 / 3, 0);
    QCOMPARE(env.scalar("SELECT SUM(IMoney) FROM SA_List"), QStringLiteral("0.9999"));
    // A half stored goes up alike at 1 and at 2.
    ledger::SA_List(env.conn(), QStringLiteral("t"), QStringLiteral("n"), QStringLiteral("现金"), 1, 1.00005, 2.00005);
    QCOMPARE(env.scalar("SELECT IMoney || '|' || OMoney FROM SA_List ORDER BY ID DESC LIMIT 1"),
             QStringLiteral("1.0001|2.0001"));
    // round4 in a statement is the same rounding.
    QCOMPARE(env.scalar("SELECT round4(2.00005) = 2.0001 AND round4(-1.00005) = -1.0001 AND round4(NULL) IS NULL"),
             QStringLiteral("1"));
}

// A fifth decimal 5 goes away from zero on either side of it, as the
// connection promises: the rounding itself, round4 in a statement given
// the value as it is, an amount bound to a statement and read back (what
// a save writes and a grid shows), and the ten-thousandths a total counts
// of what was stored and of a stock moved by it. The values just short
// of a half go toward zero, to 0 itself rather than -0.
void TestNumbers::halvesGoAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("rounded");
    QTest::addColumn<qint64>("units");   // ten-thousandths of the rounded value
    const struct {
        double value;
        const char *rounded;
        qint64 units;
    } rows[] = {
        {0.00005, "0.0001", 1},
        {1.00005, "1.0001", 10001},
        {2.00005, "2.0001", 20001},
        {0.00015, "0.0002", 2},
        {1234.56785, "1234.5679", 12345679},
        {99999999.99995, "100000000", 1000000000000},
        {0.000049, "0", 0},
        {1.000049999, "1", 10000},
    };
    for (const auto &r : rows) {
        QTest::addRow("%s", qPrintable(QString::number(r.value, 'f', 9))) << r.value << QString::fromLatin1(r.rounded) << r.units;
        QTest::addRow("%s", qPrintable(QString::number(-r.value, 'f', 9)))
            << -r.value << (r.units ? QStringLiteral("-") : QString()) + QString::fromLatin1(r.rounded) << -r.units;
    }
}

void TestNumbers::halvesGoAwayFromZero()
{
    QFETCH(double, value);
    QFETCH(QString, rounded);
    QFETCH(qint64, units);
    const double r = db::roundMoney(value);
    QVERIFY2(r == rounded.toDouble(), qPrintable(QString::number(r, 'g', 17)));
    QVERIFY2(!std::signbit(r) || r != 0, "a negative zero");
    QCOMPARE(db::valueToText(value), rounded);
    QCOMPARE(dm::numText(value), rounded);

    testkit::Env env;
    // round4 in a statement, the value bound as it is.
    QCOMPARE(env.scalar(QStringLiteral("SELECT round4(?)"), {QVariant::fromValue(db::Exact{value})}), rounded);
    // Written to a MONEY column and read back: the value, and exactly the
    // double of the rounded decimal.
    env.conn().exec(QStringLiteral("INSERT INTO UCL_KC (theCK, CLID, theCount) VALUES ('written', 1, ?)"), {value});
    QCOMPARE(env.scalar(QStringLiteral("SELECT theCount FROM UCL_KC WHERE theCK = 'written'")), rounded);
    QCOMPARE(env.scalar(QStringLiteral("SELECT theCount = ? FROM UCL_KC WHERE theCK = 'written'"),
                        {QVariant::fromValue(db::Exact{rounded.toDouble()})}),
             QStringLiteral("1"));
    // A stock of 10 moved by it (the addition made on the stored value).
    const qint64 item = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("A"));
    ledger::mySaveKC_CL(env.conn(), QStringLiteral("moved"), item, 10);
    ledger::mySaveKC_CL(env.conn(), QStringLiteral("moved"), item, value);
    // The ten-thousandths a total counts of what was stored.
    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT theCount FROM UCL_KC WHERE theCK = 'written' UNION ALL "
                          "SELECT theCount FROM UCL_KC WHERE theCK = 'moved'"));
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(qint64(lists::unitsOf(q.value(0, 0).toDouble())), units);
    QCOMPARE(qint64(lists::unitsOf(q.value(1, 0).toDouble())), 100000 + units);
}

void TestNumbers::numberColumnsRefuseTexts_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");   // typeof and value; empty: refused
    const QString stock = QStringLiteral("INSERT INTO UCL_KC (theCK, CLID, theCount) VALUES ('W', 1, ?)");
    const QString line = QStringLiteral("INSERT INTO UCG_List (theNum, theID, thePrice, theCount, theMoney, theBH) "
                                        "VALUES ('n', 1, 0, 0, 0, ?)");
    QTest::newRow("empty text as MONEY") << stock << QVariant(QString()) << "";
    QTest::newRow("letters as MONEY") << stock << QVariant(QStringLiteral("abc")) << "";
    QTest::newRow("two points as MONEY") << stock << QVariant(QStringLiteral("1.2.3")) << "";
    QTest::newRow("number as text as MONEY") << stock << QVariant(QStringLiteral("12")) << "";
    QTest::newRow("amount as MONEY") << stock << QVariant(12.5) << "real|12.5";
    QTest::newRow("whole number as MONEY") << stock << QVariant(qint64(7)) << "integer|7";
    QTest::newRow("NULL as MONEY") << stock << QVariant() << "null|";
    QTest::newRow("bytes as MONEY") << stock << QVariant(QByteArray("12")) << "";
    QTest::newRow("fraction as INT") << line << QVariant(1.5) << "";
    QTest::newRow("empty text as INT") << line << QVariant(QString()) << "";
    QTest::newRow("whole double as INT") << line << QVariant(3.0) << "integer|3";
    QTest::newRow("NULL as INT") << line << QVariant() << "null|";
}

void TestNumbers::numberColumnsRefuseTexts()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    testkit::Env env;
    const QString column = sql.contains(QLatin1String("UCL_KC")) ? QStringLiteral("theCount FROM UCL_KC")
                                                                 : QStringLiteral("theBH FROM UCG_List");
    if (stored.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(db::Error, env.conn().exec(sql, {value}));
        QCOMPARE(env.rows(QStringLiteral("SELECT ") + column), QStringList());
        return;
    }
    env.conn().exec(sql, {value});
    const QString name = column.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(env.rows(QStringLiteral("SELECT typeof(%1), %2").arg(name, column)), QStringList{stored});
}

// The key of a new item, asked after other tables got rows, is the item's.
void TestNumbers::insertKeyIsThisTablesOwn()
{
    testkit::Env env;
    env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("a"));
    const qint64 second = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("b"));
    // A flow-log row whose key 1 is also a material's key.
    ledger::SCL_List(env.conn(), QStringLiteral("材料导入"), QString(), QStringLiteral("W"), second, 1, 0, 1);
    QCOMPARE(env.conn().lastInsertId(), qint64(1));
    QCOMPARE(dm::myRetID(env.conn(), QStringLiteral("UCL")), QString::number(second));
    QCOMPARE(dm::myRetID(env.conn(), QStringLiteral("scl_list")), QStringLiteral("1"));
    QCOMPARE(dm::myRetID(env.conn(), QStringLiteral("USP")), QStringLiteral("0"));
    // An insert returns the key of the row it inserted, 0 when it inserted none.
    const qint64 key = env.conn().insert(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('仓库2', '')"));
    QVERIFY(key > 0);
    QCOMPARE(env.scalar(QStringLiteral("SELECT theName FROM SW_CL WHERE ID = ?"), {key}), QStringLiteral("仓库2"));
    QCOMPARE(env.conn().lastInsertId(QStringLiteral("SW_CL")), key);
    QCOMPARE(env.conn().insert(QStringLiteral("INSERT INTO SW_CL (theName, Remark) SELECT 'x', '' WHERE 0")), qint64(0));
}

// A document whose numbers MONEY cannot keep is refused before its first
// statement, whoever saves it.
void TestNumbers::documentNumbersCheckedBeforeWriting()
{
    testkit::Env env;
    const qint64 item = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("a"));
    const qint64 partner = env.addPartner(QStringLiteral("p"), QStringLiteral("供应商"));
    auto make = [&](double money, double count) {
        docs::NewDocument d;
        d.type = reg::byCode(QStringLiteral("CG"));
        d.header = {{"myDate", rt.theWorkDate}, {"UID", partner}, {"theCK", QStringLiteral("W")},
                    {"theJSR", QString()}, {"theCount", count}, {"theMoney", money}, {"theSJ", 0.0},
                    {"theMW", QString()}, {"theMT", QString()}, {"Remark", QString()}};
        d.lines[0] = {{item, 1, count, money}};
        return d;
    };
    const struct {
        double money, count;
        const char *message;
    } cases[] = {
        {1e12, 1, "合计金额 不是有效的数字，请重新录入！"},
        {std::numeric_limits<double>::infinity(), 1, "合计金额 不是有效的数字，请重新录入！"},
        {1, 110101199003077777.0, "合计数量 不是有效的数字，请重新录入！"},
    };
    for (const auto &c : cases) {
        env.messages.clear();
        docs::NewDocument d = make(c.money, c.count);
        // The engine refuses with the caption; a window tells it in these words.
        QVERIFY(!dm::runAction(nullptr, [&] { entry::told([&] { docs::save(frmDM->ADOConnection1, d); }); }));
        QCOMPARE(env.messages.texts(), QStringList{QString::fromUtf8(c.message)});
    }
    for (const char *t : {"UCG", "UCG_List", "UCL_KC", "SCL_List", "SA_List"})
        QCOMPARE(env.count(QString::fromLatin1(t)), 0);
    docs::NewDocument d = make(1.5, 1.5);
    QVERIFY(dm::runAction(nullptr, [&] { docs::save(frmDM->ADOConnection1, d); }));
    QCOMPARE(env.count(QStringLiteral("UCG")), 1);
}

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
