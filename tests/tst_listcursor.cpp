// A list shows what its 查询 found while another copy of the program
// writes to the same file between the 查询 and the scrolling, the title
// sort or the export: every row of the 查询 once, in its order, "记录："
// equal to the rows one can scroll to, a row deleted meanwhile in its
// place as "（已删除）", the sheet's rows the grid's rows and its 合计 their
// sum; and the export never keeps the file from the other copy's saves.
// A document the other copy deleted is named by every action of the
// popup menu before anything asks or opens; a row gone offers no action.
#include "app/formlist.h"
#include "documents/effects.h"
#include "documents/ledger/ledger.h"
#include "lists/groupread.h"
#include "lists/listcursor.h"
#include "lists/listwindow.h"
#include "platform/report/render.h"
#include "platform/xlsx.h"
#include "shell/dbmessages.h"
#include "tests/deletedaction.h"
#include "tests/docfixture.h"
#include "tests/longpurchases.h"
#include "tests/stockdocs.h"
#include "tests/testkit.h"
#include "tests/thumb.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSet>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

using lists::GridModel;
using lists::ListCursor;
using testkit::OtherCopy;

class TestListCursor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scrollingShowsTheRowsOfTheQuery_data();
    void scrollingShowsTheRowsOfTheQuery();
    void scrollingHoldsAFewBlocks();
    void sortOrdersTheSameDocuments_data();
    void sortOrdersTheSameDocuments();
    void sortReadInPartsAsByKey_data();
    void sortReadInPartsAsByKey();
    void exportWritesTheGridsRows_data();
    void exportWritesTheGridsRows();
    void exportLetsTheOtherCopySave();
    void deletedDocumentSaysSo_data();
    void deletedDocumentSaysSo();
    void goneRowOffersNoAction_data();
    void goneRowOffersNoAction();
    void queryOnAReplacedFileSaysSo_data();
    void queryOnAReplacedFileSaysSo();
    void everyReadOfAReplacedFileSaysSo_data();
    void everyReadOfAReplacedFileSaysSo();
};

namespace {

constexpr int kOrders = 8, kOrderLines = 90;   // 720 order lines: the grid reads 500 first
constexpr int kPurchases = 600;                 // the grid reads 500 first

// Goes to the last row of the grid of a shown list window with one
// Ctrl+End, as a user does: the grid shows it, the rows between unread.
void scrollToEnd(lists::ListWindow &w)
{
    if (!w.isVisible()) {
        w.resize(1200, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    }
    w.headerGrid()->setFocus();
    QTest::keyClick(w.headerGrid(), Qt::Key_End, Qt::ControlModifier);
    w.headerGrid()->viewport()->repaint();
    QCOMPARE(w.currentRow(), int(w.recordCount() - 1));
}

// The exported columns of a list, in order.
QVector<lists::Column> exported(const lists::ListWindow &w)
{
    QVector<lists::Column> out;
    for (const lists::Column &c : w.desc().list.columns)
        if (!(c.flags & (lists::Hidden | lists::NoExport)))
            out << c;
    return out;
}

// Every row the grid holds, its exported cells joined with "|".
QString gridRow(const lists::ListWindow &w, int r)
{
    QStringList cells;
    for (const lists::Column &c : exported(w))
        cells << w.headerModel()->text(r, c.alias);
    return cells.join(QLatin1Char('|'));
}

QStringList gridRows(const lists::ListWindow &w)
{
    QStringList out;
    for (int r = 0; r < w.headerModel()->rowCount(); ++r)
        out << gridRow(w, r);
    return out;
}

// The whole list of the window's last 查询 as one statement reads it now.
QStringList listNow(testkit::Env &env, const lists::ListWindow &w, const QString &key)
{
    lists::Select s = w.desc().list;
    s.orderBy += QStringLiteral(", ") + key;
    db::QueryModel m;
    lists::runList(env.conn(), s, w.myWhere(), m);
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (const lists::Column &c : exported(w))
            cells << m.text(r, c.alias);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QString goneRow(const lists::ListWindow &w)
{
    return ListCursor::kGone + QString(exported(w).size() - 1, QLatin1Char('|'));
}

// Rows 3.. of a written sheet up to its 合计 row, the running number left
// out; and that 合计 row.
QStringList sheetRows(const xlsx::Sheet &s, int columns, QStringList *totals)
{
    QStringList out;
    int r = 2;
    for (; r <= s.lastRow && s.text(r, 0) != QStringLiteral("合计"); ++r)
        out << testkit::rowTexts(s, r, columns + 1).mid(1).join(QLatin1Char('|'));
    *totals = testkit::rowTexts(s, r, columns + 1).mid(1);
    return out;
}

// The sum of one column of rows as the sheet shows amounts: exactly, to
// four decimals; "" when no cell holds a number.
QString columnSum(const QStringList &rows, int column)
{
    qint64 units = 0;
    bool any = false;
    for (const QString &row : rows) {
        bool ok = false;
        const double v = row.split(QLatin1Char('|')).value(column).toDouble(&ok);
        if (ok) {
            units += qRound64(v * 1e4);
            any = true;
        }
    }
    return any ? db::valueToText(double(units) / 1e4) : QString();
}

// Orders of `lines` lines each for one customer; the numbers, newest first.
struct Orders {
    qint64 customer = 0;
    QVector<qint64> products;
    QStringList numbers;
};

QVector<docs::Line> orderLines(const Orders &o, int lines, int seed)
{
    QVector<docs::Line> l;
    for (int i = 0; i < lines; ++i) {
        const double price = 1 + (i * 7 + seed) % 13, count = 1 + (i + seed) % 4;
        l.push_back({o.products.at((i + seed) % o.products.size()), price, count, price * count});
    }
    return l;
}

Orders orders(testkit::Env &env)
{
    Orders o;
    o.customer = env.addPartner(QStringLiteral("远方家具"), QStringLiteral("客户"));
    for (int i = 0; i < 5; ++i)
        o.products << env.addItem(QStringLiteral("USP"), QStringLiteral("SP%1").arg(i + 1, 6, 10, QLatin1Char('0')),
                                  QStringLiteral("商品%1").arg(i + 1), 10);
    dm::runAction(nullptr, [&] {
        for (int d = 0; d < kOrders; ++d)
            o.numbers.prepend(fixture::save(reg::Doc::DD, {{"UID", o.customer}}, orderLines(o, kOrderLines, d)));
    });
    return o;
}

// The order whose lines the grid's first part ends in: its first lines read
// by the 查询, the others not yet.
QString straddling(const Orders &o)
{
    return o.numbers.at(ListCursor::kBlockRows / kOrderLines);
}

// An order's 修改 with `lines` lines, as the order form saves it.
void modifyOrder(const Orders &o, const QString &number, int lines)
{
    const reg::DocType &t = reg::get(reg::Doc::DD);
    docs::NewDocument d;
    d.type = &t;
    d.lines[0] = orderLines(o, lines, 99);
    double count = 0, money = 0;
    for (const docs::Line &l : d.lines[0]) {
        count += l.count;
        money += l.money;
    }
    for (const QString &c : schema::table(reg::qs(t.header))->columnNames())
        d.header.insert(c, QString());
    d.header.insert("myDate", rt.theWorkDate);
    d.header.insert("JHDate", rt.theWorkDate);
    d.header.insert("UID", o.customer);
    d.header.insert("theCount", count);
    d.header.insert("theMoney", money);
    d.header.insert("theSJ", 0);
    docs::modify(frmDM->ADOConnection1, d, number);
}

// Purchases of one line each from one supplier, in one action, their
// amounts and payments spread so that sorts meet ties; the numbers, newest
// first.
struct Purchases {
    qint64 supplier = 0, material = 0;
    QStringList numbers;
};

Purchases purchases(testkit::Env &env)
{
    Purchases p;
    p.supplier = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    p.material = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 10);
    dm::runAction(nullptr, [&] {
        for (int i = 0; i < kPurchases; ++i) {
            const double count = 1 + i % 37, price = 1 + (i * 13) % 7;
            p.numbers.prepend(fixture::save(reg::Doc::CG, {{"UID", p.supplier}, {"theSJ", double(i % 5)}},
                                            {{p.material, price, count, price * count}}));
        }
    });
    return p;
}

// A payment of `amount` for purchase `number` by the copy running it.
QString pay(const Purchases &p, const QString &number, double amount)
{
    return fixture::save(reg::Doc::FK, {{"UID", p.supplier}, {"theMoney", amount}}, {}, {},
                         {&reg::get(reg::Doc::CG), number});
}

// Numbers of the live purchases in a sort of column `column` as the grid
// sorts: equal values in the list's order (newest number first).
QStringList sortedNow(testkit::Env &env, const QString &column, bool desc)
{
    return env.rows(QStringLiteral("SELECT theNum FROM UCG WHERE theDel = '否' ORDER BY %1 %2, theNum DESC")
                        .arg(column, desc ? QStringLiteral("DESC") : QStringLiteral("ASC")));
}


// The popup menu of row `row` of the header grid (testkit::rightClick).
QStringList rightClick(lists::ListWindow &w, int row, const QString &item = QString())
{
    return testkit::rightClick(w.headerGrid(), row, item);
}

void showList(lists::ListWindow &w)
{
    w.resize(1200, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
}

// A partner that buys and sells, a material and a product in stock.
struct Goods {
    qint64 partner = 0, steel = 0, desk = 0;
};

Goods goods(testkit::Env &env)
{
    Goods g;
    g.partner = env.addPartner(QStringLiteral("宏达商行"));
    g.steel = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 10);
    g.desk = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"), 20);
    ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), g.steel, 100);
    ledger::mySaveKC_SP(env.conn(), QStringLiteral("商品仓库"), g.desk, 100);
    return g;
}

// A document of the type listed by management window `list` ("TfrmCG_M"),
// with an outstanding amount where it has one; its number.
QString document(const Goods &g, const QString &list)
{
    const QString code = list.mid(4, list.size() - 6);
    if (code == QLatin1String("SC"))
        return testkit::saveDoc(code, {}, {{g.steel, 10, 2, 20}}, {{g.desk, 20, 1, 20}});
    if (code == QLatin1String("SK") || code == QLatin1String("FK"))
        return testkit::saveDoc(code, {{"UID", g.partner}, {"theMoney", 50}}, {});
    const bool material = reg::byCode(code)->itemSide == reg::Side::Material;
    return testkit::saveDoc(code, {{"UID", g.partner}, {"theSJ", 10}},
                            {{material ? g.steel : g.desk, 20, 3, 60}});
}

// What a list's actions can write: documents, stock, balances and logs.
const QStringList kWritten{"UCG", "UCG_List", "UXS", "UXS_List", "UDD", "UDD_List", "USC", "USC_CL", "USC_SP",
                           "USK", "UFK", "UCL_KC", "USP_KC", "SUnits", "SCL_List", "SSP_List", "SA_List", "UDD_P"};


} // namespace

void TestListCursor::initTestCase()
{
    app::registerForms();
}

// 商品订单明细: the grid has read the first 500 lines, the last of them in
// the middle of an order, when the other copy writes; scrolling on shows
// the rest of what the 查询 found.
void TestListCursor::scrollingShowsTheRowsOfTheQuery_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("a new order saved") << "save";
    QTest::newRow("the order deleted") << "delete";
    QTest::newRow("the order's 修改 with more lines") << "modify";
}

void TestListCursor::scrollingShowsTheRowsOfTheQuery()
{
    QFETCH(QString, write);
    testkit::Env env;
    const Orders o = orders(env);
    auto w = testkit::openList(QStringLiteral("TfrmDD_MX"));
    w->BitBtn1Click();
    const QStringList found = listNow(env, *w, QStringLiteral("UDD_List.ID"));
    const QStringList bar = w->totalTexts();
    QCOMPARE(found.size(), kOrders * kOrderLines);
    QCOMPARE(w->headerModel()->rowCount(), found.size());
    QCOMPARE(w->headerModel()->heldRows(), qint64(ListCursor::kBlockRows));
    const QString x = straddling(o);

    OtherCopy other;
    QVERIFY(other.run([&] {
        if (write == QLatin1String("save"))
            fixture::save(reg::Doc::DD, {{"UID", o.customer}}, orderLines(o, 12, 5));
        else if (write == QLatin1String("delete"))
            docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::DD), x);
        else
            modifyOrder(o, x, kOrderLines + 12);
    }));

    scrollToEnd(*w);
    // The lines read before stay as read; the order's lines not read yet
    // are gone, each in its place; the new lines are not the 查询's.
    QStringList want = found;
    if (write != QLatin1String("save"))
        for (int r = ListCursor::kBlockRows; r < want.size(); ++r)
            if (want.at(r).startsWith(x + QLatin1Char('|')))
                want[r] = goneRow(*w);
    QCOMPARE(gridRows(*w), want);
    QCOMPARE(w->recordCount(), qint64(found.size()));
    QCOMPARE(w->totalTexts(), bar);
    const int firstGone = int(want.indexOf(goneRow(*w)));
    if (write != QLatin1String("save")) {
        QVERIFY(firstGone >= ListCursor::kBlockRows);
        QVERIFY(w->headerModel()->isGone(firstGone));
        QCOMPARE(w->headerModel()->data(w->headerModel()->index(firstGone, 1), Qt::ForegroundRole).value<QColor>(),
                 QColor(Qt::gray));
    } else {
        QCOMPARE(firstGone, -1);
    }
    QVERIFY(env.messages.boxes.isEmpty());
}

// Two drags of the thumb over 材料采购明细 with 12,000 lines, painted at
// each position: the grid holds a bounded number of blocks at every position,
// and every row shown is the 查询's. After the other copy deleted a
// document and renamed a material, a row read again shows the record as
// it is now ("（已删除）" for the deleted document's lines), a row still
// held shows it as read, and "记录：" and the totals stay the 查询's.
void TestListCursor::scrollingHoldsAFewBlocks()
{
    testkit::Env env;
    const int lines = 12000;
    const fixture::LongPurchases p = fixture::longPurchases(env, 40, lines, {12.5, 3.25, 0.1});
    auto w = testkit::openList(QStringLiteral("TfrmCG_MX"));
    showList(*w);
    w->BitBtn1Click();
    GridModel *m = w->headerModel();
    QTableView *grid = w->headerGrid();
    const QStringList found = listNow(env, *w, QStringLiteral("UCG_List.ID"));
    QCOMPARE(found.size(), lines);
    const QStringList bar = w->totalTexts();
    const qint64 bound = qint64(ListCursor::kBlocksKept) * ListCursor::kBlockRows;
    QVERIFY(lines > bound + 2 * ListCursor::kBlockRows);

    int positions = 0;
    auto check = [&] {
        ++positions;
        QVERIFY2(m->heldRows() <= bound, qPrintable(QString::number(m->heldRows())));
        const int top = grid->rowAt(0);
        QVERIFY(top >= 0);
        for (int r = top; r < qMin(lines, top + 5); ++r)
            QCOMPARE(gridRow(*w, r), found.at(r));
    };
    for (const bool down : {true, false})
        testkit::dragThumb(grid, down, 4, true, check);
    QVERIFY2(positions > 2 * lines / ListCursor::kBlockRows, qPrintable(QString::number(positions)));

    // Down again, the first rows let go on the way; the last row made
    // current. Listed first: the newest purchase's 300 lines, then 200 of
    // the one before it, which the other copy deletes.
    testkit::dragThumb(grid, true, 4, true);
    grid->setFocus();
    testkit::keyFocused(Qt::Key_End, Qt::ControlModifier);
    grid->viewport()->repaint();
    QCOMPARE(w->currentRow(), lines - 1);
    const QString gone = p.numbers.at(p.numbers.size() - 2);
    QCOMPARE(found.at(300).section(QLatin1Char('|'), 0, 0), gone);
    OtherCopy other;
    QVERIFY(other.run([&] {
        docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::CG), gone);
        other.conn().exec(QStringLiteral("UPDATE UCL SET theName = '螺栓' WHERE theName = '螺丝'"));
    }));
    auto now = [&](int r) { return QString(found.at(r)).replace(QStringLiteral("螺丝"), QStringLiteral("螺栓")); };
    QVERIFY(found.last().contains(QStringLiteral("螺丝")) || found.at(lines - 2).contains(QStringLiteral("螺丝")));

    testkit::keyFocused(Qt::Key_Home, Qt::ControlModifier);
    grid->viewport()->repaint();
    QCOMPARE(w->currentRow(), 0);
    for (int r = 0; r < 300; ++r)
        QCOMPARE(gridRow(*w, r), now(r));
    for (int r = 300; r < 500; ++r)
        QCOMPARE(gridRow(*w, r), goneRow(*w));
    for (int r = lines - 2; r < lines; ++r)
        QCOMPARE(gridRow(*w, r), found.at(r));   // held as read
    QVERIFY(m->heldRows() <= bound);

    // The thumb dragged down again: the last rows, let go on the way and
    // read again, as they are now.
    testkit::dragThumb(grid, true, 4, true, [&] { QVERIFY(m->heldRows() <= bound); });
    for (int r = lines - 2; r < lines; ++r)
        QCOMPARE(gridRow(*w, r), now(r));
    QCOMPARE(w->recordCount(), qint64(lines));
    QCOMPARE(w->totalTexts(), bar);
    QVERIFY(env.messages.boxes.isEmpty());
}

// 材料采购管理 sorted by an amount: each document once, whether the other
// copy wrote before or after the title click.
void TestListCursor::sortOrdersTheSameDocuments_data()
{
    QTest::addColumn<QString>("write");
    QTest::newRow("sorted by 应付金额, then paid") << "sort, pay";
    QTest::newRow("paid, then sorted by 应付金额") << "pay, sort";
    QTest::newRow("its payment deleted, then sorted by 付款金额") << "unpay, sort";
    QTest::newRow("deleted, then sorted by 应付金额") << "delete, sort";
}

void TestListCursor::sortOrdersTheSameDocuments()
{
    QFETCH(QString, write);
    testkit::Env env;
    const Purchases p = purchases(env);
    // A purchase settled by a payment before the 查询.
    const QString settled = p.numbers.at(17);
    const QString payment = pay(p, settled, 5);
    auto w = testkit::openList(QStringLiteral("TfrmCG_M"));
    w->BitBtn1Click();
    const QString bar = w->totalTexts().first();
    QCOMPARE(bar, QStringLiteral("记录：%1").arg(kPurchases));
    GridModel *m = w->headerModel();
    const bool byPaid = write.startsWith(QLatin1String("unpay"));
    const QString column = byPaid ? QStringLiteral("theSJ") : QStringLiteral("theYE");
    auto click = [&] {
        const int c = m->columnIndex(column);
        w->DBGrid1TitleClick(c);
        if (!byPaid)
            w->DBGrid1TitleClick(c);   // descending
    };
    OtherCopy other;
    QStringList want;
    QString changed;   // a document whose row the grid reads after the write
    if (write == QLatin1String("sort, pay")) {
        click();
        want = sortedNow(env, column, true);
        changed = want.at(550);   // not read yet
        const QString read = want.at(2);
        const QString owedRead = m->text(2, "theYE");
        QVERIFY(other.run([&] {
            pay(p, changed, env.scalar("SELECT theYE FROM UCG WHERE theNum = ?", {changed}).toDouble());
            pay(p, read, 1);
        }));
        QCOMPARE(m->text(2, "theYE"), owedRead);   // as read
    } else if (write == QLatin1String("pay, sort")) {
        changed = sortedNow(env, column, true).at(0);
        QVERIFY(other.run([&] { pay(p, changed, env.scalar("SELECT theYE FROM UCG WHERE theNum = ?", {changed}).toDouble()); }));
        click();
        want = sortedNow(env, column, true);
    } else if (write == QLatin1String("unpay, sort")) {
        changed = settled;
        QVERIFY(other.run([&] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::FK), payment); }));
        click();
        want = sortedNow(env, column, false);
    } else {
        changed = sortedNow(env, column, true).at(3);
        QVERIFY(other.run([&] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::CG), changed); }));
        click();
        want = sortedNow(env, column, true);
        want << ListCursor::kGone;   // last, in its place of nowhere
    }
    scrollToEnd(*w);
    const QStringList numbers = testkit::column(*w, "theNum");
    QCOMPARE(numbers, want);
    QCOMPARE(numbers.size(), kPurchases);
    QCOMPARE(QSet<QString>(numbers.cbegin(), numbers.cend()).size(), kPurchases);
    QCOMPARE(w->totalTexts().first(), bar);
    const int at = int(numbers.indexOf(changed));
    if (write == QLatin1String("delete, sort")) {
        QCOMPARE(at, -1);
        // A row gone offers nothing: no question, no lines.
        w->headerGrid()->setCurrentIndex(m->index(kPurchases - 1, 0));
        QVERIFY(!w->hasRows());
        w->popupAction("D1")->trigger();
        w->popupAction("F1")->trigger();
        w->DBGrid1CellClick(m->index(kPurchases - 1, 0));
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QVERIFY(env.messages.boxes.isEmpty());
    } else {
        // The changed document once, with the figures it has now.
        QCOMPARE(m->text(at, column), env.scalar(QStringLiteral("SELECT %1 FROM UCG WHERE theNum = ?").arg(column), {changed}));
    }
}

// The export after the other copy wrote: the sheet has the grid's rows,
// read or not, in the grid's order, and its 合计 adds them up.
// A title sort of most of a long list reads its values in the parts of the
// 查询 (an item's name once for the item); it orders the rows as the sort
// that reads them by key: ties in the list's order, a document deleted and
// an item gone since the 查询 last, both directions.
void TestListCursor::sortReadInPartsAsByKey_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("column");
    QTest::newRow("材料采购明细 by 材料名称") << "TfrmCG_MX" << "itemName";
    QTest::newRow("材料采购明细 by 型号 (NULL, empty)") << "TfrmCG_MX" << "theF3";
    QTest::newRow("材料采购明细 by 金额") << "TfrmCG_MX" << "theMoney";
    QTest::newRow("材料采购明细 by 供应商") << "TfrmCG_MX" << "theName";
    QTest::newRow("材料采购明细 by 采购日期") << "TfrmCG_MX" << "myDate";
    QTest::newRow("材料流动日志 by 材料名称") << "TfrmCL_List" << "itemName";
    QTest::newRow("材料流动日志 by 入库数量") << "TfrmCL_List" << "ICount";
}

void TestListCursor::sortReadInPartsAsByKey()
{
    QFETCH(QString, list);
    QFETCH(QString, column);
    testkit::Env env;
    fixture::longPurchaseList(env, 14, 40);
    auto w = testkit::openList(list);
    w->BitBtn1Click();
    const QString number = env.scalar(QStringLiteral("SELECT theNum FROM UCG WHERE theDel = '否' ORDER BY ID LIMIT 1"));
    QVERIFY(OtherCopy().run([&] { docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::CG), number); }));
    env.conn().exec(QStringLiteral("DELETE FROM UCL WHERE theName = '螺丝'"));
    const auto restore = qScopeGuard([] {
        lists::setSortReadsInParts(0);
        lists::setPartKeys(0);
    });
    const int at = w->headerModel()->columnIndex(column);
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        // Every row as the grid shows it, in the grid's order.
        auto rowsAfter = [&](int mode) {
            lists::setSortReadsInParts(mode);
            lists::GridModel *m = w->headerModel();
            m->sort(at, order);
            QStringList rows;
            for (int row = 0; row < m->rowCount(); ++row) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->data(m->index(row, c)).toString();
                rows << cells.join(QLatin1Char('|'));
            }
            return rows;
        };
        const QStringList byKey = rowsAfter(-1);
        QVERIFY(!byKey.filter(ListCursor::kGone).isEmpty());
        lists::setPartKeys(3);
        QCOMPARE(rowsAfter(1), byKey);
        lists::setPartKeys(0);
        QCOMPARE(rowsAfter(1), byKey);
    }
}

void TestListCursor::exportWritesTheGridsRows_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("材料采购查询 after 30 deletes") << "TfrmCG_Q";
    QTest::newRow("材料库存报表 after a purchase") << "TfrmKC_CL";
    QTest::newRow("商品订单明细 sorted by 金额, after an order's 修改") << "TfrmDD_MX";
}

void TestListCursor::exportWritesTheGridsRows()
{
    QFETCH(QString, list);
    testkit::Env env;
    OtherCopy other;
    auto w = testkit::openList(list);
    std::function<void()> write;
    if (list == QLatin1String("TfrmCG_Q")) {
        const Purchases p = purchases(env);
        w->BitBtn1Click();
        write = [p] {
            for (int i = 0; i < 30; ++i)   // half of them read by the 查询, half not
                docs::remove(frmDM->ADOConnection1, reg::get(reg::Doc::CG), p.numbers.at(i < 15 ? 100 + i * 20 : 510 + i));
        };
    } else if (list == QLatin1String("TfrmKC_CL")) {
        const qint64 supplier = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
        const qint64 steel = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 10);
        const qint64 bolt = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 0.5);
        ledger::mySaveKC_CL(env.conn(), QStringLiteral("材料仓库"), steel, 990000);
        ledger::mySaveKC_CL(env.conn(), QStringLiteral("二号库"), bolt, 7.25);
        w->BitBtn1Click();
        write = [=] { fixture::save(reg::Doc::CG, {{"UID", supplier}}, {{steel, 10, 488, 4880}}); };
    } else {
        const Orders o = orders(env);
        w->BitBtn1Click();
        const int money = w->headerModel()->columnIndex("theMoney");
        w->DBGrid1TitleClick(money);
        w->DBGrid1TitleClick(money);
        const QString x = o.numbers.at(2);
        write = [o, x] { modifyOrder(o, x, 30); };
    }
    const qint64 found = w->recordCount();
    QVERIFY(other.run(write));

    const QString path = env.home() + QStringLiteral("list.xlsx");
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const QVector<lists::Column> cols = exported(*w);
    QStringList totals;
    const QStringList sheet = sheetRows(testkit::readBack(path), int(cols.size()), &totals);
    scrollToEnd(*w);
    QCOMPARE(sheet, gridRows(*w));
    QCOMPARE(qint64(sheet.size()), found);
    QCOMPARE(w->recordCount(), found);
    int summed = 0;
    for (const lists::Total &t : w->desc().totals)
        for (int c = 0; c < cols.size(); ++c)
            if (cols.at(c).alias == t.column) {
                QCOMPARE(totals.at(c), columnSum(sheet, c));
                ++summed;
            }
    QVERIFY(summed > 0);
    QVERIFY(env.messages.boxes.isEmpty());
}

// While the export of a sorted list writes its rows, the other copy saves
// at once, without waiting: the export reads part by part and holds the
// file between parts no longer than the scrolling does.
void TestListCursor::exportLetsTheOtherCopySave()
{
    testkit::Env env;
    const int lines = fixture::longPurchaseList(env);
    const qint64 supplier = env.scalar("SELECT MIN(ID) FROM SUnits").toLongLong();
    const qint64 material = env.scalar("SELECT MIN(ID) FROM UCL").toLongLong();
    auto w = testkit::openList(QStringLiteral("TfrmCG_MX"));
    w->BitBtn1Click();
    w->DBGrid1TitleClick(w->headerModel()->columnIndex("itemName"));
    OtherCopy other;
    other.conn().setBusyTimeout(0);   // a save that would have to wait fails
    int rows = 0, saves = 0;
    w->headerModel()->forEachRow([&](const QVariantList &) {
        if (++rows % 300 == 0)
            saves += other.run([&] { fixture::save(reg::Doc::CG, {{"UID", supplier}}, {{material, 1, 1, 1}}); });
    });
    QCOMPARE(rows, lines);
    QCOMPARE(saves, lines / 300);
    QVERIFY(env.messages.boxes.isEmpty());
}

// The other copy deleted a document after the 查询; its row still shows it
// live. Each action of the popup menu on it, chosen in the real menu, names
// it in one plain box and does nothing else: no question, no preview, no
// form, the file as the other copy left it, the list as it was. The other
// copy may also delete it while the delete question is open: the delete
// then names it in the same words once the question is answered.
void TestListCursor::deletedDocumentSaysSo_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("whileAsked");
    QTest::addColumn<QString>("want");   // %1: the document's number
    QTest::newRow("材料采购管理 删除") << "TfrmCG_M" << "D1" << false << "材料采购单 %1 已删除！";
    QTest::newRow("材料采购管理 打印") << "TfrmCG_M" << "N1" << false << "材料采购单 %1 已删除！";
    QTest::newRow("材料采购管理 付款") << "TfrmCG_M" << "F1" << false << "材料采购单 %1 已删除，不能付款！";
    QTest::newRow("材料采购管理 删除, deleted while asked") << "TfrmCG_M" << "D1" << true << "材料采购单 %1 已删除！";
    QTest::newRow("商品销售管理 删除") << "TfrmXS_M" << "D1" << false << "商品销售单 %1 已删除！";
    QTest::newRow("商品销售管理 打印") << "TfrmXS_M" << "N1" << false << "商品销售单 %1 已删除！";
    QTest::newRow("商品销售管理 收款") << "TfrmXS_M" << "S1" << false << "商品销售单 %1 已删除，不能收款！";
    QTest::newRow("商品订单管理 删除") << "TfrmDD_M" << "D1" << false << "商品订单 %1 已删除！";
    QTest::newRow("商品订单管理 打印") << "TfrmDD_M" << "N1" << false << "商品订单 %1 已删除！";
    QTest::newRow("商品订单管理 收款") << "TfrmDD_M" << "S1" << false << "商品订单 %1 已删除，不能收款！";
    QTest::newRow("商品订单管理 修改") << "TfrmDD_M" << "M1" << false << "商品订单 %1 已删除，不能修改！";
    QTest::newRow("生产管理 复制") << "TfrmSC_M" << "C1" << false << "生产单 %1 已删除！";
    QTest::newRow("收款管理 删除, deleted while asked") << "TfrmSK_M" << "D1" << true << "收款单 %1 已删除！";
}

void TestListCursor::deletedDocumentSaysSo()
{
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(bool, whileAsked);
    QFETCH(QString, want);
    testkit::Env env;
    const Goods g = goods(env);
    const QString gone = document(g, list);
    document(g, list);   // a newer one, listed first
    auto w = testkit::openList(list);
    showList(*w);
    w->BitBtn1Click();
    QCOMPARE(testkit::column(*w, "theNum").indexOf(gone), 1);

    QList<ui::Box> seen;
    testkit::actOnDeleted(
        env, w->headerGrid(), 1, item, whileAsked,
        [&] { docs::remove(frmDM->ADOConnection1, *reg::byCode(w->desc().docCode), gone); }, kWritten, &seen);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().text, want.arg(gone));
    QCOMPARE(seen.first().kind, ui::BoxKind::Information);
    QCOMPARE(seen.first().caption, ui::appTitle());
    QCOMPARE(testkit::column(*w, "theNum").indexOf(gone), 1);   // not listed again
    QCOMPARE(w->current("theNum"), gone);
}

// A row gone since the 查询 ("（已删除）", here after a title sort that
// came after the other copy's delete) carries no document: the popup menu
// shows every item disabled there, and enabled again on a live row.
void TestListCursor::goneRowOffersNoAction_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("材料采购管理") << "TfrmCG_M" << QStringList{"N1", "F1", "D1"};
    QTest::newRow("商品销售管理") << "TfrmXS_M" << QStringList{"N1", "S1", "D1"};
    QTest::newRow("商品订单管理")
        << "TfrmDD_M" << QStringList{"C1", "N5", "L1", "W1", "X1", "N61", "N1", "S1", "M1", "D1"};
    QTest::newRow("生产管理") << "TfrmSC_M" << QStringList{"N1", "C1", "D1"};
    QTest::newRow("收款管理") << "TfrmSK_M" << QStringList{"N1", "D1"};
}

void TestListCursor::goneRowOffersNoAction()
{
    QFETCH(QString, list);
    QFETCH(QStringList, items);
    testkit::Env env;
    const Goods g = goods(env);
    const QString gone = document(g, list);
    document(g, list);
    auto w = testkit::openList(list);
    showList(*w);
    w->BitBtn1Click();
    OtherCopy other;
    QVERIFY(other.run([&] { docs::remove(frmDM->ADOConnection1, *reg::byCode(w->desc().docCode), gone); }));
    w->DBGrid1TitleClick(w->headerModel()->columnIndex("theNum"));
    QCOMPARE(testkit::column(*w, "theNum").value(1), ListCursor::kGone);
    const QStringList before = env.snapshot(kWritten);

    QCOMPARE(rightClick(*w, 1), QStringList());
    QCOMPARE(w->currentRow(), 1);
    QVERIFY(!w->hasRows());
    QCOMPARE(rightClick(*w, 0), items);
    QCOMPARE(rightClick(*w, 1), QStringList());
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(env.snapshot(kWritten), before);
}

// The file of the running copy moved away, deleted, or replaced by another
// database under a list window that has listed once: its next 查询 says so
// instead of listing the old file's rows, and so does every one after it.
void TestListCursor::queryOnAReplacedFileSaysSo_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("moved away") << "move";
    QTest::newRow("deleted") << "delete";
    QTest::newRow("another renamed over it") << "rename";
    QTest::newRow("another copied into it") << "overwrite";
}

void TestListCursor::queryOnAReplacedFileSaysSo()
{
    QFETCH(QString, how);
    testkit::Env env;
    const qint64 partner = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 steel = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    fixture::save(reg::Doc::CG, {{"UID", partner}}, {{steel, 2, 3, 6}});
    auto w = testkit::openList(QStringLiteral("TfrmCG_Q"));
    auto *excel = w->findChild<QPushButton *>(QStringLiteral("BitBtn3"));
    QVERIFY(excel);
    w->BitBtn1Click();
    QCOMPARE(w->headerModel()->rowCount(), 1);
    QCOMPARE(w->totalTexts().first(), QStringLiteral("记录：1"));
    QVERIFY(excel->isEnabled());
    testkit::replaceDatabaseFile(env, how);
    for (int run = 1; run <= 2; ++run) {
        w->BitBtn1Click();
        QCOMPARE(env.messages.boxes.size(), run);
        QCOMPARE(env.messages.boxes.last().kind, ui::BoxKind::Error);
        QVERIFY2(env.messages.last().startsWith(shell::kFileReplaced), qPrintable(env.messages.last()));
        QCOMPARE(w->headerModel()->rowCount(), 0);
        // Nothing of the last 查询 stays: no count, no totals, nothing to
        // export until a 查询 finds its rows again.
        for (const QString &t : w->totalTexts())
            QVERIFY2(t.isEmpty(), qPrintable(t));
        QVERIFY(!excel->isEnabled());
    }
}

// The same under a list that has listed: scrolling to rows not read yet,
// a title sort and the export each say so in the error box, once, instead
// of reading the old file; the export writes no file.
void TestListCursor::everyReadOfAReplacedFileSaysSo_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("action");
    for (const char *how : {"move", "rename"})
        for (const char *action : {"Ctrl+End", "title sort", "export"})
            QTest::addRow("%s, %s", how, action) << how << action;
}

void TestListCursor::everyReadOfAReplacedFileSaysSo()
{
    QFETCH(QString, how);
    QFETCH(QString, action);
    testkit::Env env;
    purchases(env);
    auto w = testkit::openList(QStringLiteral("TfrmCG_Q"));
    w->resize(1200, 600);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->BitBtn1Click();
    GridModel *m = w->headerModel();
    QCOMPARE(m->rowCount(), kPurchases);
    auto firstPart = [&] {
        QStringList numbers;
        for (int r = 0; r < ListCursor::kBlockRows; ++r)
            numbers << m->text(r, "theNum");
        return numbers;
    };
    const QStringList first = firstPart();
    testkit::replaceDatabaseFile(env, how);
    QVERIFY(env.messages.boxes.isEmpty());

    const QString path = env.home() + QStringLiteral("list.xlsx");
    if (action == QLatin1String("Ctrl+End")) {
        w->headerGrid()->setFocus();
        // The grid painted at the last row: the error is recorded while it
        // paints and told once the painting is over.
        QTest::keyClick(w->headerGrid(), Qt::Key_End, Qt::ControlModifier);
        w->headerGrid()->viewport()->repaint();
        const auto *cursor = qobject_cast<const lists::ListCursor *>(m);
        QVERIFY(cursor);
        QVERIFY2(cursor->failure().startsWith(shell::kFileReplaced), qPrintable(cursor->failure()));
        QVERIFY(env.messages.boxes.isEmpty());
        testkit::settle();
        testkit::keyFocused(Qt::Key_Home, Qt::ControlModifier);
        w->headerGrid()->viewport()->repaint();
        testkit::settle();
        QCOMPARE(m->text(kPurchases - 1, "theNum"), QString());   // not read from the old file
    } else if (action == QLatin1String("title sort")) {
        w->DBGrid1TitleClick(m->columnIndex("theMoney"));
        QCOMPARE(m->sortIndicator(), GridModel::SortIndicator::None);
    } else {
        QCOMPARE(w->myExcel(path), lists::ExportResult::Failed);
    }
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.last().kind, ui::BoxKind::Error);
    QVERIFY2(env.messages.last().startsWith(shell::kFileReplaced), qPrintable(env.messages.last()));
    QVERIFY(!QFileInfo::exists(path));
    // What the grid had read stays as read.
    QCOMPARE(firstPart(), first);
    QCOMPARE(m->heldRows(), qint64(ListCursor::kBlockRows));
}

QTEST_MAIN(TestListCursor)
#include "tst_listcursor.moc"
