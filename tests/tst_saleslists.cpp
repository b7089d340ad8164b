// The sales and order list windows: the words of each member, delete with
// reversal as the database holds it afterwards, the settlement hand-over,
// the order dates, the Excel sheets and title sorting; and every list and
// line-detail window of the partner documents, receipts, payments and
// expenses opened from its menu item.
#include "app/formlist.h"
#include "documents/ledger/ledger.h"
#include "documents/manage/actions.h"
#include "lists/listwindow.h"
#include "shell/forms.h"
#include "shell/frmmain.h"
#include "tests/docfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTableView>
#include <QTest>

using reg::Doc;
// Registers reg::Doc with Qt's meta-type system, which QTest::addColumn<Doc> and QFETCH(Doc, …)
// need before any data row can carry a document kind.
Q_DECLARE_METATYPE(reg::Doc)

class TestSalesLists : public QObject {
    Q_OBJECT
private slots:
    // Qt runs this once before the first test function, so the registered forms are in place for
    // every data row of every test below.
    void initTestCase() { app::registerForms(); }
    // Each test with a _data twin runs once per row added there; QFETCH reads that row's values by
    // column name.
    void membersShowTheirWords_data();
    void membersShowTheirWords();
    void deleteProductSale();
    void deleteReturnsAndMaterialSales_data();
    void deleteReturnsAndMaterialSales();
    void deleteOrders();
    void settlementHandover_data();
    void settlementHandover();
    void orderDates_data();
    void orderDates();
    void querySheets_data();
    void querySheets();
    void titleSorting_data();
    void titleSorting();
    void menuOpensEveryWindow_data();
    void menuOpensEveryWindow();
};

using testkit::column;
using testkit::openList;
using testkit::popupItems;
using testkit::titles;

namespace {

// A trade document of `count` units at 10 with `paid` settled now; orders
// put the work date in their due date.
QString trade(Doc doc, qint64 partner, qint64 item, double count, double paid, const QString &remark = QString(),
              const QString &orderNum = QString())
{
    // The item side picks the warehouse, so material documents go to 材料仓库 and product documents to
    // 商品仓库.
    const bool material = reg::get(doc).itemSide == reg::Side::Material;
    // The single line costs 10 × count. For example, count 4 with paid 30 gives a total of 40 and
    // an open balance of 10, the figures that the status bars below expect.
    return fixture::save(doc,
                         {{"UID", partner}, {"theCK", material ? "材料仓库" : "商品仓库"}, {"theSJ", paid},
                          {"Remark", remark}},
                         {{item, 10, count, 10 * count}}, orderNum);
}

// Database ids of the two partners and the two items; zero until parties() fills them in.
struct Parties {
    qint64 customer = 0, supplier = 0, material = 0, product = 0;
};

// Adds one customer, one supplier, one material and one product to the test environment. Each test
// calls it right after building its Env and passes the ids to trade() and fixture::save.
Parties parties(testkit::Env &env)
{
    Parties p;
    p.customer = env.addPartner(QStringLiteral("华联商场"), QStringLiteral("客户"));
    p.supplier = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    p.material = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    p.product = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"));
    return p;
}

// Uses the customer for documents the registry marks as customer-side, and the supplier for all
// others.
qint64 partnerOf(const Parties &p, Doc doc)
{
    return reg::get(doc).partner == reg::Partner::Customer ? p.customer : p.supplier;
}

// Uses the material for material-side documents and the product for all others.
qint64 itemOf(const Parties &p, Doc doc)
{
    return reg::get(doc).itemSide == reg::Side::Material ? p.material : p.product;
}

} // namespace

// One row per list window: the class name, its document kind, window caption, header-grid titles,
// filter-box captions, status-bar texts and popup items. Query (_Q) rows expect no popup.
void TestSalesLists::membersShowTheirWords_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<Doc>("doc");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("bar");
    QTest::addColumn<QStringList>("popup");

    // Builds the 17 header-grid titles. Date, partner and place differ per kind; `pays` switches
    // the money, balance, person and method columns between the paying words and the receiving
    // words.
    auto head = [](const char *date, const char *partner, const char *place, bool pays) {
        return QStringList{"单号", date, partner, "联系人", "联系电话", "联系地址", place, "经手人", "合计数量", "合计金额",
                           pays ? "付款金额" : "收款金额", pays ? "应付金额" : "应收金额", pays ? "付款人" : "收款人",
                           pays ? "付款方式" : "收款方式", "备注", "录入日期", "录入人"};
    };
    // Builds the 11 filter-box captions, padded with spaces in the same way as on screen.
    auto boxes = [](const char *date, const char *partner, const char *place, bool pays) {
        return QStringList{"单        号", date, partner, "联  系  人", "联系电话", "联系地址", place, "经  手  人",
                           pays ? "付  款  人" : "收  款  人", pays ? "付款方式" : "收款方式", "备        注"};
    };
    // Expected for the one document of each kind that the test saves: 1 record, 4 units at 10 =
    // 40, 30 settled, 40 − 30 = 10 open.
    const QStringList paysBar{"记录：1", "合计数量：4", "合计金额：40", "付款金额：30", "应付金额：10"};
    const QStringList receivesBar{"记录：1", "合计数量：4", "合计金额：40", "收款金额：30", "应收金额：10"};
    // Items are written as name=caption with an & accelerator, and "-" is a separator. The middle
    // entry is each kind's own settlement item.
    auto popup = [](const char *item) {
        return QStringList{"N1=打印 &P", "N3=-", item, "N2=-", "D1=删除 &D"};
    };
    // Only the product order's management window offers these 14 items, among them the hand-on
    // actions and 修改.
    const QStringList orderPopup{"C1=采购 &1", "N5=生产 &2", "L1=领用 &3", "W1=完成 &4", "X1=销售 &5",
                                 "N61=外发 &6", "N4=-", "N1=打印 &P", "N2=-", "S1=收款 &S",
                                 "N3=-", "M1=修改 &M", "N6=-", "D1=删除 &D"};
    // C is the grid word; CB is the same word padded for its filter box.
    const char *C = "客户", *CB = "客        户";

    QTest::newRow("XS_M") << "TfrmXS_M" << Doc::XS << "商品销售管理" << head("销售日期", C, "商品仓库", false)
                          << boxes("销售日期", CB, "商品仓库", false) << receivesBar << popup("S1=收款 &S");
    QTest::newRow("XS_Q") << "TfrmXS_Q" << Doc::XS << "商品销售查询" << head("销售日期", C, "商品仓库", false)
                          << boxes("销售日期", CB, "商品仓库", false) << receivesBar << QStringList();
    QTest::newRow("XT_M") << "TfrmXT_M" << Doc::XT << "商品销售退货管理" << head("退货日期", C, "商品仓库", true)
                          << boxes("退货日期", CB, "商品仓库", true) << paysBar << popup("F1=付款 &F");
    QTest::newRow("XT_Q") << "TfrmXT_Q" << Doc::XT << "商品销售退货查询" << head("退货日期", C, "商品仓库", true)
                          << boxes("退货日期", CB, "商品仓库", true) << paysBar << QStringList();
    QTest::newRow("CXS_M") << "TfrmCXS_M" << Doc::CXS << "材料销售管理" << head("销售日期", C, "材料仓库", false)
                           << boxes("销售日期", CB, "材料仓库", false) << receivesBar << popup("S1=收款 &S");
    QTest::newRow("CXS_Q") << "TfrmCXS_Q" << Doc::CXS << "材料销售查询" << head("销售日期", C, "材料仓库", false)
                           << boxes("销售日期", CB, "材料仓库", false) << receivesBar << QStringList();
    // The material sales return pays its refund through an item named S1.
    QTest::newRow("CXT_M") << "TfrmCXT_M" << Doc::CXT << "材料销售退货管理" << head("退货日期", C, "材料仓库", true)
                           << boxes("退货日期", CB, "材料仓库", true) << paysBar << popup("S1=付款 &F");
    QTest::newRow("CXT_Q") << "TfrmCXT_Q" << Doc::CXT << "材料销售退货查询" << head("退货日期", C, "材料仓库", true)
                           << boxes("退货日期", CB, "材料仓库", true) << paysBar << QStringList();
    // For orders the place column holds the due date (交货日期) instead of a warehouse.
    QTest::newRow("DD_M") << "TfrmDD_M" << Doc::DD << "商品订单管理" << head("订单日期", C, "交货日期", false)
                          << boxes("订单日期", CB, "交货日期", false) << receivesBar << orderPopup;
    QTest::newRow("DD_Q") << "TfrmDD_Q" << Doc::DD << "商品订单查询" << head("订单日期", C, "交货日期", false)
                          << boxes("订单日期", CB, "交货日期", false) << receivesBar << QStringList();
    // The material order management window captions its date 采购日期.
    QTest::newRow("CDD_M") << "TfrmCDD_M" << Doc::CDD << "材料订单管理" << head("采购日期", "供应商", "收货日期", true)
                           << boxes("订单日期", "供  应  商", "收货日期", true) << paysBar << popup("F1=付款 &F");
    // The query window keeps 订单日期 in both its header and its boxes, unlike its management twin.
    QTest::newRow("CDD_Q") << "TfrmCDD_Q" << Doc::CDD << "材料订单查询" << head("订单日期", "供应商", "收货日期", true)
                           << boxes("订单日期", "供  应  商", "收货日期", true) << paysBar << QStringList();
}

// Every window lists its own table only, with its words and item side;
// twins numbered alike (XS… of product and material sales) never mix.
void TestSalesLists::membersShowTheirWords()
{
    QFETCH(QString, cls);
    QFETCH(Doc, doc);
    QFETCH(QString, caption);
    QFETCH(QStringList, header);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, bar);
    QFETCH(QStringList, popup);
    // The six documents are saved before the window opens. Each carries its own kind's code as
    // remark, so the Remark column shows which table a listed row came from.
    testkit::Env env;
    const Parties p = parties(env);
    for (Doc d : {Doc::XS, Doc::XT, Doc::CXS, Doc::CXT, Doc::DD, Doc::CDD})
        trade(d, partnerOf(p, d), itemOf(p, d), 4, 30, QString::fromLatin1(reg::get(d).code));

    // The window must also become the last registered window of its class.
    auto w = openList(cls);
    QVERIFY(w);
    QCOMPARE(forms::last(cls), static_cast<QWidget *>(w.get()));
    QCOMPARE(w->windowTitle(), caption);
    QStringList boxCaptions;
    for (int i = 0; i < w->panel()->count(); ++i)
        boxCaptions << w->panel()->checkBox(i)->text();
    QCOMPARE(boxCaptions, boxes);
    QCOMPARE(popupItems(*w), popup);
    // A window has an Excel button exactly when it has no popup, that is, the query windows.
    QCOMPARE(w->excelButton() != nullptr, popup.isEmpty());

    // BitBtn1Click runs the query. Only the row whose remark is this kind's code may come back,
    // which shows the twin tables are kept apart.
    w->BitBtn1Click();
    QCOMPARE(column(*w, "Remark"), QStringList{QString::fromLatin1(reg::get(doc).code)});
    QCOMPARE(titles(w->headerGrid()), header);
    QCOMPARE(w->totalTexts(), bar);
    // The line grid and its first item name follow the item side of the listed kind.
    const bool material = reg::get(doc).itemSide == reg::Side::Material;
    const QStringList materialLines{"单号", "材料编号", "材料名称", "材料型号", "材料规格", "单位", "单价", "数量", "金额"};
    const QStringList productLines{"单号", "商品编号", "商品名称", "商品型号", "商品规格", "单位", "单价", "数量", "金额"};
    QCOMPARE(titles(w->lineGrid()), material ? materialLines : productLines);
    QCOMPARE(w->lineModel()->text(0, "itemName"), QString(material ? "钢板" : "书桌"));
}

// A sale of 5 from warehouse A, made from an order, deleted through 商品销售管理.
void TestSalesLists::deleteProductSale()
{
    testkit::Env env;
    const Parties p = parties(env);
    const QString A = QStringLiteral("A仓");
    // Warehouse A starts with 20 units of the product.
    ledger::mySaveKC_SP(env.conn(), A, p.product, 20);
    const QString order = QStringLiteral("DD2401020001");
    env.addOrder(order);
    // First sale: 5 units at 10 = 50, with 30 paid, so 20 stays open. It is linked to the order.
    const QString sale = fixture::save(Doc::XS, {{"UID", p.customer}, {"theCK", A}, {"theSJ", 30}},
                                       {{p.product, 10, 5, 50}}, order);
    // Second sale on the same order: 2 units = 20, none paid, so 20 open.
    const QString later = fixture::save(Doc::XS, {{"UID", p.customer}, {"theCK", A}}, {{p.product, 10, 2, 20}}, order);
    // Stock is 20 − 5 − 2 = 13 and the receivable is 20 + 20 = 40. Each sale adds one progress row
    // under the order.
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC WHERE SPID = ?", {p.product}), QStringLiteral("13"));
    QCOMPARE(env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {p.customer}), QStringLiteral("40"));
    QCOMPARE(env.count("UDD_P"), 2);

    auto w = openList("TfrmXS_M");
    w->BitBtn1Click();
    // The list shows the newer document first.
    QCOMPARE(column(*w, "theNum"), (QStringList{later, sale}));
    // Row 1 is the earlier sale, the one to delete.
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(1, 0));
    // The queued answer is given to the confirmation box, so the delete goes ahead.
    env.messages.answers << true;
    w->popupAction("D1")->trigger();

    // Exactly one message appears, the confirmation, with no error after it.
    QCOMPARE(env.messages.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    // The sale's 5 units come back: 13 + 5 = 18.
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC WHERE SPID = ?", {p.product}), QStringLiteral("18"));
    // The stock log records 5 in, 0 out at price 10, with 18 in stock afterwards.
    QCOMPARE(env.rows("SELECT theType, theNum, theCK, SPID, ICount, OCount, thePrice, WCount FROM SSP_List "
                      "WHERE theType = '商品销售删除'"),
             QStringList{QString("商品销售删除|%1|A仓|%2|5|0|10|18").arg(sale).arg(p.product)});
    // The sale's open 20 leaves the receivable: 40 − 20 = 20.
    QCOMPARE(env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {p.customer}), QStringLiteral("20"));
    // The 30 that was settled is logged back out as cash.
    QCOMPARE(env.rows("SELECT theType, theNum, theMT, UID, IMoney, OMoney FROM SA_List WHERE theType = '商品销售删除'"),
             QStringList{QString("商品销售删除|%1|现金|%2|0|30").arg(sale).arg(p.customer)});
    // Only the deleted sale's progress row goes; the later sale keeps its link to the order.
    QCOMPARE(env.rows("SELECT theTNum FROM UDD_P"), QStringList{later});
    // The header row is flagged 是, not removed; the other sale stays 否.
    QCOMPARE(env.rows("SELECT theNum, theDel FROM UXS ORDER BY theNum"), (QStringList{sale + "|是", later + "|否"}));
    // The deleted sale's lines stay in the line table.
    QCOMPARE(env.count("UXS_List", "theNum = ?", {sale}), 1);
    // The window drops the deleted row from its list.
    QCOMPARE(column(*w, "theNum"), QStringList{later});
}

// `logged` and `cash` are the log rows that the delete must write.
void TestSalesLists::deleteReturnsAndMaterialSales_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<Doc>("doc");
    QTest::addColumn<QString>("flowLog");
    QTest::addColumn<QString>("logged");   // type|in|out|stock after
    QTest::addColumn<QString>("cash");     // type|in|out
    // A return had brought 5 into stock and paid 30 out, so its delete takes 5 out (back to 20)
    // and logs 30 in. A sale works the other way round.
    QTest::newRow("product sales return") << "TfrmXT_M" << Doc::XT << "SSP_List" << "销售退货删除|0|5|20"
                                          << "销售退货删除|30|0";
    QTest::newRow("material sale") << "TfrmCXS_M" << Doc::CXS << "SCL_List" << "材料销售删除|5|0|20"
                                   << "材料销售删除|0|30";
    QTest::newRow("material sales return") << "TfrmCXT_M" << Doc::CXT << "SCL_List" << "材料销售退货删除|0|5|20"
                                           << "材料销售退货删除|30|0";
}

// Five units at 10, 30 settled and 10 open, deleted: the stock, the
// receivable and the cash come back to where they were before the entry.
void TestSalesLists::deleteReturnsAndMaterialSales()
{
    QFETCH(QString, cls);
    QFETCH(Doc, doc);
    QFETCH(QString, flowLog);
    QFETCH(QString, logged);
    QFETCH(QString, cash);
    testkit::Env env;
    const Parties p = parties(env);
    // Picks the warehouse and the stock table that match the item side.
    const bool material = reg::get(doc).itemSide == reg::Side::Material;
    const QString W = material ? QStringLiteral("材料仓库") : QStringLiteral("商品仓库");
    const QString kc = material ? QStringLiteral("UCL_KC") : QStringLiteral("USP_KC");
    // Stock starts at 20, the level that the delete must restore.
    if (material)
        ledger::mySaveKC_CL(env.conn(), W, p.material, 20);
    else
        ledger::mySaveKC_SP(env.conn(), W, p.product, 20);
    // 5 units at 10 = 50 with 30 settled, leaving 20 open.
    const QString num = trade(doc, p.customer, itemOf(p, doc), 5, 30);
    // The balance must have moved on save; otherwise the zero check below would prove nothing.
    QVERIFY(env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {p.customer}) != QStringLiteral("0"));

    auto w = openList(cls);
    // Only one document exists, so the delete acts on the row that the query selects.
    w->BitBtn1Click();
    env.messages.answers << true;
    w->popupAction("D1")->trigger();
    // The log type is the first field of `logged`, for example 材料销售删除.
    const QString type = logged.section('|', 0, 0);
    // Stock is back at the starting 20.
    QCOMPARE(env.scalar("SELECT theCount FROM " + kc), QStringLiteral("20"));
    QCOMPARE(env.rows("SELECT theType, ICount, OCount, WCount FROM " + flowLog + " WHERE theNum = ? AND theType = ?",
                      {num, type}),
             QStringList{logged});
    // The receivable drops back to 0 once the open 20 is reversed.
    QCOMPARE(env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {p.customer}), QStringLiteral("0"));
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List WHERE theNum = ? AND theType = ?", {num, type}),
             QStringList{cash});
    // The header is flagged deleted instead of removed.
    QCOMPARE(env.scalar("SELECT theDel FROM " + reg::qs(reg::get(doc).header)), QStringLiteral("是"));
    QCOMPARE(w->headerModel()->rowCount(), 0);
    // The third status-bar text is the money total, which is 0 with no rows left.
    QCOMPARE(w->totalTexts().at(2), QStringLiteral("合计金额：0"));
}

// Orders move no stock: their delete reverses the balance and the cash log
// only, and leaves lines and progress rows in place.
void TestSalesLists::deleteOrders()
{
    testkit::Env env;
    const Parties p = parties(env);
    // Product order: 5 at 100 = 500, with 200 paid, leaving 300 open.
    const QString dd = fixture::save(Doc::DD, {{"UID", p.customer}, {"theSJ", 200}}, {{p.product, 100, 5, 500}});
    // A sale of 1 at 10, unpaid, made from that order; it adds 10 to the receivable and a progress
    // row to the order.
    trade(Doc::XS, p.customer, p.product, 1, 0, QString(), dd);
    // Material order: 10 at 10 = 100, fully paid, so 0 is open.
    const QString cdd = fixture::save(Doc::CDD, {{"UID", p.supplier}, {"theSJ", 100}}, {{p.material, 10, 10, 100}});
    // Receivable 300 + 10 = 310.
    QCOMPARE(env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {p.customer}), QStringLiteral("310"));
    // Stock-log rows are counted now, to show later that neither order delete adds any.
    const int stockLogs = env.count("SSP_List") + env.count("SCL_List");
    // Two confirmations are queued, one for each order delete.
    env.messages.answers << true << true;

    auto w = openList("TfrmDD_M");
    w->BitBtn1Click();
    w->popupAction("D1")->trigger();
    // The order's open 300 is reversed: 310 − 300 = 10, the sale's open amount.
    QCOMPARE(env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {p.customer}), QStringLiteral("10"));
    QCOMPARE(env.scalar("SELECT theDel FROM UDD WHERE theNum = ?", {dd}), QStringLiteral("是"));
    // The material order is numbered alike: the partner tells the rows apart.
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List WHERE theNum = ? AND UID = ? ORDER BY ID",
                      {dd, p.customer}),
             (QStringList{"商品订单|200|0", "订单删除|0|200"}));
    // The order's line and the progress row of the sale both stay.
    QCOMPARE(env.count("UDD_List", "theNum = ?", {dd}), 1);
    QCOMPARE(env.count("UDD_P", "theNum = ?", {dd}), 1);
    QCOMPARE(w->headerModel()->rowCount(), 0);

    // Nothing outstanding: the balance statement moves the payable by 0.
    auto c = openList("TfrmCDD_M");
    c->BitBtn1Click();
    c->popupAction("D1")->trigger();
    // The supplier's payable stays 0, because the material order left nothing open.
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {p.supplier}), QStringLiteral("0"));
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List WHERE theNum = ? AND UID = ? ORDER BY ID",
                      {cdd, p.supplier}),
             (QStringList{"材料订单|0|100", "材料订单删除|100|0"}));
    // Neither delete wrote a stock log.
    QCOMPARE(env.count("SSP_List") + env.count("SCL_List"), stockLogs);
    // Only the two confirmation boxes appeared.
    QCOMPARE(env.messages.boxes.size(), 2);
}

void TestSalesLists::settlementHandover_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<Doc>("doc");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("refusal");   // %1: the number
    // XT and CXT hand over to the payment entry with the supplier box, and XS to the receipt entry
    // with the customer box.
    QTest::addColumn<QStringList>("handed");   // entry form, myFrom, myDT, partner box, remark (%1 the number)
    QTest::newRow("XS") << "TfrmXS_M" << Doc::XS << "S1" << "销售单 %1 应收金额为零，不能收款！"
                        << QStringList{"TfrmSK_In", "XS_M", "销售", "客户信息", "商品销售单号：%1"};
    QTest::newRow("XT") << "TfrmXT_M" << Doc::XT << "F1" << "销售退货单 %1 应付金额为零，不能付款！"
                        << QStringList{"TfrmFK_In", "XT_M", "销退", "供应商信息", "销售退货单号：%1"};
    QTest::newRow("CXS") << "TfrmCXS_M" << Doc::CXS << "S1" << "材料销售单 %1 应收金额为零，不能收款！"
                         << QStringList{"TfrmSK_In", "CXS_M", "销售", "客户信息", "材料销售单号：%1"};
    QTest::newRow("CXT") << "TfrmCXT_M" << Doc::CXT << "S1" << "材料销售退货单 %1 应付金额为零，不能付款！"
                         << QStringList{"TfrmFK_In", "CXT_M", "材料销售退货", "供应商信息", "材料销售退货单号：%1"};
    QTest::newRow("DD") << "TfrmDD_M" << Doc::DD << "S1" << "商品订单 %1 应收金额为零，不能收款！"
                        << QStringList{"TfrmSK_In", "DD_M", "订单", "客户信息", "商品订单号：%1"};
    QTest::newRow("CDD") << "TfrmCDD_M" << Doc::CDD << "F1" << "材料订单 %1 应付金额为零，不能付款！"
                         << QStringList{"TfrmFK_In", "CDD_M", "采购", "供应商信息", "材料订单单号：%1"};
}

// A settled document refuses with the member's text; an open one is handed
// to the payment or receipt entry with the row's number, amount and partner.
void TestSalesLists::settlementHandover()
{
    QFETCH(QString, cls);
    QFETCH(Doc, doc);
    QFETCH(QString, item);
    QFETCH(QString, refusal);
    QFETCH(QStringList, handed);
    testkit::Env env;
    const Parties p = parties(env);
    const qint64 partner = partnerOf(p, doc);
    // Contact, phone and address are set so the hand-over can be checked to carry them.
    env.conn().exec("UPDATE SUnits SET thePro = '王五', thePhone = '0571-8888', theAdd = '杭州' WHERE ID = ?", {partner});
    // 3 units = 30, all 30 paid: nothing open.
    const QString settled = trade(doc, partner, itemOf(p, doc), 3, 30);
    // 4 units = 40 with 15 paid: 25 open.
    const QString open_ = trade(doc, partner, itemOf(p, doc), 4, 15);
    QVector<manage::Handover> seen;
    // The handler records hand-overs instead of opening the entry form.
    manage::setHandoverHandler([&](const manage::Handover &h) { seen << h; });

    auto w = openList(cls);
    w->BitBtn1Click();
    // Newest first, so row 1 is the settled document.
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(1, 0));
    // The refusal names the settled number, and nothing is handed over.
    w->popupAction(item)->trigger();
    QCOMPARE(env.messages.texts(), QStringList{refusal.arg(settled)});
    QVERIFY(seen.isEmpty());

    // Row 0 is the open document.
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(0, 0));
    w->popupAction(item)->trigger();
    QCOMPARE(seen.size(), 1);
    const manage::Handover h = seen.first();
    // The hand-over keeps a pointer to the list window that started it.
    QCOMPARE(h.window.data(), w.get());
    QCOMPARE((QStringList{h.settlement.entryForm, h.settlement.from, h.settlement.kind, h.settlement.partnerBox, h.remark}),
             (QStringList{handed.at(0), handed.at(1), handed.at(2), handed.at(3), handed.at(4).arg(open_)}));
    const QString name = env.scalar("SELECT theName FROM SUnits WHERE ID = ?", {partner});
    // The amount is the open balance, 40 − 15 = 25, as text.
    QCOMPARE((QStringList{h.number, h.amount, h.unitId, h.partner, h.contact, h.phone, h.address}),
             (QStringList{open_, "25", QString::number(partner), name, "王五", "0571-8888", "杭州"}));
    // Clears the handler, which captures this test's locals by reference and must not outlive
    // them.
    manage::setHandoverHandler({});
}

void TestSalesLists::orderDates_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<Doc>("doc");
    QTest::addColumn<QString>("due");
    QTest::newRow("DD_M") << "TfrmDD_M" << Doc::DD << "交货日期";
    QTest::newRow("CDD_Q") << "TfrmCDD_Q" << Doc::CDD << "收货日期";
}

// With the work date 2024-01-05 the window shows 2023-12-05 to 2024-01-05
// and the due date 2024-01-12; the due-date pair matches one day.
void TestSalesLists::orderDates()
{
    QFETCH(QString, cls);
    QFETCH(Doc, doc);
    QFETCH(QString, due);
    // The environment's work date is set to 2024-01-05.
    testkit::Env env(QStringLiteral("2024-01-05"));
    const Parties p = parties(env);
    // Product orders keep the due date in JHDate and material orders in SHDate.
    const QString dueColumn = doc == Doc::DD ? "JHDate" : "SHDate";
    QMap<QString, QString> byDay;
    // One order is due on each of the three days, mapped by day to its number.
    for (const char *day : {"2024-01-11", "2024-01-12", "2024-01-13"})
        byDay[day] = fixture::save(doc, {{"UID", partnerOf(p, doc)}, {dueColumn, day}}, {{itemOf(p, doc), 1, 1, 1}});

    auto w = openList(cls);
    lists::FilterPanel *f = w->panel();
    // The first date pair spans one month up to the work date.
    QCOMPARE(f->dateFrom(1)->date(), QDate(2023, 12, 5));
    QCOMPARE(f->dateTo(1)->date(), QDate(2024, 1, 5));
    // Box index 6 is the due-date box, named CheckBox7, one past its index.
    QCOMPARE(f->checkBox(6)->text(), due);
    QCOMPARE(f->checkBox(6)->objectName(), QStringLiteral("CheckBox7"));
    // The due-date box opens one week after the work date.
    QCOMPARE(f->dateFrom(6)->date(), QDate(2024, 1, 12));
    // No filter is ticked when the window opens.
    for (int i = 0; i < f->count(); ++i)
        QVERIFY(!f->checkBox(i)->isChecked());

    // Ticking the due-date box limits the list to the single order due on 2024-01-12.
    f->checkBox(6)->setChecked(true);
    w->BitBtn1Click();
    QCOMPARE(column(*w, dueColumn), QStringList{"2024-01-12"});
    QCOMPARE(column(*w, "theNum"), QStringList{byDay.value("2024-01-12")});

    f->checkBox(6)->setChecked(false);
    // Changing a date ticks its box on its own, so the next query filters by 2024-01-13.
    f->dateFrom(6)->setDate(QDate(2024, 1, 13));   // ticks its box
    QVERIFY(f->checkBox(6)->isChecked());
    w->BitBtn1Click();
    QCOMPARE(column(*w, dueColumn), QStringList{"2024-01-13"});
}

void TestSalesLists::querySheets_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<Doc>("doc");
    QTest::addColumn<QString>("title");
    // Sheet column A holds 序号 and columns B to R hold the grid's 17 captions.
    QTest::addColumn<QStringList>("captions");   // sheet columns B to R
    QTest::addColumn<QList<int>>("textColumns");
    auto caps = [](const char *date, const char *partner, const char *place, bool pays) {
        return QStringList{"单号", date, partner, "联系人", "联系电话", "联系地址", place, "经手人", "合计数量", "合计金额",
                           pays ? "付款金额" : "收款金额", pays ? "应付金额" : "应收金额", pays ? "付款人" : "收款人",
                           pays ? "付款方式" : "收款方式", "备注", "录入日期", "录入人"};
    };
    // Sheet columns that must be stored as text: 2 is the document date and 16 the entry date.
    // Orders add 7, their due date.
    const QList<int> dates{2, 16}, orderDates{2, 7, 16};
    QTest::newRow("XS_Q") << "TfrmXS_Q" << Doc::XS << "商品销售表" << caps("销售日期", "客户", "商品仓库", false) << dates;
    QTest::newRow("XT_Q") << "TfrmXT_Q" << Doc::XT << "商品退货表" << caps("退货日期", "客户", "商品仓库", true) << dates;
    QTest::newRow("CXS_Q") << "TfrmCXS_Q" << Doc::CXS << "材料销售表" << caps("销售日期", "客户", "材料仓库", false) << dates;
    QTest::newRow("CXT_Q") << "TfrmCXT_Q" << Doc::CXT << "材料销售退货表" << caps("退货日期", "客户", "材料仓库", true)
                           << dates;
    QTest::newRow("DD_Q") << "TfrmDD_Q" << Doc::DD << "商品订单表" << caps("订单日期", "客户", "交货日期", false)
                          << orderDates;
    QTest::newRow("CDD_Q") << "TfrmCDD_Q" << Doc::CDD << "材料订单表" << caps("订单日期", "供应商", "收货日期", true)
                           << orderDates;
}

void TestSalesLists::querySheets()
{
    QFETCH(QString, cls);
    QFETCH(Doc, doc);
    QFETCH(QString, title);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, textColumns);
    testkit::Env env;
    // The sheet title is the company name followed by the report title.
    rt.theCompany = QStringLiteral("星辰机械");
    const Parties p = parties(env);
    // The two documents come to 4 units = 40 with 30 paid (10 open) and 2 units = 20 with 5 paid
    // (15 open).
    trade(doc, partnerOf(p, doc), itemOf(p, doc), 4, 30);
    trade(doc, partnerOf(p, doc), itemOf(p, doc), 2, 5);

    auto w = openList(cls);
    w->BitBtn1Click();
    const QString path = env.home() + "Export/" + cls + ".xlsx";
    // The Export folder is made before writing, so the export has somewhere to go.
    QDir().mkpath(env.home() + "Export");
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = testkit::readBack(path);
    // The title spans A1:R1, all 18 columns.
    QCOMPARE(s.merged, QStringList{"A1:R1"});
    QCOMPARE(s.text(0, 0), "星辰机械" + title);
    QCOMPARE(testkit::rowTexts(s, 1, 18), QStringList{"序号"} + captions);
    // Row 2 is the first data row; its number matches the first row listed.
    QCOMPARE(s.text(2, 1), column(*w, "theNum").first());
    // Each date cell holds 2024-01-05 as text, not as a spreadsheet date.
    for (int c : textColumns) {
        QVERIFY2(s.cell(2, c).isText, qPrintable(captions.at(c - 1)));
        QCOMPARE(s.text(2, c), QStringLiteral("2024-01-05"));
    }
    // Column 9, 合计数量, is written as a number.
    QVERIFY(s.cell(2, 9).isNumber);
    // The totals row covers columns A to M: 合计, blanks up to column 9, then 4 + 2 = 6, 40 + 20 =
    // 60, 30 + 5 = 35 and 10 + 15 = 25.
    QCOMPARE(testkit::rowTexts(s, 4, 13), (QStringList{"合计", "", "", "", "", "", "", "", "", "6", "60", "35", "25"}));
    // Two data rows in rows 2–3, then the totals in row 4.
    QCOMPARE(s.lastRow, 4);
}

void TestSalesLists::titleSorting_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<Doc>("doc");
    // `sorts` is false for windows whose title clicks leave the order as loaded.
    QTest::addColumn<bool>("sorts");
    QTest::newRow("XS_M") << "TfrmXS_M" << Doc::XS << true;
    QTest::newRow("XS_Q") << "TfrmXS_Q" << Doc::XS << true;
    QTest::newRow("DD_Q") << "TfrmDD_Q" << Doc::DD << true;
    QTest::newRow("XT_M") << "TfrmXT_M" << Doc::XT << false;
    QTest::newRow("CDD_M") << "TfrmCDD_M" << Doc::CDD << false;
}

// A click on 合计金额 sorts the loaded rows ascending, the next descending.
void TestSalesLists::titleSorting()
{
    QFETCH(QString, cls);
    QFETCH(Doc, doc);
    QFETCH(bool, sorts);
    testkit::Env env;
    const Parties p = parties(env);
    // Three unpaid documents worth 30, 10 and 20 are saved in that order.
    for (double count : {3, 1, 2})
        trade(doc, partnerOf(p, doc), itemOf(p, doc), count, 0);
    auto w = openList(cls);
    w->BitBtn1Click();
    const QStringList listed = column(*w, "theMoney");
    // The list shows them newest first: 20, 10, 30.
    QCOMPARE(listed, (QStringList{"20", "10", "30"}));
    const int money = w->headerModel()->columnIndex("theMoney");
    // In the windows that do not sort, both clicks leave the loaded order as it was.
    w->DBGrid1TitleClick(money);
    const QStringList up{"10", "20", "30"}, down{"30", "20", "10"};
    QCOMPARE(column(*w, "theMoney"), sorts ? up : listed);
    w->DBGrid1TitleClick(money);
    QCOMPARE(column(*w, "theMoney"), sorts ? down : listed);
}

void TestSalesLists::menuOpensEveryWindow_data()
{
    // Each row gives the main-menu item name, the window class it opens and that window's caption;
    // rows are named by class.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("caption");
    const char *rows[][3] = {
        {"N139", "TfrmDD_M", "商品订单管理"},      {"N140", "TfrmDD_Q", "商品订单查询"},
        {"N175", "TfrmCDD_M", "材料订单管理"},     {"N176", "TfrmCDD_Q", "材料订单查询"},
        {"N50", "TfrmCT_MX", "材料采购退货明细"},  {"N162", "TfrmSCG_MX", "商品采购明细"},
        {"N167", "TfrmSCT_MX", "商品采购退货明细"}, {"N46", "TfrmXS_M", "商品销售管理"},
        {"N47", "TfrmXS_Q", "商品销售查询"},       {"N48", "TfrmXS_MX", "商品销售明细查询"},
        {"N53", "TfrmXT_M", "商品销售退货管理"},   {"N70", "TfrmXT_Q", "商品销售退货查询"},
        {"N71", "TfrmXT_MX", "商品销售退货明细"},  {"N148", "TfrmCXS_M", "材料销售管理"},
        {"N149", "TfrmCXS_Q", "材料销售查询"},     {"N150", "TfrmCXS_MX", "材料销售明细"},
        {"N154", "TfrmCXT_M", "材料销售退货管理"}, {"N155", "TfrmCXT_Q", "材料销售退货查询"},
        {"N156", "TfrmCXT_MX", "材料销售退货明细"}, {"N32", "TfrmSK_M", "收款管理"},
        {"N33", "TfrmSK_Q", "收款查询"},           {"N28", "TfrmFK_M", "付款管理"},
        {"N29", "TfrmFK_Q", "付款查询"},           {"N127", "TfrmOut_M", "费用管理"},
        {"N128", "TfrmOut_Q", "费用查询"},
    };
    for (const auto &r : rows)
        QTest::newRow(r[1]) << r[0] << r[1] << r[2];
}

// On a fresh database each window opens as a maximized child of the main
// window, becomes the class's last window and runs its first 查询 without
// an error box.
void TestSalesLists::menuOpensEveryWindow()
{
    QFETCH(QString, item);
    QFETCH(QString, cls);
    QFETCH(QString, caption);
    testkit::Env env;
    TfrmMain main;
    QAction *a = main.menuItem(item);
    QVERIFY(a);
    // The item is made visible before the trigger, so the trigger does not depend on whether the
    // item is shown when the window opens.
    a->setVisible(true);
    a->trigger();
    // The window must be the only subwindow of main.Image1.
    const auto subs = main.Image1->subWindowList();
    QCOMPARE(subs.size(), 1);
    auto *w = qobject_cast<lists::ListWindow *>(subs.first()->widget());
    QVERIFY(w);
    QCOMPARE(forms::last(cls), static_cast<QWidget *>(w));
    QCOMPARE(w->windowTitle(), caption);
    // A window has popup items exactly when it is a manage::DocListWindow.
    QCOMPARE(w->desc().popup.isEmpty(), !qobject_cast<manage::DocListWindow *>(w));
    w->BitBtn1Click();
    QCOMPARE(w->totalTexts().first(), QStringLiteral("记录：0"));
    QCOMPARE(env.messages.texts(), QStringList());
}

// QTEST_MAIN builds the application and runs every private slot. The moc include supplies the
// Q_OBJECT code for this .cpp.
QTEST_MAIN(TestSalesLists)
#include "tst_saleslists.moc"
