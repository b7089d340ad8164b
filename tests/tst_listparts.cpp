// The 查询 of a keyed list reads its keys, count and totals in parts of
// documents: every part is planned from its key range whatever the window
// and the filter; the parts give the keys in the order one statement gives
// them, and the same count and totals, however the documents fall into
// parts; and the totals are exact on every path a list window has.
#include "documents/detail/linedetail.h"
#include "lists/groupread.h"
#include "lists/keyranges.h"
#include "lists/listcursor.h"
#include "lists/listkeys.h"
#include "lists/listwindow.h"
#include "lists/sum.h"
#include "shell/forms.h"
#include "tests/longpurchases.h"
#include "tests/testkit.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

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

// The plan of a statement, a line per step.
QStringList plan(db::Connection &conn, const QString &sql, const db::Params &params)
{
    db::Query q(conn);
    q.open(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
    QStringList steps;
    for (int r = 0; r < q.recordCount(); ++r)
        steps << q.text(r, q.columnCount() - 1);
    return steps;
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
    for (const QString &step : {QStringLiteral("T"), QStringLiteral("F")})
        for (int i = 0; i < n; ++i) {
            const QString num = step == QLatin1String("T")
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

} // namespace

void TestListParts::initTestCase()
{
    forms::registerAll();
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
            const QStringList steps = plan(env.conn(), lists::foundSql(d.list, where, d.totals), where.params);
            const QString shown = QStringLiteral("%1, pair %2 %3:\n  ").arg(form).arg(f).arg(filter.caption)
                                  + steps.join(QStringLiteral("\n  "));
            QVERIFY2(lists::findsByIndex(env.conn(), d.list, where, d.totals) == expected,
                     qPrintable(shown + (expected ? QStringLiteral("\n  (expected a search)") : QString())));
            if (!expected || master) {
                ++walked;
                continue;
            }
            ++indexed;
            // Some step searches; no step scans a table of the list but the
            // items' or the partners', the index of the numbers, or the
            // groups of lines through which the lines of some items are
            // searched.
            QVERIFY2(!steps.filter(QRegularExpression(QStringLiteral("^SEARCH (TABLE )?\\w+ USING"))).isEmpty(),
                     qPrintable(shown));
            for (const QString &step : steps)
                if (step.startsWith(QLatin1String("SCAN")))
                    QVERIFY2(step.contains(QRegularExpression(
                                 QStringLiteral("^SCAN (TABLE )?(UCL|USP|SUnits|theGroups)$|_theNum$|^SCAN SUBQUERY"))),
                             qPrintable(shown));
        }
    }
    QVERIFY2(indexed > 250 && walked > 100, qPrintable(QStringLiteral("%1 %2").arg(indexed).arg(walked)));
}

// Parts of one to five documents (or rows of a log) give the keys in the
// order of one statement, and the count and totals of one part; so does
// the one read through the filter's indexes, whole or given up at once.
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
        d = lists::partnerDetail(reg::Doc::CG);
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
        lists::resetFoundReadSteps();
    });
    lists::setFoundReadSteps(-1);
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
    for (const int ms : {1 << 30, 0}) {
        lists::setFoundReadSteps(ms);
        const lists::ListKeys found = lists::readKeys(env.conn(), d.list, where, d.totals);
        QCOMPARE(found.keys, whole.keys);
        QCOMPARE(found.totals, whole.totals);
    }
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
    const auto restore = qScopeGuard([] { lists::resetFoundReadSteps(); });
    for (const QString &form : {QStringLiteral("TfrmCG_M"), QStringLiteral("TfrmCG_MX")}) {
        auto w = testkit::openList(form);
        testkit::applyFilter(*w, QStringLiteral("0=") + typed);
        w->BitBtn1Click();
        const lists::ListDesc &d = w->desc();
        lists::setFoundReadSteps(-1);
        const lists::ListKeys parts = lists::readKeys(env.conn(), d.list, w->myWhere(), d.totals);
        lists::setFoundReadSteps(1 << 30);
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

QTEST_MAIN(TestListParts)
#include "tst_listparts.moc"
