// Saving and deleting documents: stock, flow logs, prices, balances, cash
// log and order progress, as the database holds them afterwards.
#include "documents/effects.h"
#include "documents/ledger/ledger.h"
#include "tests/testkit.h"

#include <sqlcipher/sqlite3.h>

#include <QSet>
#include <QTest>

// Each slot builds its own testkit::Env, runs document saves and deletes through docs::save,
// docs::remove or docs::modify inside dm::runAction, and then checks the rows the database holds,
// compared as "|"-joined text with numbers as the database prints them.
class TestEffects : public QObject {
    Q_OBJECT
private slots:
    void purchaseSaveAndDelete();
    void deleteTwiceReversesOnce();
    void transferMovesOutThenIn();
    void completionTakesBillMaterials();
    void paymentWithoutLines();
    void missingHeaderColumnWritesNothing();
    void savesAndDeletesReadThroughIndexes();
};

// Builds the header of a partner trade document: `count` and `money` are the document totals, and
// `paid` goes to theSJ. The cash-log and balance checks below show that theSJ is the amount
// settled at once. Callers add or remove keys to reach other types, or to leave a required column
// out.
static QVariantMap tradeHeader(qint64 partner, const QString &ck, double count, double money, double paid)
{
    return {{"myDate", "2024-01-03"}, {"UID", partner}, {"theCK", ck}, {"theJSR", "店小二"},
            {"theCount", count}, {"theMoney", money}, {"theSJ", paid}, {"theMW", "掌柜"},
            {"theMT", "现金"}, {"Remark", ""}};
}

// Header totals match the lines: 5 + 10 + 1 = 16 and 50 + 5 + 60 = 115. The saved record's date
// and number come from the Env date 2024-01-05, while myDate keeps the header's 2024-01-03.
void TestEffects::purchaseSaveAndDelete()
{
    testkit::Env env(QStringLiteral("2024-01-05"));
    const qint64 sup = env.addPartner(QStringLiteral("供应商甲"), QStringLiteral("供应商"));
    const qint64 a = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"), 1);
    const qint64 b = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("螺丝"), 1);
    const qint64 c = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000003"), QStringLiteral("油漆"), 1);
    const QString W = QStringLiteral("材料仓库");

    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("CG"));
    d.header = tradeHeader(sup, W, 16, 115, 40);
    // Each line is {item ID, price, count, money}, in the order the UCG_List check reads theID,
    // thePrice, theCount, theMoney; theBH numbers the lines from 1.
    d.lines[0] = {{a, 10, 5, 50}, {b, 0.5, 10, 5}, {c, 60, 1, 60}};
    d.orderNum = QStringLiteral("DD2401010001");
    // The order must exist before the save, so that the save can write a progress row against it.
    env.addOrder(d.orderNum);
    QString num;
    // runAction returns false when the action fails; `num` is set only inside the lambda.
    QVERIFY(dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }));
    // Type prefix, then yymmdd of the Env date (240105), then a four-digit sequence starting at
    // 0001.
    QCOMPARE(num, QStringLiteral("CG2401050001"));

    // theYE is the unpaid rest, 115 − 40 = 75, and theDX is 115 written in words.
    QCOMPARE(env.rows("SELECT theDate, theDel, myDate, theCount, theMoney, theSJ, theYE, theDX, UName FROM UCG"),
             QStringList{"2024-01-05|否|2024-01-03|16|115|40|75|壹佰壹拾伍元整|管理员"});
    QCOMPARE(env.rows("SELECT theID, thePrice, theCount, theMoney, theBH FROM UCG_List ORDER BY theBH"),
             (QStringList{QString("%1|10|5|50|1").arg(a), QString("%1|0.5|10|5|2").arg(b), QString("%1|60|1|60|3").arg(c)}));
    QCOMPARE(env.rows("SELECT CLID, theCount FROM UCL_KC ORDER BY CLID"),
             (QStringList{QString("%1|5").arg(a), QString("%1|10").arg(b), QString("%1|1").arg(c)}));
    // Each material's price becomes its purchase price, replacing the 1 that addItem gave it.
    QCOMPARE(env.rows("SELECT thePrice FROM UCL ORDER BY ID"), (QStringList{"10", "0.5", "60"}));
    // WCount is the stock after the movement; with no earlier stock it equals ICount.
    QCOMPARE(env.rows("SELECT theType, theNum, ICount, OCount, thePrice, WCount FROM SCL_List ORDER BY ID"),
             (QStringList{"材料采购单|CG2401050001|5|0|10|5", "材料采购单|CG2401050001|10|0|0.5|10",
                          "材料采购单|CG2401050001|1|0|60|1"}));
    // The supplier's payable grows by the unpaid 75.
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("75"));
    QCOMPARE(env.rows("SELECT theType, theMT, UID, IMoney, OMoney FROM SA_List"),
             QStringList{QString("材料采购单|现金|%1|0|40").arg(sup)});
    // One progress row totals the whole purchase under 采购 against the named order.
    QCOMPARE(env.rows("SELECT theNum, theType, theTNum, CLCount, CLMoney, SPCount FROM UDD_P"),
             QStringList{"DD2401010001|采购|CG2401050001|16|115|0"});

    // A product purchase of the same day counts its own table: the same
    // number, told apart in the logs by the type's name; it writes no
    // progress row even when an order is named.
    const qint64 p = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("桌"), 1);
    // SCG keeps its numbers in its own table, so on the same day it also gets sequence 0001. The
    // logs tell the two documents apart only by the type name.
    docs::NewDocument sp;
    sp.type = reg::byCode(QStringLiteral("SCG"));
    sp.header = tradeHeader(sup, QStringLiteral("商品仓库"), 2, 20, 20);
    sp.lines[0] = {{p, 10, 2, 20}};
    sp.orderNum = QStringLiteral("DD2401010001");
    QString spNum;
    QVERIFY(dm::runAction(nullptr, [&] { spNum = docs::save(frmDM->ADOConnection1, sp); }));
    QCOMPARE(spNum, num);
    QCOMPARE(env.rows("SELECT theType, theNum, ICount, WCount FROM SSP_List"), QStringList{"商品采购单|CG2401050001|2|2"});
    QCOMPARE(env.scalar("SELECT thePrice FROM USP WHERE ID = ?", {p}), QStringLiteral("10"));
    QCOMPARE(env.count("UDD_P"), 1);
    // 20 of 20 paid, so the payable stays 75.
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("75"));   // paid in full
    QCOMPARE(env.count("SA_List", "theType = '商品采购单' AND OMoney = 20"), 1);

    // Material B issued meanwhile: the reversal may leave its stock negative.
    ledger::mySaveKC_CL(env.conn(), W, b, -12);
    docs::DeleteResult r;
    QVERIFY(dm::runAction(nullptr, [&] { r = docs::remove(frmDM->ADOConnection1, *d.type, num); }));
    // Deleting sets theDel to 是 and reverses every effect, but keeps the header and lines.
    QCOMPARE(r, docs::DeleteResult::Deleted);
    QCOMPARE(env.scalar("SELECT theDel FROM UCG"), QStringLiteral("是"));
    QCOMPARE(env.count("UCG_List"), 3);   // lines stay
    QCOMPARE(env.rows("SELECT theCount FROM UCL_KC ORDER BY CLID"), (QStringList{"0", "-12", "0"}));
    // IDs 1 to 3 are the purchase's log rows and the product purchase logs to SSP_List, so the
    // rows above 3 are the three reversals. Their counts move to OCount, and WCount is the new
    // stock.
    QCOMPARE(env.rows("SELECT theType, ICount, OCount, thePrice, WCount FROM SCL_List WHERE ID > 3 ORDER BY ID"),
             (QStringList{"材料采购删除|0|5|10|0", "材料采购删除|0|10|0.5|-12", "材料采购删除|0|1|60|0"}));
    // 75 − 75 = 0.
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("0"));
    // Rows 1 and 2 are the two purchases' payments; the reversal takes the 40 back in.
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List WHERE ID > 2"), QStringList{"材料采购删除|40|0"});
    QCOMPARE(env.count("UDD_P"), 0);
    // The product purchase with the same number is left alone.
    QCOMPARE(env.scalar("SELECT theDel FROM USCG"), QStringLiteral("否"));
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC"), QStringLiteral("2"));
    QCOMPARE(env.count("SSP_List"), 1);
}

// The sale starts from no stock, and the checks show stock going to −2 rather than the save
// failing.
void TestEffects::deleteTwiceReversesOnce()
{
    testkit::Env env;
    const qint64 cus = env.addPartner(QStringLiteral("客户乙"), QStringLiteral("客户"));
    const qint64 p = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("桌"), 100);
    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("XS"));
    d.header = tradeHeader(cus, QStringLiteral("商品仓库"), 2, 300, 100);
    d.lines[0] = {{p, 150, 2, 300}};
    QString num;
    QVERIFY(dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }));
    QCOMPARE(env.scalar("SELECT thePrice FROM USP"), QStringLiteral("150"));   // sale price becomes the price
    // Receivable 300 − 100 = 200.
    QCOMPARE(env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {cus}), QStringLiteral("200"));
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC"), QStringLiteral("-2"));

    docs::DeleteResult first, second;
    QVERIFY(dm::runAction(nullptr, [&] { first = docs::remove(frmDM->ADOConnection1, *d.type, num); }));
    // The second delete finds theDel already set and must change nothing: stock, receivable and
    // the single reversal log row checked below prove that.
    QVERIFY(dm::runAction(nullptr, [&] { second = docs::remove(frmDM->ADOConnection1, *d.type, num); }));
    QCOMPARE(first, docs::DeleteResult::Deleted);
    QCOMPARE(second, docs::DeleteResult::AlreadyDeleted);
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC"), QStringLiteral("0"));
    QCOMPARE(env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {cus}), QStringLiteral("0"));
    QCOMPARE(env.count("SSP_List", "theType = '商品销售删除'"), 1);
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List ORDER BY ID"),
             (QStringList{"商品销售单|100|0", "商品销售删除|0|100"}));
    // Called outside runAction, since a number that matches no document is a result rather than a
    // failure.
    QCOMPARE(docs::remove(frmDM->ADOConnection1, *d.type, QStringLiteral("XS9999")), docs::DeleteResult::NotFound);
}

// 8 in 甲库; moving 3 to 乙库 writes the out row before the in row.
void TestEffects::transferMovesOutThenIn()
{
    testkit::Env env;
    const qint64 m = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("铜线"));
    ledger::mySaveKC_CL(env.conn(), QStringLiteral("甲库"), m, 8);
    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("CDB"));
    d.header = {{"myDate", "2024-01-05"}, {"theCK", "甲库"}, {"theRK", "乙库"}, {"theJSR", "店小二"},
                {"theCount", 3}, {"theMoney", 6}, {"Remark", ""}};
    d.lines[0] = {{m, 2, 3, 6}};
    QString num;
    QVERIFY(dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }));
    QCOMPARE(num, QStringLiteral("DB2401050001"));
    QCOMPARE(env.rows("SELECT theCK, theCount FROM UCL_KC ORDER BY ID"), (QStringList{"甲库|5", "乙库|3"}));
    QCOMPARE(env.rows("SELECT theType, theCK, ICount, OCount, WCount FROM SCL_List ORDER BY ID"),
             (QStringList{"材料调拨单|甲库|0|3|5", "材料调拨单|乙库|3|0|3"}));
    // A transfer has no partner, so it writes no cash row.
    QCOMPARE(env.count("SA_List"), 0);   // no partner, no cash row
    QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, *d.type, num); }));
    // The delete returns 3 to 甲库 and leaves 乙库 with a zero row.
    QCOMPARE(env.rows("SELECT theCK, theCount FROM UCL_KC ORDER BY ID"), (QStringList{"甲库|8", "乙库|0"}));

    // An outsourcing issue carries a fee and a payment method but writes no
    // cash row; made from an order it writes an "外发" progress row.
    docs::NewDocument wo;
    // This type's numbers start with WO, not its code.
    wo.type = reg::byCode(QStringLiteral("CWFO"));
    wo.header = {{"myDate", "2024-01-05"}, {"theCK", "甲库"}, {"theCKR", "店小二"}, {"theJSR", "店小二"},
                 {"theCount", 3}, {"theMoney", 6}, {"Remark", ""}, {"theJGS", "加工厂"}, {"theWLF", 30}, {"theMT", "现金"}};
    wo.lines[0] = {{m, 2, 3, 6}};
    wo.orderNum = QStringLiteral("DD2401010001");
    env.addOrder(wo.orderNum);
    QVERIFY(dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, wo); }));
    QCOMPARE(num, QStringLiteral("WO2401050001"));
    QCOMPARE(env.count("SA_List"), 0);
    // Only materials move, so the product columns are zero: 3 counted, 6 in money.
    QCOMPARE(env.rows("SELECT theType, CLCount, CLMoney, SPCount, SPMoney FROM UDD_P"), QStringList{"外发|3|6|0|0"});
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC WHERE theCK = '甲库'"), QStringLiteral("5"));
    QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, *wo.type, num); }));
    QCOMPARE(env.scalar("SELECT theCount FROM UCL_KC WHERE theCK = '甲库'"), QStringLiteral("8"));
    // The reversal of the issue logs the 3 as coming in.
    QCOMPARE(env.rows("SELECT theType, ICount, OCount FROM SCL_List ORDER BY ID DESC LIMIT 1"), QStringList{"材料外发出库删除|3|0"});
    // The delete removes the progress row, and no cash row ever appeared.
    QCOMPARE(env.count("SA_List") + env.count("UDD_P"), 0);
}

// The bill needs 1.5 木板 at 20 and 12 钉子 at 0.1 per chair.
void TestEffects::completionTakesBillMaterials()
{
    testkit::Env env;
    const qint64 prod = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("椅子"));
    const qint64 wood = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("木板"));
    const qint64 nail = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000002"), QStringLiteral("钉子"));
    // With theCL 是, completing 4 chairs takes 4 × 1.5 = 6 木板 and 4 × 12 = 48 钉子 from theCLCK. With
    // no stock there, that leaves −6 and −48, logged at the bill prices.
    env.conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 20, 1.5, 30, 1), (?, ?, 0.1, 12, 1.2, 2)",
                    {prod, wood, prod, nail});
    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("SWC"));
    d.header = {{"myDate", "2024-01-05"}, {"theCK", "商品仓库"}, {"theJSR", "店小二"}, {"theCount", 4},
                {"theMoney", 400}, {"Remark", ""}, {"theCL", "是"}, {"theCLCK", "材料仓库"}, {"theWCR", "掌柜"}};
    d.lines[0] = {{prod, 100, 4, 400}};
    QVERIFY(dm::runAction(nullptr, [&] { docs::save(frmDM->ADOConnection1, d); }));
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC"), QStringLiteral("4"));
    QCOMPARE(env.rows("SELECT CLID, theCount FROM UCL_KC WHERE theCK = '材料仓库' ORDER BY CLID"),
             (QStringList{QString("%1|-6").arg(wood), QString("%1|-48").arg(nail)}));
    QCOMPARE(env.rows("SELECT theType, OCount, thePrice FROM SCL_List ORDER BY ID"),
             (QStringList{"商品完成单|6|20", "商品完成单|48|0.1"}));

    // Without the box ticked only the products move.
    d.header.insert("theCL", "否");
    QVERIFY(dm::runAction(nullptr, [&] { docs::save(frmDM->ADOConnection1, d); }));
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC"), QStringLiteral("8"));
    QCOMPARE(env.count("SCL_List"), 2);
}

// A payment has no lines; it moves only the payable and the cash log.
void TestEffects::paymentWithoutLines()
{
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("供应商丙"), QStringLiteral("供应商"));
    env.conn().exec("UPDATE SUnits SET theYF = 500 WHERE ID = ?", {sup});
    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("FK"));
    d.header = {{"myDate", "2024-01-05"}, {"UID", sup}, {"theMoney", 120.5}, {"theMW", "掌柜"}, {"theMT", "汇款"},
                {"Remark", ""}, {"DT", ""}, {"DNum", ""}};
    QString num;
    QVERIFY(dm::runAction(nullptr, [&] { num = docs::save(frmDM->ADOConnection1, d); }));
    QCOMPARE(num, QStringLiteral("FK2401050001"));
    // 500 − 120.5 = 379.5.
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("379.5"));
    QCOMPARE(env.rows("SELECT theType, theMT, IMoney, OMoney FROM SA_List"), QStringList{"付款单|汇款|0|120.5"});
    // The amount 120.5 in words, with its fraction.
    QCOMPARE(env.scalar("SELECT theDX FROM UFK"), QStringLiteral("壹佰贰拾元伍角"));
    QVERIFY(dm::runAction(nullptr, [&] { docs::remove(frmDM->ADOConnection1, *d.type, num); }));
    QCOMPARE(env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {sup}), QStringLiteral("500"));
    // Row 1 is the payment; the reversal takes 120.5 back in, and the payable returns to 500.
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List WHERE ID > 1"), QStringList{"付款删除|120.5|0"});
}

// With theMT left out, the save fails inside runAction. None of the listed tables keeps a row, so
// the failure leaves nothing partly written, and exactly one message box reports it.
void TestEffects::missingHeaderColumnWritesNothing()
{
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("供应商甲"));
    const qint64 a = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    docs::NewDocument d;
    d.type = reg::byCode(QStringLiteral("CG"));
    d.header = tradeHeader(sup, QStringLiteral("材料仓库"), 1, 1, 0);
    d.header.remove("theMT");
    d.lines[0] = {{a, 1, 1, 1}};
    QVERIFY(!dm::runAction(nullptr, [&] { docs::save(frmDM->ADOConnection1, d); }));
    for (const char *t : {"UCG", "UCG_List", "UCL_KC", "SCL_List", "SA_List"})
        QCOMPARE(env.count(QString::fromLatin1(t)), 0);
    QCOMPARE(env.messages.boxes.size(), 1);
}

// Every statement a save, a delete or an order modify runs finds its rows
// through an index, however many documents, lines and log rows the years
// bring: none reads a table or an index from end to end, and one that names
// a document's number searches by that number (not by the operation name,
// which a completion's delete once did, reading every completion's log
// rows to give back one bill deduction).
void TestEffects::savesAndDeletesReadThroughIndexes()
{
    testkit::Env env;
    const qint64 sup = env.addPartner(QStringLiteral("供应商甲"), QStringLiteral("供应商"));
    const qint64 cust = env.addPartner(QStringLiteral("客户乙"), QStringLiteral("客户"));
    const qint64 wood = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("木板"));
    const qint64 chair = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("椅子"));
    env.conn().exec("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, 20, 1.5, 30, 1)",
                    {chair, wood});

    // Filled by the trace callback with the SQL text of each statement as it starts, repeats
    // included.
    QStringList statements;
    sqlite3 *handle = env.conn().handle();
    // The callback gets `statements` as its context pointer and appends sqlite3_sql, which is the
    // prepared text with ? left in place.
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void *list, void *stmt, void *) {
            static_cast<QStringList *>(list)->append(QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt))));
            return 0;
        },
        &statements);
    docs::NewDocument purchase;
    purchase.type = reg::byCode(QStringLiteral("CG"));
    purchase.header = tradeHeader(sup, QStringLiteral("材料仓库"), 3, 60, 10);
    purchase.lines[0] = {{wood, 20, 3, 60}};
    docs::NewDocument completion;
    completion.type = reg::byCode(QStringLiteral("SWC"));
    completion.header = {{"myDate", "2024-01-05"}, {"theCK", "商品仓库"}, {"theJSR", "店小二"}, {"theCount", 2},
                         {"theMoney", 200}, {"Remark", ""}, {"theCL", "是"}, {"theCLCK", "材料仓库"}, {"theWCR", "掌柜"}};
    completion.lines[0] = {{chair, 100, 2, 200}};
    docs::NewDocument order;
    order.type = reg::byCode(QStringLiteral("DD"));
    // An order takes no warehouse: theCK is removed and the delivery date JHDate added.
    order.header = tradeHeader(cust, QString(), 2, 200, 50);
    order.header.insert("JHDate", "2024-01-20");
    order.header.remove("theCK");
    order.lines[0] = {{chair, 100, 2, 200}};
    // Each document is saved and then deleted, and the order is saved and then modified, so every
    // save, delete and modify path is traced.
    QVERIFY(dm::runAction(nullptr, [&] {
        for (docs::NewDocument *d : {&purchase, &completion}) {
            const QString num = docs::save(frmDM->ADOConnection1, *d);
            docs::remove(frmDM->ADOConnection1, *d->type, num);
        }
        const QString num = docs::save(frmDM->ADOConnection1, order);
        docs::modify(frmDM->ADOConnection1, order, num);
    }));
    // Tracing stops before env.count and the EXPLAIN statements run, so only the actions' own
    // statements are checked.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    // Purchase in and its reversal, plus the completion's 1.5-per-chair 木板 deduction and its
    // give-back: 2 + 2 = 4.
    QCOMPARE(env.count("SCL_List"), 4);   // the completion's bill deduction given back

    int planned = 0;
    // The set removes duplicates, so each distinct statement is planned once.
    for (const QString &sql : QSet<QString>(statements.begin(), statements.end())) {
        // Statements of other kinds have no query plan to check.
        if (!sql.startsWith(QLatin1String("SELECT")) && !sql.startsWith(QLatin1String("UPDATE"))
            && !sql.startsWith(QLatin1String("DELETE")) && !sql.startsWith(QLatin1String("INSERT")))
            continue;
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(handle, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
        QStringList plan;
        while (sqlite3_step(st) == SQLITE_ROW)
            plan << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        const QString where = sql + QStringLiteral("\n  ") + plan.join(QStringLiteral("\n  "));
        // A SCAN step means a table or index read from end to end.
        QVERIFY2(!plan.join(QLatin1Char('\n')).contains(QLatin1String("SCAN")), qPrintable(where));
        // The SQL is written as "theNum = ?", but the plan writes the index constraint as
        // "theNum=?" without spaces.
        if (sql.contains(QLatin1String("theNum = ?")))
            QVERIFY2(plan.join(QLatin1Char('\n')).contains(QLatin1String("theNum=?")), qPrintable(where));
        ++planned;
    }
    // Guards against the trace catching too few statements, which would let the loop pass by
    // checking almost nothing.
    QVERIFY(planned > 15);
}

// QTEST_MAIN supplies main, which creates the application object and runs each private slot as a
// test.
QTEST_MAIN(TestEffects)
#include "tst_effects.moc"
