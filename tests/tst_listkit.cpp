// The list window: filter panel and its clauses, default dates, the header
// and line grids, the totals bar and title sorting, on the material
// purchase windows over saved purchases.
#include "documents/detail/cg_mx.h"
#include "documents/effects.h"
#include "documents/ledger/ledger.h"
#include "documents/manage/purchaselists.h"
#include "platform/xlsx.h"
#include "tests/docfixture.h"
#include "tests/testkit.h"
#include "tests/thumb.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QScopeGuard>

using lists::GridModel;
using lists::ListCursor;

class TestListKit : public QObject {
    Q_OBJECT
private slots:
    void newWindowIsEmpty_data();
    void newWindowIsEmpty();
    void clauseOrderWhateverTickOrder();
    void tickRule();
    void listsTotalsAndFilters_data();
    void listsTotalsAndFilters();
    void emptyListShowsZeroTotals();
    void linesFollowClickOnly();
    void titleSortBothWays();
    void longListHasEveryRowFromTheQuery_data();
    void longListHasEveryRowFromTheQuery();
    void titleSortOfALongList_data();
    void titleSortOfALongList();
    void refreshKeepsLastFilter();
    void attributeCaptionIsDisplayOnly();
    void otherKindsOfPairsAndGrouping();
    void overlongFilterTextSaysSo();
    void pastedFilterTextIsTakenWhole();
    void enterInAFilterEditQueries();
};

using testkit::column;

namespace {

// A saved material purchase; the number takes the day of `date`.
QString purchase(qint64 partner, const QString &date, const QVector<docs::Line> &lines, double paid,
                 const QString &ck = QStringLiteral("材料仓库"), const QString &remark = QString())
{
    const QString work = rt.theWorkDate;
    rt.theWorkDate = date;
    double count = 0, money = 0;
    for (const auto &l : lines) {
        count += l.count;
        money += l.money;
    }
    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("CG"));
    d.header = {{"myDate", date}, {"UID", partner}, {"theCK", ck}, {"theJSR", "店小二"}, {"theCount", count},
                {"theMoney", money}, {"theSJ", paid}, {"theMW", "掌柜"}, {"theMT", "现金"}, {"Remark", remark}};
    d.lines[0] = lines;
    QString num;
    if (!dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }))
        qFatal("purchase not saved");
    rt.theWorkDate = work;
    return num;
}

// Three suppliers and four purchases over two months; the newest first:
// CG2401050001 (甲, 2 lines), CG2401030001 (乙), CG2312200001 (甲, deleted
// later in one test), CG2311050001 (丙, the partner row deleted).
struct Seed {
    qint64 a = 0, b = 0, c = 0, m1 = 0, m2 = 0;
    QStringList numbers;
};

Seed seed(testkit::Env &env)
{
    Seed s;
    s.a = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    s.b = env.addPartner(QStringLiteral("O'Brien 贸易"), QStringLiteral("供应商"));
    s.c = env.addPartner(QStringLiteral("旧供应商"), QStringLiteral("供应商"));
    env.conn().exec("UPDATE SUnits SET thePY = 'HDWJ', thePhone = '13800138000' WHERE ID = ?", {s.a});
    s.m1 = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 10);
    s.m2 = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 1);
    s.numbers << purchase(s.c, "2023-11-05", {{s.m1, 10, 1, 10}}, 10);
    s.numbers << purchase(s.a, "2023-12-20", {{s.m2, 0.5, 100, 50}}, 0, QStringLiteral("材料仓库"), "急件");
    s.numbers << purchase(s.b, "2024-01-03", {{s.m1, 12, 3, 36}}, 36, QStringLiteral("二号库"));
    s.numbers << purchase(s.a, "2024-01-05", {{s.m1, 11, 2, 22}, {s.m2, 0.4, 50, 20}}, 12);
    env.conn().exec("UPDATE SUnits SET theDel = '是' WHERE ID = ?", {s.c});
    return s;
}

// Typing: key by key where the test can type it, else as an input method
// would commit the text.
void type(QLineEdit *e, const QString &text)
{
    e->clear();
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(e, text);
    else
        e->insert(text);
}

// Every row of a model, its shown cells joined with "|".
QStringList rowTexts(const db::QueryModel &m)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m.columnCount(); ++c)
            cells << m.data(m.index(r, c)).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The whole line list of a detail window read by one statement: the
// statement's order, lines of equal number and line number in the order
// of their keys.
void wholeList(testkit::Env &env, const lists::ListWindow &w, db::QueryModel &into)
{
    lists::Select s = w.desc().list;
    s.orderBy += QStringLiteral(", UCG_List.ID");
    lists::runList(env.conn(), s, w.myWhere(), into);
}

} // namespace

void TestListKit::newWindowIsEmpty_data()
{
    QTest::addColumn<QString>("workDate");
    QTest::addColumn<QString>("from");
    QTest::newRow("ordinary") << "2024-01-05" << "2023-12-05";
    QTest::newRow("clamped to a leap February") << "2024-03-31" << "2024-02-29";
}

void TestListKit::newWindowIsEmpty()
{
    QFETCH(QString, workDate);
    QFETCH(QString, from);
    testkit::Env env(workDate);
    seed(env);
    TfrmCG_M m;
    TfrmCG_Q q;
    for (lists::ListWindow *w : {static_cast<lists::ListWindow *>(&m), static_cast<lists::ListWindow *>(&q)}) {
        QCOMPARE(w->headerModel()->rowCount(), 0);
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(w->totalTexts(), QStringList(5, QString()));
        QCOMPARE(w->panel()->dateFrom(1)->date().toString("yyyy-MM-dd"), from);
        QCOMPARE(w->panel()->dateTo(1)->date().toString("yyyy-MM-dd"), workDate);
        for (int i = 0; i < w->panel()->count(); ++i)
            QVERIFY(!w->panel()->checkBox(i)->isChecked());
        QVERIFY(!w->popupAttached());
        QCOMPARE(w->headerGrid()->contextMenuPolicy(), Qt::NoContextMenu);
    }
    QVERIFY(!m.excelButton());
    QVERIFY(!q.excelButton()->isEnabled());
    QCOMPARE(m.windowTitle(), QStringLiteral("材料采购管理"));
    QCOMPARE(q.windowTitle(), QStringLiteral("材料采购查询"));
    QCOMPARE(m.headerGrid()->toolTip(), QStringLiteral("亲，鼠标右键，有惊喜哟！"));
    QVERIFY(q.headerGrid()->toolTip().isEmpty());
    // The popup of the management window, in order.
    QStringList items;
    for (QAction *a : m.popupMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{"打印 &P", "-", "付款 &F", "-", "删除 &D"}));

    m.BitBtn1Click();
    q.BitBtn1Click();
    QVERIFY(m.popupAttached());
    QCOMPARE(m.headerGrid()->contextMenuPolicy(), Qt::CustomContextMenu);
    QVERIFY(q.excelButton()->isEnabled());
}

// The clauses follow the order of the pairs, however the boxes were ticked;
// every value is bound, never spliced into the statement.
void TestListKit::clauseOrderWhateverTickOrder()
{
    testkit::Env env;
    seed(env);
    auto fill = [](lists::ListWindow &w, const QList<int> &order) {
        for (int i : order) {
            switch (i) {
            case 0: type(w.panel()->edit(0), "0105"); break;
            case 2: type(w.panel()->edit(2), "宏达"); break;
            case 7: testkit::choose(w.panel()->combo(7), "店小二"); break;
            case 9: testkit::choose(w.panel()->combo(9), "现金"); break;
            case 10: type(w.panel()->edit(10), "'; DROP TABLE UCG; --"); break;
            case 1: w.panel()->dateTo(1)->setDate(QDate(2024, 1, 6)); break;
            }
        }
        w.BitBtn1Click();
        return w.myWhere();
    };
    TfrmCG_M w1, w2;
    const lists::Where a = fill(w1, {0, 1, 2, 7, 9, 10});
    const lists::Where b = fill(w2, {10, 9, 7, 2, 1, 0});
    QCOMPARE(a, b);
    QCOMPARE(a.sql, QStringLiteral(" AND (UCG.theNum LIKE '%' || ? || '%') "
                                   " AND (UCG.myDate BETWEEN ? AND ?) "
                                   " AND (SUnits.theName LIKE '%' || ? || '%' OR SUnits.thePY LIKE '%' || ? || '%') "
                                   " AND (UCG.theJSR = ?) "
                                   " AND (UCG.theMT = ?) "
                                   " AND (UCG.Remark LIKE '%' || ? || '%') "));
    QCOMPARE(a.params, (QVariantList{"0105", "2023-12-05", "2024-01-06", "宏达", "宏达", "店小二", "现金",
                                     "'; DROP TABLE UCG; --"}));
    QCOMPARE(w1.headerModel()->rowCount(), 0);   // the remark matched nothing, and UCG is still there
    QCOMPARE(env.count("UCG"), 4);
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestListKit::tickRule()
{
    testkit::Env env;
    TfrmCG_M w;
    lists::FilterPanel *p = w.panel();
    type(p->edit(3), "张");
    QVERIFY(p->checkBox(3)->isChecked());
    p->edit(3)->clear();
    QVERIFY(p->checkBox(3)->isChecked());   // clearing leaves it ticked
    p->dateFrom(1)->setDate(QDate(2023, 1, 1));
    QVERIFY(p->checkBox(1)->isChecked());
    testkit::choose(p->combo(6), "材料仓库");
    QVERIFY(p->checkBox(6)->isChecked());
    QCOMPARE(p->combo(6)->count(), 1);
    QCOMPARE(p->combo(8)->count(), 2);      // employees
    p->checkBox(6)->setChecked(false);      // the user may untick
    for (int i : {0, 2, 4, 5, 7, 8, 9, 10})
        QVERIFY(!p->checkBox(i)->isChecked());
    // Another window re-reads the shared lists: nothing gets ticked.
    TfrmCG_Q other;
    QVERIFY(!p->checkBox(6)->isChecked());
    QVERIFY(!p->checkBox(7)->isChecked());
}

void TestListKit::listsTotalsAndFilters_data()
{
    QTest::addColumn<int>("pair");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("bar");
    const QStringList all{"CG2401050001", "CG2401030001", "CG2312200001", "CG2311050001"};
    QTest::newRow("nothing ticked: every live one, newest first")
        << -1 << "" << all << QStringList{"记录：4", "合计数量：156", "合计金额：138", "付款金额：58", "应付金额：80"};
    QTest::newRow("number anywhere") << 0 << "0105" << QStringList{"CG2401050001"}
                                     << QStringList{"记录：1", "合计数量：52", "合计金额：42", "付款金额：12", "应付金额：30"};
    QTest::newRow("number, other part") << 0 << "2312" << QStringList{"CG2312200001"}
                                        << QStringList{"记录：1", "合计数量：100", "合计金额：50", "付款金额：0", "应付金额：50"};
    QTest::newRow("dates by default: one month back to the work date")
        << 1 << "" << QStringList{"CG2401050001", "CG2401030001", "CG2312200001"}
        << QStringList{"记录：3", "合计数量：155", "合计金额：128", "付款金额：48", "应付金额：80"};
    QTest::newRow("partner by name") << 2 << "宏达" << QStringList{"CG2401050001", "CG2312200001"}
                                     << QStringList{"记录：2", "合计数量：152", "合计金额：92", "付款金额：12", "应付金额：80"};
    QTest::newRow("partner by input code") << 2 << "HDWJ" << QStringList{"CG2401050001", "CG2312200001"}
                                           << QStringList{"记录：2", "合计数量：152", "合计金额：92", "付款金额：12", "应付金额：80"};
    QTest::newRow("partner with an apostrophe") << 2 << "O'Brien" << QStringList{"CG2401030001"}
                                                << QStringList{"记录：1", "合计数量：3", "合计金额：36", "付款金额：36", "应付金额：0"};
    QTest::newRow("ticked empty edit matches every value") << 4 << "" << all
                                                            << QStringList{"记录：4", "合计数量：156", "合计金额：138", "付款金额：58", "应付金额：80"};
    QTest::newRow("phone") << 4 << "13800" << QStringList{"CG2401050001", "CG2312200001"}
                           << QStringList{"记录：2", "合计数量：152", "合计金额：92", "付款金额：12", "应付金额：80"};
    QTest::newRow("warehouse") << 6 << "材料仓库" << QStringList{"CG2401050001", "CG2312200001", "CG2311050001"}
                               << QStringList{"记录：3", "合计数量：153", "合计金额：102", "付款金额：22", "应付金额：80"};
    QTest::newRow("remark") << 10 << "急" << QStringList{"CG2312200001"}
                            << QStringList{"记录：1", "合计数量：100", "合计金额：50", "付款金额：0", "应付金额：50"};
}

// "查询" on the purchases of the seed; the partner 旧供应商 is deleted but
// its purchase is still listed.
void TestListKit::listsTotalsAndFilters()
{
    QFETCH(int, pair);
    QFETCH(QString, value);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, bar);
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    if (pair >= 0) {
        lists::FilterPanel *p = w.panel();
        if (p->edit(pair))
            type(p->edit(pair), value);
        else if (p->combo(pair))
            testkit::choose(p->combo(pair), value);
        p->checkBox(pair)->setChecked(true);
    }
    w.BitBtn1Click();
    QCOMPARE(column(w, "theNum"), numbers);
    QCOMPARE(w.totalTexts(), bar);
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestListKit::emptyListShowsZeroTotals()
{
    testkit::Env env;
    seed(env);
    env.conn().exec("UPDATE UCG SET theDel = '是'");   // no live header left
    TfrmCG_M w;
    w.BitBtn1Click();
    QCOMPARE(w.headerModel()->rowCount(), 0);
    QCOMPARE(w.lineModel()->rowCount(), 0);
    QCOMPARE(w.totalTexts(), (QStringList{"记录：0", "合计数量：0", "合计金额：0", "付款金额：0", "应付金额：0"}));
    // A ticked combo with nothing chosen compares with the empty text.
    env.conn().exec("UPDATE UCG SET theDel = '否'");
    w.panel()->checkBox(9)->setChecked(true);
    w.BitBtn1Click();
    QCOMPARE(w.totalTexts().first(), QStringLiteral("记录：0"));
}

// The line grid is reloaded by a query and a click on a header cell; moving
// the current row otherwise leaves it as it was.
void TestListKit::linesFollowClickOnly()
{
    testkit::Env env;
    seed(env);
    TfrmCG_M w;
    w.resize(1200, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.BitBtn1Click();
    QCOMPARE(column(w.lineModel(), "itemName"), (QStringList{"钢板", "螺丝"}));
    QCOMPARE(column(w.lineModel(), "thePrice"), (QStringList{"11", "0.4"}));
    QCOMPARE(w.lineGrid()->isColumnHidden(w.lineModel()->columnIndex("theID")), true);
    QCOMPARE(w.lineGrid()->columnWidth(w.lineModel()->columnIndex("itemName")), 200);
    QCOMPARE(w.headerGrid()->isColumnHidden(w.headerModel()->columnIndex("UID")), true);
    QCOMPARE(w.headerGrid()->columnWidth(w.headerModel()->columnIndex("theName")), 140);

    // Keyboard: the row moves, the lines stay.
    w.headerGrid()->setFocus();
    QTest::keyClick(w.headerGrid(), Qt::Key_Down);
    QCOMPARE(w.currentRow(), 1);
    QCOMPARE(column(w.lineModel(), "theNum"), (QStringList{"CG2401050001", "CG2401050001"}));

    // A left click on a cell of the third row loads its lines.
    const QTableView *g = w.headerGrid();
    const QRect cell = g->visualRect(w.headerModel()->index(2, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(w.currentRow(), 2);
    QCOMPARE(column(w.lineModel(), "theNum"), QStringList{"CG2312200001"});
    QCOMPARE(column(w.lineModel(), "theCount"), QStringList{"100"});

    // A right-click makes its row current for the popup; the lines stay.
    QTimer::singleShot(200, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    const QRect first = g->visualRect(w.headerModel()->index(0, 0));
    QTest::mouseClick(g->viewport(), Qt::RightButton, {}, first.center());
    QCOMPARE(w.currentRow(), 0);
    QCOMPARE(w.current("theNum"), QStringLiteral("CG2401050001"));
    QCOMPARE(column(w.lineModel(), "theNum"), QStringList{"CG2312200001"});
}

void TestListKit::titleSortBothWays()
{
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    w.BitBtn1Click();
    GridModel *m = w.headerModel();
    const int money = m->columnIndex("theMoney"), num = m->columnIndex("theNum");
    auto titleColour = [&](int c) { return m->headerData(c, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(); };
    auto titleBold = [&](int c) { return m->headerData(c, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(); };

    emit w.headerGrid()->horizontalHeader()->sectionClicked(money);
    QCOMPARE(column(w, "theMoney"), (QStringList{"10", "36", "42", "50"}));
    QCOMPARE(titleColour(money), QColor(Qt::red));
    QVERIFY(titleBold(money));
    w.DBGrid1TitleClick(money);
    QCOMPARE(column(w, "theMoney"), (QStringList{"50", "42", "36", "10"}));
    QCOMPARE(titleColour(money), QColor(Qt::blue));
    QVERIFY(titleBold(money));
    w.DBGrid1TitleClick(money);   // and ascending again
    QCOMPARE(column(w, "theMoney"), (QStringList{"10", "36", "42", "50"}));
    w.DBGrid1TitleClick(num);
    QCOMPARE(column(w, "theNum"), (QStringList{"CG2311050001", "CG2312200001", "CG2401030001", "CG2401050001"}));
    QCOMPARE(titleColour(num), QColor(Qt::red));
    QVERIFY(!m->headerData(money, Qt::Horizontal, Qt::ForegroundRole).isValid());
    QVERIFY(!m->headerData(money, Qt::Horizontal, Qt::FontRole).isValid());
    QCOMPARE(m->headerData(money, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("合计金额"));
    // The next query comes back in the statement's order, titles plain.
    w.BitBtn1Click();
    QCOMPARE(column(w, "theNum").first(), QStringLiteral("CG2401050001"));
    QVERIFY(!m->headerData(num, Qt::Horizontal, Qt::ForegroundRole).isValid());

    // The return windows have no title sorting.
    TfrmCT_Q ct;
    ct.BitBtn1Click();
    ct.DBGrid1TitleClick(0);
    QVERIFY(!ct.headerModel()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());
}

// A long list has every row in the grid from its 查询 on: the totals bar
// counts and sums every row, the scroll bar spans the list, and one press
// of Ctrl+End or End, or a drag of the scroll bar's thumb to the bottom,
// shows its last row, reading the part of the list it lies in and no part
// between; PgUp and PgDn move a screen. The rows read are those of the
// statement, in its order, each once.
void TestListKit::longListHasEveryRowFromTheQuery_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+End") << "ctrl+end";
    QTest::newRow("End") << "end";
    QTest::newRow("the thumb dragged to the bottom") << "thumb";
    QTest::newRow("Ctrl+End, PgUp, PgDn") << "pages";
}

void TestListKit::longListHasEveryRowFromTheQuery()
{
    QFETCH(QString, how);
    testkit::Env env;
    const int lines = fixture::longPurchaseList(env, 40);
    TfrmCG_MX w;
    w.resize(1200, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.BitBtn1Click();
    GridModel *m = w.headerModel();
    QTableView *grid = w.headerGrid();
    QVERIFY(lines > 6 * ListCursor::kBlockRows);
    QCOMPARE(m->rowCount(), lines);
    QCOMPARE(m->heldRows(), qint64(200));   // the first block, 200 rows
    const QString live = QStringLiteral(" FROM UCG_List INNER JOIN UCG ON UCG.theNum = UCG_List.theNum WHERE UCG.theDel = '否'");
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：" + QString::number(lines),
                                                    "数量：" + env.scalar("SELECT SUM(UCG_List.theCount)" + live),
                                                    "金额：" + env.scalar("SELECT SUM(UCG_List.theMoney)" + live)}));
    QScrollBar *bar = grid->verticalScrollBar();
    const int screen = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    QVERIFY(bar->maximum() >= lines - screen - 1);

    grid->setFocus();
    QCOMPARE(QApplication::focusWidget(), grid);
    if (how == QLatin1String("thumb")) {
        testkit::dragThumb(grid, true, bar->height() / 8, false);
        const int bottom = grid->rowAt(grid->viewport()->height() - 2);
        QVERIFY2(bottom == lines - 1 || (bottom == -1 && grid->rowAt(grid->viewport()->height() - 22) == lines - 1),
                 qPrintable(QString::number(bottom)));
    } else {
        const int column = grid->currentIndex().column();
        testkit::keyFocused(Qt::Key_End, how == QLatin1String("end") ? Qt::NoModifier : Qt::ControlModifier);
        grid->viewport()->repaint();
        QCOMPARE(w.currentRow(), lines - 1);
        QCOMPARE(grid->currentIndex().column(), column);   // not sideways
        QCOMPARE(bar->value(), bar->maximum());
        if (how == QLatin1String("pages")) {
            testkit::keyFocused(Qt::Key_PageUp);
            grid->viewport()->repaint();
            const int up = w.currentRow();
            QVERIFY2(up < lines - screen / 2 && up > lines - 2 * screen, qPrintable(QString::number(up)));
            testkit::keyFocused(Qt::Key_PageDown);
            grid->viewport()->repaint();
            QCOMPARE(w.currentRow(), lines - 1);
        }
    }
    // The first part and the parts on screen at the end, nothing between.
    QVERIFY2(m->heldRows() <= 3 * ListCursor::kBlockRows, qPrintable(QString::number(m->heldRows())));
    QVERIFY(m->heldRows() < lines - ListCursor::kBlockRows);

    db::QueryModel whole;
    wholeList(env, w, whole);
    QCOMPARE(whole.rowCount(), lines);
    QCOMPARE(m->text(lines - 1, "theNum"), whole.text(lines - 1, "theNum"));
    QCOMPARE(rowTexts(*m), rowTexts(whole));
    QVERIFY(env.messages.boxes.isEmpty());
}

// A title click sorts the whole list, not the rows the grid has read: the
// rows come as the grids' own sort of every row puts them (NULL first,
// numbers by value, texts in the locale's order, equal values in the
// list's order), ascending and then descending.
void TestListKit::titleSortOfALongList_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("locale");
    QTest::newRow("names, C") << "itemName"
                              << "C";
    QTest::newRow("names, Chinese") << "itemName"
                                    << "zh_CN";
    QTest::newRow("names, English") << "itemName"
                                    << "en_US";
    QTest::newRow("attribute, NULL and empty") << "theF3"
                                               << "zh_CN";
    QTest::newRow("amounts, repeated and beyond four decimals") << "theMoney"
                                                                << "C";
    QTest::newRow("document numbers") << "theNum"
                                      << "zh_CN";
}

void TestListKit::titleSortOfALongList()
{
    QFETCH(QString, alias);
    QFETCH(QString, locale);
    const QLocale was;
    QLocale::setDefault(QLocale(locale));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(was); });
    testkit::Env env;
    fixture::longPurchaseList(env);
    TfrmCG_MX w;
    w.resize(2400, 700);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.BitBtn1Click();
    db::QueryModel expected;
    wholeList(env, w, expected);
    GridModel *m = w.headerModel();
    const int c = m->columnIndex(alias);
    QHeaderView *h = w.headerGrid()->horizontalHeader();
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
        QCOMPARE(m->sortIndicator(), order == Qt::AscendingOrder ? GridModel::SortIndicator::Ascending : GridModel::SortIndicator::Descending);
        expected.sort(c, order);
        const QStringList want = rowTexts(expected);
        QCOMPARE(m->rowCount(), want.size());
        QCOMPARE(m->heldRows(), qint64(ListCursor::kBlockRows));
        QCOMPARE(rowTexts(*m), want);
    }
}

// A refresh re-runs the filter of the last "查询", whatever the boxes hold now.
void TestListKit::refreshKeepsLastFilter()
{
    testkit::Env env;
    const Seed s = seed(env);
    TfrmCG_M w;
    type(w.panel()->edit(2), "宏达");
    w.BitBtn1Click();
    QCOMPARE(w.headerModel()->rowCount(), 2);
    w.panel()->checkBox(2)->setChecked(false);
    purchase(s.a, "2024-01-05", {{s.m1, 1, 1, 1}}, 0);
    QVERIFY(w.myRef());
    QCOMPARE(column(w, "theNum"), (QStringList{"CG2401050002", "CG2401050001", "CG2312200001"}));
    QCOMPARE(w.totalTexts().first(), QStringLiteral("记录：3"));
}

// An attribute caption is a column title only: even a caption that is no
// valid SQL name leaves the statements working.
void TestListKit::attributeCaptionIsDisplayOnly()
{
    testkit::Env env;
    const Seed s = seed(env);
    env.conn().exec("UPDATE UCL SET theF3 = 'Q235', theF4 = '2mm' WHERE ID = ?", {s.m1});
    rt.theCLF3 = QStringLiteral("牌号 (\"型号\")");
    rt.theCLF4 = QStringLiteral("规格'; --");
    TfrmCG_M w;
    w.BitBtn1Click();
    QVERIFY(env.messages.boxes.isEmpty());
    const int f3 = w.lineModel()->columnIndex("theF3");
    QCOMPARE(w.lineModel()->headerData(f3, Qt::Horizontal).toString(), rt.theCLF3);
    QCOMPARE(w.lineModel()->headerData(f3 + 1, Qt::Horizontal).toString(), rt.theCLF4);
    QCOMPARE(column(w.lineModel(), "theF3"), (QStringList{"Q235", ""}));
    QCOMPARE(column(w.lineModel(), "theF4"), (QStringList{"2mm", ""}));
}

namespace {

// A window of another shape: stock rows with a choice pair, a number
// comparison and a due-date pair, grouped by a column chosen per run.
class GroupedStock : public lists::ListWindow {
public:
    static lists::ListDesc describe()
    {
        lists::ListDesc d;
        d.caption = QStringLiteral("库存");
        d.buttons = lists::Buttons::Query;
        d.runCaption = QStringLiteral("统计");
        d.list.columns = {{"grp", "UCL_KC.theCK", "材料仓库"}, {"qty", "SUM(UCL_KC.theCount)", "库存数量"},
                          {"code", "MIN(UCL.theNum)", "材料编号", 0, lists::Text, 0}};
        d.list.from = QStringLiteral("UCL_KC INNER JOIN UCL ON UCL_KC.CLID = UCL.ID");
        d.list.where = QStringLiteral("UCL.theDel = '否'");
        d.list.groupBy = QStringLiteral("UCL_KC.theCK");
        d.list.orderBy = QStringLiteral("grp");
        d.totals = {{"qty", "SUM(UCL_KC.theCount)"}};
        lists::Filter positive;
        positive.caption = QStringLiteral("库存数量");
        positive.input = lists::Input::Choice;
        positive.choices = {{"大于零", " AND (UCL_KC.theCount > 0) "}, {"等于零", " AND (UCL_KC.theCount = 0) "}};
        lists::Filter below;
        below.caption = QStringLiteral("库存小于");
        below.columns = {QStringLiteral("UCL_KC.theCount")};
        below.op = QStringLiteral("<");
        lists::Filter due;
        due.caption = QStringLiteral("交货日期");
        due.input = lists::Input::Date;
        due.columns = {QStringLiteral("UCL.theDate")};
        due.toDays = 7;
        d.filters = {positive, below, due};
        d.exportDesc.title = QStringLiteral("库存统计表");
        d.exportDesc.totalsRow = false;
        d.exportDesc.needsRight = false;
        return d;
    }
    GroupedStock() : ListWindow(describe()) {}
    bool byItem = false;

protected:
    void prepareQuery() override
    {
        const QString g = byItem ? QStringLiteral("UCL.theName") : QStringLiteral("UCL_KC.theCK");
        mutableDesc().list.columns[0].expr = g;
        mutableDesc().list.columns[0].caption = byItem ? QStringLiteral("材料名称") : QStringLiteral("材料仓库");
        mutableDesc().list.groupBy = g;
    }
};

} // namespace

void TestListKit::otherKindsOfPairsAndGrouping()
{
    testkit::Env env;
    const qint64 a = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const qint64 b = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"));
    ledger::mySaveKC_CL(env.conn(), "甲库", a, 5);
    ledger::mySaveKC_CL(env.conn(), "乙库", a, 0);
    ledger::mySaveKC_CL(env.conn(), "乙库", b, 30);
    GroupedStock w;
    QCOMPARE(w.runButton()->text(), QStringLiteral("统计"));
    QCOMPARE(w.panel()->dateFrom(2)->date(), QDate(2024, 1, 12));   // work date + 7 days
    QVERIFY(!w.panel()->checkBox(2)->isChecked());
    w.BitBtn1Click();
    QCOMPARE(w.totalTexts().mid(0, 2), (QStringList{"记录：2", "库存数量：35"}));

    w.panel()->choices(0)->button(1)->click();   // 等于零 ticks its box
    QVERIFY(w.panel()->checkBox(0)->isChecked());
    w.BitBtn1Click();
    QCOMPARE(w.headerModel()->text(0, "grp"), QStringLiteral("乙库"));
    QCOMPARE(w.totalTexts().mid(0, 2), (QStringList{"记录：1", "库存数量：0"}));

    w.panel()->checkBox(0)->setChecked(false);
    type(w.panel()->edit(1), "10");
    w.byItem = true;
    w.BitBtn1Click();
    QCOMPARE(w.myWhere().sql, QStringLiteral(" AND (UCL_KC.theCount < ?) "));
    QCOMPARE(w.myWhere().params, QVariantList{10.0});
    QCOMPARE(w.headerModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("材料名称"));
    QCOMPARE(w.headerModel()->text(0, "grp"), QStringLiteral("钢板"));
    QCOMPARE(w.totalTexts().mid(0, 2), (QStringList{"记录：1", "库存数量：5"}));

    // Exported for every user, without a 合计 row; a sheet width of 0 hides a column.
    rt.theUserE = QStringLiteral("否");
    rt.theCompany.clear();
    const QString path = env.home() + "stock.xlsx";
    QCOMPARE(w.myExcel(path), lists::ExportResult::Written);
    xlsx::Sheet s;
    QVERIFY(xlsx::readFirstSheet(path, &s));
    QCOMPARE(s.text(0, 0), QStringLiteral("库存统计表"));
    QCOMPARE(s.merged, QStringList{"A1:D1"});
    QCOMPARE((QStringList{s.text(1, 1), s.text(2, 1), s.text(2, 2), s.text(2, 3)}),
             (QStringList{"材料名称", "钢板", "5", "CL000001"}));
    QVERIFY(s.hiddenColumns.value(3));
    QCOMPARE(s.lastRow, 2);
}

// A text pasted into a filter field longer than the database takes in a
// search (20,000 Chinese characters) is refused in Chinese; the list is
// left empty and the window goes on working.
void TestListKit::overlongFilterTextSaysSo()
{
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    type(w.panel()->edit(10), QString(20000, QChar(0x94a2)));
    w.BitBtn1Click();
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(env.messages.last(), QStringLiteral("查询条件太长，请缩短查询内容后再试."));
    QVERIFY(env.messages.boxes.last().details.startsWith(QLatin1String("LIKE or GLOB pattern too complex\n")));
    QCOMPARE(w.headerModel()->rowCount(), 0);
    w.panel()->edit(10)->clear();
    w.BitBtn1Click();
    QCOMPARE(w.headerModel()->rowCount(), 4);
    QCOMPARE(env.messages.boxes.size(), 1);
}

// A filter text is used as the user sees it, in every edit of the panel:
// a paste holding a control character ("0105\0B": the database's pattern
// would end at the NUL) is refused and the box keeps its text, while an
// ordinary paste is taken.
void TestListKit::pastedFilterTextIsTakenWhole()
{
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    lists::FilterPanel *p = w.panel();
    const QString nul(QChar(0));
    auto paste = [](QLineEdit *e, const QString &text) {
        QGuiApplication::clipboard()->setText(text);
        e->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    };
    int edits = 0;
    for (int i = 0; i < p->count(); ++i) {
        QLineEdit *e = p->edit(i);
        if (!e)
            continue;
        ++edits;
        for (const QString &bad : {QStringLiteral("0105") + nul + QStringLiteral("B"), QStringLiteral("A\tB"),
                                   QString(QChar(0x85))}) {
            paste(e, bad);
            QVERIFY2(e->text().isEmpty() && !p->checkBox(i)->isChecked(), qPrintable(p->checkBox(i)->text()));
        }
    }
    QCOMPARE(edits, 6);

    QLineEdit *number = p->edit(0);
    QTest::keyClicks(number, QStringLiteral("0105"));
    paste(number, nul + QStringLiteral("B"));
    QCOMPARE(number->text(), QStringLiteral("0105"));
    w.BitBtn1Click();
    QCOMPARE(column(w, "theNum"), QStringList{"CG2401050001"});

    number->clear();
    paste(number, QStringLiteral("2312"));
    QCOMPARE(number->text(), QStringLiteral("2312"));
    QVERIFY(p->checkBox(0)->isChecked());
    w.BitBtn1Click();
    QCOMPARE(column(w, "theNum"), QStringList{"CG2312200001"});
    QVERIFY(env.messages.boxes.isEmpty());
}

// Enter in a filter edit runs 查询 once the key is handled: a 查询 that
// fails shows its box then (here the real one, dismissed with Enter), and
// the window goes on.
void TestListKit::enterInAFilterEditQueries()
{
    testkit::Env env;
    seed(env);
    TfrmCG_Q w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    testkit::RealBoxes boxes(env.messages);
    QLineEdit *name = w.panel()->edit(10);
    name->setFocus();
    name->insert(QString(20000, QChar(0x94a2)));
    testkit::keyFocused(Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.dismissed, 1, testkit::kWaitMs);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(w.headerModel()->rowCount(), 0);

    testkit::settle();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    name->clear();
    name->setFocus();
    testkit::keyFocused(Qt::Key_Return);
    QCOMPARE(w.headerModel()->rowCount(), 4);
    QCOMPARE(boxes.dismissed, 1);
}

QTEST_MAIN(TestListKit)
#include "tst_listkit.moc"
