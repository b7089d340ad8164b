// The list windows of the stock documents without a partner (requisitions,
// returns, completions, transfers, loss reports, outsourcing): their words,
// the delete with reversal of each type, the fee totals and exports, the
// printed documents of the second print module, and every window of these
// documents, their line details and the order progress opened from the menu.
#include "documents/ledger/ledger.h"
#include "documents/manage/actions.h"
#include "documents/manage/stocklists.h"
#include "platform/report/render.h"
#include "shell/frmmain.h"
#include "shell/print/dmp.h"
#include "tests/stockdocs.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace testkit;

// Test class whose private slots QTest runs as test functions; each slot ending in _data fills the
// rows that the slot of the same name without that suffix reads with QFETCH, once per row.
class TestStockLists : public QObject {
    Q_OBJECT
private slots:
    void membersShowTheirWords_data();
    void membersShowTheirWords();
    void transferDeleteMovesBothWarehouses();
    void completionDeleteGivesBackWhatItTook();
    void deleteReversesEachType_data();
    void deleteReversesEachType();
    void outsourcingFeeTotalsAndExport();
    void secondPrintModule();
    void menuOpensEveryWindow_data();
    void menuOpensEveryWindow();
};

namespace {

// Captions expected in the line grid of every material-side document, in column order;
// kProductLines is the same list for product-side documents, with 商品 in place of 材料.
const QStringList kMaterialLines{"单号", "材料编号", "材料名称", "材料型号", "材料规格", "单位", "单价", "数量", "金额"};
const QStringList kProductLines{"单号", "商品编号", "商品名称", "商品型号", "商品规格", "单位", "单价", "数量", "金额"};

// Builds the part of a header grid's captions that follows each type's own leading columns: the
// two totals, then the type's middle columns, then entry date and entry person; for example
// tail({"备注"}) gives 合计数量, 合计金额, 备注, 录入日期, 录入人.
QStringList tail(const QStringList &middle)
{
    return QStringList{"合计数量", "合计金额"} + middle + QStringList{"录入日期", "录入人"};
}

} // namespace

// One row per stock member code, holding both window captions, the header captions, the filter
// check boxes as "name=caption" pairs and the five totals-bar texts expected after one query.
void TestStockLists::membersShowTheirWords_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("manage");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("bar");
    // Totals expected when the window holds only the one document saved below, whose single line
    // has count 3 and money 12; the fourth and fifth entries stay empty for types without a fee.
    const QStringList bar{"记录：1", "合计数量：3", "合计金额：12", "", ""};
    // Six boxes numbered 1 to 6, where the date, the warehouse and a second caption (a person, or
    // the receiving warehouse for transfers) fill boxes 2 to 4.
    auto pairBoxes = [](const char *date, const char *store, const char *second) {
        return QStringList{"CheckBox1=单        号", QString("CheckBox2=") + date, QString("CheckBox3=") + store,
                           QString("CheckBox4=") + second, "CheckBox5=经  手  人", "CheckBox6=备        注"};
    };
    // Loss reports use boxes 1, 2, 7, 8 and 11, so the comparison checks the box names and not
    // only the captions.
    auto lossBoxes = [](const char *store) {
        return QStringList{"CheckBox1=单        号", "CheckBox2=报损日期", QString("CheckBox7=") + store,
                           "CheckBox8=经  手  人", "CheckBox11=备        注"};
    };
    // Outsourcing windows have eight boxes; the processor and the payment method come last, in
    // boxes 7 and 8.
    auto outBoxes = [](const char *date, const char *person) {
        return QStringList{"CheckBox1=单        号", QString("CheckBox2=") + date, "CheckBox3=材料仓库",
                           QString("CheckBox4=") + person, "CheckBox5=经  手  人", "CheckBox6=备        注",
                           "CheckBox7=加  工  商", "CheckBox8=付款方式"};
    };
    QTest::newRow("CLY") << "CLY" << "材料领用管理" << "材料领用查询"
                         << QStringList{"单号", "领用日期", "材料仓库", "领用人", "经手人"} + tail({"备注"})
                         << pairBoxes("领用日期", "材料仓库", "领  用  人") << bar;
    QTest::newRow("CGH") << "CGH" << "材料归还管理" << "材料归还查询"
                         << QStringList{"单号", "归还日期", "材料仓库", "归还人", "经手人"} + tail({"备注"})
                         << pairBoxes("归还日期", "材料仓库", "归  还  人") << bar;
    // The product completion cannot use pairBoxes: its boxes follow the filter clause order, so 3
    // and 4 come after 11, and its header has two material columns after 备注.
    QTest::newRow("SWC") << "SWC" << "商品完成管理" << "商品完成查询"
                         << QStringList{"单号", "完成日期", "商品仓库", "完成人", "经手人"}
                                + tail({"备注", "材料库存", "材料仓库"})
                         << QStringList{"CheckBox1=单        号", "CheckBox2=完成日期", "CheckBox7=商品仓库",
                                        "CheckBox8=经  手  人", "CheckBox11=备        注", "CheckBox3=完  成  人",
                                        "CheckBox4=材料仓库"}
                         << bar;
    QTest::newRow("CBCP") << "CBCP" << "半成品完成管理" << "半成品完成查询"
                          << QStringList{"单号", "完成日期", "材料仓库", "完成人", "经手人"} + tail({"备注"})
                          << pairBoxes("完成日期", "材料仓库", "完  成  人") << bar;
    // Transfers show the source and the receiving warehouse where other types show a person, so
    // both header and boxes name two warehouses.
    QTest::newRow("CDB") << "CDB" << "材料调拨管理" << "材料调拨查询"
                         << QStringList{"单号", "调拨日期", "调拨仓库", "入库仓库", "经手人"} + tail({"备注"})
                         << pairBoxes("调拨日期", "调拨仓库", "入库仓库") << bar;
    QTest::newRow("SDB") << "SDB" << "商品调拨管理" << "商品调拨查询"
                         << QStringList{"单号", "调拨日期", "调拨仓库", "入库仓库", "经手人"} + tail({"备注"})
                         << pairBoxes("调拨日期", "调拨仓库", "入库仓库") << bar;
    // Loss reports have no person column, so only four captions come before the tail.
    QTest::newRow("CBS") << "CBS" << "材料报损管理" << "材料报损查询"
                         << QStringList{"单号", "报损日期", "材料仓库", "经手人"} + tail({"备注"})
                         << lossBoxes("材料仓库") << bar;
    QTest::newRow("SBS") << "SBS" << "商品报损管理" << "商品报损查询"
                         << QStringList{"单号", "报损日期", "商品仓库", "经手人"} + tail({"备注"})
                         << lossBoxes("商品仓库") << bar;
    // No header fields are passed when saving, so the logistics fee is 0 and the totals bar shows
    // 物流费：0 in its fourth slot.
    QTest::newRow("CWFO") << "CWFO" << "材料外发出库管理" << "材料外发出库查询"
                          << QStringList{"单号", "出库日期", "材料仓库", "加工商", "物流费", "付款方式", "出库人", "经手人"}
                                 + tail({"备注"})
                          << outBoxes("出库日期", "出  库  人")
                          << QStringList{"记录：1", "合计数量：3", "合计金额：12", "物流费：0", ""};
    // The receipt side names its fee 加工费 in the header and in the totals bar.
    QTest::newRow("CWFI") << "CWFI" << "材料外发入库管理" << "材料外发入库查询"
                          << QStringList{"单号", "入库日期", "材料仓库", "加工商", "加工费", "付款方式", "入库人", "经手人"}
                                 + tail({"备注"})
                          << outBoxes("入库日期", "入  库  人")
                          << QStringList{"记录：1", "合计数量：3", "合计金额：12", "加工费：0", ""};
}

// Both windows of a member list its own table only, with its captions,
// filter pairs (in clause order), totals and item side.
void TestStockLists::membersShowTheirWords()
{
    QFETCH(QString, code);
    QFETCH(QString, manage);
    QFETCH(QString, query);
    QFETCH(QStringList, header);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, bar);
    // A fresh environment per data row, so counts and document numbers start from the same state
    // each time.
    Env env;
    const qint64 m = env.addItem("UCL", "CL000001", "钢板");
    const qint64 p = env.addItem("USP", "SP000001", "书桌");
    QString mine;
    // Saves one document of every stock member, each with a line of price 4, count 3 and money 12
    // on its own item side, and keeps the number of the row's own type so the windows can be shown
    // to list nothing from the other tables.
    for (const manage::StockMember &s : manage::stockMembers()) {
        const reg::DocType &t = reg::get(s.doc);
        const QString num = saveDoc(t.code, {}, {{t.itemSide == reg::Side::Material ? m : p, 4, 3, 12}});
        if (code == QLatin1String(t.code))
            mine = num;
    }
    // Decides which line captions and which item name the line grid must show.
    const bool material = reg::byCode(code)->itemSide == reg::Side::Material;
    // The management (_M) and the query (_Q) window of the same type are checked against the same
    // expectations.
    for (const QString &role : {QStringLiteral("_M"), QStringLiteral("_Q")}) {
        auto w = openList("Tfrm" + code + role);
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), role == "_M" ? manage : query);
        QCOMPARE(testkit::boxes(*w), boxes);
        QVERIFY(w->totalTexts().first().isEmpty());   // nothing runs before 查询
        // Runs the query; everything checked below depends on this call.
        w->BitBtn1Click();
        // Only the member's own document appears, although every other type has one saved too.
        QCOMPARE(column(w->headerModel(), "theNum"), QStringList{mine});
        QCOMPARE(titles(w->headerGrid()), header);
        QCOMPARE(titles(w->lineGrid()), material ? kMaterialLines : kProductLines);
        QCOMPARE(w->lineModel()->text(0, "itemName"), QString(material ? "钢板" : "书桌"));
        QCOMPARE(w->totalTexts(), bar);
        // Only the query window has an export button, and only the management window has the D1
        // delete entry in its popup.
        QCOMPARE(bool(w->excelButton()), role == "_Q");
        QCOMPARE(w->popupAction("D1") != nullptr, role == "_M");
        QCOMPARE(w->headerGrid()->toolTip(), lists::kPopupHint);
    }
}

// Transfer from W1 to W2 of A 5 and B 2, deleted from 材料调拨管理: each
// line comes back out of W2 into W1, with a log row for either warehouse.
void TestStockLists::transferDeleteMovesBothWarehouses()
{
    // Stock is set directly in W1 (A 5, B 2) so that the transfer empties it; lines are given as
    // item, price, count, money.
    Env env;
    const qint64 a = env.addItem("UCL", "CL000001", "铜线");
    const qint64 b = env.addItem("UCL", "CL000002", "铝线");
    ledger::mySaveKC_CL(env.conn(), "W1", a, 5);
    ledger::mySaveKC_CL(env.conn(), "W1", b, 2);
    const QString num = saveDoc("CDB", {{"theCK", "W1"}, {"theRK", "W2"}}, {{a, 2, 5, 10}, {b, 3, 2, 6}});
    // After the save W1 holds 0 of each item and W2 holds what moved.
    QCOMPARE(env.rows("SELECT theCK, CLID, theCount FROM UCL_KC ORDER BY theCK, CLID"),
             (QStringList{QString("W1|%1|0").arg(a), QString("W1|%1|0").arg(b), QString("W2|%1|5").arg(a),
                          QString("W2|%1|2").arg(b)}));

    auto w = openList("TfrmCDB_M");
    w->BitBtn1Click();
    // The answer is queued before the trigger, so the confirmation box gets "yes" and the delete
    // goes on.
    env.messages.answers << true;
    w->popupAction("D1")->trigger();
    QCOMPARE(env.messages.texts(), QStringList{"确认要删除吗？该删除将不可恢复！"});
    // Stock is back as before the save: W1 at 5 and 2, W2 at 0.
    QCOMPARE(env.rows("SELECT theCK, theCount FROM UCL_KC ORDER BY theCK, CLID"),
             (QStringList{"W1|5", "W1|2", "W2|0", "W2|0"}));
    // Two log rows per line, first W1 coming in and then W2 going out; WCount is the stock left
    // afterwards and thePrice is taken from the document line (2 for A, 3 for B).
    QCOMPARE(env.rows("SELECT theNum, theCK, CLID, ICount, OCount, thePrice, WCount FROM SCL_List "
                      "WHERE theType = '材料调拨删除' ORDER BY ID"),
             (QStringList{QString("%1|W1|%2|5|0|2|5").arg(num).arg(a), QString("%1|W2|%2|0|5|2|0").arg(num).arg(a),
                          QString("%1|W1|%2|2|0|3|2").arg(num).arg(b), QString("%1|W2|%2|0|2|3|0").arg(num).arg(b)}));
    // The header is kept and only marked deleted, yet the list no longer shows it, and no money or
    // order-progress rows appear.
    QCOMPARE(env.scalar("SELECT theDel FROM UCDB"), QStringLiteral("是"));
    QCOMPARE(w->headerModel()->rowCount(), 0);
    QCOMPARE(env.count("SA_List") + env.count("UDD_P"), 0);
}

// A completion of 5 of P (bill: A 0.5, B 2) that took its materials from W:
// its delete gives back what it took, though the bill says A 3 by then.
void TestStockLists::completionDeleteGivesBackWhatItTook()
{
    Env env;
    const qint64 p = env.addItem("USP", "SP000001", "椅子");
    const qint64 a = env.addItem("UCL", "CL000001", "木板");
    const qint64 b = env.addItem("UCL", "CL000002", "钉子");
    // Bill of materials for P: A 0.5 each at price 8, B 2 each at price 0.1.
    env.conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) "
                    "VALUES (?, ?, 8, 0.5, 4, 1), (?, ?, 0.1, 2, 0.2, 2)",
                    {p, a, p, b});
    env.addOrder("DD2401010001");
    // With the material box 是 and material warehouse W, 5 chairs take 5 × 0.5 = 2.5 of A and 5 × 2
    // = 10 of B out of W, which had none, so W goes to -2.5 and -10.
    const QString taking = saveDoc("SWC", {{"theCK", "成品库"}, {"theCL", "是"}, {"theCLCK", "W"}}, {{p, 30, 5, 150}},
                                   {}, "DD2401010001");
    // A second completion without the material box adds 2 products and touches no material,
    // leaving product stock at 7.
    const QString keeping = saveDoc("SWC", {{"theCK", "成品库"}, {"theCL", "否"}, {"theCLCK", ""}}, {{p, 30, 2, 60}});
    QCOMPARE(env.rows("SELECT CLID, theCount FROM UCL_KC WHERE theCK = 'W' ORDER BY CLID"),
             (QStringList{QString("%1|-2.5").arg(a), QString("%1|-10").arg(b)}));
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC"), QStringLiteral("7"));
    // The bill changes after the save; if the delete used the bill, A would come back as 15 at
    // price 9 instead of 2.5 at 8.
    env.conn().exec("UPDATE USP_CL SET theCount = 3, thePrice = 9 WHERE CLID = ?", {a});

    auto w = openList("TfrmSWC_M");
    w->BitBtn1Click();
    // The later-saved document comes first, so row 1 below selects the completion that took
    // materials.
    QCOMPARE(column(w->headerModel(), "theNum"), (QStringList{keeping, taking}));
    QCOMPARE(column(w->headerModel(), "theCL"), (QStringList{"否", "是"}));
    // One confirmation answer per delete; the second is used by the D1Click further down.
    env.messages.answers << true << true;
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(1, 0));
    w->D1Click();
    // W returns to 0 for both materials, using the amounts the document took and not the changed
    // bill.
    QCOMPARE(env.rows("SELECT CLID, theCount FROM UCL_KC WHERE theCK = 'W' ORDER BY CLID"),
             (QStringList{QString("%1|0").arg(a), QString("%1|0").arg(b)}));
    // The material log keeps the prices recorded at the save (8 and 0.1), not the 9 written into
    // the bill.
    QCOMPARE(env.rows("SELECT theNum, theCK, CLID, ICount, OCount, thePrice, WCount FROM SCL_List "
                      "WHERE theType = '商品完成删除' ORDER BY ID"),
             (QStringList{QString("%1|W|%2|2.5|0|8|0").arg(taking).arg(a),
                          QString("%1|W|%2|10|0|0.1|0").arg(taking).arg(b)}));
    // The product log shows 5 going out of 成品库, leaving the 2 of the other completion.
    QCOMPARE(env.rows("SELECT theCK, ICount, OCount, WCount FROM SSP_List WHERE theType = '商品完成删除'"),
             QStringList{"成品库|0|5|2"});
    // The order progress row of the deleted completion is removed.
    QCOMPARE(env.count("UDD_P"), 0);

    // Without the material box only the products go back, whatever the bill.
    w->D1Click();
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC"), QStringLiteral("0"));
    // The second delete adds no material log rows, since that document took no materials.
    QCOMPARE(env.count("SCL_List", "theType = '商品完成删除'"), 2);
    QCOMPARE(env.count("USWC", "theDel = '是'"), 2);
}

void TestStockLists::deleteReversesEachType_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    // ICount|OCount of the delete's log row: types that took 3 out of the warehouse log 3 in,
    // types that added 3 log 3 out.
    QTest::addColumn<QString>("inOut");   // of the delete's log row in the document's warehouse
    QTest::addColumn<bool>("fromOrder");
    // Requisitions and outsourcing issues are saved against an order and each leave an order
    // progress row.
    QTest::newRow("requisition") << "CLY" << "材料领用删除" << "3|0" << true;
    QTest::newRow("return") << "CGH" << "材料归还删除" << "0|3" << false;
    QTest::newRow("semi-finished") << "CBCP" << "半成品完成删除" << "0|3" << false;
    QTest::newRow("material loss") << "CBS" << "材料报损删除" << "3|0" << false;
    QTest::newRow("product loss") << "SBS" << "商品报损删除" << "3|0" << false;
    QTest::newRow("product transfer") << "SDB" << "商品调拨删除" << "3|0" << false;
    QTest::newRow("outsourcing issue") << "CWFO" << "材料外发出库删除" << "3|0" << true;
    QTest::newRow("outsourcing receipt") << "CWFI" << "材料外发入库删除" << "0|3" << false;
}

// Each type's delete through its management window: the stock of its
// warehouse as before the save, one flow-log row per line with the delete
// text, the header marked deleted, its order progress row gone, no money.
void TestStockLists::deleteReversesEachType()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QString, inOut);
    QFETCH(bool, fromOrder);
    Env env;
    const reg::DocType &t = *reg::byCode(code);
    const bool material = t.itemSide == reg::Side::Material;
    // The item and its warehouse follow the type's item side, and the warehouse starts at 10.
    const qint64 item = env.addItem(material ? "UCL" : "USP", "X000001", "物品");
    const QString W = material ? "材料仓库" : "商品仓库";
    if (material)
        ledger::mySaveKC_CL(env.conn(), W, item, 10);
    else
        ledger::mySaveKC_SP(env.conn(), W, item, 10);
    const QString order = fromOrder ? "DD2401010001" : "";
    if (fromOrder)
        env.addOrder(order);
    // Saved with no header fields, so it moves 1 in the type's default warehouse, which is the
    // same warehouse W; it must survive the delete.
    const QString other = saveDoc(code, {}, {{item, 4, 1, 4}}, {}, order);
    // theRK only matters for the product transfer; the deleted document moves 3.
    const QString num = saveDoc(code, {{"theCK", W}, {"theRK", "别库"}}, {{item, 10, 3, 30}}, {}, order);
    const QString stockSql = material ? "SELECT theCount FROM UCL_KC WHERE theCK = ?" : "SELECT theCount FROM USP_KC WHERE theCK = ?";
    const QString log = material ? "SCL_List" : "SSP_List";
    // Each order-linked save leaves one progress row, so two are expected before the delete.
    QCOMPARE(env.count("UDD_P"), fromOrder ? 2 : 0);

    auto w = openList("Tfrm" + code + "_M");
    w->BitBtn1Click();
    // The query leaves the later document current, so the popup delete acts on num.
    QCOMPARE(w->current("theNum"), num);
    env.messages.answers << true;
    w->popupAction("D1")->trigger();
    // As before the save of the deleted document; the other one stays.
    QCOMPARE(env.scalar(stockSql, {W}).toDouble(), 10.0 + t.stock[0].sign);
    QCOMPARE(env.rows("SELECT theNum, theCK, ICount, OCount FROM " + log + " WHERE theType = ? AND theCK = ?",
                      {text, W}),
             QStringList{num + "|" + W + "|" + inOut});
    QCOMPARE(env.scalar("SELECT theDel FROM " + QString(t.header) + " WHERE theNum = ?", {num}), QStringLiteral("是"));
    // Only the surviving document's progress row stays, and only that document is still listed.
    QCOMPARE(env.rows("SELECT theTNum FROM UDD_P"), fromOrder ? QStringList{other} : QStringList{});
    QCOMPARE(column(w->headerModel(), "theNum"), QStringList{other});
    QCOMPARE(env.count("SA_List"), 0);
}

// Two outsourcing issues with fees 50 and 30: the totals bar and the
// export's 合计 row show 80 under 物流费; the processor filter matches any
// part of the name.
void TestStockLists::outsourcingFeeTotalsAndExport()
{
    Env env;
    const qint64 m = env.addItem("UCL", "CL000001", "铜线");
    // Fees 50 and 30 with lines of count 5 and 1, money 10 and 2, give totals of 6, 12 and 80.
    const QString n1 = saveDoc("CWFO", {{"theJGS", "东方机械厂"}, {"theWLF", 50}, {"theCKR", "李四"}}, {{m, 2, 5, 10}});
    const QString n2 = saveDoc("CWFO", {{"theJGS", "南方五金"}, {"theWLF", 30}, {"theMT", "转账"}}, {{m, 2, 1, 2}});
    auto w = openList("TfrmCWFO_Q");
    w->BitBtn1Click();
    QCOMPARE(w->totalTexts().mid(0, 4), (QStringList{"记录：2", "合计数量：6", "合计金额：12", "物流费：80"}));
    QVERIFY(w->excelButton()->isEnabled());

    const QString path = env.home() + "wfo.xlsx";
    // Exports the current query result and reads the sheet back to check it.
    QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
    const xlsx::Sheet s = readBack(path);
    QCOMPARE(s.text(0, 0), rt.theCompany + "材料外发出库表");
    // Row 1 holds the captions, opening with a running number 序号; the fee sits in column 6.
    QCOMPARE(rowTexts(s, 1, 14), (QStringList{"序号", "单号", "出库日期", "材料仓库", "加工商", "物流费", "付款方式", "出库人",
                                              "经手人", "合计数量", "合计金额", "备注", "录入日期", "录入人"}));
    // Row 2 is the document saved later; it has no issuer, so 出库人 is empty.
    QCOMPARE(rowTexts(s, 2, 8), (QStringList{"1", n2, "2024-01-05", "材料仓库", "南方五金", "30", "转账", ""}));
    // The two documents fill rows 2 and 3, so row 4 is the 合计 row, with the fee total under 物流费
    // and the count and money totals in columns 10 and 11.
    QCOMPARE(rowTexts(s, 4, 11), (QStringList{"合计", "", "", "", "", "80", "", "", "", "6", "12"}));

    // Typing into the processor edit ticks its box; "机" matches 东方机械厂 only, so the second query
    // keeps n1 and the fee total becomes 50.
    w->panel()->edit(6)->setText("机");
    QVERIFY(w->panel()->checkBox(6)->isChecked());
    w->BitBtn1Click();
    QCOMPARE(column(w->headerModel(), "theNum"), QStringList{n1});
    QCOMPARE(w->totalTexts().at(3), QStringLiteral("物流费：50"));

    // Without the export right nothing is written and nothing shown.
    rt.theUserE = "否";
    QCOMPARE(w->myExcel(env.home() + "denied.xlsx"), lists::ExportResult::Denied);
    QVERIFY(!QFile::exists(env.home() + "denied.xlsx"));
    QVERIFY(env.messages.boxes.isEmpty());
}

// The semi-finished completion and both outsourcing documents print
// through the second print module, each in its own layout; the product
// completion through the first.
void TestStockLists::secondPrintModule()
{
    Env env;
    // Both print module forms live on the stack and are put into the globals the print path reads;
    // they are cleared at the end so no later test reaches them after they are destroyed.
    TfrmDMP dmp;
    TfrmDMP1 dmp1;
    frmDMP = &dmp;
    frmDMP1 = &dmp1;
    QList<report::Document> shown;
    // The preview hook collects each rendered document instead of showing it, so its texts can be
    // checked.
    report::setPreviewHook([&](const report::Document &d) { shown << d; });
    const qint64 m = env.addItem("UCL", "CL000001", "铜线");
    const qint64 p = env.addItem("USP", "SP000001", "椅子");
    const QString cbcp = saveDoc("CBCP", {{"theWCR", "王五"}}, {{m, 2, 5, 10}});
    const QString wfo = saveDoc("CWFO", {{"theJGS", "东方机械厂"}, {"theWLF", 50}, {"theCKR", "李四"}}, {{m, 2, 5, 10}});
    const QString wfi = saveDoc("CWFI", {{"theJGS", "东方机械厂"}, {"theJGF", 1234.5}, {"theRKR", "赵六"}}, {{m, 2, 4, 8}});
    const QString swc = saveDoc("SWC", {{"theWCR", "王五"}, {"theCL", "否"}}, {{p, 30, 1, 30}});

    struct Case {
        const char *cls;
        QString num;
        QStringList texts;
    };
    // Expected texts per window; the receipt's fee of 1234.5 must print with a thousands separator
    // and two decimals as 1,234.50.
    const QList<Case> cases{
        {"TfrmCBCP_M", cbcp, {rt.theCompany + "半成品完成单", "完成日期：2024-01-05", "完成人：王五", "单号：" + cbcp}},
        {"TfrmCWFO_M", wfo, {rt.theCompany + "材料外发出库单", "出库人：李四", "加工商：东方机械厂", "物流费：50.00"}},
        {"TfrmCWFI_M", wfi, {rt.theCompany + "材料外发入库单", "入库人：赵六", "加工商：东方机械厂", "加工费：1,234.50"}},
        {"TfrmSWC_M", swc, {rt.theCompany + "商品完成单", "自动减少材料库存：否", "完成人：王五"}},
    };
    for (const Case &c : cases) {
        shown.clear();
        auto w = openList(c.cls);
        w->BitBtn1Click();
        // N1 is the print entry of the popup; each trigger must produce exactly one preview.
        w->popupAction("N1")->trigger();
        QCOMPARE(shown.size(), 1);
        const QStringList texts = shown.first().allTexts();
        for (const QString &t : c.texts)
            QVERIFY2(texts.contains(t), qPrintable(QString("%1: %2 in %3").arg(c.cls, t, texts.join(" / "))));
        // The class name with "Tfrm" cut off and the "_M" chopped gives the code, for example
        // TfrmCWFI_M gives CWFI, so the document is named by the type's name, a space and the
        // number.
        QCOMPARE(shown.first().name, reg::byCode(QString(c.cls).mid(4).chopped(2))->name + QString(" ") + c.num);
    }
    // Only "是" prints.
    shown.clear();
    // With the print right set to 否 the print entry produces no preview and no message box.
    rt.theUserP = "否";
    auto w = openList("TfrmCWFI_M");
    w->BitBtn1Click();
    w->popupAction("N1")->trigger();
    QVERIFY(shown.isEmpty());
    QVERIFY(env.messages.boxes.isEmpty());
    // Removes the hook and the globals so later tests neither collect previews nor touch these
    // forms.
    report::setPreviewHook({});
    frmDMP = nullptr;
    frmDMP1 = nullptr;
}

void TestStockLists::menuOpensEveryWindow_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("caption");
    // Each row holds the menu item name, the window class, its caption and the title expected in
    // its export.
    QTest::addColumn<QString>("exportTitle");   // empty: a management window
    const struct {
        const char *item, *cls, *caption, *title;
    } rows[] = {
        {"N141", "TfrmDD_MX", "商品订单明细", "商品订单明细表"},
        {"N142", "TfrmDD_JD", "商品订单进度", "商品订单进度表"},
        {"N177", "TfrmCDD_MX", "材料订单明细", "材料订单明细表"},
        {"N43", "TfrmSC_M", "生产管理", ""},
        {"N44", "TfrmSC_Q", "生产查询", "生产表"},
        {"N45", "TfrmSC_CL", "生产材料明细", "生产材料明细表"},
        {"N72", "TfrmSC_SP", "生产商品明细", "生产商品明细表"},
        {"N115", "TfrmCLY_M", "材料领用管理", ""},
        {"N116", "TfrmCLY_Q", "材料领用查询", "材料领用表"},
        {"N117", "TfrmCLY_MX", "材料领用明细", "材料领用明细表"},
        {"N120", "TfrmSWC_M", "商品完成管理", ""},
        {"N121", "TfrmSWC_Q", "商品完成查询", "商品完成表"},
        {"N122", "TfrmSWC_MX", "商品完成明细", "商品完成明细表"},
        {"N135", "TfrmCGH_M", "材料归还管理", ""},
        {"N136", "TfrmCGH_Q", "材料归还查询", "材料归还表"},
        {"N137", "TfrmCGH_MX", "材料归还明细", "材料归还明细表"},
        {"N182", "TfrmCBCP_M", "半成品完成管理", ""},
        {"N183", "TfrmCBCP_Q", "半成品完成查询", "半成品完成表"},
        {"N184", "TfrmCBCP_MX", "半成品完成明细", "半成品完成明细表"},
        {"N105", "TfrmCDB_M", "材料调拨管理", ""},
        {"N106", "TfrmCDB_Q", "材料调拨查询", "材料调拨表"},
        {"N107", "TfrmCDB_MX", "材料调拨明细", "材料调拨明细表"},
        {"N110", "TfrmSDB_M", "商品调拨管理", ""},
        {"N111", "TfrmSDB_Q", "商品调拨查询", "商品调拨表"},
        {"N112", "TfrmSDB_MX", "商品调拨明细", "商品调拨明细表"},
        {"N93", "TfrmCBS_M", "材料报损管理", ""},
        {"N94", "TfrmCBS_Q", "材料报损查询", "材料报损表"},
        {"N95", "TfrmCBS_MX", "材料报损明细", "材料报损明细表"},
        {"N98", "TfrmSBS_M", "商品报损管理", ""},
        {"N99", "TfrmSBS_Q", "商品报损查询", "商品报损表"},
        {"N100", "TfrmSBS_MX", "商品报损明细", "商品报损明细表"},
        {"N188", "TfrmCWFO_M", "材料外发出库管理", ""},
        {"N189", "TfrmCWFO_Q", "材料外发出库查询", "材料外发出库表"},
        {"N190", "TfrmCWFO_MX", "材料外发出库明细", "材料外发出库明细表"},
        {"N193", "TfrmCWFI_M", "材料外发入库管理", ""},
        {"N194", "TfrmCWFI_Q", "材料外发入库查询", "材料外发入库表"},
        {"N195", "TfrmCWFI_MX", "材料外发入库明细", "材料外发入库明细表"},
    };
    // Rows are named by window class, so a failure names the window.
    for (const auto &r : rows)
        QTest::newRow(r.cls) << r.item << r.cls << r.caption << r.title;
}

// Each window opens from its menu item as an MDI child of the main window,
// runs its first 查询 on a fresh database and exports an empty sheet,
// without any message box.
void TestStockLists::menuOpensEveryWindow()
{
    QFETCH(QString, item);
    QFETCH(QString, cls);
    QFETCH(QString, caption);
    QFETCH(QString, exportTitle);
    Env env;
    // Opening this one window first registers the window classes the menu below creates.
    openList("TfrmCG_M");   // registers the windows
    TfrmMain main;
    // The item is made visible and then triggered, the same path a click on the menu takes.
    main.menuItem(item)->setVisible(true);
    main.menuItem(item)->trigger();
    // Takes the most recent form of the class and needs it to be a list window.
    auto *w = qobject_cast<lists::ListWindow *>(forms::last(cls));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    // The window must be the only MDI child of the main window's area.
    QCOMPARE(main.Image1->subWindowList().size(), 1);
    QCOMPARE(main.Image1->subWindowList().first()->widget(), w);
    w->BitBtn1Click();
    // On a fresh database the first query finds no records.
    QCOMPARE(w->totalTexts().first(), QStringLiteral("记录：0"));
    QCOMPARE(w->popupAttached(), true);
    // Query windows export a sheet with the company title in row 0, captions in row 1 and the 合计
    // row right after in row 2, since there are no data rows.
    if (!exportTitle.isEmpty()) {
        const QString path = env.home() + "empty.xlsx";
        QCOMPARE(w->myExcel(path), lists::ExportResult::Written);
        const xlsx::Sheet s = readBack(path);
        QCOMPARE(s.text(0, 0), rt.theCompany + exportTitle);
        QCOMPARE(s.text(1, 0), QStringLiteral("序号"));
        QCOMPARE(s.text(2, 0), QStringLiteral("合计"));
    } else {
        QVERIFY(!w->excelButton());
    }
    // Any message box fails the row, and the failure text lists their texts.
    QVERIFY2(env.messages.boxes.isEmpty(), qPrintable(env.messages.texts().join(" / ")));
}

// Generates main(), which runs every slot of the test class.
QTEST_MAIN(TestStockLists)
#include "tst_stocklists.moc"
