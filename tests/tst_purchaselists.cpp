// The purchase-side list windows: captions, tables and item sides of the
// four members, the management actions (delete with reversal, settlement
// hand-over, print), the menu wiring and the material purchase line
// details.
#include "app/formlist.h"
#include "documents/detail/cg_mx.h"
#include "documents/effects.h"
#include "documents/ledger/ledger.h"
#include "documents/manage/actions.h"
#include "documents/manage/purchaselists.h"
#include "platform/report/render.h"
#include "shell/forms.h"
#include "tests/testkit.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTest>

class TestPurchaseLists : public QObject {
    Q_OBJECT
private slots:
    void membersShowTheirWords_data();
    void membersShowTheirWords();
    void deleteThreeLinePurchase();
    void deleteNotConfirmedOrNotAllowed_data();
    void deleteNotConfirmedOrNotAllowed();
    void deleteTwiceFromTwoWindows();
    void deleteOtherMembers();
    void settlementHandover();
    void printNeedsTheRight();
    void menuOpensTheWindows();
    void lineDetails();
    void figuresShowWhole();
};

using testkit::column;
using testkit::openList;
using testkit::titles;

namespace {

// Builds and saves one document of the given code, filling theCount and theMoney by summing the
// lines so the header always agrees with them. Each Line is given as item, price, count, money, as
// the ledger rows checked below show: {{a, 10, 5, 50}, {b, 0.5, 10, 5}, {c, 60, 1, 60}} gives
// theCount 16 and theMoney 115. The save runs inside dm::runAction, and a false return stops the
// whole run through qFatal. The number the save hands back is returned so tests can find the row
// again.
QString save(const QString &code, qint64 partner, const QString &ck, const QVector<docs::Line> &lines, double paid,
             const QString &orderNum = QString())
{
    double count = 0, money = 0;
    for (const auto &l : lines) {
        count += l.count;
        money += l.money;
    }
    docs::NewDocument d;
    d.type = reg::byCode(code);
    d.header = {{"myDate", rt.theWorkDate}, {"UID", partner}, {"theCK", ck}, {"theJSR", "店小二"}, {"theCount", count},
                {"theMoney", money}, {"theSJ", paid}, {"theMW", "掌柜"}, {"theMT", "现金"}, {"Remark", ""}};
    // Only the first line group is filled; every document saved here has a single set of lines.
    d.lines[0] = lines;
    d.orderNum = orderNum;
    QString num;
    if (!dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }))
        qFatal("document not saved");
    return num;
}

} // namespace

// One row per list window: both windows of each of the four codes share their captions and item
// side and differ only in caption, export button and delete action.
void TestPurchaseLists::membersShowTheirWords_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("bar");
    QTest::addColumn<QStringList>("boxes");
    // The CG header captions; the other three sets are copies of it with positions 1, 6 and 10 to
    // 13 replaced.
    const QStringList cgHead{"单号", "采购日期", "供应商", "联系人", "联系电话", "联系地址", "材料仓库", "经手人", "合计数量",
                             "合计金额", "付款金额", "应付金额", "付款人", "付款方式", "备注", "录入日期", "录入人"};
    QStringList ctHead = cgHead, scgHead = cgHead, sctHead = cgHead;
    ctHead[1] = sctHead[1] = "退货日期";
    scgHead[6] = sctHead[6] = "商品仓库";
    for (QStringList *h : {&ctHead, &sctHead}) {
        (*h)[10] = "收款金额";
        (*h)[11] = "应收金额";
        (*h)[12] = "收款人";
        (*h)[13] = "收款方式";
    }
    const QStringList material{"单号", "材料编号", "材料名称", "材料型号", "材料规格", "单位", "单价", "数量", "金额"};
    const QStringList product{"单号", "商品编号", "商品名称", "商品型号", "商品规格", "单位", "单价", "数量", "金额"};
    // The bar for the single document each row saves: count 4, money 10, paid 3, so the remainder
    // shows 10 − 3 = 7.
    const QStringList payBar{"记录：1", "合计数量：4", "合计金额：10", "付款金额：3", "应付金额：7"};
    const QStringList refundBar{"记录：1", "合计数量：4", "合计金额：10", "收款金额：3", "应收金额：7"};
    // The spaces inside these captions are part of the expected checkbox text and must match
    // exactly.
    const QStringList cgBoxes{"单        号", "采购日期", "供  应  商", "联  系  人", "联系电话", "联系地址",
                              "材料仓库", "经  手  人", "付  款  人", "付款方式", "备        注"};
    QStringList ctBoxes = cgBoxes, scgBoxes = cgBoxes, sctBoxes = cgBoxes;
    ctBoxes[1] = sctBoxes[1] = "退货日期";
    scgBoxes[6] = sctBoxes[6] = "商品仓库";
    ctBoxes[8] = sctBoxes[8] = "收  款  人";
    ctBoxes[9] = sctBoxes[9] = "收款方式";
    QTest::newRow("CG_M") << "TfrmCG_M" << "CG" << "材料采购管理" << cgHead << material << payBar << cgBoxes;
    QTest::newRow("CG_Q") << "TfrmCG_Q" << "CG" << "材料采购查询" << cgHead << material << payBar << cgBoxes;
    QTest::newRow("CT_M") << "TfrmCT_M" << "CT" << "材料采购退货管理" << ctHead << material << refundBar << ctBoxes;
    QTest::newRow("CT_Q") << "TfrmCT_Q" << "CT" << "材料采购退货查询" << ctHead << material << refundBar << ctBoxes;
    QTest::newRow("SCG_M") << "TfrmSCG_M" << "SCG" << "商品采购管理" << scgHead << product << payBar << scgBoxes;
    QTest::newRow("SCG_Q") << "TfrmSCG_Q" << "SCG" << "商品采购查询" << scgHead << product << payBar << scgBoxes;
    QTest::newRow("SCT_M") << "TfrmSCT_M" << "SCT" << "商品采购退货管理" << sctHead << product << refundBar << sctBoxes;
    QTest::newRow("SCT_Q") << "TfrmSCT_Q" << "SCT" << "商品采购退货查询" << sctHead << product << refundBar << sctBoxes;
}

// Every window lists its own table only, with its captions and item side;
// a material and a product purchase both numbered "CG…" never mix.
void TestPurchaseLists::membersShowTheirWords()
{
    QFETCH(QString, cls);
    QFETCH(QString, code);
    QFETCH(QString, caption);
    QFETCH(QStringList, header);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, bar);
    QFETCH(QStringList, boxes);
    // A fresh environment per row, so the four documents below are the only ones in the database.
    testkit::Env env;
    app::registerForms();
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 m = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const qint64 p = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"));
    QString mine;
    // One document of every code is saved, so each window has to filter out the other three; SCG
    // numbers also begin with "CG".
    for (const char *c : {"CG", "CT", "SCG", "SCT"}) {
        // The item side picks both the warehouse and which of the two items goes on the line.
        const bool material = reg::byCode(c)->itemSide == reg::Side::Material;
        // Count 4 and money 10 with 3 paid, which gives the numbers expected in the bar.
        const QString num = save(c, sup, material ? "材料仓库" : "商品仓库", {{material ? m : p, 2.5, 4, 10}}, 3);
        if (code == QLatin1String(c))
            mine = num;
    }
    auto w = openList(cls);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    QStringList boxCaptions;
    for (int i = 0; i < w->panel()->count(); ++i)
        boxCaptions << w->panel()->checkBox(i)->text();
    QCOMPARE(boxCaptions, boxes);
    // BitBtn1Click runs the query; the grids are empty until it does.
    w->BitBtn1Click();
    QCOMPARE(column(*w, "theNum"), QStringList{mine});
    QCOMPARE(titles(w->headerGrid()), header);
    QCOMPARE(titles(w->lineGrid()), lines);
    // The second line caption tells the item side, and so which item name the line row must carry.
    QCOMPARE(w->lineModel()->text(0, "itemName"), QString(lines.at(1).startsWith("材料") ? "钢板" : "书桌"));
    QCOMPARE(w->totalTexts(), bar);
    // Only the query windows have an export button, and only the management windows offer the
    // delete action.
    QCOMPARE(bool(w->excelButton()), cls.endsWith("_Q"));
    QCOMPARE(w->popupAction("D1") != nullptr, cls.endsWith("_M"));
}

// The delete of a purchase of three lines through the window's popup.
void TestPurchaseLists::deleteThreeLinePurchase()
{
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    // Three material items, so the reversal has to write one ledger row per line.
    const qint64 a = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 1);
    const qint64 b = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 1);
    const qint64 c = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000003"), QStringLiteral("油漆"), 1);
    const QString W = QStringLiteral("材料仓库");
    // A second purchase by the same supplier, which must survive the delete untouched.
    const QString other = save("CG", sup, W, {{a, 1, 1, 1}}, 1);
    env.addOrder("DD2401010001");
    // Stock becomes 6 for a (1 + 5), 10 for b and 1 for c; the open amount is 115 − 40 = 75.
    const QString num = save("CG", sup, W, {{a, 10, 5, 50}, {b, 0.5, 10, 5}, {c, 60, 1, 60}}, 40, "DD2401010001");
    // Taking 12 of b leaves −2, so the reversal of its 10 drives b to −12 and the ledger records
    // that.
    ledger::mySaveKC_CL(env.conn(), W, b, -12);   // issued meanwhile
    // 75 comes from the other purchase's 1 − 1 = 0 plus 115 − 40.
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("75"));
    QCOMPARE(env.count("UDD_P"), 1);

    TfrmCG_M w;
    w.BitBtn1Click();
    // The newer purchase is listed first.
    QCOMPARE(column(w, "theNum"), (QStringList{num, other}));
    // The second row is current; the line grid still shows the first one's
    // lines: the delete takes the lines of the row it deletes.
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(1, 0));
    // Changing the current row alone does not reload the line grid, which still holds the three
    // lines of the first row.
    QCOMPARE(w.lineModel()->rowCount(), 3);
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(0, 0));
    // The queued answer confirms the question the delete asks.
    env.messages.answers << true;
    w.popupAction("D1")->trigger();

    QCOMPARE(env.messages.boxes.size(), 1);
    const ui::Box q = env.messages.boxes.first();
    QCOMPARE(q.kind, ui::BoxKind::Question);
    QCOMPARE(q.caption, QStringLiteral("删除"));
    QCOMPARE(q.text, QStringLiteral("确认要删除吗？该删除将不可恢复！"));
    // The header is marked theDel rather than removed, and its three lines stay in UCG_List.
    QCOMPARE(env.scalar("SELECT theDel FROM UCG WHERE theNum = ?", {num}), QStringLiteral("是"));
    QCOMPARE(env.scalar("SELECT theDel FROM UCG WHERE theNum = ?", {other}), QStringLiteral("否"));
    QCOMPARE(env.count("UCG_List", "theNum = ?", {num}), 3);
    // a falls to 1 (6 − 5), b to −12 and c to 0; each line is taken back out at its own price.
    QCOMPARE(env.rows("SELECT CLID, theCount FROM UCL_KC ORDER BY CLID"),
             (QStringList{QString("%1|1").arg(a), QString("%1|-12").arg(b), QString("%1|0").arg(c)}));
    QCOMPARE(env.rows("SELECT theType, theNum, theCK, CLID, ICount, OCount, thePrice, WCount FROM SCL_List "
                       "WHERE theType = '材料采购删除' ORDER BY ID"),
             (QStringList{QString("材料采购删除|%1|材料仓库|%2|0|5|10|1").arg(num).arg(a),
                          QString("材料采购删除|%1|材料仓库|%2|0|10|0.5|-12").arg(num).arg(b),
                          QString("材料采购删除|%1|材料仓库|%2|0|1|60|0").arg(num).arg(c)}));
    // The supplier's theYF goes from 75 back to 0, and the 40 paid comes back into SA_List as
    // IMoney.
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("0"));
    QCOMPARE(env.rows("SELECT theType, theNum, theMT, UID, IMoney, OMoney FROM SA_List WHERE theType = '材料采购删除'"),
             QStringList{QString("材料采购删除|%1|现金|%2|40|0").arg(num).arg(sup)});
    // Saving with an order number added one UDD_P row; the delete removes it.
    QCOMPARE(env.count("UDD_P"), 0);
    // The list is refreshed with the last filter.
    QCOMPARE(column(w, "theNum"), QStringList{other});
    QCOMPARE(w.totalTexts().first(), QStringLiteral("记录：1"));
}

// With the right "是" the question is asked and answered No; with "否" it is never asked. Either way
// nothing changes.
void TestPurchaseLists::deleteNotConfirmedOrNotAllowed_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("asked");
    QTest::newRow("answer No") << "是" << true;
    QTest::newRow("delete right denied") << "否" << false;
}

void TestPurchaseLists::deleteNotConfirmedOrNotAllowed()
{
    QFETCH(QString, right);
    QFETCH(bool, asked);
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 a = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const QString first = save("CG", sup, "材料仓库", {{a, 2, 3, 6}}, 1);
    save("CG", sup, "材料仓库", {{a, 1, 1, 1}}, 0);
    // The tables every reversal writes to; comparing snapshots proves that no part of the delete
    // ran.
    const QStringList tables{"UCL_KC", "SCL_List", "SA_List", "SUnits", "UCG", "UDD_P"};
    auto snapshot = [&] { return env.snapshot(tables); };
    const QStringList before = snapshot();

    TfrmCG_M w;
    w.BitBtn1Click();
    // Row 1 is the older purchase, first.
    w.headerGrid()->setCurrentIndex(w.headerModel()->index(1, 0));
    rt.theUserD = right;
    env.messages.answers << false;
    w.D1Click();
    // A denied delete shows no box at all, not even a refusal.
    QCOMPARE(env.messages.boxes.size(), asked ? 1 : 0);
    QCOMPARE(snapshot(), before);
    // Both rows stay listed, so the list was not refreshed.
    QCOMPARE(w.headerModel()->rowCount(), 2);
    // Asked, the line grid now shows the lines of the row acted on.
    if (asked)
        QCOMPARE(w.lineModel()->text(0, "theNum"), first);
}

// Two windows show the same purchase; deleting it in both reverses once,
// and the second window names it as deleted instead of asking.
void TestPurchaseLists::deleteTwiceFromTwoWindows()
{
    // A single purchase of 3 units, 6 money, 1 paid, listed in both windows before either deletes
    // it.
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 a = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const QString num = save("CG", sup, "材料仓库", {{a, 2, 3, 6}}, 1);
    TfrmCG_M w1, w2;
    w1.BitBtn1Click();
    w2.BitBtn1Click();
    // Two answers are queued but only one question is asked; the second window does not ask.
    env.messages.answers << true << true;
    w1.D1Click();
    w2.D1Click();   // still listed there until its next 查询
    // Stock goes 3 → 0 once, theYF goes 5 → 0 once, and a single reversal row lands in each
    // ledger.
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC"), QStringLiteral("0"));
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("0"));
    QCOMPARE(env.count("SCL_List", "theType = '材料采购删除'"), 1);
    QCOMPARE(env.count("SA_List", "theType = '材料采购删除'"), 1);
    // The second window is not refreshed by the other window's delete, nor by its own refused one.
    QCOMPARE(w2.headerModel()->rowCount(), 1);
    QCOMPARE(env.messages.texts(), (QStringList{lists::kDeleteQuestion, "材料采购单 " + num + " 已删除！"}));
}

// The reversal profiles of the other members, through their windows.
void TestPurchaseLists::deleteOtherMembers()
{
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 p1 = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"));
    const qint64 p2 = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000002"), QStringLiteral("椅子"));
    const qint64 m = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    // Stock of 20 so the return of 15 can leave 5.
    ledger::mySaveKC_CL(env.conn(), "材料仓库", m, 20);
    // Money 400 with 150 paid leaves 250 open.
    const QString scg = save("SCG", sup, "商品仓库", {{p1, 100, 2, 200}, {p2, 50, 4, 200}}, 150);
    // A return of 150 with 100 received takes 50 off, so theYF is 250 − 50 = 200.
    const QString ct = save("CT", sup, "材料仓库", {{m, 10, 15, 150}}, 100);
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("200"));   // 250 − 50
    env.messages.answers << true << true;

    TfrmSCG_M s;
    s.BitBtn1Click();
    // Each window lists a single row, so D1Click acts on it without picking a row.
    s.D1Click();
    QCOMPARE(env.rows("SELECT SPID, theCount FROM USP_KC ORDER BY SPID"),
             (QStringList{QString("%1|0").arg(p1), QString("%1|0").arg(p2)}));
    // ID > 2 leaves out the two rows the save wrote, keeping only the two reversal rows of counts
    // 2 and 4.
    QCOMPARE(env.rows("SELECT theType, ICount, OCount FROM SSP_List WHERE theNum = ? AND ID > 2 ORDER BY ID", {scg}),
             (QStringList{"商品采购删除|0|2", "商品采购删除|0|4"}));
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List WHERE theNum = ? ORDER BY ID", {scg}),
             (QStringList{"商品采购单|0|150", "商品采购删除|150|0"}));
    // The 250 still open on the purchase is taken off, leaving the return's −50.
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("-50"));

    TfrmCT_M t;
    t.BitBtn1Click();
    t.D1Click();
    // The 15 returned goes back into stock, 5 + 15 = 20, and the ledger row carries 20 as WCount.
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC"), QStringLiteral("20"));
    QCOMPARE(env.rows("SELECT theType, ICount, OCount, WCount FROM SCL_List WHERE theType = '材料采购退货删除'"),
             QStringList{"材料采购退货删除|15|0|20"});
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("0"));
    // The refund received comes out again, so the cash log nets to zero.
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List WHERE theNum = ? ORDER BY ID", {ct}),
             (QStringList{"材料采购退货单|100|0", "材料采购退货删除|0|100"}));
    // Neither document had an order number, so nothing is left in UDD_P.
    QCOMPARE(env.count("UDD_P"), 0);
}

void TestPurchaseLists::settlementHandover()
{
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    // Contact, phone and address are set so the handover can be checked to carry them.
    env.conn().exec("UPDATE SUnits SET thePro = '王五', thePhone = '0571-8888', theAdd = '杭州' WHERE ID = ?", {sup});
    const qint64 m = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    // Paid in full, so nothing is left to pay on it.
    const QString paid = save("CG", sup, "材料仓库", {{m, 2, 3, 6}}, 6);
    // 10 with 4 paid leaves 6, the amount the handover must carry.
    const QString open = save("CG", sup, "材料仓库", {{m, 2, 5, 10}}, 4);
    QVector<manage::Handover> seen;
    // The handler stands in for opening the settlement form and records every handover.
    manage::setHandoverHandler([&](const manage::Handover &h) { seen << h; });

    auto w = std::make_unique<TfrmCG_M>();
    w->BitBtn1Click();
    QCOMPARE(column(*w, "theNum"), (QStringList{open, paid}));
    // Row 1 is the fully paid purchase; the action refuses with an information box and hands
    // nothing over.
    w->headerGrid()->setCurrentIndex(w->headerModel()->index(1, 0));
    w->popupAction("F1")->trigger();
    QCOMPARE(env.messages.texts(), QStringList{"采购单 " + paid + " 应付金额为零，不能付款！"});
    QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Information);
    QVERIFY(seen.isEmpty());

    w->headerGrid()->setCurrentIndex(w->headerModel()->index(0, 0));
    w->popupAction("F1")->trigger();
    QCOMPARE(seen.size(), 1);
    const manage::Handover h = seen.first();
    // The handover keeps a guarded pointer to the asking window, checked after the window is
    // destroyed.
    QCOMPARE(h.window.data(), w.get());
    QCOMPARE(h.settlement.entryForm, QStringLiteral("TfrmFK_In"));
    QCOMPARE(h.settlement.from, QStringLiteral("CG_M"));
    QCOMPARE(h.settlement.kind, QStringLiteral("采购"));
    QCOMPARE(h.settlement.partnerBox, QStringLiteral("供应商信息"));
    QCOMPARE((QStringList{h.number, h.amount, h.unitId, h.partner, h.contact, h.phone, h.address, h.remark}),
             (QStringList{open, "6", QString::number(sup), "宏达五金", "王五", "0571-8888", "杭州", "材料采购单号：" + open}));
    // The form refreshes the window that asked, only while it exists.
    w.reset();
    // Destroying the window clears the pointer, so a settlement finishing later cannot refresh a
    // freed window.
    QVERIFY(h.window.isNull());

    // A product purchase return settled in full refuses with its own text.
    const qint64 p = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"));
    // 10 received on 10, so the receive action must refuse.
    const QString sct = save("SCT", sup, "商品仓库", {{p, 5, 2, 10}}, 10);
    env.messages.clear();
    TfrmSCT_M r;
    r.BitBtn1Click();
    // A return window offers receiving (S1) instead of paying (F1).
    QCOMPARE(r.popupAction("S1")->text(), QStringLiteral("收款 &S"));
    r.popupAction("S1")->trigger();
    QCOMPARE(env.messages.last(), "商品采购退货单 " + sct + " 应收金额为零，不能收款！");
    // The handler is cleared so later tests do not append to this test's vector.
    manage::setHandoverHandler({});
}

void TestPurchaseLists::printNeedsTheRight()
{
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 m = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    save("CG", sup, "材料仓库", {{m, 2, 3, 6}}, 6);
    int previews = 0;
    report::setPreviewHook([&](const report::Document &) { ++previews; });
    TfrmCG_M w;
    // Called before any query, so there is no row to print and nothing happens.
    w.N1Click();   // before a query: no rows, nothing
    w.BitBtn1Click();
    // An empty right does not print; only "是" does.
    rt.theUserP = QString();   // only "是" prints
    w.popupAction("N1")->trigger();
    QCOMPARE(previews, 0);
    rt.theUserP = QStringLiteral("是");
    w.popupAction("N1")->trigger();
    QCOMPARE(previews, 1);
    // Neither the refused nor the allowed print shows a message box.
    QVERIFY(env.messages.boxes.isEmpty());
    // The hook is cleared so later tests do not increment this test's counter.
    report::setPreviewHook({});
}

void TestPurchaseLists::menuOpensTheWindows()
{
    testkit::Env env;
    app::registerForms();
    // All nine list and detail windows must be registered for the menu to create them by class
    // name.
    for (const char *cls : {"TfrmCG_M", "TfrmCG_Q", "TfrmCG_MX", "TfrmCT_M", "TfrmCT_Q", "TfrmSCG_M", "TfrmSCG_Q",
                            "TfrmSCT_M", "TfrmSCT_Q"})
        QVERIFY2(forms::isRegistered(cls), cls);
    QWidget owner;
    forms::create("TfrmCG_M", &owner);
    QWidget *second = forms::create("TfrmCG_M", &owner);
    QVERIFY(qobject_cast<TfrmCG_M *>(second));
    // The global pointer follows the window created last, not the first one.
    QCOMPARE(frmCG_M.data(), second);   // the window created last
    second->close();                    // frees itself
    // Closing schedules deletion; only after DeferredDelete events are delivered is the window
    // freed and the pointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(frmCG_M.isNull());
    QVERIFY(qobject_cast<TfrmCG_MX *>(forms::create("TfrmCG_MX", &owner)));
    QVERIFY(!frmCG_MX.isNull());
}

void TestPurchaseLists::lineDetails()
{
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    // A partner deleted later must still show by name on its older purchase.
    const qint64 gone = env.addPartner(QStringLiteral("旧供应商"), QStringLiteral("供应商"));
    env.conn().exec("UPDATE SUnits SET thePY = 'HDWJ' WHERE ID = ?", {sup});
    const qint64 a = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const qint64 b = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"));
    env.conn().exec("UPDATE UCL SET thePY = 'LS' WHERE ID = ?", {b});
    // Lines of 10 at 1 and 5 at 5 for n1; n2 adds 7 of b.
    const QString n1 = save("CG", sup, "材料仓库", {{a, 10, 1, 10}, {b, 1, 5, 5}}, 0);
    const QString n2 = save("CG", gone, "材料仓库", {{b, 1, 7, 7}}, 0);
    // n3 is marked deleted below and must not be listed.
    const QString n3 = save("CG", sup, "材料仓库", {{a, 10, 2, 20}}, 0);
    const qint64 p = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("书桌"));
    // A product purchase that the material detail must leave out although its number starts alike.
    save("SCG", sup, "商品仓库", {{p, 1, 1, 1}}, 0);   // numbered "CG…" too
    env.conn().exec("UPDATE SUnits SET theDel = '是' WHERE ID = ?", {gone});
    env.conn().exec("UPDATE UCG SET theDel = '是' WHERE theNum = ?", {n3});

    TfrmCG_MX w;
    QCOMPARE(w.windowTitle(), QStringLiteral("材料采购明细"));
    QStringList boxes;
    for (int i = 0; i < w.panel()->count(); ++i)
        boxes << w.panel()->checkBox(i)->objectName() + "=" + w.panel()->checkBox(i)->text();
    // There is no CheckBox6; the names skip it.
    QCOMPARE(boxes, (QStringList{"CheckBox1=单        号", "CheckBox2=采购日期", "CheckBox3=供  应  商",
                                 "CheckBox4=材料编号", "CheckBox5=材料名称", "CheckBox7=材料仓库", "CheckBox8=经  手  人"}));
    w.BitBtn1Click();
    QStringList got;
    for (int r = 0; r < w.headerModel()->rowCount(); ++r)
        got << w.headerModel()->text(r, "theNum") + "/" + w.headerModel()->text(r, "theName") + "/"
                   + w.headerModel()->text(r, "itemName") + "/" + w.headerModel()->text(r, "theCount");
    // One row per line of n1 and n2, n2 first: totals are 1 + 5 + 7 = 13 in count and 10 + 5 + 7 =
    // 22 in money.
    QCOMPARE(got, (QStringList{n2 + "/旧供应商/螺丝/7", n1 + "/宏达五金/钢板/1", n1 + "/宏达五金/螺丝/5"}));
    QCOMPARE(w.totalTexts().mid(0, 5), (QStringList{"记录：3", "数量：13", "金额：22", "", ""}));
    QCOMPARE(titles(w.headerGrid()),
             (QStringList{"单号", "采购日期", "供应商", "材料仓库", "经手人", "材料编号", "材料名称", "材料型号",
                          "材料规格", "单位", "单价", "数量", "金额"}));
    // Column 6 holds the material name.
    QCOMPARE(w.headerGrid()->columnWidth(6), 200);

    // Item name by its input code, partner by name.
    w.panel()->edit(4)->setText("LS");
    // Filters combine: "LS" matches b by its input code, "宏达" the supplier by name, leaving n1's
    // line of count 5.
    w.panel()->edit(2)->setText("宏达");
    w.BitBtn1Click();
    QCOMPARE(w.headerModel()->rowCount(), 1);
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：1", "数量：5", "金额：5"}));
    // Nothing matches: totals "0".
    w.panel()->edit(0)->setText("XX");
    w.BitBtn1Click();
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：0", "数量：0", "金额：0"}));
}

// 13,734,567.89, wider than the 70 pixels of 合计金额, shows whole in
// 材料采购管理: its column widens as the row comes into view, and the
// columns of smaller figures keep their widths; so do the line grid below
// (the price and the amount) and the totals bar. At a large font every
// figure of the grids and of the bar still shows whole.
void TestPurchaseLists::figuresShowWhole()
{
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("宏达五金"), QStringLiteral("供应商"));
    const qint64 a = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    // Money 13,734,567.89 on count 10 at price 1,373,456.789.
    const QString big = save("CG", sup, "材料仓库", {{a, 1373456.789, 10, 13734567.89}}, 0);
    save("CG", sup, "材料仓库", {{a, 2, 3, 6}}, 6);
    TfrmCG_M w;
    w.resize(1250, 600);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.BitBtn1Click();
    // The large purchase was saved first, so it is listed second.
    QCOMPARE(column(w, "theNum").indexOf(big), 1);
    QCOMPARE(column(w, "theMoney"), (QStringList{"6", "13734567.89"}));
    QTableView *grid = w.headerGrid();
    const auto width = [&](const char *alias) { return grid->columnWidth(w.headerModel()->columnIndex(alias)); };
    // An empty list is expected from cutFigures, with no figure in the header grid reported.
    QCOMPARE(testkit::cutFigures(*grid).join(", "), QString());
    QVERIFY(width("theMoney") > 70);
    QVERIFY(width("theYE") > 70);
    // The column of small counts stays at its 70 pixels.
    QCOMPARE(width("theCount"), 70);

    // The lines of the large purchase.
    grid->setCurrentIndex(w.headerModel()->index(1, 0));
    // The line grid follows a cell click, not the current index alone.
    w.DBGrid1CellClick(grid->currentIndex());
    QCOMPARE(column(w.lineModel(), "theMoney"), QStringList{"13734567.89"});
    QCOMPARE(testkit::cutFigures(*w.lineGrid()).join(", "), QString());
    // Two records: counts 10 + 3 = 13, money 13,734,567.89 + 6 = 13,734,573.89.
    QCOMPARE(w.totalTexts().mid(0, 3), (QStringList{"记录：2", "合计数量：13", "合计金额：13734573.89"}));
    QCOMPARE(testkit::cutTotals(w).join(", "), QString());

    QFont large = w.font();
    // At 24 pixels the same figures must still pass the cut checks after a new query.
    large.setPixelSize(24);
    w.setFont(large);
    w.BitBtn1Click();
    QCOMPARE(testkit::cutFigures(*grid).join(", "), QString());
    grid->setCurrentIndex(w.headerModel()->index(1, 0));
    w.DBGrid1CellClick(grid->currentIndex());
    QCOMPARE(testkit::cutFigures(*w.lineGrid()).join(", "), QString());
    QCOMPARE(testkit::cutTotals(w).join(", "), QString());
    // The money total's label grows past 200 pixels at the large font.
    QVERIFY(w.totalLabel(2)->width() > 200);
    QVERIFY(env.messages.boxes.isEmpty());
}

// Creates the application object and runs every private slot, each _data slot before the test it
// feeds.
QTEST_MAIN(TestPurchaseLists)
#include "tst_purchaselists.moc"
