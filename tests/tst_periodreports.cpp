// The daily, monthly and yearly reports: criteria and defaults, the
// calendar periods of a range, the measures of every report group, the
// handler criterion, agreement with a plain grouping, rows that belong to
// their window, a failed run, a century of days in the grid and the
// export, the window alive while it runs, a close held while an action of
// the window lets events through, the export and the menu; a report
// refused as a read, the rows of runs no window shows taken out from the
// event loop whatever holds the file, and those of a copy killed with its
// window open (other runs of this program: --window, --program,
// --stopped).
#include "app/formlist.h"
#include "documents/effects.h"
#include "lists/groupread.h"
#include "lists/keyranges.h"
#include "lists/listwindow.h"
#include "reports/periodwindow.h"
#include "shell/datamodule/runvalues.h"
#include "shell/dbmessages.h"
#include "shell/forms.h"
#include "shell/frmmain.h"
#include "shell/runtime.h"
#include "tests/otherrun.h"
#include "tests/testkit.h"
#include "tests/periodkit.h"
#include "shell/waitnotice.h"

#include <sqlcipher/sqlite3.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <optional>
#include <QToolButton>

#include <csignal>
#include <cstdio>

#include <unistd.h>

class TestPeriodReports : public QObject {
    Q_OBJECT
private slots:
    void windowAndDefaults_data();
    void windowAndDefaults();
    void dateCheckAndOnePeriod();
    void periodsOfRange_data();
    void periodsOfRange();
    void measuresOfEveryGroup();
    void handlerCriterion_data();
    void handlerCriterion();
    void agreesWithPlainGrouping();
    void rowsBelongToTheirRun();
    void failedRunKeepsEverything();
    void centuryOfDays();
    void columnsWidenToTheirFigures();
    void eventsWhileRunning();
    void closedWhileRunning_data();
    void closedWhileRunning();
    void exportSheet();
    void menuOpensWindows();
    void exactTotalsInAnyParts();
    void sumsPast64Bits_data();
    void sumsPast64Bits();
    void largestSumsShownExactly();
    void partsReadByKeyRange();
    void failedWriteTakesItsRowsOut();
    void exportReadsBlockByBlock();
    void refusedAsARead_data();
    void refusedAsARead();
    void oldRowsGoWhenTheyCan_data();
    void oldRowsGoWhenTheyCan();
    void rowsOfKilledCopies_data();
    void rowsOfKilledCopies();
};

namespace {

using period::Kind;

struct Fx {
    qint64 material = 0, product = 0, partner = 0;
};

Fx seed(testkit::Env &env)
{
    Fx fx;
    fx.material = env.addItem("UCL", "CL000001", "钢板", 1);
    fx.product = env.addItem("USP", "SP000001", "书桌", 1);
    fx.partner = env.addPartner("星辰商贸");
    return fx;
}

// Saves a live document of `code` dated `date` inside the caller's
// transaction: one line of `count` at `price` (production: that material
// line and a product line of twice the count and amount), `paid` now.
QString save(const Fx &fx, const char *code, const QString &date, double count, double price,
             const QString &jsr = QStringLiteral("店小二"), double paid = 0)
{
    const reg::DocType *t = reg::byCode(QString::fromLatin1(code));
    const double money = count * price;
    const bool material = t->itemSide == reg::Side::Material;
    docs::NewDocument d;
    d.type = t;
    d.header = {{"myDate", date}, {"UID", fx.partner}, {"theCK", material ? "材料仓库" : "商品仓库"},
                {"theRK", "二号库"}, {"theJSR", jsr}, {"theCount", count}, {"theMoney", money}, {"theSJ", paid},
                {"theMW", "掌柜"}, {"theMT", "现金"}, {"Remark", ""}, {"JHDate", date}, {"SHDate", date},
                {"theLYR", ""}, {"theGHR", ""}, {"theWCR", ""}, {"theCKR", ""}, {"theRKR", ""}, {"theCL", "否"},
                {"theCLCK", "材料仓库"}, {"theJGS", ""}, {"theWLF", 0}, {"theJGF", 0}, {"CLCK", "材料仓库"},
                {"SPCK", "商品仓库"}, {"CLCount", count}, {"CLMoney", money}, {"SPCount", 2 * count},
                {"SPMoney", 2 * money}, {"DT", ""}, {"DNum", ""}, {"theOType", "工资"}, {"theOMemo", ""}};
    if (t->lines[0])
        d.lines[0] = {{material ? fx.material : fx.product, price, count, money}};
    if (t->lines[1])
        d.lines[1] = {{fx.product, price, 2 * count, 2 * money}};
    return docs::save(frmDM->ADOConnection1, d);
}

QDate day(const QString &iso)
{
    return QDate::fromString(iso, Qt::ISODate);
}

void setRange(period::ReportWindow &w, const QString &from, const QString &to)
{
    w.DateTimePicker1->setDate(day(from));
    w.DateTimePicker2->setDate(day(to));
}

void tickOnly(period::ReportWindow &w, const QStringList &captions)
{
    for (int g = 0; g < period::kGroups; ++g)
        w.groupBox(g)->setChecked(captions.contains(w.groupBox(g)->text()));
}

void tickAll(period::ReportWindow &w)
{
    for (int g = 0; g < period::kGroups; ++g)
        w.groupBox(g)->setChecked(true);
}

QString cell(const period::ReportWindow &w, int row, const QString &alias)
{
    return w.rows()->text(row, alias);
}

// "key=value" of every grid row for one column, newest first.
QStringList column(const period::ReportWindow &w, const QString &alias)
{
    QStringList out;
    for (int r = 0; r < w.rows()->rowCount(); ++r)
        out << cell(w, r, "myDate") + "=" + cell(w, r, alias);
    return out;
}

QStringList visibleTitles(const period::ReportWindow &w)
{
    QStringList t;
    for (int c = 0; c < w.rows()->columnCount(); ++c)
        if (!w.DBGrid1->isColumnHidden(c))
            t << w.rows()->headerData(c, Qt::Horizontal).toString();
    return t;
}

// Live sales of one line each, saved in one transaction.
struct Sale {
    const char *date;
    double count, price;
};
void seedSales(testkit::Env &env, std::initializer_list<Sale> sales)
{
    const Fx fx = seed(env);
    db::Transaction tx(env.conn());
    for (const Sale &s : sales)
        save(fx, "XS", QString::fromLatin1(s.date), s.count, s.price);
    tx.commit();
}

void say(const char *word)
{
    std::puts(word);
    std::fflush(stdout);
}

// --window <program folder>: another copy of the program on the folder's
// database with a 月报表 open, its run shown ("shown"; "failed" when it
// showed nothing or a box), and its events handled until it is killed.
int reportCopy(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    QApplication application(argc, argv);
    qputenv("TOVANEL_HOME", argv[2]);
    testkit::MessageRecorder boxes;
    ui::setMessageSink(&boxes);
    TfrmDM dm;
    frmDM = &dm;
    shell::initRunTime(dm::programFolder());
    rt.theWorkDate = QStringLiteral("2024-03-31");
    TfrmBB_M w;
    w.BitBtn1Click();
    const bool shown = boxes.boxes.isEmpty() && w.rows()->rowCount() > 0;
    say(shown ? "shown" : "failed");
    return shown ? application.exec() : 3;
}

// --program <program folder> write|exclusive: another program on the
// database (the database shell, a backup script), through the engine
// alone, until it is killed: a save begun and kept open (copies still
// read), or the file kept locked against every reader and writer.
int otherProgram(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    QCoreApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(dm::databasePath(folder)).constData(), &handle, SQLITE_OPEN_READWRITE,
                        nullptr)
        != SQLITE_OK)
        return 2;
    const QByteArray key = dm::databaseKey(folder).toUtf8();
    sqlite3_key(handle, key.constData(), int(key.size()));
    const char *begin = qstrcmp(argv[3], "exclusive") == 0 ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE";
    for (const char *sql : {begin, "INSERT INTO SW_CL (theName, Remark) VALUES ('program', '')"})
        if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            return 3;
    say("holding");
    for (;;)
        ::pause();
}

// --stopped <program folder>: another copy of the program that stops
// itself (SIGSTOP) in the middle of a save, holding its turn and the file.
int stoppedCopy(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    QCoreApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    db::Connection conn;
    conn.setDatabase(dm::databasePath(folder), dm::databaseKey(folder));
    db::Transaction tx(conn);
    conn.exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('stopped', '')"));
    say("holding");
    std::raise(SIGSTOP);
    tx.commit();
    return 0;
}

// One of those runs on the test's program folder ("--program write" and
// the like): ready once it shows its run or holds what it was asked to
// (a stopped copy once it has stopped).
std::unique_ptr<testkit::OtherRun> otherRun(testkit::Env &env, const QString &line)
{
    const QStringList words = line.split(QLatin1Char(' '));
    const bool window = words.first() == QLatin1String("--window");
    return std::make_unique<testkit::OtherRun>(QStringList{words.first(), env.home()} + words.mid(1),
                                               window ? "shown" : "holding", words.first() == QLatin1String("--stopped"));
}

} // namespace

void TestPeriodReports::windowAndDefaults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("workDate");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("edges");   // caption, key title, newest key, oldest key
    QTest::addColumn<int>("rows");
    QTest::newRow("daily, end of March") << int(Kind::Day) << "2024-03-31" << "2024-03-01" << "2024-03-31"
                                         << QStringList{"日报表", "日期", "2024-03-31", "2024-03-01"} << 31;
    QTest::newRow("daily, mid month") << int(Kind::Day) << "2024-01-05" << "2023-12-06" << "2024-01-05"
                                      << QStringList{"日报表", "日期", "2024-01-05", "2023-12-06"} << 31;
    QTest::newRow("daily, after a short month") << int(Kind::Day) << "2023-03-30" << "2023-03-01" << "2023-03-30"
                                                << QStringList{"日报表", "日期", "2023-03-30", "2023-03-01"} << 30;
    QTest::newRow("monthly") << int(Kind::Month) << "2024-03-31" << "2023-04-01" << "2024-03-31"
                             << QStringList{"月报表", "月份", "2024-03", "2023-04"} << 12;
    QTest::newRow("yearly") << int(Kind::Year) << "2024-03-31" << "2023-01-01" << "2024-12-31"
                            << QStringList{"年报表", "年份", "2024", "2023"} << 2;
}

// The window as it opens: default range from the work date, only 销售
// ticked, nothing run; 统计 with the defaults gives one row per period.
void TestPeriodReports::windowAndDefaults()
{
    QFETCH(int, kind);
    QFETCH(QString, workDate);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, edges);
    QFETCH(int, rows);
    testkit::Env env(workDate);
    auto w = window(Kind(kind));
    QCOMPARE(w->windowTitle(), edges.at(0));
    QCOMPARE(w->DateTimePicker1->date(), day(from));
    QCOMPARE(w->DateTimePicker2->date(), day(to));
    QVERIFY(w->CheckBox1->isChecked());
    QVERIFY(!w->CheckBox2->isChecked());
    QCOMPARE(w->CheckBox1->text(), QStringLiteral("日        期"));
    QCOMPARE(w->CheckBox2->text(), QStringLiteral("经  手  人"));
    QStringList boxes;
    for (int g = 0; g < period::kGroups; ++g)
        boxes << w->groupBox(g)->objectName() + "=" + w->groupBox(g)->text() + (w->groupBox(g)->isChecked() ? "✓" : "");
    QCOMPARE(boxes, (QStringList{"CheckBox13=订单", "CheckBox3=采购", "CheckBox4=生产", "CheckBox5=领用", "CheckBox6=完成",
                                 "CheckBox14=归还", "CheckBox7=销售✓", "CheckBox8=收款", "CheckBox9=付款", "CheckBox10=费用",
                                 "CheckBox11=调拨", "CheckBox12=报损", "CheckBox15=退货"}));
    QCOMPARE(w->rows()->rowCount(), 0);
    QVERIFY(!w->BitBtn3->isEnabled());
    QCOMPARE(env.count("UBB"), 0);

    w->BitBtn1Click();
    QCOMPARE(w->rows()->rowCount(), rows);
    QCOMPARE(cell(*w, 0, "myDate"), edges.at(2));
    QCOMPARE(cell(*w, rows - 1, "myDate"), edges.at(3));
    QCOMPARE(w->rows()->headerData(0, Qt::Horizontal).toString(), edges.at(1));
    QCOMPARE(ubbRows(env, w->runKey()), rows);
    QVERIFY(w->BitBtn3->isEnabled());
    QCOMPARE(w->ProgressBar1->value(), w->ProgressBar1->maximum());
    QVERIFY(env.messages.boxes.isEmpty());
}

// A first date after the last: the message only, UBB and the window as
// they were. Equal dates: one row whose values are the totals.
void TestPeriodReports::dateCheckAndOnePeriod()
{
    testkit::Env env("2024-03-31");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        save(fx, "XS", "2024-03-10", 2.5, 4);
        tx.commit();
    }
    TfrmBB_D w;
    setRange(w, "2024-03-10", "2024-03-09");
    env.conn().exec("INSERT INTO UBB (theRun, myDate) VALUES (99, '2024-01')");   // another window's row
    w.BitBtn1Click();
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Information);
    QCOMPARE(env.messages.last(), QStringLiteral("日期 选择错误，请重新选择！"));
    QCOMPARE(env.count("UBB"), 1);
    QCOMPARE(w.rows()->rowCount(), 0);
    QVERIFY(!w.BitBtn3->isEnabled());

    env.messages.clear();
    setRange(w, "2024-03-10", "2024-03-10");
    w.BitBtn1Click();
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(column(w, "XS2"), QStringList{"2024-03-10=2.5"});
    for (int i = 0; i < period::measureColumns().size(); ++i)
        QCOMPARE(db::valueToText(w.totals().at(i)), cell(w, 0, period::measureColumns().at(i).alias));
    QCOMPARE(env.count("UBB"), 2);

    // A refused run after a good one keeps the good one.
    setRange(w, "2024-03-11", "2024-03-01");
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 1);
    QVERIFY(w.BitBtn3->isEnabled());
    QCOMPARE(ubbRows(env, w.runKey()), 1);
}

void TestPeriodReports::periodsOfRange_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("sales");   // key=number of sales, newest first
    QTest::newRow("month: 15 Jan to 10 Feb") << int(Kind::Month) << "2024-01-15" << "2024-02-10"
                                             << QStringList{"2024-02=2", "2024-01=2"};
    QTest::newRow("month: from the 31st") << int(Kind::Month) << "2024-01-31" << "2024-04-01"
                                          << QStringList{"2024-04=0", "2024-03=1", "2024-02=2", "2024-01=2"};
    QTest::newRow("month: one day") << int(Kind::Month) << "2024-02-29" << "2024-02-29" << QStringList{"2024-02=2"};
    QTest::newRow("year: mid year to February") << int(Kind::Year) << "2023-07-01" << "2024-02-01"
                                                << QStringList{"2024=5", "2023=1"};
    QTest::newRow("day: over a month end") << int(Kind::Day) << "2024-01-31" << "2024-02-01"
                                           << QStringList{"2024-02-01=0", "2024-01-31=1"};
    QTest::newRow("day: leap day") << int(Kind::Day) << "2024-02-28" << "2024-03-01"
                                   << QStringList{"2024-03-01=0", "2024-02-29=1", "2024-02-28=0"};
}

// Every calendar period from the first date's to the last date's, each
// covering its whole month or year whatever days the range names.
void TestPeriodReports::periodsOfRange()
{
    QFETCH(int, kind);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, sales);
    testkit::Env env("2024-03-31");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        for (const char *d : {"2023-12-31", "2024-01-05", "2024-01-31", "2024-02-29", "2024-02-10", "2024-03-15"})
            save(fx, "XS", QString::fromLatin1(d), 1, 1);
        tx.commit();
    }
    auto w = window(Kind(kind));
    setRange(*w, from, to);
    w->BitBtn1Click();
    QCOMPARE(column(*w, "XS1"), sales);
    QCOMPARE(ubbRows(env, w->runKey()), sales.size());
}

// All groups ticked: each kind's count, quantities and amounts land in its
// own columns under its own captions; deleted documents and documents
// outside the range never count; fractions stay.
void TestPeriodReports::measuresOfEveryGroup()
{
    testkit::Env env("2024-03-31");
    const Fx fx = seed(env);
    enum Set { Five, Production, Three, Two };
    struct Case {
        const char *code, *column;
        Set set;
    };
    const Case cases[] = {
        {"DD", "DD", Five},    {"CG", "CG", Five},    {"SCG", "SCG", Five}, {"SC", "SC", Production},
        {"CLY", "LY", Three},  {"SWC", "WC", Three},  {"CGH", "GH", Three}, {"XS", "XS", Five},
        {"CXS", "CXS", Five},  {"SK", "SK", Two},     {"FK", "FK", Two},    {"FY", "FY", Two},
        {"CDB", "CDB", Three}, {"SDB", "SDB", Three}, {"CBS", "CBS", Three}, {"SBS", "SBS", Three},
        {"CT", "CT", Five},    {"XT", "XT", Five},    {"SCT", "SCT", Five}, {"CXT", "CXT", Five},
    };
    {
        db::Transaction tx(env.conn());
        double count = 0.5;
        for (const Case &c : cases) {
            save(fx, c.code, "2024-02-10", count, 4, "店小二", 1);
            save(fx, c.code, "2024-02-20", 1, 4, "掌柜", 1);
            save(fx, c.code, "2024-04-01", 1, 4);   // after the range
            const QString gone = save(fx, c.code, "2024-02-11", 100, 4);
            QCOMPARE(docs::remove(frmDM->ADOConnection1, *reg::byCode(c.code), gone), docs::DeleteResult::Deleted);
            count += 1;
        }
        tx.commit();
    }

    TfrmBB_M w;
    setRange(w, "2024-01-01", "2024-02-29");
    tickAll(w);
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 2);
    QCOMPARE(w.ProgressBar1->maximum(), 21);   // twenty kinds and the rows
    QCOMPARE(w.ProgressBar1->value(), 21);
    double count = 0.5;
    for (const Case &c : cases) {
        const double q = count + 1, m = 4 * q;
        QStringList expected;
        switch (c.set) {
        case Five:
            expected = {"2", dm::numText(q), dm::numText(m), "2", dm::numText(m - 2)};
            break;
        case Production:
            expected = {"2", dm::numText(q), dm::numText(m), dm::numText(2 * q), dm::numText(2 * m)};
            break;
        case Three:
            expected = {"2", dm::numText(q), dm::numText(m)};
            break;
        case Two:
            expected = {"2", dm::numText(m)};
            break;
        }
        QStringList feb, jan, zeros;
        for (int i = 1; i <= expected.size(); ++i) {
            feb << cell(w, 0, QString::fromLatin1(c.column) + QString::number(i));
            jan << cell(w, 1, QString::fromLatin1(c.column) + QString::number(i));
            zeros << "0";
        }
        QCOMPARE(feb, expected);
        QCOMPARE(jan, zeros);
        count += 1;
    }
    QCOMPARE(visibleTitles(w).size(), 78);
    QCOMPARE(visibleTitles(w).mid(0, 7), (QStringList{"月份", "订单数", "订单数量", "订单金额", "订单已收", "订单应收", "材料采购单数"}));
    QCOMPARE(visibleTitles(w).mid(58, 5), (QStringList{"材料采购退货单数", "材料采购退货数量", "材料采购退货金额", "材料采购退货已收",
                                                       "材料采购退货应收"}));
    QCOMPARE(visibleTitles(w).mid(66, 2), (QStringList{"商品销售退货已付", "商品销售退货应付"}));
    const auto width = [&](const char *alias) { return w.DBGrid1->columnWidth(w.rows()->columnIndex(alias)); };
    QCOMPARE(QList<int>({width("DD1"), width("CG5"), width("SK2"), width("CDB1"), width("XT3")}), QList<int>({60, 80, 60, 80, 100}));

    // Only 销售: the key and the sales columns show; every other column
    // holds 0 in UBB.
    tickOnly(w, {"销售"});
    w.BitBtn1Click();
    QCOMPARE(visibleTitles(w), (QStringList{"月份", "商品销售单数", "商品销售数量", "商品销售金额", "商品销售已收", "商品销售应收",
                                            "材料销售单数", "材料销售数量", "材料销售金额", "材料销售已收", "材料销售应收"}));
    QCOMPARE(cell(w, 0, "XS2"), QStringLiteral("8.5"));
    QCOMPARE(cell(w, 0, "CXS1"), QStringLiteral("2"));
    QStringList others;
    for (const period::MeasureColumn &m : period::measureColumns())
        if (!m.alias.startsWith("XS") && !m.alias.startsWith("CXS"))
            others << "ABS(" + m.alias + ")";
    QCOMPARE(env.scalar("SELECT SUM(" + others.join(" + ") + ") FROM UBB WHERE theRun = ?", {w.runKey()}), QStringLiteral("0"));
    QCOMPARE(env.scalar("SELECT XS2 FROM UBB WHERE theRun = ? AND myDate = '2024-02'", {w.runKey()}), QStringLiteral("8.5"));

    // No group: one row of zeros per period, only the key shows.
    tickOnly(w, {});
    w.BitBtn1Click();
    QCOMPARE(visibleTitles(w), QStringList{"月份"});
    QCOMPARE(w.rows()->rowCount(), 2);
    for (const QVariant &t : w.totals())
        QCOMPARE(t.toDouble(), 0.0);
    QCOMPARE(w.ProgressBar1->maximum(), 1);
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestPeriodReports::handlerCriterion_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("counts");   // XS1, FY1, SK1, FK1
    QTest::newRow("unticked") << false << "" << QStringList{"3", "2", "2", "1"};
    QTest::newRow("ticked, no name: empty handlers only") << true << "" << QStringList{"1", "1", "2", "1"};
    QTest::newRow("a name") << true << "掌柜" << QStringList{"1", "0", "2", "1"};
    QTest::newRow("a name with a quote") << true << "O'Neil" << QStringList{"0", "1", "2", "1"};
}

// 经手人 limits every group but 收款 and 付款, which have no handler.
void TestPeriodReports::handlerCriterion()
{
    QFETCH(bool, ticked);
    QFETCH(QString, name);
    QFETCH(QStringList, counts);
    testkit::Env env("2024-03-31");
    env.conn().exec("INSERT INTO SWorker (theName, Remark) VALUES ('O''Neil', '')");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        save(fx, "XS", "2024-03-01", 1, 1, "掌柜");
        save(fx, "XS", "2024-03-01", 1, 1, "店小二");
        save(fx, "XS", "2024-03-01", 1, 1, "");
        save(fx, "FY", "2024-03-01", 1, 1, "");
        save(fx, "FY", "2024-03-01", 1, 1, "O'Neil");
        save(fx, "SK", "2024-03-01", 1, 1, "掌柜");
        save(fx, "SK", "2024-03-01", 1, 1, "店小二");
        save(fx, "FK", "2024-03-01", 1, 1, "");
        tx.commit();
    }
    TfrmBB_Y w;
    tickAll(w);
    if (!name.isEmpty()) {
        testkit::choose(w.DBLookupComboBox1, name);
        QVERIFY(w.CheckBox2->isChecked());   // choosing a name ticks the box
    }
    w.CheckBox2->setChecked(ticked);
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 2);
    QCOMPARE((QStringList{cell(w, 0, "XS1"), cell(w, 0, "FY1"), cell(w, 0, "SK1"), cell(w, 0, "FK1")}), counts);
    QVERIFY(env.messages.boxes.isEmpty());
}

// A larger database of random documents: the monthly sales equal a plain
// GROUP BY over the header tables, and the daily, monthly and yearly runs
// over the same days agree on every total.
void TestPeriodReports::agreesWithPlainGrouping()
{
    testkit::Env env("2024-12-31");
    const Fx fx = seed(env);
    const char *codes[] = {"XS", "CXS", "XS", "CG", "SC", "SK", "FY", "CT", "DD", "CLY", "SWC", "CDB", "SBS", "XT"};
    QRandomGenerator rng(11);
    {
        db::Transaction tx(env.conn());
        const QDate first(2022, 1, 1);
        for (int i = 0; i < 1500; ++i) {
            const char *code = codes[rng.bounded(int(std::size(codes)))];
            const QString date = first.addDays(rng.bounded(3 * 365 + 1)).toString(Qt::ISODate);
            const QString num = save(fx, code, date, (1 + rng.bounded(20)) / 4.0, 0.01 * (1 + rng.bounded(10000)),
                                     rng.bounded(2) ? "掌柜" : "店小二", rng.bounded(50));
            if (rng.bounded(10) == 0)
                docs::remove(frmDM->ADOConnection1, *reg::byCode(code), num);
        }
        tx.commit();
    }
    TfrmBB_M m;
    setRange(m, "2022-01-01", "2024-12-31");
    m.BitBtn1Click();
    QCOMPARE(m.rows()->rowCount(), 36);
    for (const char *table : {"UXS", "UCXS"}) {
        const QString prefix = QString::fromLatin1(table).mid(1);
        QStringList plain = env.rows(QStringLiteral("SELECT substr(myDate, 1, 7), COUNT(*), ROUND(SUM(theCount), 4), "
                                                    "ROUND(SUM(theMoney), 4) FROM %1 WHERE theDel = '否' "
                                                    "GROUP BY substr(myDate, 1, 7) ORDER BY 1 DESC")
                                         .arg(QLatin1String(table)));
        QStringList shown;
        for (int r = 0; r < m.rows()->rowCount(); ++r)
            if (cell(m, r, prefix + "1") != "0")
                shown << QStringList{cell(m, r, "myDate"), cell(m, r, prefix + "1"), cell(m, r, prefix + "2"),
                                     cell(m, r, prefix + "3")}.join("|");
        QVERIFY(plain.size() > 20);
        QCOMPARE(shown, plain);
    }

    TfrmBB_D d;
    TfrmBB_Y y;
    for (period::ReportWindow *w : {static_cast<period::ReportWindow *>(&m), static_cast<period::ReportWindow *>(&d),
                                    static_cast<period::ReportWindow *>(&y)}) {
        setRange(*w, "2022-01-01", "2024-12-31");
        tickAll(*w);
        w->BitBtn1Click();
    }
    QCOMPARE(d.rows()->rowCount(), 3 * 365 + 1);
    QCOMPARE(y.rows()->rowCount(), 3);
    // Every day of the daily grid, block after block, against the plain
    // grouping by day.
    QStringList plainDays = env.rows("SELECT myDate, COUNT(*), ROUND(SUM(theCount), 4), ROUND(SUM(theMoney), 4) FROM UCXS "
                                     "WHERE theDel = '否' GROUP BY myDate ORDER BY 1 DESC");
    QStringList shownDays;
    for (int r = 0; r < d.rows()->rowCount(); ++r)
        if (cell(d, r, "CXS1") != "0")
            shownDays << QStringList{cell(d, r, "myDate"), cell(d, r, "CXS1"), cell(d, r, "CXS2"), cell(d, r, "CXS3")}.join("|");
    QVERIFY(plainDays.size() > 50);
    QCOMPARE(shownDays, plainDays);
    QStringList mt, dt, yt;
    for (int i = 0; i < period::measureColumns().size(); ++i) {
        mt << db::valueToText(m.totals().at(i));
        dt << db::valueToText(d.totals().at(i));
        yt << db::valueToText(y.totals().at(i));
    }
    QCOMPARE(dt, mt);
    QCOMPARE(yt, mt);
    QCOMPARE(period::measureColumns().at(0).alias, QStringLiteral("DD1"));
    QCOMPARE(mt.at(0), env.scalar("SELECT COUNT(*) FROM UDD WHERE theDel = '否'"));
    QVERIFY(env.messages.boxes.isEmpty());
}

// Each window reads and replaces only its own rows: a second window, or
// another copy of the program on the same file, never touches them; the
// rows of a run replaced, or of a window that closes, go from the event
// loop.
void TestPeriodReports::rowsBelongToTheirRun()
{
    testkit::Env env("2024-03-31");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        save(fx, "XS", "2024-03-05", 2, 5);
        save(fx, "XS", "2024-02-05", 1, 5);
        tx.commit();
    }
    auto a = std::make_unique<TfrmBB_M>();
    a->BitBtn1Click();
    QCOMPARE(a->rows()->rowCount(), 12);
    const QStringList before = env.rows("SELECT * FROM UBB WHERE theRun = ? ORDER BY ID", {a->runKey()});

    // Another copy of the program, open on the file until the end, fills
    // its own rows (of a key no lock holds) through its own connection.
    db::Connection other;
    {
        const QString folder = dm::programFolder();
        other.setDatabase(dm::databasePath(folder), dm::databaseKey(folder));
        db::Transaction tx(other);
        period::Criteria c;
        c.from = day("2024-03-01");
        c.to = day("2024-03-31");
        c.ticked.fill(true);
        period::fill(other, Kind::Day, c, 4242, {});
        tx.commit();
    }
    TfrmBB_D b;
    setRange(b, "2024-03-05", "2024-03-05");
    b.BitBtn1Click();
    QCOMPARE(column(b, "XS1"), QStringList{"2024-03-05=1"});
    QCOMPARE(env.rows("SELECT * FROM UBB WHERE theRun = ? ORDER BY ID", {a->runKey()}), before);
    QCOMPARE(a->rows()->rowCount(), 12);
    QCOMPARE(cell(*a, 0, "XS2"), QStringLiteral("2"));

    // A's next run replaces only A's rows.
    setRange(*a, "2024-02-01", "2024-03-31");
    a->BitBtn1Click();
    QCOMPARE(column(*a, "XS3"), (QStringList{"2024-03=10", "2024-02=5"}));
    QCOMPARE(ubbRows(env, a->runKey()), 2);
    QCOMPARE(ubbRows(env, b.runKey()), 1);
    QCOMPARE(ubbRows(env, 4242), 31);

    const qint64 key = a->runKey();
    a.reset();
    QTRY_COMPARE_WITH_TIMEOUT(ubbRows(env, key), 0, testkit::kWaitMs);
    QCOMPARE(env.count("UBB"), 32);
    QVERIFY(env.messages.boxes.isEmpty());
}

// A statement refused during a run: the error box after the rollback;
// UBB, the grid, the sums and the Excel button keep the last good run.
void TestPeriodReports::failedRunKeepsEverything()
{
    testkit::Env env("2024-03-31");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        save(fx, "XS", "2024-03-05", 2, 5);
        tx.commit();
    }
    TfrmBB_M w;
    w.BitBtn1Click();
    const QStringList before = env.rows("SELECT * FROM UBB ORDER BY ID");
    const QVariantList totals = w.totals();
    env.conn().exec("ALTER TABLE UCT RENAME TO UCT_gone");
    tickAll(w);
    setRange(w, "2024-03-01", "2024-03-31");
    w.BitBtn1Click();
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(env.conn().transactionDepth(), 0);
    QCOMPARE(env.rows("SELECT * FROM UBB ORDER BY ID"), before);
    QCOMPARE(w.rows()->rowCount(), 12);
    QCOMPARE(w.totals(), totals);
    QVERIFY(w.BitBtn3->isEnabled());
    QCOMPARE(visibleTitles(w).size(), 11);   // the columns of the last good run
}

// The pickers' whole range, a century of days: every day a row, newest
// first, the documents' days where they belong; the grid goes to the
// oldest day with Ctrl+End while it holds only the blocks it showed; the
// export writes every row of the run, not only those the grid has read.
void TestPeriodReports::centuryOfDays()
{
    testkit::Env env("2024-03-31");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        save(fx, "XS", "2000-01-01", 1, 1);
        save(fx, "XS", "2024-02-29", 2, 1);
        save(fx, "CXS", "2024-02-29", 5, 1);
        save(fx, "XS", "2099-12-31", 3, 1);
        tx.commit();
    }
    TfrmBB_D w;
    w.resize(900, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    setRange(w, "2000-01-01", "2099-12-31");
    w.BitBtn1Click();
    const int days = int(day("2000-01-01").daysTo(day("2099-12-31"))) + 1;
    QCOMPARE(days, 36525);
    QCOMPARE(w.rows()->rowCount(), days);
    QCOMPARE(ubbRows(env, w.runKey()), days);
    const int leap = int(day("2024-02-29").daysTo(day("2099-12-31")));
    QCOMPARE((QStringList{cell(w, 0, "myDate"), cell(w, 0, "XS2"), cell(w, leap, "myDate"), cell(w, leap, "XS2"),
                          cell(w, leap, "CXS2"), cell(w, leap + 1, "myDate"), cell(w, leap + 1, "XS2")}),
             (QStringList{"2099-12-31", "3", "2024-02-29", "2", "5", "2024-02-28", "0"}));
    QCOMPARE(db::valueToText(w.totals().at(w.rows()->columnIndex("XS2") - 1)), QStringLiteral("6"));

    w.DBGrid1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    const QModelIndex at = w.DBGrid1->currentIndex();
    QCOMPARE(at.row(), days - 1);
    QCOMPARE(at.siblingAtColumn(0).data().toString(), QStringLiteral("2000-01-01"));
    QCOMPARE(at.siblingAtColumn(w.rows()->columnIndex("XS2")).data().toString(), QStringLiteral("1"));
    QVERIFY(w.rows()->loadedRows() <= period::RunRows::kBlockRows * period::RunRows::kBlocksKept);

    // A run over more days than a block, exported: every day, then 合计.
    setRange(w, "2023-06-01", "2024-03-31");
    tickOnly(w, {"销售"});
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 305);
    QVERIFY(w.rows()->loadedRows() < 305);
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/days.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    QCOMPARE(s.lastRow, 2 + 305);
    QCOMPARE(testkit::rowTexts(s, 2, 2), (QStringList{"1", "2024-03-31"}));
    const int leapRow = 2 + int(day("2024-02-29").daysTo(day("2024-03-31")));
    // B the day, AF and AG 商品销售单数 and 数量, AK and AL 材料销售.
    QCOMPARE((QStringList{s.text(leapRow, 1), s.text(leapRow, 31), s.text(leapRow, 32), s.text(leapRow, 36), s.text(leapRow, 37)}),
             (QStringList{"2024-02-29", "1", "2", "1", "5"}));
    QCOMPARE(testkit::rowTexts(s, 2 + 304, 2), (QStringList{"305", "2023-06-01"}));
    QCOMPARE(testkit::rowTexts(s, 2 + 305, 1), QStringList{"合计"});
    QCOMPARE(s.text(2 + 305, 32), QStringLiteral("2"));
    QVERIFY(env.messages.boxes.isEmpty());

    // A block read after the file was replaced: nothing from the other file,
    // no box while the grid paints, one box from the window after it. The
    // export's progress may have let the grid paint any block: a new run,
    // its grid at the top, holds its first block alone, once the rows of the
    // runs before have gone.
    w.DBGrid1->scrollToTop();
    w.BitBtn1Click();
    QTRY_VERIFY_WITH_TIMEOUT(!period::RunCleaner::of(env.dm()).pending(), testkit::kWaitMs);
    QCOMPARE(env.count("UBB"), 305);   // the runs before taken out
    QCOMPARE(w.rows()->rowCount(), 305);
    QCOMPARE(w.rows()->loadedRows(), 200);   // the first block, 200 rows
    testkit::replaceDatabaseFile(env, QStringLiteral("overwrite"));
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_End, Qt::ControlModifier);
    w.DBGrid1->viewport()->repaint();
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(cell(w, 304, "myDate"), QString());
    testkit::settle();
    QCOMPARE(env.messages.boxes.size(), 1);
    QVERIFY2(env.messages.boxes.first().text.startsWith(shell::kFileReplaced), qPrintable(env.messages.boxes.first().text));
}

// 统计 lets the window handle its events after each statement (it
// repaints, and the desktop sees it alive): a timer that is due fires
// after every statement of the run, before the run ends.
// After 统计 every figure shows whole: a column is widened to its widest
// figure, in whatever row it is; a column of small figures keeps its width.
void TestPeriodReports::columnsWidenToTheirFigures()
{
    testkit::Env env("2024-03-31");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        save(fx, "XS", "2024-03-09", 99999.25, 4924.5, "店小二", 1);   // 492,446,306.625
        save(fx, "XS", "2024-03-10", 2, 3);
        save(fx, "DD", "2024-03-09", 99999.25, 4924.5, "店小二", 1);
        save(fx, "SK", "2024-03-10", 1, 5, "店小二", 5);
        tx.commit();
    }
    TfrmBB_D w;
    w.resize(1200, 600);
    setRange(w, "2024-03-08", "2024-03-10");
    tickOnly(w, {"订单", "销售", "收款"});
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 3);
    QCOMPARE(cell(w, 1, "XS3"), QStringLiteral("492446306.625"));
    QCOMPARE(cell(w, 1, "DD5"), QStringLiteral("492446305.625"));
    QCOMPARE(cell(w, 0, "XS3"), QStringLiteral("6"));

    const QVector<period::MeasureColumn> &cols = period::measureColumns();
    const auto width = [&](const char *alias) { return w.DBGrid1->columnWidth(w.rows()->columnIndex(alias)); };
    for (const period::MeasureColumn &m : cols) {
        const int c = w.rows()->columnIndex(m.alias);
        if (w.DBGrid1->isColumnHidden(c))
            continue;
        QVERIFY2(w.DBGrid1->columnWidth(c) >= m.width, qPrintable(m.alias));
        for (int r = 0; r < w.rows()->rowCount(); ++r)
            QVERIFY2(testkit::showsWhole(*w.DBGrid1, w.rows()->index(r, c)),
                     qPrintable(QStringLiteral("%1 row %2: %3 in %4 px").arg(m.alias).arg(r).arg(cell(w, r, m.alias))
                                    .arg(w.DBGrid1->columnWidth(c))));
    }
    // The large figures needed more than the set widths; the others keep them.
    QVERIFY(width("XS3") > 80);
    QVERIFY(width("DD3") > 60);
    QCOMPARE(QList<int>({width("XS1"), width("DD1"), width("SK1"), width("SK2"), width("CXS3")}),
             QList<int>({80, 60, 60, 60, 80}));

    // A later run of small figures gives the set widths back.
    setRange(w, "2024-03-10", "2024-03-10");
    w.BitBtn1Click();
    QCOMPARE(QList<int>({width("XS3"), width("DD3")}), QList<int>({80, 60}));
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestPeriodReports::eventsWhileRunning()
{
    testkit::Env env("2024-03-31");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        save(fx, "XS", "2024-03-05", 2, 5);
        tx.commit();
    }
    TfrmBB_M w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    tickAll(w);
    QList<int> seen;
    QTimer due;
    due.setInterval(0);
    QObject::connect(&due, &QTimer::timeout, &w, [&] { seen << w.ProgressBar1->value(); });
    due.start();
    w.BitBtn1Click();
    due.stop();
    QCOMPARE(w.ProgressBar1->maximum(), 21);
    QList<int> values;
    for (int v = 1; v <= 20; ++v)
        values << v;
    QCOMPARE(seen, values);
    QCOMPARE(w.ProgressBar1->value(), 21);
    QCOMPARE(cell(w, 0, "XS3"), QStringLiteral("10"));

    // The rows of a run let go stay while the next run keeps the file's
    // turn: the events let through between its statements take none of
    // them out (another copy's save would wait for that too); they go
    // once it is over.
    const qint64 first = w.runKey();
    const int rows = ubbRows(env, first);
    QVERIFY(rows > 0);
    w.BitBtn1Click();   // the first run's rows are asked to go
    const qint64 second = w.runKey();
    QCOMPARE(ubbRows(env, first), rows);
    w.BitBtn1Click();
    QCOMPARE(ubbRows(env, first), rows);
    QCOMPARE(ubbRows(env, second), rows);
    QTRY_COMPARE_WITH_TIMEOUT(ubbRows(env, first) + ubbRows(env, second), 0, testkit::kWaitMs);
    QCOMPARE(ubbRows(env, w.runKey()), rows);
    QVERIFY(env.messages.boxes.isEmpty());
}

// A close that is not the user's (close() of the window or of its MDI
// subwindow, a deleteLater, from a timer as an ending desktop session may
// send) reaching the window while an action of it lets events through:
// after a statement of 统计, under the error box of a failed run or the box
// of the date check, under the file dialog of Excel. The action goes on to
// its end on a live window; then the window closes and is freed, and the
// rows of its run leave UBB as on any close.
void TestPeriodReports::closedWhileRunning_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("when");   // "statement n": after the n-th statement of 统计; else under a modal
    QTest::newRow("window close") << "window close" << "statement 1";
    QTest::newRow("subwindow close") << "subwindow close" << "statement 1";
    QTest::newRow("window deleteLater") << "window deleteLater" << "statement 1";
    QTest::newRow("subwindow deleteLater") << "subwindow deleteLater" << "statement 1";
    QTest::newRow("lone window close") << "lone window close" << "statement 1";
    QTest::newRow("subwindow close near the end") << "subwindow close" << "statement 19";
    QTest::newRow("subwindow close under the error box") << "subwindow close" << "error box";
    QTest::newRow("window deleteLater under the error box") << "window deleteLater" << "error box";
    QTest::newRow("subwindow close under the date box") << "subwindow close" << "date box";
    QTest::newRow("subwindow close under Excel's file dialog") << "subwindow close" << "file dialog";
}

void TestPeriodReports::closedWhileRunning()
{
    QFETCH(QString, how);
    QFETCH(QString, when);
    testkit::Env env("2024-03-31");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        save(fx, "XS", "2024-03-05", 2, 5);
        tx.commit();
    }
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    QPointer<period::ReportWindow> w = new TfrmBB_M;
    QPointer<QMdiSubWindow> sub;
    if (how.startsWith("lone")) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    } else {
        sub = forms::showWindow(&area, w);
    }
    QVERIFY(QTest::qWaitForWindowExposed(w->window()));
    tickAll(*w);
    const qint64 key = w->runKey();
    QPushButton *button = w->BitBtn1;
    if (when == "error box") {
        env.conn().exec("ALTER TABLE UCT RENAME TO UCT_gone");
    } else if (when == "date box") {
        setRange(*w, "2024-03-02", "2024-03-01");
    } else if (when == "file dialog") {
        w->BitBtn1Click();
        QDir().mkpath(env.home() + "Export");
        button = w->BitBtn3;
    }

    int closes = 0;
    const auto closeIt = [&] {
        ++closes;
        if (how.endsWith("deleteLater"))
            (how.startsWith("window") ? static_cast<QObject *>(w.data()) : sub.data())->deleteLater();
        else if (how.startsWith("subwindow"))
            sub->close();
        else
            w->close();
    };
    int reached = 0, shownRows = -1;
    bool returned = false, freedEarly = false;
    const int statement = when.startsWith("statement") ? when.mid(10).toInt() : 0;
    QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, &area, [&](int v) {
        reached = v;
        if (v == statement)
            QTimer::singleShot(0, &area, closeIt);
    });
    QObject::connect(w->rows(), &QAbstractItemModel::modelReset, &area, [&] { shownRows = w->rows()->rowCount(); });
    QObject::connect(w, &QObject::destroyed, &area, [&] { freedEarly = !returned; });
    // Under a box or dialog: the close comes while it waits, and its loop
    // runs on until the deferred deletions posted with the close have run
    // (the sentinel is gone); only then does Esc dismiss it.
    QTimer underModal;
    std::optional<testkit::Sentinel> sentinel;
    bool aliveUnderModal = false;
    if (statement == 0) {
        env.messages.real = true;
        underModal.setInterval(0);
        QObject::connect(&underModal, &QTimer::timeout, &area, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (closes == 0) {
                closeIt();
                sentinel.emplace();
            } else if (sentinel->gone() && ui::takesKeys(modal)) {
                aliveUnderModal = w && (sub || how.startsWith("lone"));
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        underModal.start();
    }

    QTest::mouseClick(button, Qt::LeftButton);
    returned = true;
    underModal.stop();
    env.messages.real = false;
    QCOMPARE(closes, 1);
    QVERIFY(statement > 0 || aliveUnderModal);
    if (statement > 0) {
        QCOMPARE(reached, 21);   // the run went to its end and showed its rows
        QCOMPARE(shownRows, 12);
        QVERIFY(env.messages.boxes.isEmpty());
    } else if (when == "error box") {
        QCOMPARE(env.messages.boxes.size(), 1);
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    } else if (when == "date box") {
        QCOMPARE(env.messages.texts(), QStringList{"日期 选择错误，请重新选择！"});
    } else {
        QVERIFY(env.messages.boxes.isEmpty());
        QVERIFY(QDir(env.home() + "Export").entryList(QDir::Files).isEmpty());
    }
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), testkit::kWaitMs);
    QVERIFY(!freedEarly);
    // A closed subwindow goes with its window. (A close of the window alone
    // leaves its empty frame, as it does without a run.)
    if (how.startsWith("subwindow"))
        QTRY_VERIFY_WITH_TIMEOUT(sub.isNull() && area.subWindowList().isEmpty(), testkit::kWaitMs);
    QCOMPARE(ubbRows(env, key), 0);
    QTRY_COMPARE_WITH_TIMEOUT(env.count("UBB"), 0, testkit::kWaitMs);
}

// Excel: A to CA whatever is ticked; the groups unticked at export time
// are 0 wide but filled; the key is text; 合计 from the sums of the run.
void TestPeriodReports::exportSheet()
{
    testkit::Env env("2024-02-29");
    const Fx fx = seed(env);
    {
        db::Transaction tx(env.conn());
        save(fx, "XS", "2024-02-05", 2.5, 4, "店小二", 3);
        save(fx, "XS", "2024-01-05", 1, 4);
        save(fx, "CG", "2024-02-06", 3, 1);
        tx.commit();
    }
    rt.theCompany = QStringLiteral("星辰机械");
    TfrmBB_M w;
    setRange(w, "2024-01-01", "2024-02-29");
    w.groupBox(1)->setChecked(true);    // 采购 for the run ...
    w.BitBtn1Click();
    w.groupBox(1)->setChecked(false);   // ... unticked before the export
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/bb.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);

    const xlsx::Sheet s = testkit::readBack(path);
    QCOMPARE(s.merged, QStringList{"A1:CA1"});
    QCOMPARE(s.text(0, 0), QStringLiteral("星辰机械月报表"));
    const QStringList head = testkit::rowTexts(s, 1, 80);
    QCOMPARE(head.at(79), QString());   // nothing after CA
    auto at = [&](const QString &letters) {
        int n = 0;
        for (const QChar ch : letters)
            n = n * 26 + (ch.unicode() - 'A' + 1);
        return head.at(n - 1);
    };
    QCOMPARE((QStringList{at("A"), at("B"), at("C"), at("H"), at("M"), at("R"), at("AF"), at("AK"), at("AP"), at("BH"), at("CA")}),
             (QStringList{"序号", "月份", "订单数", "材料采购单数", "商品采购单数", "生产单数", "商品销售单数", "材料销售单数", "收款单数",
                          "材料采购退货单数", "材料销售退货应付"}));
    // Only A, B and the sales columns AF to AO show.
    for (int c = 0; c < 79; ++c) {
        const bool shown = c <= 1 || (c >= 31 && c <= 40);
        QVERIFY2(s.hiddenColumns.value(c, false) == !shown, qPrintable(xlsx::columnName(c)));
    }
    QCOMPARE(testkit::rowTexts(s, 2, 2), (QStringList{"1", "2024-02"}));
    QVERIFY(s.cell(2, 1).isText);
    QVERIFY(s.cell(3, 1).isText);
    QCOMPARE(s.text(3, 1), QStringLiteral("2024-01"));
    QCOMPARE(testkit::rowTexts(s, 2, 41).mid(31), (QStringList{"1", "2.5", "10", "3", "7", "0", "0", "0", "0", "0"}));
    QCOMPARE(testkit::rowTexts(s, 2, 10).mid(7), (QStringList{"1", "3", "3"}));   // 采购, hidden but filled
    QCOMPARE(testkit::rowTexts(s, 4, 41).mid(31, 5), (QStringList{"2", "3.5", "14", "3", "11"}));
    QCOMPARE(testkit::rowTexts(s, 4, 10), (QStringList{"合计", "", "0", "0", "0", "0", "0", "1", "3", "3"}));
    QCOMPARE(s.lastRow, 4);
    QVERIFY(s.cell(4, 78).border);

    rt.theUserE = QStringLiteral("否");
    QFile::remove(path);
    QCOMPARE(w.myExcel(path), lists::ExportResult::Denied);
    QVERIFY(!QFile::exists(path));
    QVERIFY(env.messages.boxes.isEmpty());
}

// 日报表 (and its toolbar button while the item shows), 月报表 and 年报表
// open from the 报表 menu on a fresh database and run without an error.
void TestPeriodReports::menuOpensWindows()
{
    testkit::Env env;
    app::registerForms();
    TfrmMain main;
    main.menuItem("N76")->setVisible(true);
    main.toolButton("SpeedButton10")->click();
    main.menuItem("N77")->trigger();
    main.menuItem("N78")->trigger();
    QCOMPARE(main.Image1->subWindowList().size(), 3);
    QVERIFY(frmBB_D && frmBB_M && frmBB_Y);
    QCOMPARE(main.Image1->subWindowList().at(0)->widget(), frmBB_D.data());
    QCOMPARE(frmBB_M->windowTitle(), QStringLiteral("月报表"));
    for (period::ReportWindow *w : {static_cast<period::ReportWindow *>(frmBB_D.data()),
                                    static_cast<period::ReportWindow *>(frmBB_M.data()),
                                    static_cast<period::ReportWindow *>(frmBB_Y.data())}) {
        tickAll(*w);
        w->BitBtn1Click();
        QVERIFY(w->rows()->rowCount() > 0);
    }
    QVERIFY(env.messages.boxes.isEmpty());

    // 退出 closes the window and its rows go.
    const qint64 key = frmBB_M->runKey();
    frmBB_M->BitBtn2->click();
    QTRY_VERIFY_WITH_TIMEOUT(frmBB_M.isNull(), testkit::kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(ubbRows(env, key), 0, testkit::kWaitMs);
}

// Amounts and quantities add up as whole ten-thousandths: 20,000 sales of
// 12345.6789 on one day and 20,000 of either sign over five more give the
// exact figures in every period and in the totals, whether the documents
// are read in one part or in parts of seven.
void TestPeriodReports::exactTotalsInAnyParts()
{
    testkit::Env env("2024-03-31");
    env.conn().exec(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999) "
        "INSERT INTO UXS (theNum, theDate, myDate, theDel, theCount, theMoney, theSJ, theYE, theJSR) "
        "SELECT 'XS' || i, '2024-03-01', CASE WHEN i < 20000 THEN '2024-03-01' ELSE date('2024-03-02', '+' || (i % 5) || ' days') END, "
        "'否', s * 12345.6789, s * 12345.6789, s * 0.0001, s * 12345.6788, '' "
        "FROM (SELECT i, CASE WHEN i >= 20000 AND i % 4 = 3 THEN -1 ELSE 1 END AS s FROM n)");
    const QStringList day1{"20000", "246913578", "246913578", "2", "246913576"};
    const QStringList mixedDay{"4000", "24691357.8", "24691357.8", "0.2", "24691357.6"};
    const QStringList total{"40000", "370370367", "370370367", "3", "370370364"};
    const auto figures = [](const period::ReportWindow &w, int row) {
        QStringList f;
        for (int i = 1; i <= 5; ++i)
            f << cell(w, row, "XS" + QString::number(i));
        return f;
    };
    const auto totals = [](const period::ReportWindow &w) {
        QStringList f;
        for (int i = 1; i <= 5; ++i)
            f << db::valueToText(w.totals().at(w.rows()->columnIndex("XS" + QString::number(i)) - 1));
        return f;
    };
    const auto keys = qScopeGuard([] { lists::setPartKeys(0); });
    for (int part : {0, 7}) {
        lists::setPartKeys(part);
        TfrmBB_D d;
        setRange(d, "2024-03-01", "2024-03-06");
        d.BitBtn1Click();
        QCOMPARE(d.rows()->rowCount(), 6);
        QCOMPARE(figures(d, 5), day1);
        for (int r = 0; r < 5; ++r)
            QCOMPARE(figures(d, r), mixedDay);
        QCOMPARE(totals(d), total);
        TfrmBB_M m;
        setRange(m, "2024-03-01", "2024-03-31");
        m.BitBtn1Click();
        QCOMPARE(figures(m, 0), total);
        QCOMPARE(totals(m), total);
    }
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestPeriodReports::sumsPast64Bits_data()
{
    QTest::addColumn<int>("keys");
    QTest::newRow("parts of the default size") << 0;
    QTest::newRow("one part") << 10000;
    QTest::newRow("parts of 7") << 7;
}

// 9,300 sales of 99,999,999,999 (the largest whole amount a field takes)
// in one month: 929,999,999,990,700 in all, beyond the 64 bits of
// ten-thousandths a statement's SUM adds (which refuses them). The month's
// cells, the window's totals and the
// export's 合计 show it exactly, as the sales list's totals bar does,
// however the documents fall into parts; the grid draws it whole.
void TestPeriodReports::sumsPast64Bits()
{
    QFETCH(int, keys);
    testkit::Env env("2024-03-31");
    const qint64 partner = env.addPartner("星辰商贸");
    env.conn().exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 9299) "
                    "INSERT INTO UXS (theNum, theDate, myDate, theDel, UID, theCK, theCount, theMoney, theSJ, theYE, theJSR) "
                    "SELECT printf('XS%06d', i), '2024-03-01', printf('2024-03-%02d', 1 + i % 28), '否', ?, '商品仓库', "
                    "1, 99999999999, 0, 99999999999, '' FROM n",
                    {partner});
    const QString all = QStringLiteral("929999999990700");
    QVERIFY_THROWS_EXCEPTION(db::Error, env.scalar("SELECT SUM(CAST(ROUND(theMoney * 10000) AS INTEGER)) FROM UXS"));

    const auto restore = qScopeGuard([] { lists::setPartKeys(0); });
    lists::setPartKeys(keys);
    TfrmBB_M w;
    w.resize(1000, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    setRange(w, "2024-01-01", "2024-04-30");
    w.BitBtn1Click();
    QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
    QCOMPARE(column(w, "XS3"), (QStringList{"2024-04=0", "2024-03=" + all, "2024-02=0", "2024-01=0"}));
    QStringList march, totals;
    for (int i = 1; i <= 5; ++i) {
        const QString alias = "XS" + QString::number(i);
        march << cell(w, 1, alias);
        totals << db::valueToText(w.totals().at(w.rows()->columnIndex(alias) - 1));
    }
    const QStringList figures{"9300", "9300", all, "0", all};
    QCOMPARE(march, figures);
    QCOMPARE(totals, figures);
    QCOMPARE(testkit::cutFigures(*w.DBGrid1).join(", "), QString());

    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/bb.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet sheet = testkit::readBack(path);
    QCOMPARE(sheet.text(sheet.lastRow, 0), QStringLiteral("合计"));
    QStringList exported;
    for (int c = 31; c <= 35; ++c)   // AF to AJ: 商品销售单数 … 商品销售应收
        exported << db::valueToText(sheet.cell(sheet.lastRow, c).value.toDouble());
    QCOMPARE(exported, figures);

    auto list = testkit::openList(QStringLiteral("TfrmXS_M"));
    list->BitBtn1Click();
    QVERIFY2(list->totalTexts().contains("合计金额：" + all), qPrintable(list->totalTexts().join(", ")));
    QVERIFY(env.messages.boxes.isEmpty());
}

// The largest sums a period reaches under the number rule: sales of
// 99,999,999,999.9999 and 12,345,678,901.2347, by the thousand. Each cell
// and total is its exact decimal, in the grid (read from the report table,
// whose doubles hold other digits) and in the export (a figure of more than
// 15 digits as its digits), in 日报表 and 月报表 alike.
void TestPeriodReports::largestSumsShownExactly()
{
    testkit::Env env("2024-03-31");
    const qint64 partner = env.addPartner("星辰商贸");
    env.conn().exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2059), "
                    "a(i, d, x) AS (SELECT i, CASE WHEN i < 60 THEN '2024-03-01' WHEN i < 1060 THEN '2024-03-02' "
                    "ELSE '2024-03-03' END, CASE WHEN i BETWEEN 60 AND 1059 THEN 12345678901.2347 "
                    "ELSE 99999999999.9999 END FROM n) "
                    "INSERT INTO UXS (theNum, theDate, myDate, theDel, UID, theCK, theCount, theMoney, theSJ, theYE, theJSR) "
                    "SELECT printf('XS%06d', i), d, d, '否', ?, '商品仓库', 1, x, 0, x, '' FROM a",
                    {partner});
    const QStringList days{"2024-03-03=99999999999999.9", "2024-03-02=12345678901234.7", "2024-03-01=5999999999999.994"};
    const QString all = QStringLiteral("118345678901234.594");
    // What the report table holds of them reads back as other digits.
    QVERIFY(db::valueToText(99999999999.9999 * 1000) != "99999999999999.9");

    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/bb.xlsx";
    TfrmBB_D d;
    TfrmBB_M m;
    for (period::ReportWindow *w : {static_cast<period::ReportWindow *>(&d), static_cast<period::ReportWindow *>(&m)}) {
        const bool daily = w == &d;
        w->resize(1000, 400);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        setRange(*w, "2024-03-01", "2024-03-03");
        w->BitBtn1Click();
        QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
        const QStringList want = daily ? days : QStringList{"2024-03=" + all};
        QCOMPARE(column(*w, "XS3"), want);
        QCOMPARE(column(*w, "XS5"), want);
        const auto total = [&](const char *alias) {
            return db::valueToText(w->totals().at(w->rows()->columnIndex(alias) - 1));
        };
        QCOMPARE(total("XS3") + ' ' + total("XS5") + ' ' + total("XS1"), all + ' ' + all + " 2060");
        QCOMPARE(testkit::cutFigures(*w->DBGrid1).join(", "), QString());

        QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
        const xlsx::Sheet sheet = testkit::readBack(path);
        QStringList rows;
        for (int r = 2; r < sheet.lastRow; ++r)
            rows << sheet.text(r, 1) + '=' + testkit::shownFigure(sheet, r, 33);   // AH: 商品销售金额
        QCOMPARE(rows, want);
        QCOMPARE(sheet.text(sheet.lastRow, 0) + ' ' + testkit::shownFigure(sheet, sheet.lastRow, 33) + ' ' + testkit::shownFigure(sheet, sheet.lastRow, 35),
                 "合计 " + all + ' ' + all);
    }
    QVERIFY(env.messages.boxes.isEmpty());
}

// Every part statement of every kind, with and without the handler, reads
// its header by the part's range of keys and nothing else: no scan of a
// table or an index whatever the range of dates.
void TestPeriodReports::partsReadByKeyRange()
{
    testkit::Env env("2024-03-31");
    period::Criteria c;
    c.from = day("2000-01-01");
    c.to = day("2099-12-31");
    c.ticked.fill(true);
    for (bool handler : {false, true}) {
        c.handlerTicked = handler;
        const QVector<period::PartStatement> parts = period::partStatements(Kind::Month, c, 1, 4000);
        QCOMPARE(parts.size(), 20);
        for (const period::PartStatement &p : parts) {
            // The part's documents, one by one: nothing sorted.
            const QStringList plan = env.rows("EXPLAIN QUERY PLAN " + p.sql, p.params);
            const QString keyRange = "SEARCH TABLE " + p.table + " USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)";
            QVERIFY2(plan.size() == 1 && plan.first().endsWith(keyRange), qPrintable(plan.join("\n")));
        }
    }
    // The bounds of the parts' keys: the range's entries of the index of the dates.
    const QStringList bounds = env.rows("EXPLAIN QUERY PLAN " + lists::keyBoundsSql("UXS", "(myDate >= ?) AND (myDate < ?)"),
                                        {"2024-01-01", "2024-02-01"});
    QVERIFY2(bounds.size() == 1 && bounds.first().endsWith("USING COVERING INDEX IX_UXS_myDate (myDate>? AND myDate<?)"),
             qPrintable(bounds.join("\n")));
    // A block of the grid: the run's rows within one range of keys.
    const QStringList plan = env.rows("EXPLAIN QUERY PLAN " + period::rowsSql(), {1, 1, 200});
    QVERIFY2(plan.size() == 1 && plan.first().contains("rowid>? AND rowid<?") && !plan.first().contains("SCAN"),
             qPrintable(plan.join("\n")));
}

// A run whose rows the file refuses part way (a century of days, refused
// at 2050-01-01, after several parts went in): the error box, and UBB, the
// grid and the sums as the last good run left them. The next run goes in
// whole and the rows of the run before go.
void TestPeriodReports::failedWriteTakesItsRowsOut()
{
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2024-03-05", 2, 5}, {"2060-01-05", 3, 5}});
    TfrmBB_M w;
    w.BitBtn1Click();
    const qint64 good = w.runKey();
    const QStringList before = env.rows("SELECT * FROM UBB ORDER BY ID");
    QCOMPARE(before.size(), 12);
    const QVariantList totals = w.totals();
    env.conn().exec("CREATE TRIGGER UBB_refused BEFORE INSERT ON UBB WHEN NEW.myDate LIKE '2050-01%' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    TfrmBB_D d;
    setRange(d, "2000-01-01", "2099-12-31");
    d.BitBtn1Click();
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(d.rows()->rowCount(), 0);
    QVERIFY(!d.BitBtn3->isEnabled());
    QCOMPARE(env.rows("SELECT * FROM UBB ORDER BY ID"), before);

    env.messages.clear();
    setRange(w, "2000-01-01", "2099-12-31");
    w.BitBtn1Click();
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(w.runKey(), good);
    QCOMPARE(w.rows()->rowCount(), 12);
    QCOMPARE(cell(w, 0, "myDate"), QStringLiteral("2024-03"));
    QCOMPARE(w.totals(), totals);
    QCOMPARE(env.rows("SELECT * FROM UBB ORDER BY ID"), before);

    env.messages.clear();
    env.conn().exec("DROP TRIGGER UBB_refused");
    d.BitBtn1Click();
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(d.rows()->rowCount(), 36525);
    QCOMPARE(ubbRows(env, d.runKey()), 36525);
    w.BitBtn1Click();
    QCOMPARE(w.rows()->rowCount(), 1200);
    QTRY_COMPARE_WITH_TIMEOUT(ubbRows(env, good), 0, testkit::kWaitMs);
    QCOMPARE(env.count("UBB"), 36525 + 1200);
    QCOMPARE(db::valueToText(w.totals().at(w.rows()->columnIndex("XS2") - 1)), QStringLiteral("5"));
    QVERIFY(env.messages.boxes.isEmpty());
}

// The export reads the run a block at a time: every day of a run longer
// than several blocks, in order across the blocks' edges.
void TestPeriodReports::exportReadsBlockByBlock()
{
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2021-01-01", 1, 1}, {"2022-05-15", 2, 1}, {"2024-03-31", 4, 1}});
    TfrmBB_D w;
    setRange(w, "2021-01-01", "2024-03-31");
    w.BitBtn1Click();
    const int days = int(day("2021-01-01").daysTo(day("2024-03-31"))) + 1;
    QCOMPARE(w.rows()->rowCount(), days);
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/days.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    QCOMPARE(s.lastRow, 2 + days);
    QStringList keys;
    for (int r = 2; r < 2 + days; ++r)
        keys << s.text(r, 1);
    QStringList expected;
    for (int i = 0; i < days; ++i)
        expected << day("2024-03-31").addDays(-i).toString(Qt::ISODate);
    QCOMPARE(keys, expected);
    const int may15 = 2 + int(day("2022-05-15").daysTo(day("2024-03-31")));
    QCOMPARE((QStringList{s.text(2, 32), s.text(may15, 1), s.text(may15, 32), s.text(1 + days, 32)}),
             (QStringList{"4", "2022-05-15", "2", "1"}));
    QCOMPARE(testkit::rowTexts(s, 2 + days, 1), QStringList{"合计"});
    QCOMPARE(s.text(2 + days, 32), QStringLiteral("7"));
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestPeriodReports::refusedAsARead_data()
{
    QTest::addColumn<QString>("other");   // what the other run holds
    QTest::addColumn<int>("timeoutMs");   // this copy's wait for the file, 0: the default 30 s
    QTest::addColumn<int>("who");         // db::Holder
    QTest::newRow("another program keeps a save open: refused as the rows go in")
        << "--program write" << 3000 << int(db::Holder::Program);
    QTest::newRow("a copy stopped in a save: refused as the rows go in") << "--stopped" << 0 << int(db::Holder::Copy);
    QTest::newRow("another program keeps the file: refused as the documents are read")
        << "--program exclusive" << 3000 << int(db::Holder::Program);
}

// A 月报表 the file is kept from, wherever the refusal falls (as its
// documents are read, or as its working rows go in), is a read that did
// not finish: the notice of the wait and the box on screen, dismissed by
// its key, say so and never speak of a save; the window and the report
// table keep the last good run.
void TestPeriodReports::refusedAsARead()
{
    QFETCH(QString, other);
    QFETCH(int, timeoutMs);
    QFETCH(int, who);
    const QString words = shell::lockedMessage(db::Holder(who), false);
    QVERIFY(!words.contains(QStringLiteral("保存")));
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2024-03-05", 2, 5}, {"2024-02-05", 1, 5}});
    if (timeoutMs)
        env.conn().setBusyTimeout(timeoutMs);
    TfrmBB_M w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.BitBtn1Click();
    const qint64 good = w.runKey();
    const QStringList before = env.rows("SELECT * FROM UBB ORDER BY ID");
    QCOMPARE(before.size(), 12);
    QStringList notices;
    ui::setWaitNoticeWatch([&](QWidget *, const QRect &, const QString &text) { notices << text; });
    const auto unwatch = qScopeGuard([] { ui::setWaitNoticeWatch({}); });
    {
        const auto holder = otherRun(env, other);
        QVERIFY(holder->ready());
        setRange(w, "2024-03-01", "2024-03-31");
        QCOMPARE(testkit::boxesShown(env, [&] { w.BitBtn1Click(); }), QStringList{ui::errorText(words)});
    }
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QVERIFY2(!notices.isEmpty(), "no notice of the wait");
    for (const QString &n : std::as_const(notices))
        QVERIFY2(n.startsWith(QStringLiteral("数据库文件正被%1使用，这次读取正在等待它用完（已等待 ").arg(shell::holderWords(db::Holder(who)))),
                 qPrintable(n));
    QCOMPARE(env.conn().transactionDepth(), 0);
    QCOMPARE(w.runKey(), good);
    QCOMPARE(w.rows()->rowCount(), 12);
    QCOMPARE((QStringList{cell(w, 0, "XS3"), cell(w, 1, "XS3")}), (QStringList{"10", "5"}));
    QVERIFY(w.BitBtn3->isEnabled());
    QCOMPARE(env.rows("SELECT * FROM UBB ORDER BY ID"), before);
}

void TestPeriodReports::oldRowsGoWhenTheyCan_data()
{
    QTest::addColumn<QString>("keeper");   // what keeps the rows of the run before from going
    QTest::addColumn<QString>("box");      // what the box over the window says; none: tried again
    QTest::newRow("another program keeps a save open") << "--program write" << "";
    QTest::newRow("a copy stopped in a save") << "--stopped" << "";
    QTest::newRow("the report table refuses to let them go") << "a trigger"
                                                             << "旧的报表数据没有清除：数据不符合数据库的规定";
}

// A run shown while the rows of the run before cannot go: the grid shows
// the new run at once, and the window answers all along while the old
// rows stay: once the rows have met the file kept (or the box has come),
// keys sent to it now and then are handled while the rows are still there
// and the tries go on. A file kept by another program or by a stopped
// copy shows no box, and the rows go by themselves once it is free; a
// refusal of another kind is shown over the window, and the rows go after
// the next run.
void TestPeriodReports::oldRowsGoWhenTheyCan()
{
    QFETCH(QString, keeper);
    QFETCH(QString, box);
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2024-03-05", 2, 5}});
    TfrmBB_M w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.BitBtn1Click();
    const qint64 first = w.runKey();
    QCOMPARE(ubbRows(env, first), 12);
    if (keeper == "a trigger")
        env.conn().exec("CREATE TRIGGER UBB_kept BEFORE DELETE ON UBB BEGIN SELECT RAISE(ABORT, 'kept'); END");
    setRange(w, "2024-02-01", "2024-03-31");
    w.BitBtn1Click();
    QCOMPARE(column(w, "XS3"), (QStringList{"2024-03=10", "2024-02=0"}));
    std::unique_ptr<testkit::OtherRun> other;
    if (keeper.startsWith("--")) {
        other = otherRun(env, keeper);
        QVERIFY(other->ready());
    }
    const qint64 waited = env.conn().waitedMs();
    // Each try waits for the file RunCleaner::kWaitMs at most, and the
    // connection keeps its own wait for what comes after.
    const int wait = env.conn().busyTimeout();
    QCheckBox *orders = w.groupBox(0);
    int answered = 0;
    const QStringList shown = testkit::boxesShown(env, [&] {
        // The rows before have met the file kept, or the box has come.
        if (box.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(env.conn().waitedMs() > waited, testkit::kWaitMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!env.messages.boxes.isEmpty(), testkit::kWaitMs);
        for (int i = 0; i < 3; ++i) {
            const bool was = orders->isChecked();
            QCoreApplication::postEvent(orders, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
            QCoreApplication::postEvent(orders, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
            QTRY_VERIFY_WITH_TIMEOUT(orders->isChecked() != was, testkit::kWaitMs);
            QCOMPARE(ubbRows(env, first), 12);
            QCOMPARE(period::RunCleaner::of(env.dm()).pending(), box.isEmpty());
            ++answered;
            // Meanwhile the tries go on, a pause between them.
            QTest::qWait(400);
        }
    });
    QCOMPARE(answered, 3);
    QCOMPARE(env.conn().busyTimeout(), wait);
    QCOMPARE(ubbRows(env, first), 12);
    QCOMPARE(ubbRows(env, w.runKey()), 2);
    if (box.isEmpty()) {
        QCOMPARE(shown, QStringList());
        QVERIFY2(env.conn().waitedMs() > waited, "the rows before did not meet the file kept");
        other.reset();
    } else {
        QCOMPARE(shown, QStringList{ui::errorText(box)});
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
        env.conn().exec("DROP TRIGGER UBB_kept");
        w.BitBtn1Click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(runsInUbb(env), QList<qint64>{w.runKey()}, testkit::kWaitMs);
    QCOMPARE(env.messages.boxes.size(), box.isEmpty() ? 0 : 1);
}

void TestPeriodReports::rowsOfKilledCopies_data()
{
    QTest::addColumn<bool>("nextCopy");   // a copy started after the kill, else this copy's next run
    QTest::newRow("the next run of a live copy") << false;
    QTest::newRow("a copy started next") << true;
}

// Another copy of the program killed (SIGKILL) while its 月报表 shows its
// run leaves its rows in the report table; the next run of a live copy
// (this one), or the first run of a copy started afterwards, takes them
// out and leaves the rows every live window shows alone.
void TestPeriodReports::rowsOfKilledCopies()
{
    QFETCH(bool, nextCopy);
    testkit::Env env("2024-03-31");
    seedSales(env, {{"2024-03-05", 2, 5}});
    std::unique_ptr<TfrmBB_M> mine;
    QList<qint64> runs;
    if (!nextCopy) {
        mine = std::make_unique<TfrmBB_M>();
        mine->BitBtn1Click();
        runs << mine->runKey();
    }
    // The run a copy showed: the one key more in the table.
    const auto shownBy = [&](const testkit::OtherRun &copy) {
        QList<qint64> now = runsInUbb(env);
        for (qint64 r : std::as_const(runs))
            now.removeOne(r);
        runs << now;
        return copy.ready() && now.size() == 1 ? now.first() : 0;
    };
    // The live copy first: its run, and its look for rows left over, are
    // done before the other copy's run shows, so the rows of the killed
    // copy wait for this copy's next run or the copy started next.
    const auto alive = otherRun(env, "--window");
    const qint64 live = shownBy(*alive);
    const auto killed = otherRun(env, "--window");
    const qint64 dead = shownBy(*killed);
    QVERIFY(dead != 0 && live != 0);
    ::kill(pid_t(killed->p.processId()), SIGKILL);
    QVERIFY(killed->p.waitForFinished());
    QCOMPARE(ubbRows(env, dead), 12);

    std::unique_ptr<testkit::OtherRun> next;
    if (nextCopy) {
        next = otherRun(env, "--window");
        QVERIFY(next->ready());
    } else {
        mine->BitBtn1Click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(ubbRows(env, dead), 0, testkit::kWaitMs);
    // The live copy's run, and this copy's new run or the next copy's.
    QTRY_COMPARE_WITH_TIMEOUT(env.count("UBB"), 24, testkit::kWaitMs);
    QCOMPARE(ubbRows(env, live), 12);
    if (mine)
        QCOMPARE(ubbRows(env, mine->runKey()), 12);
    QVERIFY(env.messages.boxes.isEmpty());
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--window") == 0)
        return reportCopy(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--program") == 0)
        return otherProgram(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--stopped") == 0)
        return stoppedCopy(argc, argv);
    QApplication app(argc, argv);
    TestPeriodReports test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_periodreports.moc"
