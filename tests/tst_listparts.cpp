// The 查询 of a keyed list reads its keys, count and totals in parts of
// documents: every part is planned from its key range whatever the window
// and the filter; the parts give the keys in the order one statement gives
// them, and the same count and totals, however the documents fall into
// parts; and the totals are exact on every path a list window has.
#include "app/formlist.h"
#include "documents/detail/linedetail.h"
#include "lists/groupread.h"
#include "lists/keyranges.h"
#include "lists/listcursor.h"
#include "lists/listkeys.h"
#include "lists/listwindow.h"
#include "lists/filterpanel.h"
#include "lists/sum.h"
#include "reports/periodreport.h"
#include "statistics/members.h"
#include "statistics/statwindow.h"
#include "shell/datamodule/runvalues.h"
#include "shell/schema/registry.h"
#include "shell/schema/schema.h"
#include "tests/longpurchases.h"
#include "tests/otherrun.h"
#include "tests/testkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <thread>

class TestListParts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filtersFindThroughTheirIndexes();
    void partsGiveTheListOfOneRead_data();
    void partsGiveTheListOfOneRead();
    void numbersTypedInPart_data();
    void numbersTypedInPart();
    void totalsAreExact_data();
    void totalsAreExact();
    void keysSetFarApart_data();
    void keysSetFarApart();
    void documentsLieWhole_data();
    void documentsLieWhole();
    void partBesideASaveIsShorter();
};

namespace {

// Each filter pair ticked with a value of its kind.
lists::FilterValue ticked(const lists::Filter &f)
{
    lists::FilterValue v;
    v.ticked = true;
    v.text = QStringLiteral("1");
    v.from = QDate(2024, 1, 1);
    v.to = QDate(2024, 1, 31);
    v.choice = f.choices.isEmpty() ? -1 : 0;
    return v;
}

// The plan of a statement, a line per part of it.
QStringList plan(db::Connection &conn, const QString &sql, const db::Params &params)
{
    db::Query q(conn);
    q.open(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
    QStringList lines;
    for (int r = 0; r < q.recordCount(); ++r)
        lines << q.text(r, q.columnCount() - 1);
    return lines;
}

// The keys of a list as one statement orders them, equal rows by key.
QVector<qint64> oneStatement(testkit::Env &env, const lists::Select &s, const lists::Where &w)
{
    lists::Select keys = s;
    keys.columns = {lists::col(QStringLiteral("k"), s.keyTable + QStringLiteral(".ID"), QString())};
    keys.orderBy = (s.orderBy.isEmpty() ? QString() : s.orderBy + QStringLiteral(", ")) + s.keyTable + QStringLiteral(".ID");
    QVector<qint64> out;
    for (const QString &k : env.rows(lists::selectSql(keys, w), w.params))
        out << k.toLongLong();
    return out;
}

// The purchases of the long list, numbered out of the order of their keys
// and some of them in small letters, their dates shared by several, their
// remarks texts of either case, empty or NULL, some amounts NULL: the list's
// order is not the order the parts come in, and its runs of equal values
// span parts.
void scrambled(testkit::Env &env)
{
    fixture::longPurchaseList(env, 14, 12);
    const QStringList ids = env.rows(QStringLiteral("SELECT ID FROM UCG ORDER BY ID"));
    const int n = int(ids.size());
    for (const QString &pass : {QStringLiteral("T"), QStringLiteral("F")})
        for (int i = 0; i < n; ++i) {
            const QString num = pass == QLatin1String("T")
                                    ? QStringLiteral("T%1").arg(i)
                                    : QStringLiteral("%1%2").arg(i % 3 ? "CG" : "cg").arg(2400000 + (i * 5) % n);
            const QString was = env.scalar(QStringLiteral("SELECT theNum FROM UCG WHERE ID = ?"), {ids.at(i)});
            env.conn().exec(QStringLiteral("UPDATE UCG_List SET theNum = ? WHERE theNum = ?"), {num, was});
            env.conn().exec(QStringLiteral("UPDATE UCG SET theNum = ? WHERE ID = ?"), {num, ids.at(i)});
        }
    env.conn().exec(QStringLiteral("UPDATE UCG SET myDate = CASE ID % 3 WHEN 0 THEN '2024-01-02' WHEN 1 THEN "
                                   "'2023-12-30' ELSE '2024-01-05' END, Remark = CASE ID % 5 WHEN 0 THEN 'Bolt' "
                                   "WHEN 1 THEN 'bolt' WHEN 2 THEN NULL WHEN 3 THEN '' ELSE 'apple' END"));
    env.conn().exec(QStringLiteral("UPDATE UCG_List SET theMoney = NULL WHERE ID % 11 = 0"));
}

QString unitsText(qint64 units)
{
    return db::valueToText(double(units) / 1e4);
}

// Items of one side for the document test: CL000001 (or SP000001) "独一料",
// 200 named "甲料-…", 201 named "乙料-…" and 1,600 named "丙料-…", so
// that a name finds 1, 200, 201 or all 2,002 of them.
constexpr int kWholeItems = 2002;

// A partner, the items, 400 documents of four lines each, and among them
// (the 201st) one of 1,202 lines of every kind of item, numbered `big`:
// the documents dated over 2023 and 2024, the big one in 2024. Straight
// into the tables.
void documentsOfEveryItem(testkit::Env &env, const reg::DocType &t, const QString &big)
{
    db::Connection &c = env.conn();
    const QString h = QLatin1String(t.header), l = QLatin1String(t.lines[0]);
    const bool material = t.itemSide == reg::Side::Material;
    const QString items = material ? QStringLiteral("UCL") : QStringLiteral("USP");
    db::Transaction tx(c);
    c.exec(QStringLiteral("INSERT INTO SUnits (theName, thePY, theType, theDel) VALUES ('宏达', 'HD', '两者皆是', '否')"));
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "INSERT INTO %2 (theNum, theName, thePY, theType, theUnit, theDel) "
                          "SELECT printf('%3%06d', i), CASE WHEN i = 1 THEN '独一料' WHEN i <= 201 THEN '甲料-' || i "
                          "WHEN i <= 402 THEN '乙料-' || i ELSE '丙料-' || i END, 'PY' || i, '原料', '个', '否' FROM n")
               .arg(kWholeItems)
               .arg(items, material ? QStringLiteral("CL") : QStringLiteral("SP")));
    const schema::Table *header = schema::table(h);
    const schema::Table *lines = schema::table(l);
    const bool priced = lines->columnNames().contains(QStringLiteral("thePrice"), Qt::CaseInsensitive);
    QStringList more, values;
    const std::pair<const char *, const char *> optional[] = {{"theCK", "'仓库'"}, {"theJSR", "'张三'"}, {"theMoney", "0"}};
    for (const auto &[column, value] : optional)
        if (header->columnNames().contains(QLatin1String(column), Qt::CaseInsensitive)) {
            more << QLatin1String(column);
            values << QLatin1String(value);
        }
    auto document = [&](const QString &number, const QString &day, int first, int count, const QString &item) {
        c.exec(QStringLiteral("INSERT INTO %1 (theNum, myDate, theDate, theDel, UID%2) VALUES (?, ?, ?, '否', 1%3)")
                   .arg(h, more.isEmpty() ? QString() : QStringLiteral(", ") + more.join(QStringLiteral(", ")),
                        values.isEmpty() ? QString() : QStringLiteral(", ") + values.join(QStringLiteral(", "))),
               {number, day, day});
        c.exec(QStringLiteral("WITH RECURSIVE n(j) AS (SELECT %1 UNION ALL SELECT j + 1 FROM n WHERE j < %2) "
                              "INSERT INTO %3 (theNum, theID, theBH, theCount, theMoney%4) "
                              "SELECT ?, %5, j - %1 + 1, 1 + j % 3, (1 + j % 3) * 2.5%6 FROM n")
                   .arg(first)
                   .arg(first + count - 1)
                   .arg(l, priced ? QStringLiteral(", thePrice") : QString(), item, priced ? QStringLiteral(", 2.5") : QString()),
               {number});
    };
    for (int d = 1; d <= 400; ++d) {
        const QString day = QDate(2023, 1, 1).addDays(d * 730 / 400).toString(Qt::ISODate);
        document(QStringLiteral("%1%2").arg(QLatin1String(t.prefix)).arg(2300000 + d), day, d * 4, 4,
                 QStringLiteral("1 + (j * 7) % %1").arg(kWholeItems));
        if (d == 200)
            document(big, QStringLiteral("2024-06-01"), 0, 1202,
                     QStringLiteral("CASE WHEN j % 6 = 0 THEN 1 ELSE 2 + (j * 7) % %1 END").arg(kWholeItems - 1));
    }
    tx.commit();
}

// The list under `where` as one plain statement gives it: its keys in its
// order, then the text of each total.
QStringList plainList(testkit::Env &env, const lists::ListDesc &d, const lists::Where &where)
{
    QStringList out;
    lists::Select keys = d.list;
    keys.columns = {lists::col(QStringLiteral("k"), d.list.keyTable + QStringLiteral(".ID"), QString())};
    keys.orderBy = d.list.orderBy + QStringLiteral(", ") + d.list.keyTable + QStringLiteral(".ID");
    out << env.rows(lists::selectSql(keys, where), where.params);
    for (const lists::Total &t : d.totals) {
        lists::Select one = d.list;
        one.columns = {*d.list.column(t.column)};
        one.orderBy.clear();
        lists::Sum sum;
        db::Query q(env.conn());
        q.open(lists::selectSql(one, where), where.params);
        for (const QVariantList &row : q.rows())
            sum.add(row.at(0));
        out << lists::totalText(sum.value());
    }
    return out;
}

QStringList shownList(const lists::ListKeys &keys)
{
    QStringList out;
    for (const qint64 k : keys.keys)
        out << QString::number(k);
    for (const QVariant &t : keys.totals)
        out << lists::totalText(t);
    return out;
}

// --toggler <database> <header> <number> <folder>: another copy of the
// program that marks the document <number> deleted, and back, one save
// each, each save once the test asks for it by the file "<folder>/go<n>"
// (n = 1, 2, …); it says "ready" first.
int toggler(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return 2;
    db::Connection conn;
    conn.setDatabase(QString::fromLocal8Bit(argv[2]), QStringLiteral("pcw571"));
    const QString header = QString::fromLatin1(argv[3]), number = QString::fromUtf8(argv[4]);
    const QString folder = QString::fromLocal8Bit(argv[5]);
    conn.eachRow(QStringLiteral("SELECT COUNT(*) FROM SUnits"), {}, [](const db::Row &) {});
    std::puts("ready");
    std::fflush(stdout);
    for (qint64 n = 1;; ++n) {
        while (!QFileInfo::exists(QStringLiteral("%1/go%2").arg(folder).arg(n)))
            QThread::msleep(1);
        db::Transaction tx(conn);
        conn.exec(QStringLiteral("UPDATE %1 SET theDel = CASE theDel WHEN '否' THEN '是' ELSE '否' END WHERE theNum = ?")
                      .arg(header),
                  {number});
        tx.commit();
    }
}

} // namespace

void TestListParts::initTestCase()
{
    app::registerForms();
}

// Over every list window and each of its filter pairs ticked alone, a
// pair a clerk looks things up by (a document number, a date, an item or a
// partner by any of its boxes, an operation of a flow log) is read as one
// statement through the index of that pair: the plan reaches the rows of
// the list's tables by a search and never walks them. Every other pair (a
// warehouse, a handler, a remark, a user) finds many rows or has no index,
// and is read in parts. A list of the items, partners or stock rows
// themselves reads them as one statement whatever is ticked: they are as
// many as the business has items, whatever the years.
void TestListParts::filtersFindThroughTheirIndexes()
{
    testkit::Env env;
    const QStringList masters{"UCL", "USP", "SUnits", "UCL_KC", "USP_KC"};
    const QRegularExpression byIndex(QStringLiteral(
        "^(UCL|USP|SUnits)\\.\\w+$|\\.(theNum|myDate|JHDate|SHDate)$|^(SCL_List|SSP_List|SA_List)\\.(theDate|theType)$"));
    int indexed = 0, walked = 0;
    for (const QString &form : testkit::listForms()) {
        auto w = testkit::openList(form);
        if (!w || w->desc().list.keyTable.isEmpty())
            continue;
        const lists::ListDesc &d = w->desc();
        const bool master = masters.contains(d.list.keyTable);
        for (int f = 0; f < d.filters.size(); ++f) {
            const lists::Filter &filter = d.filters.at(f);
            QVector<lists::FilterValue> values(d.filters.size());
            values[f] = ticked(filter);
            const lists::Where where = lists::buildWhere(d.filters, values);
            bool expected = master || !filter.columns.isEmpty();
            for (const QString &c : filter.columns)
                expected = expected && (master || byIndex.match(c).hasMatch());
            const lists::FoundRead found = lists::foundRead(d.list, where, d.totals);
            const QStringList lines = plan(env.conn(), found.sql, found.params);
            const QString shown = QStringLiteral("%1, pair %2 %3:\n  ").arg(form).arg(f).arg(filter.caption)
                                  + lines.join(QStringLiteral("\n  "));
            QVERIFY2(lists::findsByIndex(env.conn(), d.list, where, d.totals) == expected,
                     qPrintable(shown + (expected ? QStringLiteral("\n  (expected a search)") : QString())));
            if (!expected || master) {
                ++walked;
                continue;
            }
            ++indexed;
            // Some line searches; no line scans a table of the list but the
            // items' or the partners', the index of the numbers, or the
            // groups of lines through which the lines of some items are
            // searched.
            QVERIFY2(!lines.filter(QRegularExpression(QStringLiteral("^SEARCH (TABLE )?\\w+ USING"))).isEmpty(),
                     qPrintable(shown));
            for (const QString &line : lines)
                if (line.startsWith(QLatin1String("SCAN")))
                    QVERIFY2(line.contains(QRegularExpression(
                                 QStringLiteral("^SCAN (TABLE )?(UCL|USP|SUnits|theGroups)$|_theNum$|^SCAN SUBQUERY"))),
                             qPrintable(shown));
        }
    }
    QVERIFY2(indexed > 250 && walked > 100, qPrintable(QStringLiteral("%1 %2").arg(indexed).arg(walked)));
}

// Parts of one to five documents (or rows of a log) give the keys in the
// order of one statement, and the count and totals of one part; so does
// the one read through the filter's indexes.
void TestListParts::partsGiveTheListOfOneRead_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("filter");   // "index=text" of a filter pair, or empty
    QTest::newRow("材料采购明细") << "TfrmCG_MX" << "";
    QTest::newRow("材料采购明细, one supplier") << "TfrmCG_MX" << "2=宏达";
    QTest::newRow("材料采购明细, numbers in part") << "TfrmCG_MX" << "0=24000";
    QTest::newRow("材料采购明细, material codes") << "TfrmCG_MX" << "3=CL00001";
    QTest::newRow("材料采购明细, one day") << "TfrmCG_MX" << "1=2024-01-02..2024-01-02";
    QTest::newRow("材料流水, material names") << "TfrmCL_List" << "2=钢";
    QTest::newRow("材料采购管理, numbers in part") << "TfrmCG_M" << "0=cg24";
    QTest::newRow("材料采购管理") << "TfrmCG_M" << "";
    QTest::newRow("材料流水") << "TfrmCL_List" << "";
    QTest::newRow("材料管理") << "TfrmCL_M" << "";
    QTest::newRow("by date, remark and amount") << "" << "dates";
    QTest::newRow("by number, line numbers descending") << "" << "numbers";
}

void TestListParts::partsGiveTheListOfOneRead()
{
    QFETCH(QString, list);
    QFETCH(QString, filter);
    testkit::Env env;
    scrambled(env);
    // An item whose row is gone altogether (材料信息 cleared and entered
    // again): its lines are in no list.
    env.conn().exec(QStringLiteral("DELETE FROM UCL WHERE theName = '螺丝'"));
    lists::ListDesc d;
    lists::Where where;
    if (list.isEmpty()) {
        d = detail::partnerDetail(reg::Doc::CG);
        if (filter == QLatin1String("dates"))
            // Runs of equal dates across documents and parts; texts that
            // differ in case only; NULL and empty texts and NULL amounts; a
            // descending line number.
            d.list.orderBy = QStringLiteral("UCG.myDate DESC, UCG.Remark, UCG_List.theMoney, UCG_List.theBH DESC");
        else
            // Each document's lines against the order they are read in.
            d.list.orderBy = QStringLiteral("UCG.theNum, UCG_List.theBH DESC");
        filter.clear();
    } else {
        auto w = testkit::openList(list);
        QVERIFY(w);
        if (!filter.isEmpty())
            testkit::applyFilter(*w, filter);
        w->BitBtn1Click();
        d = w->desc();
        where = w->myWhere();
    }
    QVERIFY(!where.sql.isEmpty() || filter.isEmpty());
    const auto restore = qScopeGuard([] {
        lists::setPartKeys(0);
        lists::setPartsOnly(false);
    });
    lists::setPartsOnly(true);
    lists::setPartKeys(1 << 30);
    const lists::ListKeys whole = lists::readKeys(env.conn(), d.list, where, d.totals);
    QVERIFY(whole.keys.size() > 10);
    QCOMPARE(whole.keys, oneStatement(env, d.list, where));
    for (int i = 0; i < d.totals.size(); ++i) {
        const lists::Column *c = d.list.column(d.totals.at(i).column);
        QVERIFY(c);
        lists::Sum sum;
        lists::Select s = d.list;
        s.columns = {*c};
        s.orderBy.clear();
        db::Query q(env.conn());
        q.open(lists::selectSql(s, where), where.params);
        for (const QVariantList &row : q.rows())
            sum.add(row.at(0));
        QCOMPARE(whole.totals.value(i), sum.value());
    }
    for (int keys = 1; keys <= 5; ++keys) {
        lists::setPartKeys(keys);
        const lists::ListKeys parts = lists::readKeys(env.conn(), d.list, where, d.totals);
        QCOMPARE(parts.keys, whole.keys);
        QCOMPARE(parts.totals, whole.totals);
    }
    lists::setPartsOnly(false);
    const lists::ListKeys found = lists::readKeys(env.conn(), d.list, where, d.totals);
    QCOMPARE(found.keys, whole.keys);
    QCOMPARE(found.totals, whole.totals);
}

// A number typed whole or in part, in 材料采购管理 and 材料采购明细, finds
// the documents whose numbers hold it, Latin letters without regard to
// case, as the LIKE of the parts finds them: numbers of the shape the
// program gives, and numbers of any other shape (a sequence past 9999, a
// number in small letters, one of another kind).
void TestListParts::numbersTypedInPart_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("documents");
    QTest::newRow("a whole number") << "CG2401050004" << 1;
    QTest::newRow("its tail") << "g2401050004" << 1;
    QTest::newRow("its ten digits") << "2401050004" << 1;
    QTest::newRow("nine digits") << "401050004" << 1;
    QTest::newRow("eight digits") << "01050004" << 1;
    QTest::newRow("seven digits") << "1050004" << 1;
    QTest::newRow("four digits") << "0004" << 1;
    QTest::newRow("a deleted one") << "CG2401050003" << 0;
    QTest::newRow("one digit") << "1" << 15;
    QTest::newRow("the day") << "cg240105" << 14;
    QTest::newRow("the prefix") << "CG" << 15;
    QTest::newRow("a letter of it") << "g" << 15;
    QTest::newRow("a sequence past 9999") << "240105123" << 1;
    QTest::newRow("small letters stored") << "cg2312" << 1;
    QTest::newRow("held by none") << "CT2401" << 0;
    QTest::newRow("letters after digits") << "05CG" << 0;
    QTest::newRow("too many digits") << "24010500041" << 0;
    QTest::newRow("wildcards") << "CG2401_5000_" << 8;
    QTest::newRow("another kind") << "X-9" << 1;
}

void TestListParts::numbersTypedInPart()
{
    QFETCH(QString, typed);
    QFETCH(int, documents);
    testkit::Env env;
    fixture::longPurchaseList(env, 14, 3);
    // Three more of other shapes; the third purchase is deleted.
    const QStringList odd{"CG24010512345", "cg2312300001", "X-9"};
    const qint64 supplier = env.scalar(QStringLiteral("SELECT ID FROM SUnits")).toLongLong();
    const qint64 material = env.scalar(QStringLiteral("SELECT MIN(ID) FROM UCL")).toLongLong();
    for (const QString &n : odd) {
        QString was;
        dm::runAction(nullptr, [&] { was = fixture::save(reg::Doc::CG, {{"UID", supplier}}, {{material, 1, 1, 1}}); });
        env.conn().exec(QStringLiteral("UPDATE UCG_List SET theNum = ? WHERE theNum = ?"), {n, was});
        env.conn().exec(QStringLiteral("UPDATE UCG SET theNum = ? WHERE theNum = ?"), {n, was});
    }
    const auto restore = qScopeGuard([] { lists::setPartsOnly(false); });
    for (const QString &form : {QStringLiteral("TfrmCG_M"), QStringLiteral("TfrmCG_MX")}) {
        auto w = testkit::openList(form);
        testkit::applyFilter(*w, QStringLiteral("0=") + typed);
        w->BitBtn1Click();
        const lists::ListDesc &d = w->desc();
        lists::setPartsOnly(true);
        const lists::ListKeys parts = lists::readKeys(env.conn(), d.list, w->myWhere(), d.totals);
        lists::setPartsOnly(false);
        const lists::ListKeys found = lists::readKeys(env.conn(), d.list, w->myWhere(), d.totals);
        QCOMPARE(found.keys, parts.keys);
        QCOMPARE(found.totals, parts.totals);
        QCOMPARE(found.keys, oneStatement(env, d.list, w->myWhere()));
        if (form == QLatin1String("TfrmCG_M"))
            QCOMPARE(found.keys.size(), documents);
    }
}

// Amounts of four decimals add up exactly: 20,000 lines of 12345.6789, and
// amounts of both signs, give the one exact figure in the totals bar of
// 材料采购明细 however its documents fall into parts, in the totals of a
// statement of their own, and in the totals of rows read at once.
void TestListParts::totalsAreExact_data()
{
    QTest::addColumn<QVector<double>>("amounts");
    QTest::addColumn<QString>("want");
    QTest::newRow("12345.6789") << QVector<double>{12345.6789} << "246913578";
    QTest::newRow("both signs") << QVector<double>{0.1, -0.3, 12345.6789, -9999.9999, 0.7001, 123456789.0123}
                                << QString();
}

void TestListParts::totalsAreExact()
{
    QFETCH(QVector<double>, amounts);
    QFETCH(QString, want);
    testkit::Env env;
    const int lines = 20000;
    const qint64 units = fixture::longPurchases(env, 40, lines, amounts).units;
    if (want.isEmpty())
        want = unitsText(units);
    auto w = testkit::openList(QStringLiteral("TfrmCG_MX"));
    const auto restore = qScopeGuard([] { lists::setPartKeys(0); });
    for (int keys : {0, 1, 3, 7, 16}) {
        lists::setPartKeys(keys);
        w->BitBtn1Click();
        QCOMPARE(w->recordCount(), qint64(lines));
        QCOMPARE(w->totalTexts().at(2), QStringLiteral("金额：") + want);
    }
    const lists::ListDesc &d = w->desc();
    QCOMPARE(lists::totalText(lists::runTotals(env.conn(), d.list, {{"theMoney", {}}}, {}).value(0)), want);

    // Grouped by document, read at once: the sum of the groups' sums.
    lists::Select byDoc;
    byDoc.columns = {lists::col("num", "UCG_List.theNum", "单号"), lists::col("money", "SUM(UCG_List.theMoney)", "金额")};
    byDoc.from = QStringLiteral("UCG_List");
    byDoc.groupBy = QStringLiteral("UCG_List.theNum");
    lists::LoadedRows grouped;
    grouped.setList(env.conn(), byDoc, {}, {{"money", "SUM(UCG_List.theMoney)"}});
    QCOMPARE(grouped.rowCount(), 40);
    QCOMPARE(lists::totalText(grouped.totals().value(0)), want);
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestListParts::keysSetFarApart_data()
{
    constexpr qint64 most = std::numeric_limits<qint64>::max(), least = std::numeric_limits<qint64>::min();
    QTest::addColumn<QList<qint64>>("keys");
    QTest::newRow("dense") << QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    QTest::newRow("three and the greatest key") << QList<qint64>{1, 2, 3, most};
    QTest::newRow("both ends of 64 bits") << QList<qint64>{least, least + 1, -1, 0, 1, most - 1, most};
    QTest::newRow("negative keys") << QList<qint64>{least, -4000000, -5};
    QTest::newRow("one row") << QList<qint64>{most};
    QTest::newRow("none") << QList<qint64>{};
    QTest::newRow("gaps") << QList<qint64>{1, 4001, 1000000, 1000000000000, 1000000000000000000};
}

// Material purchases whose documents, lines and flow-log rows another tool
// keyed far apart, up to both ends of 64 bits: every walk over their keys
// (the ranges themselves, 材料采购管理 and 材料采购明细 with a title sort,
// 材料流动日志 by operation in parts and by item in one read, 材料采购统计
// and 日报表's sums) gives the rows and totals of one plain statement, and
// runs at most a part and the search for the next key per row beyond what
// it runs on an empty file. Parts of three keys: dense keys make several.
void TestListParts::keysSetFarApart()
{
    QFETCH(QList<qint64>, keys);
    testkit::Env env("2024-06-30");
    const auto restore = qScopeGuard([] {
        lists::setPartKeys(0);
        lists::setPartsOnly(false);
    });
    lists::setPartKeys(3);
    const qint64 n = keys.size();
    const qint64 supplier = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 material = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 1);

    // The statements and the largest work of one statement of each read.
    struct Cost {
        quint64 statements = 0;
        qint64 instructions = 0;
    };
    auto costOf = [&](const std::function<void()> &read) {
        Cost c;
        env.conn().setWorkWatch([&](const QString &, const db::Connection::Work &w) { c.instructions = qMax(c.instructions, w.instructions); });
        const quint64 before = env.conn().statementCount();
        read();
        c.statements = env.conn().statementCount() - before;
        env.conn().setWorkWatch({});
        return c;
    };
    auto list = testkit::openList(QStringLiteral("TfrmCG_M"));
    auto lines = testkit::openList(QStringLiteral("TfrmCG_MX"));
    auto log = testkit::openList(QStringLiteral("TfrmCL_List"));
    stats::StatWindow stat(*stats::member(QStringLiteral("TfrmTJ_CG")));
    stat.groupCombo()->setEditText(QStringLiteral("供应商"));
    period::Criteria day;
    day.from = day.to = QDate(2024, 6, 30);
    day.ticked[1] = true;   // 采购
    const QVector<std::function<void()>> reads{
        [&] { list->BitBtn1Click(); },
        [&] { lines->BitBtn1Click(); },
        [&] { log->BitBtn1Click(); },
        [&] { stat.BitBtn1Click(); },
        [&] { period::collect(env.conn(), period::Kind::Day, day); },
    };
    log->panel()->checkBox(8)->setChecked(true);   // 操作名称, in parts
    lists::setPartsOnly(true);
    QVector<Cost> empty;
    for (const auto &read : reads)
        empty << costOf(read);

    // The documents saved as a clerk saves them, then keyed anew: every
    // key first moved out of the way of the new ones.
    for (qint64 i = 0; i < n; ++i)
        fixture::save(reg::Doc::CG, {{"UID", supplier}}, {{material, 1.25, double(i + 1), 1.25 * double(i + 1)}});
    for (const QString &table : {QStringLiteral("UCG"), QStringLiteral("UCG_List"), QStringLiteral("SCL_List")}) {
        QCOMPARE(env.count(table), int(n));
        env.conn().exec(QStringLiteral("UPDATE %1 SET ID = ID + 1000000000000000").arg(table));
        const QStringList old = env.rows(QStringLiteral("SELECT ID FROM %1 ORDER BY ID").arg(table));
        for (qint64 i = 0; i < n; ++i)
            env.conn().exec(QStringLiteral("UPDATE %1 SET ID = ? WHERE ID = ?").arg(table), {keys.at(i), old.at(i)});
    }

    // The log by the operation of the purchases, as its list offers it.
    log->panel()->bindLookups();
    testkit::applyFilter(*log, QStringLiteral("8=") + env.scalar(QStringLiteral("SELECT MIN(theType) FROM SCL_List")));

    // The ranges: each starts at a key there is, in order, and together
    // they hold every key once; never more ranges than rows.
    QList<qint64> covered;
    int ranges = 0;
    double shareBefore = -1;
    const quint64 turns = env.conn().turnsTaken();
    try {
        lists::forEachKeyRange(env.conn(), QStringLiteral("UCG"), [&](qint64 first, qint64 last, double share) {
            if (++ranges > n)
                throw std::runtime_error("more ranges than rows");
            QVERIFY(keys.contains(first) && first <= last && (covered.isEmpty() || first > covered.last()));
            QVERIFY2(share >= shareBefore && share <= 1, qPrintable(QString::number(share)));
            shareBefore = share;
            for (const qint64 k : std::as_const(keys))
                if (k >= first && k <= last)
                    covered << k;
        });
    } catch (const std::runtime_error &e) {
        QFAIL(e.what());
    }
    QCOMPARE(covered, keys);
    // The ranges and their searches for the next key are one action on the
    // file: its turn taken once, not once a statement.
    QCOMPARE(env.conn().turnsTaken() - turns, quint64(1));
    // The next key: a search on the key, or on the keys of one value in
    // its index.
    const QStringList search{plan(env.conn(), lists::nextKeySql(QStringLiteral("UCG")), {0}).join(' '),
                             plan(env.conn(), lists::nextKeySql(QStringLiteral("SCL_List"), QStringLiteral("(SCL_List.theType = ?)")),
                                  {QStringLiteral("x"), 0}).join(' ')};
    QVERIFY2(search.at(0).contains(QLatin1String("SEARCH TABLE UCG USING INTEGER PRIMARY KEY (rowid>?)")), qPrintable(search.at(0)));
    QVERIFY2(search.at(1).contains(QLatin1String("(theType=? AND rowid>?)")) && !search.at(1).contains(QLatin1String("TEMP B-TREE")),
             qPrintable(search.at(1)));

    // Each read as one plain statement gives it; its cost beyond the empty
    // file's bounded by the rows: a part and the search for the next key
    // per row, and a 统计's one reading of the names of its groups.
    QVector<Cost> cost;
    for (const auto &read : reads)
        cost << costOf(read);
    QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
    for (int r = 0; r < reads.size(); ++r) {
        const QString shown = QStringLiteral("read %1: %2 statements, %3 on an empty file; %4 instructions at most")
                                  .arg(r).arg(cost.at(r).statements).arg(empty.at(r).statements).arg(cost.at(r).instructions);
        QVERIFY2(cost.at(r).statements <= empty.at(r).statements + 2 * quint64(n) + 3, qPrintable(shown));
        QVERIFY2(cost.at(r).instructions < 100000, qPrintable(shown));
    }
    const QString count = lists::totalText(env.scalar(QStringLiteral("SELECT SUM(theCount) FROM UCG_List")));
    const QString money = lists::totalText(env.scalar(QStringLiteral("SELECT SUM(theMoney) FROM UCG_List")));
    QCOMPARE(testkit::column(*list, QStringLiteral("theNum")),
             env.rows(QStringLiteral("SELECT theNum FROM UCG ORDER BY theNum DESC")));
    QCOMPARE(list->totalTexts().mid(0, 3),
             (QStringList{QStringLiteral("记录：%1").arg(n), "合计数量：" + count, "合计金额：" + money}));
    QCOMPARE(lines->totalTexts().mid(0, 3), (QStringList{QStringLiteral("记录：%1").arg(n), "数量：" + count, "金额：" + money}));
    QCOMPARE(log->totalTexts().mid(0, 2), (QStringList{QStringLiteral("记录：%1").arg(n), "入库数量：" + count}));
    QCOMPARE(stat.totalTexts().mid(0, 3),
             (QStringList{QStringLiteral("记录：%1").arg(n ? 1 : 0), "数量：" + count, "金额：" + money}));
    const QVariantList sums = period::collect(env.conn(), period::Kind::Day, day).totals();
    QStringList purchases;
    for (int i = 0; i < period::measureColumns().size(); ++i)
        if (period::measureColumns().at(i).alias.startsWith(QLatin1String("CG")))
            purchases << lists::totalText(sums.at(i));
    QCOMPARE(purchases, (QStringList{QString::number(n), count, money, "0", money}));

    // A title sort of the lines, and the log of the item found in one read
    // (its rows' groups searched in the index of items by group).
    lines->headerModel()->sort(lines->headerModel()->columnIndex(QStringLiteral("theMoney")), Qt::AscendingOrder);
    QCOMPARE(testkit::column(*lines, QStringLiteral("theMoney")),
             env.rows(QStringLiteral("SELECT theMoney FROM UCG_List ORDER BY theMoney")));
    lists::setPartsOnly(false);
    log->panel()->checkBox(8)->setChecked(false);
    testkit::applyFilter(*log, QStringLiteral("1=CL000001"));
    const Cost found = costOf([&] { log->BitBtn1Click(); });
    QVERIFY2(found.instructions < 100000, qPrintable(QString::number(found.instructions)));
    QCOMPARE(log->totalTexts().mid(0, 2), (QStringList{QStringLiteral("记录：%1").arg(n), "入库数量：" + count}));
    QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
}

// Another copy of the program marks a document of 1,202 lines deleted and
// back, one save each, again and again while a line list's 查询 reads,
// each save asked for at a row the 查询 has just handed on (the test waits
// until the save has queued, so that the read stops for it before its next
// row of a new place): through every way a line list is read (an item's
// code; a name that finds 1, 200, 201 or all 2,002 items; with a range of
// dates or without; no filter), every 查询 gives the
// keys, the count and the totals one plain statement gives over the file
// with that document live, or with it deleted: no stop, nor the end of a
// part, falls inside a document. Alone, each 查询 of some items finds its
// items once (one statement of the items' boxes, two where the list is
// then read in parts of documents, whatever the parts), and its parts keep
// the read's one turn.
void TestListParts::documentsLieWhole_data()
{
    QTest::addColumn<int>("doc");
    QTest::addColumn<QString>("filter");   // "caption=text", or empty
    QTest::addColumn<bool>("dates");
    for (const reg::Doc doc : {reg::Doc::CG, reg::Doc::XS}) {
        const QString item = doc == reg::Doc::CG ? QStringLiteral("材料") : QStringLiteral("商品");
        const QString list = doc == reg::Doc::CG ? QStringLiteral("材料采购明细") : QStringLiteral("商品销售明细");
        const QString code = doc == reg::Doc::CG ? QStringLiteral("CL000001") : QStringLiteral("SP000001");
        const std::pair<QString, QString> filters[] = {
            {item + QStringLiteral("编号=") + code, QStringLiteral("by code")},
            {item + QStringLiteral("名称=独一"), QStringLiteral("a name of 1 item")},
            {item + QStringLiteral("名称=甲料"), QStringLiteral("a name of 200 items")},
            {item + QStringLiteral("名称=乙料"), QStringLiteral("a name of 201 items")},
            {item + QStringLiteral("名称=料"), QStringLiteral("a name of 2,002 items")},
            {QString(), QStringLiteral("nothing ticked")}};
        // With a range of dates too: by code, and a name of every item.
        for (const auto &[filter, name] : filters)
            for (const bool dates : {false, true})
                if (!dates || filter.endsWith(code) || filter.endsWith(QStringLiteral("=料")))
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2%3").arg(list, name, dates ? QStringLiteral(", dates") : QString())))
                        << int(doc) << filter << dates;
    }
}

void TestListParts::documentsLieWhole()
{
    QFETCH(int, doc);
    QFETCH(QString, filter);
    QFETCH(bool, dates);
    testkit::Env env;
    const reg::DocType &t = reg::get(reg::Doc(doc));
    const QString big = QStringLiteral("%1%2").arg(QLatin1String(t.prefix)).arg(2400001);
    documentsOfEveryItem(env, t, big);
    const lists::ListDesc d = detail::partnerDetail(reg::Doc(doc));
    QVector<lists::FilterValue> values(d.filters.size());
    QString column;   // the items' box the filter compares
    for (int f = 0; f < d.filters.size(); ++f) {
        const lists::Filter &p = d.filters.at(f);
        if (!filter.isEmpty() && p.caption == filter.section(QLatin1Char('='), 0, 0)) {
            values[f].ticked = true;
            values[f].text = filter.section(QLatin1Char('='), 1);
            column = p.columns.value(0);
        }
        if (dates && p.input == lists::Input::DateRange) {
            values[f].ticked = true;
            values[f].from = QDate(2024, 1, 1);
            values[f].to = QDate(2024, 12, 31);
        }
    }
    QVERIFY(filter.isEmpty() || !column.isEmpty());
    const lists::Where where = lists::buildWhere(d.filters, values);

    // One statement over the file with the document live, and deleted.
    const QString mark = QStringLiteral("UPDATE %1 SET theDel = ? WHERE theNum = ?").arg(QLatin1String(t.header));
    const QStringList live = plainList(env, d, where);
    env.conn().exec(mark, {QStringLiteral("是"), big});
    const QStringList deleted = plainList(env, d, where);
    env.conn().exec(mark, {QStringLiteral("否"), big});
    QVERIFY(live.size() > deleted.size() + 50);

    // Parts of a group of lines, or of 64 documents.
    lists::setPartKeys(64);
    const auto restore = qScopeGuard([&] {
        lists::setPartKeys(0);
        db::Connection::setGiveWayAfterMs(-1);
        env.conn().setRowWatch({});
        env.conn().setWorkWatch({});
    });

    // Alone: the items' statement runs once (twice where their lines are
    // then read in parts of documents, the items read once more for the
    // look-up in memory), and the 查询 takes its turn once for all its
    // statements, on every path.
    int itemStatements = 0, statements = 0;
    env.conn().setWorkWatch([&](const QString &sql, const db::Connection::Work &) {
        ++statements;
        if (!column.isEmpty() && sql.contains(column + QStringLiteral(" LIKE")))
            ++itemStatements;
    });
    const quint64 turns = env.conn().turnsTaken();
    QCOMPARE(shownList(lists::readKeys(env.conn(), d.list, where, d.totals)), live);
    env.conn().setWorkWatch({});
    const QString typed = filter.section(QLatin1Char('='), 1);
    const bool some = !column.isEmpty() && typed != QStringLiteral("料") && typed != QStringLiteral("乙料");
    if (!column.isEmpty())
        QVERIFY2(itemStatements >= 1 && itemStatements <= (some ? 1 : 2) && statements > (some ? 10 : 3),
                 qPrintable(QStringLiteral("%1 of %2 statements searched the items").arg(itemStatements).arg(statements)));
    QCOMPARE(env.conn().turnsTaken() - turns, quint64(1));

    // Beside the other copy: a save asked for at rows 2, 5, 20, 60, 150,
    // 400 and 1,000 of each 查询 (of all its statements), the read giving
    // way as soon as it sees it.
    QTemporaryDir folder;
    testkit::OtherRun other(QStringList{QStringLiteral("--toggler"), dm::databasePath(env.home()),
                                        QLatin1String(t.header), big, folder.path()},
                            "ready", false);
    QVERIFY2(other.ready(), "the other copy did not start");
    db::Connection::setGiveWayAfterMs(0);
    int asked = 0;
    qint64 rows = 0;
    bool queued = true;
    env.conn().setRowWatch([&](qint64) {
        ++rows;
        if (rows != 2 && rows != 5 && rows != 20 && rows != 60 && rows != 150 && rows != 400 && rows != 1000)
            return;
        QFile go(QStringLiteral("%1/go%2").arg(folder.path()).arg(++asked));
        queued = queued && go.open(QIODevice::WriteOnly);
        go.close();
        QElapsedTimer wait;
        wait.start();
        while (queued && !env.conn().saveOfAnotherWaits())
            queued = wait.elapsed() < 60000;
    });
    const quint64 gave = env.conn().gaveWay();
    int wasLive = 0, wasDeleted = 0;
    // Three 查询, and more (twenty at most) until one gave way: right after a
    // long wait for its turn a read holds the file as long as it waited, and
    // on a busy machine a short 查询 may end within that time.
    for (int run = 0; run < 3 || (run < 20 && env.conn().gaveWay() == gave); ++run) {
        rows = 0;
        const QStringList shown = shownList(lists::readKeys(env.conn(), d.list, where, d.totals));
        QVERIFY2(queued, "a save of the other copy never queued");
        QVERIFY2(shown == live || shown == deleted,
                 qPrintable(QStringLiteral("run %1: %2 keys, totals %3; live %4 keys, %5; deleted %6 keys, %7")
                                .arg(run + 1)
                                .arg(shown.size() - d.totals.size())
                                .arg(shown.mid(shown.size() - d.totals.size()).join(QLatin1Char(' ')))
                                .arg(live.size() - d.totals.size())
                                .arg(live.mid(live.size() - d.totals.size()).join(QLatin1Char(' ')))
                                .arg(deleted.size() - d.totals.size())
                                .arg(deleted.mid(deleted.size() - d.totals.size()).join(QLatin1Char(' ')))));
        (shown == live ? wasLive : wasDeleted)++;
    }
    qInfo("%d 查询 with the document live, %d with it deleted; %d saves asked for, %llu stops", wasLive, wasDeleted,
          asked, static_cast<unsigned long long>(env.conn().gaveWay() - gave));
    QVERIFY2(env.conn().gaveWay() > gave, "no read gave way to the other copy");
    QVERIFY2(other.p.state() == QProcess::Running, "the other copy ended");
}

// Right after a read in parts let its turn go for another copy's save, its
// next part runs beside that save, and takes the share of a part's keys
// the connection has found to last about as long as a save; the parts
// before it, and those once the turn is back, are whole.
void TestListParts::partBesideASaveIsShorter()
{
    testkit::Env env;
    db::Connection &c = env.conn();
    c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                          "INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, thePY, theDel) "
                          "SELECT '客户', '单位' || i, '', '', '', '', 0, 0, '', '否' FROM n"));
    db::Connection::setGiveWayAfterMs(0);   // the turn goes to a waiting save after any statement
    const auto restore = qScopeGuard([] { db::Connection::setGiveWayAfterMs(-1); });
    const double share = c.besideShare();
    QVERIFY(share > 0 && share < 1);
    std::atomic<bool> queued = false, beside = false;
    std::thread saver;
    // However the read ends, the save is let go and done.
    const auto joined = qScopeGuard([&] {
        beside = true;
        if (saver.joinable())
            saver.join();
    });
    QList<qint64> sizes;
    lists::forEachKeyRange(
        c, QStringLiteral("SUnits"),
        [&](qint64 first, qint64 last, double) {
            sizes << last - first + 1;
            if (sizes.size() == 1) {
                // Another copy's save queues behind the read's turn, and
                // writes only once the part beside it is read.
                saver = std::thread([&] {
                    db::Connection other;
                    other.setDatabase(dm::databasePath(env.home()), dm::databaseKey(env.home()));
                    db::Transaction save(other);
                    queued = true;
                    while (!beside)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    other.exec(QStringLiteral("UPDATE SUnits SET theYS = 1 WHERE ID = 1"));
                    save.commit();
                });
                while (!c.saveOfAnotherWaits())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            c.eachRow(QStringLiteral("SELECT COUNT(*) FROM SUnits WHERE ID BETWEEN ? AND ?"), {first, last},
                      [](const db::Row &) {});
            if (sizes.size() == 2) {
                // Read while the save was still to write: the save is done
                // once this part has let the file go.
                beside = true;
                saver.join();
            }
        },
        1000);
    QVERIFY(queued);
    QCOMPARE(sizes.mid(0, 3), (QList<qint64>{1000, qint64(1000 * share), 1000}));
    QCOMPARE(c.besideShare(), share * 1.25);   // the save did not wait for that part
    QCOMPARE(std::accumulate(sizes.begin(), sizes.end(), qint64(0)), qint64(4000));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--toggler") == 0)
        return toggler(argc, argv);
    QApplication app(argc, argv);
    TestListParts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_listparts.moc"
