// Line details of the documents without a partner and of the orders, and
// the order progress window with its two line lists and its row delete.
#include "documents/detail/dd_jd.h"
#include "documents/detail/stockdetail.h"
#include "tests/stockdocs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace testkit;

// Each slot builds its own Env and documents, so no slot depends on another slot's data;
// detailsShowTheirWords is run once for each row that its _data slot adds.
class TestStockDetails : public QObject {
    Q_OBJECT
private slots:
    void detailsShowTheirWords_data();
    void detailsShowTheirWords();
    void transferAndRequisitionFilters();
    void orderDueDateIsOneDay();
    void progressRowsAndTheirLines();
    void progressRowDelete();
};

namespace {

// The eight line captions that follow each detail's header captions. The material and product
// lists differ only in the item prefix of the first four.
QStringList items(bool material)
{
    return material ? QStringList{"材料编号", "材料名称", "材料型号", "材料规格", "单位", "单价", "数量", "金额"}
                    : QStringList{"商品编号", "商品名称", "商品型号", "商品规格", "单位", "单价", "数量", "金额"};
}

void addName(Env &env, const char *list, const char *name)
{
    // The table name is spliced into the SQL while the name is bound as a parameter. The test uses
    // this to fill the warehouse list SW_CL and the employee list SWorker, so that their filter
    // combos have entries to choose.
    env.conn().exec(QString("INSERT INTO %1 (theName, Remark) VALUES (?, '')").arg(list), {name});
}

// The modal line lists that open while `action` runs, each closed at once:
// "title: item names of its rows", and the last one's header and owner.
struct Shown {
    // One entry per modal seen, in the order they opened; the three fields below are overwritten
    // each time, so they describe only the last one.
    QStringList lists;
    QStringList titles;
    QString number;
    QObject *owner = nullptr;
};

Shown modalsDuring(const std::function<void()> &action)
{
    // The action opens a modal with its own event loop, and the timer fires only inside that loop.
    // Each tick closes the dialog it finds, which ends the loop and lets the action return. If no
    // TfrmDD_JD_Lines opens, nothing is recorded and lists stays empty.
    Shown seen;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<TfrmDD_JD_Lines *>(QApplication::activeModalWidget())) {
            // Gives entries such as "生产 材料明细: 木板": the window title, then the item names of its
            // rows joined by commas.
            seen.lists << d->windowTitle() + ": " + column(d->model(), "itemName").join(",");
            seen.titles = titles(d->grid());
            seen.number = d->myTNum;
            seen.owner = d->parent();
            // Without this close the modal loop would never end and the test would hang inside
            // action().
            d->close();
        }
    });
    timer.start();
    action();
    return seen;
}

} // namespace

// Per row: the detail's class, its document code, its window caption, the expected grid captions,
// and the expected filter boxes as "CheckBoxN=caption", padding spaces included.
void TestStockDetails::detailsShowTheirWords_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("boxes");
    const QStringList head{"单号"};
    // Layout where box 4 holds the second field (a person or the destination warehouse) and the
    // item number and name sit at boxes 6 and 7.
    auto pairBoxes = [](const char *date, const char *store, const char *second, bool material) {
        return QStringList{"CheckBox1=单        号", QString("CheckBox2=") + date, QString("CheckBox3=") + store,
                           QString("CheckBox4=") + second, "CheckBox5=经  手  人",
                           QString("CheckBox6=") + (material ? "材料编号" : "商品编号"),
                           QString("CheckBox7=") + (material ? "材料名称" : "商品名称")};
    };
    // Layout where the item number and name come right after the date at boxes 4 and 5, the
    // warehouse at 7 and the handler at 8. Rows that add box 3 list it last because the expected
    // order follows the filter clauses, not the box numbers.
    auto itemFirst = [](const char *date, const char *store, bool material) {
        return QStringList{"CheckBox1=单        号", QString("CheckBox2=") + date,
                           QString("CheckBox4=") + (material ? "材料编号" : "商品编号"),
                           QString("CheckBox5=") + (material ? "材料名称" : "商品名称"), QString("CheckBox7=") + store,
                           "CheckBox8=经  手  人"};
    };
    QTest::newRow("SWC") << "TfrmSWC_MX" << "SWC" << "商品完成明细"
                         << QStringList{"单号", "完成日期", "商品仓库", "完成人", "经手人"} + items(false)
                         << itemFirst("完成日期", "商品仓库", false) + QStringList{"CheckBox3=完  成  人"};
    QTest::newRow("CBCP") << "TfrmCBCP_MX" << "CBCP" << "半成品完成明细"
                          << QStringList{"单号", "完成日期", "材料仓库", "完成人", "经手人"} + items(true)
                          << pairBoxes("完成日期", "材料仓库", "完  成  人", true);
    QTest::newRow("CWFO") << "TfrmCWFO_MX" << "CWFO" << "材料外发出库明细"
                          << QStringList{"单号", "出库日期", "材料仓库", "加工商", "出库人", "经手人"} + items(true)
                          << pairBoxes("出库日期", "材料仓库", "出  库  人", true) + QStringList{"CheckBox8=加  工  商"};
    QTest::newRow("CWFI") << "TfrmCWFI_MX" << "CWFI" << "材料外发入库明细"
                          << QStringList{"单号", "入库日期", "材料仓库", "加工商", "入库人", "经手人"} + items(true)
                          << pairBoxes("入库日期", "材料仓库", "入  库  人", true) + QStringList{"CheckBox8=加  工  商"};
    QTest::newRow("CBS") << "TfrmCBS_MX" << "CBS" << "材料报损明细"
                         << QStringList{"单号", "报损日期", "材料仓库", "经手人"} + items(true)
                         << itemFirst("报损日期", "材料仓库", true);
    QTest::newRow("SBS") << "TfrmSBS_MX" << "SBS" << "商品报损明细"
                         << QStringList{"单号", "报损日期", "商品仓库", "经手人"} + items(false)
                         << itemFirst("报损日期", "商品仓库", false);
    QTest::newRow("CDB") << "TfrmCDB_MX" << "CDB" << "材料调拨明细"
                         << QStringList{"单号", "调拨日期", "调拨仓库", "入库仓库", "经手人"} + items(true)
                         << pairBoxes("调拨日期", "调拨仓库", "入库仓库", true);
    QTest::newRow("SDB") << "TfrmSDB_MX" << "SDB" << "商品调拨明细"
                         << QStringList{"单号", "调拨日期", "调拨仓库", "入库仓库", "经手人"} + items(false)
                         << pairBoxes("调拨日期", "调拨仓库", "入库仓库", false);
    QTest::newRow("CLY") << "TfrmCLY_MX" << "CLY" << "材料领用明细"
                         << QStringList{"单号", "领用日期", "材料仓库", "领用人", "经手人"} + items(true)
                         << pairBoxes("领用日期", "材料仓库", "领  用  人", true);
    QTest::newRow("CGH") << "TfrmCGH_MX" << "CGH" << "材料归还明细"
                         << QStringList{"单号", "归还日期", "材料仓库", "归还人", "经手人"} + items(true)
                         << pairBoxes("归还日期", "材料仓库", "归  还  人", true);
    // The orders have a partner at box 3 and a due or receiving date at box 7, and no warehouse.
    QTest::newRow("DD") << "TfrmDD_MX" << "DD" << "商品订单明细"
                        << QStringList{"单号", "订单日期", "客户", "交货日期", "经手人"} + items(false)
                        << QStringList{"CheckBox1=单        号", "CheckBox2=订单日期", "CheckBox3=客        户",
                                       "CheckBox4=商品编号", "CheckBox5=商品名称", "CheckBox7=交货日期",
                                       "CheckBox8=经  手  人"};
    QTest::newRow("CDD") << "TfrmCDD_MX" << "CDD" << "材料订单明细"
                         << QStringList{"单号", "订单日期", "供应商", "收货日期", "经手人"} + items(true)
                         << QStringList{"CheckBox1=单        号", "CheckBox2=订单日期", "CheckBox3=供  应  商",
                                        "CheckBox4=材料编号", "CheckBox5=材料名称", "CheckBox7=收货日期",
                                        "CheckBox8=经  手  人"};
}

// Each detail lists the lines of its live documents, newest number first,
// with its own captions and filter pairs in clause order; a deleted
// document's lines never show, a deleted item's lines do.
void TestStockDetails::detailsShowTheirWords()
{
    QFETCH(QString, cls);
    QFETCH(QString, code);
    QFETCH(QString, caption);
    QFETCH(QStringList, header);
    QFETCH(QStringList, boxes);
    Env env;
    // The registry's item side picks the item table: UCL for material documents, USP for product
    // ones.
    const bool material = reg::byCode(code)->itemSide == reg::Side::Material;
    const QString table = material ? "UCL" : "USP";
    const qint64 a = env.addItem(table, "X000001", "甲件");
    const qint64 b = env.addItem(table, "X000002", "乙件");
    const qint64 partner = env.addPartner("宏达五金");
    // The same head goes to every document code.
    const QVariantMap head{{"UID", partner}, {"JHDate", "2024-01-12"}, {"SHDate", "2024-01-12"}};
    // Line tuples give item, price, quantity and amount. The live lines sum to 1+3+4 = 8 and
    // 2+6+20 = 28, which are the totals checked below.
    const QString older = saveDoc(code, head, {{a, 2, 1, 2}});
    const QString live = saveDoc(code, head, {{a, 2, 3, 6}, {b, 5, 4, 20}});
    // Its 100 units and amount of 100 would show up in the totals if a deleted document's lines
    // were listed.
    const QString gone = saveDoc(code, head, {{b, 1, 100, 100}});
    // Deleted through the regular document removal run by dm::runAction, so the detail sees it
    // marked as gone.
    QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, *reg::byCode(code), gone); }));
    // Only item b is marked deleted, yet its line in the live document must still show as 乙件.
    env.conn().exec("UPDATE " + table + " SET theDel = '是' WHERE ID = ?", {b});

    auto w = openList(cls);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(testkit::boxes(*w), boxes);
    w->BitBtn1Click();
    QCOMPARE(titles(w->headerGrid()), header);
    // Ordered newest number first: both lines of the live document, then the older one; the
    // deleted document is absent.
    QCOMPARE(column(w->headerModel(), "theNum"), (QStringList{live, live, older}));
    QCOMPARE(column(w->headerModel(), "itemName"), (QStringList{"甲件", "乙件", "甲件"}));
    // The record count is 3, quantity 8 and amount 28; the last two total labels stay empty.
    QCOMPARE(w->totalTexts(), (QStringList{"记录：3", "数量：8", "金额：28", "", ""}));
    QCOMPARE(w->headerGrid()->columnWidth(w->headerModel()->columnIndex("itemName")), 200);
    QVERIFY(w->excelButton()->isEnabled());
    const QString path = env.home() + "mx.xlsx";
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = readBack(path);
    // Row 0 of the sheet holds the company name, the caption and 表.
    QCOMPARE(s.text(0, 0), rt.theCompany + caption + "表");
    QCOMPARE(rowTexts(s, 1, header.size() + 1), QStringList{"序号"} + header);
    // Row 5 follows the three data rows in rows 2 to 4; its last two cells fall under 数量 and 金额.
    QCOMPARE(rowTexts(s, 5, header.size() + 1).mid(header.size() - 1), (QStringList{"8", "28"}));
    // Row 2, column 2 is the first data row's date column, which holds the date the documents were
    // saved on under this Env.
    QCOMPARE(s.text(2, 2), QStringLiteral("2024-01-05"));
}

// A transfer line shows once with both warehouses; 调拨仓库 matches the
// source only, 入库仓库 the destination only. A requisition's person and
// handler are filtered from two employee lists independently.
void TestStockDetails::transferAndRequisitionFilters()
{
    Env env;
    for (const char *n : {"W1", "W2"})
        addName(env, "SW_CL", n);
    for (const char *n : {"张三", "李四"})
        addName(env, "SWorker", n);
    const qint64 m = env.addItem("UCL", "CL000001", "铜线");
    // t1 moves stock from W1 to W2 and t2 from W2 to W1, so each warehouse filter can match only
    // one of them.
    const QString t1 = saveDoc("CDB", {{"theCK", "W1"}, {"theRK", "W2"}}, {{m, 1, 2, 2}});
    const QString t2 = saveDoc("CDB", {{"theCK", "W2"}, {"theRK", "W1"}}, {{m, 1, 3, 3}});
    auto w = openList("TfrmCDB_MX");
    // Panel indices count the filters in the order of the boxes list. For CDB, 2 is 调拨仓库 and 3 is
    // 入库仓库.
    choose(w->panel()->combo(2), "W1");
    w->BitBtn1Click();
    QCOMPARE(column(w->headerModel(), "theNum"), QStringList{t1});
    QCOMPARE(w->headerModel()->text(0, "second"), QStringLiteral("W2"));
    // The source filter is unticked so that the destination filter alone decides the result.
    w->panel()->checkBox(2)->setChecked(false);
    choose(w->panel()->combo(3), "W1");
    w->BitBtn1Click();
    QCOMPARE(column(w->headerModel(), "theNum"), QStringList{t2});

    const QString both = saveDoc("CLY", {{"theLYR", "张三"}, {"theJSR", "张三"}}, {{m, 1, 1, 1}});
    // This document differs from the previous one only in its handler, so the person filter
    // matches both while the handler filter tells them apart.
    const QString split = saveDoc("CLY", {{"theLYR", "张三"}, {"theJSR", "李四"}}, {{m, 1, 1, 1}});
    auto r = openList("TfrmCLY_MX");
    choose(r->panel()->combo(3), "张三");
    // Choosing in a combo ticks its own box and leaves the other employee filter off.
    QVERIFY(r->panel()->checkBox(3)->isChecked());
    QVERIFY(!r->panel()->checkBox(4)->isChecked());
    r->BitBtn1Click();
    QCOMPARE(column(r->headerModel(), "theNum"), (QStringList{split, both}));
    choose(r->panel()->combo(4), "张三");
    r->BitBtn1Click();
    QCOMPARE(column(r->headerModel(), "theNum"), QStringList{both});

    // The processor of the outsourcing details: any part of the text.
    saveDoc("CWFO", {{"theJGS", "南方五金"}}, {{m, 1, 1, 1}});
    const QString machine = saveDoc("CWFO", {{"theJGS", "东方机械厂"}}, {{m, 1, 1, 1}});
    auto o = openList("TfrmCWFO_MX");
    // Index 7 is the 加工商 edit. "机" occurs only in 东方机械厂, so the text match is by substring.
    o->panel()->edit(7)->setText("机");
    o->BitBtn1Click();
    QCOMPARE(column(o->headerModel(), "theNum"), QStringList{machine});
    QCOMPARE(o->headerModel()->text(0, "theJGS"), QStringLiteral("东方机械厂"));
    QVERIFY(env.messages.boxes.isEmpty());
}

// 交货日期 ticked with its preset picker lists the orders due exactly on the
// work date plus 7 days; changing that picker ticks only its own box.
void TestStockDetails::orderDueDateIsOneDay()
{
    // The work date is 2024-03-05, so the preset due picker reads 2024-03-12 (+7), which is the
    // first order's due date.
    Env env("2024-03-05");
    const qint64 c = env.addPartner("客户乙", "客户");
    const qint64 p = env.addItem("USP", "SP000001", "书桌");
    const QString due = saveDoc("DD", {{"UID", c}, {"JHDate", "2024-03-12"}}, {{p, 10, 1, 10}});
    saveDoc("DD", {{"UID", c}, {"JHDate", "2024-03-13"}}, {{p, 10, 2, 20}});
    auto w = openList("TfrmDD_MX");
    QCOMPARE(w->panel()->dateFrom(5)->date(), QDate(2024, 3, 12));
    w->panel()->checkBox(5)->setChecked(true);
    w->BitBtn1Click();
    QCOMPARE(column(w->headerModel(), "theNum"), QStringList{due});
    QCOMPARE(w->headerModel()->text(0, "JHDate"), QStringLiteral("2024-03-12"));
    w->panel()->dateFrom(5)->setDate(QDate(2024, 3, 13));
    // Index 1 is the order-date box, which must stay unticked after the due picker changes.
    QVERIFY(!w->panel()->checkBox(1)->isChecked());
    w->BitBtn1Click();
    // Only the 2024-03-13 order is left: one record, quantity 2, amount 20.
    QCOMPARE(w->totalTexts().mid(0, 3), (QStringList{"记录：1", "数量：2", "金额：20"}));
}

namespace {

// The document numbers made in progressFixture, plus the material id m and the product id p.
struct Progress {
    QString order, production, completion, requisition;
    qint64 m = 0, p = 0;
};

// Order DD of a customer with three documents made from it, and a deleted
// order with one.
Progress progressFixture(Env &env)
{
    Progress g;
    const qint64 c = env.addPartner("宏达家具", "客户");
    // Gives the customer an input code so the progress filter can find it by HDJJ.
    env.conn().exec("UPDATE SUnits SET thePY = 'HDJJ' WHERE ID = ?", {c});
    g.m = env.addItem("UCL", "CL000001", "木板");
    g.p = env.addItem("USP", "SP000001", "书桌");
    g.order = saveDoc("DD", {{"UID", c}, {"JHDate", "2024-01-12"}, {"theJSR", "掌柜"}}, {{g.p, 100, 5, 500}});
    // The production document has both sides, completion only products and requisition only
    // materials. Material totals are 4+1 = 5 and 40+10 = 50; product totals are 2+3 = 5 and
    // 120+180 = 300.
    g.production = saveDoc("SC", {}, {{g.m, 10, 4, 40}}, {{g.p, 60, 2, 120}}, g.order);
    g.completion = saveDoc("SWC", {}, {{g.p, 60, 3, 180}}, {}, g.order);
    g.requisition = saveDoc("CLY", {}, {{g.m, 10, 1, 10}}, {}, g.order);
    const QString dropped = saveDoc("DD", {{"UID", c}, {"JHDate", "2024-01-12"}}, {{g.p, 100, 1, 100}});
    // This requisition's 7 and 70 would change the totals if the progress rows of a deleted order
    // were listed.
    saveDoc("CLY", {}, {{g.m, 10, 7, 70}}, {}, dropped);
    env.conn().exec("UPDATE UDD SET theDel = '是' WHERE theNum = ?", {dropped});
    return g;
}

} // namespace

// The progress rows of live orders, newest first, with the order's words;
// 材料明细 and 商品明细 open the lines of the linked document on the sides
// its type has.
void TestStockDetails::progressRowsAndTheirLines()
{
    Env env;
    const Progress g = progressFixture(env);
    auto w = openList("TfrmDD_JD");
    QCOMPARE(w->windowTitle(), QStringLiteral("商品订单进度"));
    QCOMPARE(testkit::boxes(*w), (QStringList{"CheckBox1=单        号", "CheckBox2=订单日期", "CheckBox3=客        户",
                                              "CheckBox7=交货日期", "CheckBox8=经  手  人"}));
    w->BitBtn1Click();
    QCOMPARE(titles(w->headerGrid()), (QStringList{"单号", "订单日期", "客户", "交货日期", "经手人", "进度类型", "进度单号",
                                                   "进度日期", "进度经手人", "材料数量", "材料金额", "商品数量", "商品金额"}));
    // Newest first: requisition, completion, production.
    QCOMPARE(column(w->headerModel(), "theTNum"), (QStringList{g.requisition, g.completion, g.production}));
    QCOMPARE(column(w->headerModel(), "theType"), (QStringList{"领用", "完成", "生产"}));
    QCOMPARE(w->headerModel()->text(0, "theJSR"), QStringLiteral("掌柜"));
    // The progress handler is that of the linked document, which differs from the order's handler
    // above.
    QCOMPARE(w->headerModel()->text(0, "pJSR"), QStringLiteral("店小二"));
    QCOMPARE(w->totalTexts(), (QStringList{"记录：3", "材料数量：5", "材料金额：50", "商品数量：5", "商品金额：300"}));

    auto *jd = qobject_cast<TfrmDD_JD *>(w.get());
    // Sets the current row that the popup actions act on.
    auto at = [&](int row) { w->headerGrid()->setCurrentIndex(w->headerModel()->index(row, 0)); };
    at(2);   // 生产: both sides
    const Shown materials = modalsDuring([&] { w->popupAction("N2")->trigger(); });
    QCOMPARE(materials.lists, QStringList{"生产 材料明细: 木板"});
    QCOMPARE(materials.titles,
             (QStringList{"单号", "材料编号", "材料名称", "材料型号", "材料规格", "单位", "单价", "数量", "金额"}));
    QCOMPARE(materials.number, g.production);
    QCOMPARE(materials.owner, static_cast<QObject *>(jd));
    QCOMPARE(modalsDuring([&] { w->popupAction("S1")->trigger(); }).lists, QStringList{"生产 商品明细: 书桌"});
    at(1);   // 完成: products only
    // A completion has no material lines, so N2 opens no list.
    QCOMPARE(modalsDuring([&] { jd->N2Click(); }).lists, QStringList{});
    QCOMPARE(modalsDuring([&] { jd->S1Click(); }).lists, QStringList{"完成 商品明细: 书桌"});
    at(0);   // 领用: materials only
    QCOMPARE(modalsDuring([&] { jd->S1Click(); }).lists, QStringList{});
    QCOMPARE(modalsDuring([&] { jd->N2Click(); }).lists, QStringList{"领用 材料明细: 木板"});
    // progressLines maps a progress type and a side to its line table, or to nullptr when that
    // type has no such side.
    QCOMPARE(progressLines("销售", reg::Side::Material), nullptr);
    QCOMPARE(QString(progressLines("材料采购", reg::Side::Material)), QStringLiteral("UCG_List"));
    QCOMPARE(progressLines("其他", reg::Side::Product), nullptr);

    // Filters: the customer by input code, the order's handler, the due day.
    w->panel()->edit(2)->setText("HDJJ");
    // The customer's code and the 2024-01-12 due day match all three rows; a day later matches
    // none.
    w->panel()->dateFrom(3)->setDate(QDate(2024, 1, 12));
    w->BitBtn1Click();
    QCOMPARE(w->headerModel()->rowCount(), 3);
    w->panel()->dateFrom(3)->setDate(QDate(2024, 1, 13));
    w->BitBtn1Click();
    QCOMPARE(w->totalTexts().mid(0, 2), (QStringList{"记录：0", "材料数量：0"}));

    const QString path = env.home() + "jd.xlsx";
    // The export is still written with zero rows listed.
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    QCOMPARE(readBack(path).text(0, 0), rt.theCompany + "商品订单进度表");
    QVERIFY(env.messages.boxes.isEmpty());
}

// Deleting a progress row removes that row only: the linked document stays
// in its own lists with its stock, and the order's other rows are listed
// again with new totals.
void TestStockDetails::progressRowDelete()
{
    Env env;
    const Progress g = progressFixture(env);
    // This count includes the row of the deleted order's requisition, since only listed rows are
    // removed below.
    const int before = env.count("UDD_P");
    auto w = openList("TfrmDD_JD");
    w->BitBtn1Click();
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(2, 0));
    // Without the delete right the action does nothing and asks nothing; the message list checked
    // later holds only the two confirmations.
    rt.theUserD = "否";
    w->popupAction("D1")->trigger();
    QCOMPARE(env.count("UDD_P"), before);
    rt.theUserD = "是";
    // The first confirmation is answered no, which deletes nothing; the second is answered yes.
    env.messages.answers << false << true;
    w->popupAction("D1")->trigger();
    QCOMPARE(env.count("UDD_P"), before);
    w->popupAction("D1")->trigger();
    QCOMPARE(env.messages.texts(), (QStringList{"确认要删除吗？该删除将不可恢复！", "确认要删除吗？该删除将不可恢复！"}));
    QCOMPARE(env.count("UDD_P", "theTNum = ?", {g.production}), 0);
    QCOMPARE(env.count("UDD_P"), before - 1);
    QCOMPARE(column(w->headerModel(), "theType"), (QStringList{"领用", "完成"}));
    // Without the production row: materials 1 and 10, products 3 and 180.
    QCOMPARE(w->totalTexts().mid(1, 4), (QStringList{"材料数量：1", "材料金额：10", "商品数量：3", "商品金额：180"}));
    QCOMPARE(env.scalar("SELECT theDel FROM USC WHERE theNum = ?", {g.production}), QStringLiteral("否"));
    // The stock of 5 is the production's 2 plus the completion's 3, so deleting the progress row
    // moved no stock.
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC WHERE SPID = ?", {g.p}), QStringLiteral("5"));
    auto sc = openList("TfrmSC_M");
    sc->BitBtn1Click();
    QCOMPARE(column(sc->headerModel(), "theNum"), QStringList{g.production});
}

// QTEST_MAIN builds the main function that runs every private slot of this class.
QTEST_MAIN(TestStockDetails)
#include "tst_stockdetails.moc"
