// The stock correction through the stock report's popup: the count set and
// the difference logged from the stored count, the texts that mean 0, a row
// or its material deleted meanwhile, bad numbers and failures that leave
// nothing, the modify right, and which reports are refreshed.
#include "documents/ledger/ledger.h"
#include "reports/stockreport.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

class TestStockCorrection : public QObject {
    Q_OBJECT
private slots:
    void correctionLogsTheDifference_data();
    void correctionLogsTheDifference();
    void differenceFromTheStoredCount();
    void wholeCountShownAndUnchangedWritesNothing();
    void rowGoneMeanwhile_data();
    void rowGoneMeanwhile();
    void badNumberOrFailureLeavesNothing();
    void modifyRightAndCancel();
    void refreshesLiveReportsOnly();
    void productCorrection();
};

namespace {

const QString W = QStringLiteral("材料仓库");

// Selects row `row` of the report and saves `text` in the correction
// dialog that its popup opens. Returns whether the dialog was still open
// after the save (it then is closed without saving).
bool correct(stock::StockReport &w, int row, const QString &text)
{
    bool open = false;
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(row, 0));
    testkit::whenModal<TfrmKC_M>([&](TfrmKC_M *d) {
        d->Edit3->setText(text);
        d->BitBtn1Click();
        open = d->isVisible();
        d->close();
    });
    w.popupAction(QStringLiteral("M1"))->trigger();
    return open;
}

QString countShown(const stock::StockReport &w, int row = 0)
{
    return w.headerModel()->text(row, QStringLiteral("theCount"));
}

} // namespace

void TestStockCorrection::correctionLogsTheDifference_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("log");   // in|out|stock after; empty: no log row
    QTest::newRow("10 to 12.5") << 10.0 << "12.5" << "12.5" << "2.5|0|12.5";
    QTest::newRow("10 to 4") << 10.0 << "4" << "4" << "0|6|4";
    QTest::newRow("unchanged") << 10.0 << "10" << "10" << "";
    QTest::newRow("emptied") << 10.0 << "" << "0" << "0|10|0";
    QTest::newRow("lone point") << 10.0 << "." << "0" << "0|10|0";
    QTest::newRow("lone minus") << 10.0 << "-" << "0" << "0|10|0";
    QTest::newRow("negative emptied") << -3.0 << "" << "0" << "3|0|0";
    QTest::newRow("negative typed") << 10.0 << "-3" << "-3" << "0|13|-3";
    QTest::newRow("leading zeros") << 10.0 << "007" << "7" << "0|3|7";
    QTest::newRow("no binary noise") << 0.1 << "0.3" << "0.3" << "0.2|0|0.3";
}

void TestStockCorrection::correctionLogsTheDifference()
{
    QFETCH(double, stored);
    QFETCH(QString, typed);
    QFETCH(QString, count);
    QFETCH(QString, log);
    testkit::Env env;
    const qint64 steel = env.addItem("UCL", "CL000001", "钢板", 2.5);
    ledger::mySaveKC_CL(env.conn(), W, steel, stored);
    TfrmKC_CL w;
    w.BitBtn1Click();

    QVERIFY(!correct(w, 0, typed));
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC"), count);
    QCOMPARE(countShown(w), count);   // the report was refreshed
    const QStringList logged =
        env.rows("SELECT theDate, UName, theType, theNum, theCK, CLID, ICount, OCount, WCount, thePrice FROM SCL_List");
    if (log.isEmpty()) {
        QVERIFY(logged.isEmpty());
    } else {
        QCOMPARE(logged, QStringList{QString("2024-01-05|管理员|库存修改||材料仓库|%1|%2|2.5").arg(steel).arg(log)});
    }
}

// Stock moved by a document after the report was listed: the difference is
// measured from what the row holds at the save, not from the count shown.
void TestStockCorrection::differenceFromTheStoredCount()
{
    testkit::Env env;
    const qint64 steel = env.addItem("UCL", "CL000001", "钢板", 2);
    ledger::mySaveKC_CL(env.conn(), W, steel, 10);
    TfrmKC_CL w;
    w.BitBtn1Click();
    QCOMPARE(countShown(w), QStringLiteral("10"));
    ledger::mySaveKC_CL(env.conn(), W, steel, 5);   // a purchase in another window: 15

    QVERIFY(!correct(w, 0, "12"));
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC"), QStringLiteral("12"));
    QCOMPARE(env.rows("SELECT ICount, OCount, WCount FROM SCL_List"), QStringList{"0|3|12"});
    // The stock and the log agree: 15 − 3 = 12.
}

// A count longer than the ten characters one may type is shown whole, and
// saving it unchanged writes nothing: no update, no log row.
void TestStockCorrection::wholeCountShownAndUnchangedWritesNothing()
{
    testkit::Env env;
    const qint64 steel = env.addItem("UCL", "CL000001", "钢板", 2);
    ledger::mySaveKC_CL(env.conn(), W, steel, 123456.7891);
    TfrmKC_CL w;
    w.BitBtn1Click();
    QCOMPARE(countShown(w), QStringLiteral("123456.7891"));
    env.conn().exec("CREATE TRIGGER written BEFORE UPDATE ON UCL_KC BEGIN SELECT RAISE(ABORT, 'written'); END");
    QString shown;
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(0, 0));
    testkit::whenModal<TfrmKC_M>([&](TfrmKC_M *d) {
        shown = d->Edit3->text();
        QVERIFY(d->BitBtn1Click());
        QVERIFY(!d->isVisible());
    });
    w.popupAction(QStringLiteral("M1"))->trigger();
    QCOMPARE(shown, QStringLiteral("123456.7891"));
    QVERIFY(env.messages.boxes.isEmpty());
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC"), QStringLiteral("123456.7891"));
    QCOMPARE(env.count("SCL_List"), 0);
}

void TestStockCorrection::rowGoneMeanwhile_data()
{
    QTest::addColumn<QString>("deletion");
    QTest::addColumn<QString>("want");
    QTest::addColumn<int>("rows");   // stock rows left
    QTest::newRow("the stock row") << "DELETE FROM UCL_KC" << "材料 CL000001 钢板 在 材料仓库 的库存已删除！" << 0;
    QTest::newRow("its material") << "UPDATE UCL SET theDel = '是'" << "材料 CL000001 钢板 已删除！" << 1;
}

// The stock row, or its material, was deleted while the correction dialog
// was open: the save names it as the report's popup does, creates no row
// and writes no log row; the dialog closes and the report shows the row
// gone.
void TestStockCorrection::rowGoneMeanwhile()
{
    QFETCH(QString, deletion);
    QFETCH(QString, want);
    QFETCH(int, rows);
    testkit::Env env;
    const qint64 steel = env.addItem("UCL", "CL000001", "钢板", 2);
    ledger::mySaveKC_CL(env.conn(), W, steel, 10);
    TfrmKC_CL w;
    w.BitBtn1Click();

    bool open = true, saved = true;
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(0, 0));
    testkit::whenModal<TfrmKC_M>([&](TfrmKC_M *d) {
        env.conn().exec(deletion);
        d->Edit3->setText("12");
        saved = d->BitBtn1Click();
        open = d->isVisible();
        d->close();
    });
    w.popupAction(QStringLiteral("M1"))->trigger();
    QVERIFY(!saved);
    QVERIFY(!open);
    QCOMPARE(env.messages.texts(), QStringList{want});
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Information);
    QCOMPARE(env.count("UCL_KC"), rows);
    QCOMPARE(env.rows("SELECT theCount FROM UCL_KC"), rows ? QStringList{"10"} : QStringList());
    QCOMPARE(env.count("SCL_List"), 0);
    QCOMPARE(w.headerModel()->rowCount(), 0);
}

// A text that is not a number or a number MONEY cannot keep, and a failure
// while logging: the message, nothing written, the dialog open for another
// value.
void TestStockCorrection::badNumberOrFailureLeavesNothing()
{
    testkit::Env env;
    const qint64 steel = env.addItem("UCL", "CL000001", "钢板", 2);
    ledger::mySaveKC_CL(env.conn(), W, steel, 10);
    TfrmKC_CL w;
    w.BitBtn1Click();

    for (const char *bad : {"1.2.3", "5-", "--", "110101199003077777", "0.00001"}) {
        env.messages.clear();
        QVERIFY2(correct(w, 0, bad), bad);
        QCOMPARE(env.messages.boxes.size(), 1);
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Information);
        QCOMPARE(env.messages.last(), QStringLiteral("库存数量 不是有效的数字，请重新录入！"));
    }
    QCOMPARE(env.count("SCL_List"), 0);
    env.conn().exec("CREATE TRIGGER boom BEFORE INSERT ON SCL_List BEGIN SELECT RAISE(ABORT, 'log full'); END");
    env.messages.clear();
    QVERIFY(correct(w, 0, "4"));
    QCOMPARE(env.messages.boxes.size(), 1);
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC"), QStringLiteral("10"));   // the update went back too
    QCOMPARE(env.count("SCL_List"), 0);

    // The same dialog takes a good value afterwards.
    env.conn().exec("DROP TRIGGER boom");
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(0, 0));
    testkit::whenModal<TfrmKC_M>([&](TfrmKC_M *d) {
        d->Edit3->setText("1.2.3");
        d->BitBtn1Click();
        QVERIFY(d->isVisible());
        d->Edit3->setText("4");
        d->BitBtn1Click();
        QVERIFY(!d->isVisible());
    });
    w.popupAction("M1")->trigger();
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC"), QStringLiteral("4"));
    QCOMPARE(env.rows("SELECT ICount, OCount FROM SCL_List"), QStringList{"0|6"});
}

// Without the modify right the popup item does nothing; 退出 writes nothing.
void TestStockCorrection::modifyRightAndCancel()
{
    testkit::Env env;
    const qint64 steel = env.addItem("UCL", "CL000001", "钢板", 2);
    ledger::mySaveKC_CL(env.conn(), W, steel, 10);
    TfrmKC_CL w;
    w.M1Click();   // before the first query: no rows
    w.BitBtn1Click();
    int opened = 0;
    testkit::whenModal<TfrmKC_M>([&](TfrmKC_M *d) {
        ++opened;
        d->Edit3->setText("99");
        d->BitBtn2->click();   // 退出
    });
    rt.theUserM = QStringLiteral("否");
    w.popupAction("M1")->trigger();
    QCOMPARE(opened, 0);
    QVERIFY(env.messages.boxes.isEmpty());
    rt.theUserM = QStringLiteral("是");
    w.popupAction("M1")->trigger();
    QCOMPARE(opened, 1);
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC"), QStringLiteral("10"));
    QCOMPARE(env.count("SCL_List"), 0);
    // The dialog belongs to the report and goes with it.
    QPointer<TfrmKC_M> dialog = frmKC_M;
    QVERIFY(dialog);
    QCOMPARE(dialog->parent(), &w);
}

// Two material reports: a correction refreshes its opener and the report
// opened last; a report closed meanwhile is not touched.
void TestStockCorrection::refreshesLiveReportsOnly()
{
    testkit::Env env;
    const qint64 steel = env.addItem("UCL", "CL000001", "钢板", 2);
    ledger::mySaveKC_CL(env.conn(), W, steel, 10);
    TfrmKC_CL first;
    frmKC_CL = &first;
    auto second = std::make_unique<TfrmKC_CL>();
    frmKC_CL = second.get();
    first.BitBtn1Click();
    second->BitBtn1Click();

    correct(first, 0, "8");
    QCOMPARE(countShown(first), QStringLiteral("8"));
    QCOMPARE(countShown(*second), QStringLiteral("8"));

    second.reset();
    QVERIFY(frmKC_CL.isNull());
    correct(first, 0, "7");
    QCOMPARE(countShown(first), QStringLiteral("7"));
    QVERIFY(env.messages.boxes.isEmpty());
}

void TestStockCorrection::productCorrection()
{
    testkit::Env env;
    const qint64 desk = env.addItem("USP", "SP000001", "书桌", 120);
    ledger::mySaveKC_SP(env.conn(), QStringLiteral("商品仓库"), desk, 3);
    TfrmKC_SP w;
    w.BitBtn1Click();
    QStringList seen;
    testkit::whenModal<TfrmKC_M>([&](TfrmKC_M *d) {
        seen << d->windowTitle() << d->GroupBox1->title() << d->Label1->text() << d->Label2->text()
             << d->Label3->text() << d->Edit1->text() << d->Edit2->text() << d->Edit3->text();
        d->Edit3->setText("5");
        d->BitBtn1Click();
    });
    w.popupAction("M1")->trigger();
    QCOMPARE(seen, (QStringList{"商品库存修改", "商品库存修改", "商品编号：", "商品名称：", "库存数量：", "SP000001", "书桌", "3"}));
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC"), QStringLiteral("5"));
    QCOMPARE(env.rows("SELECT theType, theNum, theCK, SPID, ICount, OCount, thePrice, WCount FROM SSP_List"),
             QStringList{QString("库存修改||商品仓库|%1|2|0|120|5").arg(desk)});
    QCOMPARE(env.count("SCL_List"), 0);
}

QTEST_MAIN(TestStockCorrection)
#include "tst_stockcorrection.moc"
