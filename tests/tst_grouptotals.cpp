// The grouped reads in parts of the statistics windows and the summaries:
// every part planned from its header's key range under every grouping and
// criterion; exact totals through every path (the groups, the totals bar,
// the export's 合计, the summary, the line details' list) for any part
// size, also beyond 64 bits of ten-thousandths; a rename by another copy
// between two parts; and the grouping's comparison taken from the schema.
#include "lists/groupread.h"
#include "lists/listwindow.h"
#include "reports/summary.h"
#include "shell/schema/registry.h"
#include "shell/schema/schema.h"
#include "statistics/statwindow.h"
#include "tests/testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <sqlcipher/sqlite3.h>

using stats::StatWindow;

class TestGroupTotals : public QObject {
    Q_OBJECT
private slots:
    void everyPartReadsByKeyRange();
    void exactOnEveryPath_data();
    void exactOnEveryPath();
    void sumsBeyond64Bits_data();
    void sumsBeyond64Bits();
    void largestSumsShownExactly();
    void keysAtBothEndsOf64Bits();
    void renameBetweenParts_data();
    void renameBetweenParts();
    void comparisonFromTheSchema();
};

namespace {

struct Line {
    qint64 item;
    double count, money;
};

// Writes a document straight into its header and first line table (a
// production: its material lines), numbered `num`; `partner` 0 for none.
void insertDoc(db::Connection &c, reg::Doc doc, const QString &num, const QString &date, qint64 partner,
               const QString &handler, const QVector<Line> &lines, bool deleted = false)
{
    const reg::DocType &t = reg::get(doc);
    double count = 0, money = 0;
    for (const Line &l : lines) {
        count += l.count;
        money += l.money;
    }
    const QString header = reg::qs(t.header);
    const QStringList columns = schema::table(header)->columnNames();
    QStringList names{"theNum", "theDel", "myDate", "theDate"};
    db::Params values{num, deleted ? "是" : "否", date, date};
    auto add = [&](const char *column, const QVariant &v) {
        if (columns.contains(QLatin1String(column))) {
            names << QLatin1String(column);
            values << v;
        }
    };
    add("UID", partner);
    add("theJSR", handler);
    add("theCK", handler);
    add("theCount", db::roundMoney(count));
    add("theMoney", db::roundMoney(money));
    add("CLCount", db::roundMoney(count));
    add("CLMoney", db::roundMoney(money));
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << "?";
    c.exec(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(header, names.join(", "), marks.join(", ")), values);
    if (!t.lines[0])
        return;
    int bh = 0;
    for (const Line &l : lines)
        c.exec(QString("INSERT INTO %1 (theNum, theID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 1, ?, ?, ?)")
                   .arg(reg::qs(t.lines[0])),
               {num, l.item, l.count, l.money, ++bh});
}

// Ten-thousandths as the decimal they stand for, as a figure shows it.
QString decimal(__int128 units)
{
    const bool negative = units < 0;
    if (negative)
        units = -units;
    QString whole;
    for (__int128 w = units / 10000; whole.isEmpty() || w > 0; w /= 10)
        whole.prepend(QChar('0' + int(w % 10)));
    QString frac = QString::number(int(units % 10000)).rightJustified(4, '0');
    while (frac.endsWith('0'))
        frac.chop(1);
    const QString text = frac.isEmpty() ? whole : whole + '.' + frac;
    return negative && text != "0" ? '-' + text : text;
}

QString unitsOf(const QString &expr)
{
    return QString("SUM(CAST(ROUND((%1) * 10000) AS INTEGER))").arg(expr);
}

// A statement's value of ten-thousandths (a sum of units) as a figure.
QString figure(testkit::Env &env, const QString &sql, const db::Params &params = {})
{
    const QString v = env.scalar(sql, params);
    return v.isEmpty() ? QString() : decimal(v.toLongLong());
}

// The groups of a statistics window as "group|figure|figure…", sorted.
QStringList shownGroups(const StatWindow &w)
{
    QStringList out;
    const auto *m = w.headerModel();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells{testkit::folded(m->data(m->index(r, 0)).toString())};
        for (int c = 1; c < m->columnCount(); ++c)
            cells << db::valueToText(m->data(m->index(r, c), Qt::EditRole));
        out << cells.join('|');
    }
    out.sort();
    return out;
}

// The same groups from one plain statement over every line, each measure a
// sum of whole ten-thousandths.
QStringList plainGroups(testkit::Env &env, const StatWindow &w)
{
    lists::Select one = w.desc().list;
    one.partTable.clear();
    for (int c = 1; c < one.columns.size(); ++c) {
        QString &e = one.columns[c].expr;
        if (!e.startsWith("SUM(") || !e.endsWith(')'))
            qFatal("not a sum: %s", qPrintable(e));
        e = unitsOf(e.mid(4, e.size() - 5));
    }
    QStringList out;
    for (const QString &row : env.rows(lists::selectSql(one, w.myWhere()), w.myWhere().params)) {
        QStringList cells = row.split('|');
        cells[0] = testkit::folded(cells[0]);
        for (int c = 1; c < cells.size(); ++c)
            cells[c] = decimal(cells[c].toLongLong());
        out << cells.join('|');
    }
    out.sort();
    return out;
}

// What a part's plan does wrong: "" when it starts at the header's key
// range, scans no table and reaches the lines (if any) by number.
QString planFault(testkit::Env &env, const QString &sql, db::Params params, const QString &header, const QString &lines)
{
    params << 1 << 2;
    QStringList details;
    for (const QString &row : env.rows("EXPLAIN QUERY PLAN " + sql, params))
        details << row.section('|', 3);
    const QString plan = details.join(" / ") + "\n  of " + sql;
    if (details.value(0) != "SEARCH TABLE " + header + " USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)")
        return "not from the key range: " + plan;
    for (const QString &d : std::as_const(details))
        if (d.startsWith("SCAN"))
            return "a scan: " + plan;
    if (!lines.isEmpty()) {
        bool byNumber = false;
        for (const QString &d : std::as_const(details))
            byNumber = byNumber || (d.startsWith("SEARCH TABLE " + lines + " USING COVERING INDEX ") && d.endsWith("(theNum=?)"));
        if (!byNumber)
            return "lines not by number: " + plan;
    }
    return QString();
}

// Documents of every type with lines, partners and items, some of them
// deleted, so that the planner has rows (and, after ANALYZE, figures): a
// business's few dozen partners and items, more documents, more lines.
void seedEveryType(testkit::Env &env)
{
    db::Transaction tx(env.conn());
    QVector<qint64> partners, materials, products;
    for (int i = 1; i <= 40; ++i) {
        partners << env.addPartner(QString("往来%1").arg(i));
        materials << env.addItem("UCL", QString("CL%1").arg(i, 6, 10, QChar('0')), QString("材料%1").arg(i));
        products << env.addItem("USP", QString("SP%1").arg(i, 6, 10, QChar('0')), QString("商品%1").arg(i));
    }
    for (const reg::DocType &t : reg::docTypes())
        for (int d = 0; d < 80; ++d) {
            const QVector<qint64> &items = t.itemSide == reg::Side::Product ? products : materials;
            QVector<Line> lines;
            for (int l = 0; l <= d % 6; ++l)
                lines << Line{items.at((d + 7 * l) % items.size()), 1.5 + l, 2.25 * (l + 1)};
            insertDoc(env.conn(), t.doc(), QString("%1%2").arg(reg::qs(t.code)).arg(d, 6, 10, QChar('0')),
                      QDate(2024, 1, 1).addDays(d).toString("yyyy-MM-dd"), partners.at(d % partners.size()), "店小二",
                      lines, d % 9 == 4);
        }
    tx.commit();
}

} // namespace

// Under every grouping its combo offers, with no criterion and with every
// one, each part of a statistics window's 统计 (and of a summary's
// quantities, with and without 营业日期) starts at the header's key range
// and reaches its lines by number; the names of a two-stage grouping are
// read from their own table alone. No part scans a table, whatever the
// planner knows of the file: before ANALYZE and after it.
void TestGroupTotals::everyPartReadsByKeyRange()
{
    testkit::Env env("2024-02-29");
    seedEveryType(env);
    for (const bool analyzed : {false, true}) {
        if (analyzed)
            env.conn().exec("ANALYZE");
        for (const summary::Side side : {summary::Side::Material, summary::Side::Product})
            for (const bool ticked : {false, true}) {
                lists::FilterValue period;
                period.ticked = ticked;
                period.from = QDate(2024, 1, 10);
                period.to = QDate(2024, 1, 20);
                for (const summary::LineQuantity &q : summary::info(side).quantities) {
                    const reg::DocType &t = reg::get(q.doc);
                    const lists::Where where = summary::periodWhere(q, period);
                    const QString fault = planFault(env, lists::partSql(summary::lineSum(q), where), where.params,
                                                    reg::qs(t.header), reg::qs(t.lines[q.lineTable]));
                    QVERIFY2(fault.isEmpty(), qPrintable(QString::fromUtf8(summary::info(side).form) + " "
                                                         + QString::fromUtf8(q.caption) + ": " + fault));
                }
            }
        for (const stats::Member &m : stats::members())
            for (const bool ticked : {false, true}) {
                const reg::DocType &t = reg::get(m.doc);
                const QString lines = m.measures == stats::Measures::Lines ? reg::qs(t.lines[0]) : QString();
                StatWindow w(m);
                if (ticked)
                    for (int i = 0; i < w.panel()->count(); ++i)
                        w.panel()->checkBox(i)->setChecked(true);
                for (int i = 0; i < w.groupCombo()->count(); ++i) {
                    const QString item = w.groupCombo()->itemText(i);
                    const QString what = QString("%1%2%3 by %4: ")
                                             .arg(m.form, ticked ? ", every criterion" : "", analyzed ? ", analyzed" : "", item);
                    w.groupCombo()->setCurrentIndex(i);
                    w.BitBtn1Click();
                    QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(what + env.messages.last()));
                    QCOMPARE(w.myGroupCap(), item);
                    const lists::Select &s = w.desc().list;
                    QCOMPARE(s.partTable, reg::qs(t.header));
                    const QString fault = planFault(env, lists::partSql(s, w.myWhere()), w.myWhere().params, s.partTable, lines);
                    QVERIFY2(fault.isEmpty(), qPrintable(what + fault));
                    if (s.preKey.isEmpty())
                        continue;
                    // The names: their own table alone, by key or by a range of keys.
                    db::Params keys;
                    for (int k = 0; k < lists::kNameKeys; ++k)
                        keys << k + 1;
                    for (const QString &row : env.rows("EXPLAIN QUERY PLAN " + lists::namesSql(s, lists::Names::ByKey), keys)) {
                        const QString d = row.section('|', 3);
                        QVERIFY2((d + ' ').contains(" TABLE " + s.preTable + " ") || d.startsWith("EXECUTE LIST SUBQUERY"),
                                 qPrintable(what + d));
                    }
                    const QStringList range = env.rows("EXPLAIN QUERY PLAN " + lists::namesSql(s, lists::Names::Range), {1, 2});
                    QCOMPARE(what + range.join(" / ").section('|', 3),
                             what + "SEARCH TABLE " + s.preTable + " USING INTEGER PRIMARY KEY (rowid>? AND rowid<?)");
                }
            }
    }
}

void TestGroupTotals::exactOnEveryPath_data()
{
    QTest::addColumn<QString>("lines");
    QTest::newRow("20000 of 12345.6789") << "20000 of 12345.6789";
    QTest::newRow("mixed signs") << "mixed signs";
}

// One set of purchase lines through every path that adds it up: the groups
// and the totals bar of 材料采购统计 under several groupings, its export's
// 合计, 材料汇总统计's 采购数量 and its 合计, and the totals of 材料采购明细:
// each figure exactly a plain sum of whole ten-thousandths, however the
// documents fall into parts. 20,000 lines of 12345.6789 add up to
// 246,913,578 exactly.
void TestGroupTotals::exactOnEveryPath()
{
    QFETCH(QString, lines);
    testkit::Env env("2024-06-30");
    const qint64 partners[] = {env.addPartner("宏达五金", "供应商"), env.addPartner("华丰", "供应商"),
                               env.addPartner("Alpha", "供应商")};
    const qint64 items[] = {env.addItem("UCL", "CL000001", "钢板"), env.addItem("UCL", "CL000002", "螺丝"),
                            env.addItem("UCL", "CL000003", "Bolt")};
    const char *handlers[] = {"店小二", "Li", "LI"};
    {
        db::Transaction tx(env.conn());
        if (lines.startsWith("20000")) {
            for (int d = 0; d < 200; ++d)
                insertDoc(env.conn(), reg::Doc::CG, QString("CG%1").arg(d, 6, 10, QChar('0')),
                          QDate(2024, 1, 1).addDays(d % 90).toString("yyyy-MM-dd"), partners[d % 3],
                          QString::fromUtf8(handlers[d % 3]),
                          QVector<Line>(100, Line{items[d % 3], 12345.6789, 12345.6789}));
        } else {
            // Amounts of both signs that no double adds up exactly, some
            // of them in deleted documents.
            const double values[] = {0.1, 0.2, -0.3, 12345.6789, -9999.9999, 0.0001, -0.0001, 7654321.1234,
                                     -7654321.1233, 33.3333, 66.6667, -0.7, 1.1, 2.2, -3.3, 99999.9999};
            int v = 0;
            for (int d = 0; d < 37; ++d) {
                QVector<Line> ls;
                for (int l = 0; l <= d % 7; ++l, ++v)
                    ls << Line{items[(d + l) % 3], values[v % 16], values[(v * 5 + 3) % 16]};
                insertDoc(env.conn(), reg::Doc::CG, QString("CG%1").arg(d, 6, 10, QChar('0')),
                          QDate(2023, 11, 20).addDays(d * 3).toString("yyyy-MM-dd"), partners[d % 3],
                          QString::fromUtf8(handlers[d % 3]), ls, d % 8 == 5);
            }
        }
        tx.commit();
    }
    const QString live = " FROM UCG_List L INNER JOIN UCG H ON L.theNum = H.theNum INNER JOIN SUnits P ON H.UID = P.ID "
                         "INNER JOIN UCL I ON L.theID = I.ID WHERE H.theDel = '否'";
    const QString count = figure(env, "SELECT " + unitsOf("L.theCount") + live),
                  money = figure(env, "SELECT " + unitsOf("L.theMoney") + live);
    if (lines.startsWith("20000"))
        QCOMPARE(money, QStringLiteral("246913578"));

    rt.theCompany = QStringLiteral("星辰机械");
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/合计.xlsx";
    QStringList plainPerItem;
    for (const QString &row : env.rows("SELECT I.theNum, " + unitsOf("L.theCount") + live + " GROUP BY I.ID ORDER BY I.ID DESC"))
        plainPerItem << row.section('|', 0, 0) + ':' + decimal(row.section('|', 1).toLongLong());

    auto restore = qScopeGuard([] { lists::setPartKeys(0); });
    for (const int keys : {0, 1, 2, 3, 4, 5}) {
        lists::setPartKeys(keys);
        const QString parts = keys ? QString("parts of %1: ").arg(keys) : QString("parts of the default size: ");
        StatWindow w(*stats::member("TfrmTJ_CG"));
        for (const char *group : {"供应商", "经手人", "采购日期", "采购月份", "材料名称", "单号"}) {
            const QString at = parts + QString::fromUtf8(group) + ": ";
            w.groupCombo()->setEditText(QString::fromUtf8(group));
            w.BitBtn1Click();
            QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(at + env.messages.last()));
            QCOMPARE(at + w.myGroupCap(), at + QString::fromUtf8(group));
            QCOMPARE(at + shownGroups(w).join(", "), at + plainGroups(env, w).join(", "));
            QCOMPARE(at + w.totalTexts().mid(1, 2).join(", "), at + "数量：" + count + ", 金额：" + money);
            QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
            const xlsx::Sheet s = testkit::readBack(path);
            QCOMPARE(at + s.text(s.lastRow, 0), at + "合计");
            QCOMPARE(at + testkit::shownFigure(s, s.lastRow, 2) + ' ' + testkit::shownFigure(s, s.lastRow, 3), at + count + ' ' + money);
        }

        // 材料汇总统计: each item's 采购数量 and their 合计.
        TfrmBB_CL d;
        QCOMPARE(d.myRun(path), lists::ExportResult::Written);
        const xlsx::Sheet s = testkit::readBack(path);
        QStringList perItem;
        for (int r = 2; r < s.lastRow; ++r)
            perItem << s.text(r, 2) + ':' + testkit::shownFigure(s, r, 9);
        QCOMPARE(parts + perItem.join(", "), parts + plainPerItem.join(", "));
        QCOMPARE(parts + s.text(s.lastRow, 0) + ' ' + testkit::shownFigure(s, s.lastRow, 9), parts + "合计 " + count);
    }

    // 材料采购明细: the list's own totals of the same lines.
    auto list = testkit::openList(QStringLiteral("TfrmCG_MX"));
    list->BitBtn1Click();
    QCOMPARE(db::valueToText(list->totals().value(0)), count);
    QCOMPARE(db::valueToText(list->totals().value(1)), money);
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestGroupTotals::sumsBeyond64Bits_data()
{
    QTest::addColumn<int>("keys");
    QTest::newRow("both documents in one part") << 0;
    QTest::newRow("a part for each") << 1;
}

// Lines of the largest amounts a field takes, so many in one document
// that their ten-thousandths leave the engine's 64-bit sum (which refuses
// them with a statement error): that part is added up line by line,
// exactly as the list does, and so is a list's totals read by a statement
// of its own. The grid and the totals bar draw the figure whole.
void TestGroupTotals::sumsBeyond64Bits()
{
    QFETCH(int, keys);
    testkit::Env env("2024-06-30");
    const qint64 partner = env.addPartner("宏达五金", "供应商"), item = env.addItem("UCL", "CL000001", "钢板");
    const double big = 68719476736.0;   // 2^36, below the field's 10^11
    {
        db::Transaction tx(env.conn());
        for (int d = 0; d < 2; ++d)
            insertDoc(env.conn(), reg::Doc::CG, QString("CG%1").arg(d), "2024-06-01", partner, "店小二",
                      QVector<Line>(16384, Line{item, 1, big}));
        tx.commit();
    }
    // The engine refuses them by the result code of a statement error
    // (its words are no contract).
    try {
        env.scalar("SELECT " + unitsOf("theMoney") + " FROM UCG_List");
        QFAIL("the engine added them up");
    } catch (const db::Error &e) {
        QCOMPARE(e.code(), SQLITE_ERROR);
        QVERIFY(lists::sumOverflowed(e));
    }
    QVERIFY(!lists::sumOverflowed(db::Error("integer overflow", QString(), SQLITE_BUSY)));
    const QString money = QStringLiteral("2251799813685248");   // 32768 * 2^36

    lists::setPartKeys(keys);
    auto restore = qScopeGuard([] { lists::setPartKeys(0); });
    StatWindow w(*stats::member("TfrmTJ_CG"));
    w.resize(900, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    for (const char *group : {"供应商", "采购日期"}) {
        w.groupCombo()->setEditText(QString::fromUtf8(group));
        w.BitBtn1Click();
        QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
        QCOMPARE(w.headerModel()->rowCount(), 1);
        QCOMPARE(db::valueToText(w.headerModel()->data(w.headerModel()->index(0, 2), Qt::EditRole)), money);
        QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：1", "数量：32768", "金额：" + money}));
        // Drawn whole, in the grid and in the totals bar.
        QCOMPARE(testkit::cutFigures(*w.headerGrid()).join(", "), QString());
        QCOMPARE(testkit::cutTotals(w).join(", "), QString());
    }
    auto list = testkit::openList(QStringLiteral("TfrmCG_MX"));
    list->BitBtn1Click();
    QCOMPARE(db::valueToText(list->totals().value(1)), money);

    // The totals read of a list by a statement of its own: the lines added
    // up one by one once the statement's sum is refused.
    lists::Select lines;
    lines.from = QStringLiteral("UCG_List");
    lines.columns = {lists::col("theCount", "UCG_List.theCount", "数量"), lists::col("theMoney", "UCG_List.theMoney", "金额")};
    const QVariantList totals = lists::runTotals(env.conn(), lines, {{"theCount", {}}, {"theMoney", {}}}, lists::Where{});
    QCOMPARE(db::valueToText(totals.value(0)) + ' ' + db::valueToText(totals.value(1)), "32768 " + money);
    QVERIFY(env.messages.boxes.isEmpty());
}

// The largest sums a list reaches under the number rule: documents of up
// to 99,999,999,999.9999 each (quantity and amount), by the thousand. Every
// figure is its exact decimal, where the double nearest it prints other
// digits (three of the groups share one double): the groups of 材料采购统计
// and its totals bar, drawn whole; the export's groups and 合计 (a figure of more than 15 digits as its digits, which a
// spreadsheet's number would round); 材料汇总统计's 采购数量 and 合计; and
// the totals bar and export of 材料采购明细.
void TestGroupTotals::largestSumsShownExactly()
{
    testkit::Env env("2024-06-30");
    const double most = 99999999999.9999;
    const struct {
        const char *partner, *item;
        QVector<double> amounts;
        const char *sum;
    } sets[] = {
        {"Alpha", "CL000001", QVector<double>(60, most), "5999999999999.994"},
        {"Beta", "CL000002", QVector<double>(60, most) << 0.0001, "5999999999999.9941"},
        {"Delta", "CL000003", QVector<double>(1000, 12345678901.2347), "12345678901234.7"},
        {"Gamma", "CL000004", QVector<double>(59, most) << 99999999999.9998, "5999999999999.9939"},
        {"Omega", "CL000005", QVector<double>(1000, most), "99999999999999.9"},
    };
    const QString all = QStringLiteral("130345678901234.582");
    QStringList groups, perItem;
    {
        db::Transaction tx(env.conn());
        int n = 0;
        for (const auto &set : sets) {
            const qint64 partner = env.addPartner(set.partner, "供应商");
            const qint64 item = env.addItem("UCL", set.item, set.item);
            for (const double x : set.amounts)
                insertDoc(env.conn(), reg::Doc::CG, QString("CG%1").arg(++n, 6, 10, QChar('0')), "2024-06-01",
                          partner, "店小二", {Line{item, x, x}});
            groups << QString("%1|%2|%2").arg(testkit::folded(set.partner), set.sum);
            perItem << QString("%1:%2").arg(set.item, set.sum);
        }
        tx.commit();
    }
    std::reverse(perItem.begin(), perItem.end());   // the summary: newest item first
    QVERIFY(db::valueToText(60 * most) != "5999999999999.994");   // a double would not show it

    rt.theCompany = QStringLiteral("星辰机械");
    QDir().mkpath(env.home() + "Export");
    const QString path = env.home() + "Export/最大.xlsx";
    StatWindow w(*stats::member("TfrmTJ_CG"));
    w.resize(700, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.groupCombo()->setEditText(QStringLiteral("供应商"));
    w.BitBtn1Click();
    QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
    QCOMPARE(shownGroups(w), groups);
    QCOMPARE(w.totalTexts().mid(1, 2), (QStringList{"数量：" + all, "金额：" + all}));
    QCOMPARE(testkit::cutFigures(*w.headerGrid()).join(", "), QString());
    QCOMPARE(testkit::cutTotals(w).join(", "), QString());

    // The export: the groups in the grid's order, then 合计.
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    xlsx::Sheet sheet = testkit::readBack(path);
    QStringList exported;
    for (int r = 2; r < sheet.lastRow; ++r)
        exported << sheet.text(r, 1) + '|' + testkit::shownFigure(sheet, r, 2) + '|' + testkit::shownFigure(sheet, r, 3);
    QCOMPARE(exported.join(", ").toLower(), groups.join(", "));
    QCOMPARE(sheet.text(sheet.lastRow, 0) + ' ' + testkit::shownFigure(sheet, sheet.lastRow, 2) + ' ' + testkit::shownFigure(sheet, sheet.lastRow, 3),
             "合计 " + all + ' ' + all);
    QVERIFY(sheet.cell(4, 3).isNumber);   // 15 digits: a number
    QVERIFY(sheet.cell(5, 3).isText);     // 17 digits: its digits

    // 材料汇总统计: each item's 采购数量, and their 合计.
    TfrmBB_CL d;
    QCOMPARE(d.myRun(path), lists::ExportResult::Written);
    sheet = testkit::readBack(path);
    QStringList summed;
    for (int r = 2; r < sheet.lastRow; ++r)
        summed << sheet.text(r, 2) + ':' + testkit::shownFigure(sheet, r, 9);
    QCOMPARE(summed, perItem);
    QCOMPARE(sheet.text(sheet.lastRow, 0) + ' ' + testkit::shownFigure(sheet, sheet.lastRow, 9), "合计 " + all);

    // 材料采购明细: its totals bar and its export's 合计 over the lines.
    auto list = testkit::openList(QStringLiteral("TfrmCG_MX"));
    list->resize(1200, 500);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list.get()));
    list->BitBtn1Click();
    QVERIFY2(list->totalTexts().contains("数量：" + all) && list->totalTexts().contains("金额：" + all),
             qPrintable(list->totalTexts().join(", ")));
    QCOMPARE(testkit::cutTotals(*list).join(", "), QString());
    QCOMPARE(list->myExcel(path), lists::ExportResult::Written);
    sheet = testkit::readBack(path);
    QCOMPARE(sheet.text(sheet.lastRow, 0), QStringLiteral("合计"));
    QStringList totals;
    for (int c = 1; c < 60; ++c)
        if (!sheet.text(sheet.lastRow, c).isEmpty())
            totals << testkit::shownFigure(sheet, sheet.lastRow, c);
    QCOMPARE(totals, (QStringList{all, all}));
    QVERIFY(env.messages.boxes.isEmpty());
}

// Partners and items whose keys another tool set at both ends of 64 bits
// (and one between): a grouping by their names, which reads the names of
// the keys it found in ranges of keys, shows each group with its exact
// sums, as one plain statement does.
void TestGroupTotals::keysAtBothEndsOf64Bits()
{
    testkit::Env env("2024-06-30");
    constexpr qint64 least = std::numeric_limits<qint64>::min(), most = std::numeric_limits<qint64>::max();
    const qint64 keys[] = {least, 7, most};
    const char *partners[] = {"宏达五金", "华丰", "Alpha"}, *items[] = {"钢板", "螺丝", "Bolt"};
    {
        db::Transaction tx(env.conn());
        for (int i = 0; i < 3; ++i) {
            env.conn().exec("UPDATE SUnits SET ID = ? WHERE ID = ?", {keys[i], env.addPartner(partners[i], "供应商")});
            env.conn().exec("UPDATE UCL SET ID = ? WHERE ID = ?",
                            {keys[i], env.addItem("UCL", QString("CL%1").arg(i + 1, 6, 10, QChar('0')), items[i])});
        }
        for (int d = 0; d < 6; ++d)
            insertDoc(env.conn(), reg::Doc::CG, QString("CG%1").arg(d, 6, 10, QChar('0')), "2024-06-01", keys[d % 3],
                      "店小二", {Line{keys[(d + 1) % 3], 1.5 * d, 12345.6789}, Line{keys[d % 3], 2, -0.0001}});
        tx.commit();
    }
    StatWindow w(*stats::member("TfrmTJ_CG"));
    for (const char *group : {"供应商", "材料名称"}) {
        w.groupCombo()->setEditText(QString::fromUtf8(group));
        w.BitBtn1Click();
        QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
        QCOMPARE(shownGroups(w).size(), 3);
        QCOMPARE(shownGroups(w), plainGroups(env, w));
    }
}

void TestGroupTotals::renameBetweenParts_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("rename");   // what the other copy changes after the second part
    QTest::addColumn<QStringList>("rows");
    // Partners 宏达 (documents 1, 3, 5), 华丰 and another 华丰 (2 and 4);
    // items 钢板 (1, 4), 螺丝 (2, 5) and another 钢板 (3).
    QTest::newRow("nothing renamed, two partners of one name")
        << "供应商" << "" << QStringList{"华丰|10|10", "宏达|21|21"};
    QTest::newRow("a partner renamed") << "供应商" << "UPDATE SUnits SET theName = '宏达五金' WHERE theName = '宏达'"
                                      << QStringList{"华丰|10|10", "宏达五金|21|21"};
    QTest::newRow("a partner renamed to another's name")
        << "供应商" << "UPDATE SUnits SET theName = '宏达' WHERE ID = (SELECT MIN(ID) FROM SUnits WHERE theName = '华丰')"
        << QStringList{"华丰|8|8", "宏达|23|23"};
    QTest::newRow("an item renamed") << "材料名称" << "UPDATE UCL SET theName = '冷轧板' WHERE theNum = 'CL000001'"
                                    << QStringList{"冷轧板|9|9", "螺丝|18|18", "钢板|4|4"};
    QTest::newRow("an item's unit changed") << "单位" << "UPDATE UCL SET theUnit = '张' WHERE theNum = 'CL000002'"
                                           << QStringList{"张|31|31"};
}

// Another copy renames a partner or an item between two parts of a 统计
// (parts of one document): its documents make one group under the name it
// has when the last part is in; records of one name make one group.
void TestGroupTotals::renameBetweenParts()
{
    QFETCH(QString, group);
    QFETCH(QString, rename);
    QFETCH(QStringList, rows);
    testkit::Env env("2024-06-30");
    const qint64 hd = env.addPartner("宏达", "供应商"), hf = env.addPartner("华丰", "供应商"),
                 hf2 = env.addPartner("华丰", "供应商");
    const qint64 plate = env.addItem("UCL", "CL000001", "钢板"), screw = env.addItem("UCL", "CL000002", "螺丝"),
                 plate2 = env.addItem("UCL", "CL000003", "钢板");
    env.conn().exec("UPDATE UCL SET theUnit = '张'");
    env.conn().exec("UPDATE UCL SET theUnit = '个' WHERE ID = ?", {screw});
    const std::pair<qint64, qint64> docs[] = {{hd, plate}, {hf, screw}, {hd, plate2}, {hf2, plate}, {hd, screw}};
    int n = 0;
    for (const auto &[partner, item] : docs) {
        const double k = 1 << n;
        insertDoc(env.conn(), reg::Doc::CG, QString("CG%1").arg(++n), "2024-06-01", partner, "店小二", {{item, k, k}});
    }
    testkit::OtherCopy other;
    int parts = 0;
    lists::setPartKeys(1);
    lists::setAfterPart([&] {
        if (++parts == 2 && !rename.isEmpty())
            other.conn().exec(rename);
    });
    auto restore = qScopeGuard([] {
        lists::setPartKeys(0);
        lists::setAfterPart({});
    });
    StatWindow w(*stats::member("TfrmTJ_CG"));
    w.groupCombo()->setEditText(group);
    w.BitBtn1Click();
    QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.last()));
    QCOMPARE(parts, 5);
    QCOMPARE(shownGroups(w), rows);
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{QString("记录：%1").arg(rows.size()), "数量：31", "金额：31"}));
}

// Each grouping compares as the schema describes its column, which is how
// the file compares it; a grouping whose comparison cannot be known is
// refused, never merged by a guess.
void TestGroupTotals::comparisonFromTheSchema()
{
    testkit::Env env;
    sqlite3 *h = env.conn().handle();
    // What the file declares of a column: "NOCASE" or "BINARY".
    auto declared = [&](const QString &table, const QString &column) {
        const char *type = nullptr, *collation = nullptr;
        int notNull = 0, primary = 0, autoinc = 0;
        if (sqlite3_table_column_metadata(h, "main", table.toUtf8().constData(), column.toUtf8().constData(), &type,
                                          &collation, &notNull, &primary, &autoinc) != SQLITE_OK)
            return QString();
        return QString::fromLatin1(collation);
    };
    auto expected = [](const QString &collation) {
        return collation == "NOCASE" ? lists::Collation::NoCase
               : collation == "BINARY" ? lists::Collation::Binary
                                       : lists::Collation::Unknown;
    };
    for (const schema::Table &t : schema::tables()) {
        const QStringList columns = t.columnNames() << "ID";
        for (const QString &c : columns)
            QVERIFY2(lists::collationOf(t.name, c) == expected(declared(t.name, c)), qPrintable(t.name + "." + c));
    }
    QCOMPARE(lists::collationOf("UCG", "noSuchColumn"), lists::Collation::Unknown);
    QCOMPARE(lists::collationOf("noSuchTable", "theNum"), lists::Collation::Unknown);

    static const QRegularExpression column("^(\\w+)\\.(\\w+)$");
    for (const stats::Member &m : stats::members())
        for (stats::Group g : m.groups) {
            if (g == stats::Group::None)
                continue;
            const stats::GroupItem item = stats::groupItem(m, g);
            const QString what = QString::fromLatin1(m.form) + " " + item.caption + " " + item.expr;
            QVERIFY2(item.collation != lists::Collation::Unknown, qPrintable(what));
            if (const auto match = column.match(item.expr); match.hasMatch())
                QVERIFY2(item.collation == expected(declared(match.captured(1), match.captured(2))), qPrintable(what));
            else
                QVERIFY2(item.collation == lists::Collation::Binary, qPrintable(what));   // a function's text
        }
    for (summary::Side side : {summary::Side::Material, summary::Side::Product})
        for (const summary::LineQuantity &q : summary::info(side).quantities)
            QCOMPARE(summary::lineSum(q).columns.first().collation, lists::Collation::Binary);

    // Without a known comparison the groups are not read.
    for (const stats::Member &m : stats::members()) {
        lists::Select s = stats::describe(m).list;
        s.columns[0].collation = lists::Collation::Unknown;
        QVERIFY_THROWS_EXCEPTION(db::Error, lists::readGroups(env.conn(), s, {}, {}));
    }
    StatWindow w(*stats::member("TfrmTJ_XS"));
    w.BitBtn1Click();
    QVERIFY(env.messages.boxes.isEmpty());
}

QTEST_MAIN(TestGroupTotals)
#include "tst_grouptotals.moc"
