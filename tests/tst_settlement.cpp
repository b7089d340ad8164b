// Receipts, payments and expenses without a window: their checks, what a
// save writes, the settlement of the document they were started from, its
// exact reversal, and the refusal to delete a settled document.
#include "documents/effects.h"
#include "documents/entry/refused.h"
#include "documents/moneydocs.h"
#include "platform/db.h"
#include "shell/schema/schema.h"
#include "tests/docfixture.h"
#include "tests/testkit.h"

#include <QTest>

using reg::Doc;

namespace {

// Env is built on this date and receipts carry it as myDate, so numbers come out as the prefix,
// then 240105, then a four-digit count of the day: SK2401050001, then SK2401050002.
const QString kDate = QStringLiteral("2024-01-05");

// A document of a type with a partner and one line of `money`, of which
// `paid` was paid or received at once.
QString saveTrade(Doc type, qint64 partner, qint64 item, double money, double paid = 0)
{
    // The header gets the partner in UID and the amount paid at once in theSJ, and the one line is
    // passed as {item, money, 1, money}. For example, money 100 with paid 20 is saved with theSJ
    // 20 and theYE 80, which settleAndReverse reads back.
    return fixture::save(type, {{"UID", partner}, {"theSJ", paid}}, {{item, money, 1, money}});
}

// Builds an input that passes every check, for a receipt or a payment depending on doc. The name
// is fixed at "两边", so callers pass a partner added under that name. Tests then blank or change
// one field at a time.
docs::SettlementInput receipt(Doc doc, qint64 partner, const QString &amount)
{
    docs::SettlementInput in;
    in.doc = doc;
    in.partnerName = QStringLiteral("两边");
    // The partner's id as decimal text. With it blanked and the name kept, the input is refused
    // just like an empty name.
    in.unitId = QString::number(partner);
    in.myDate = kDate;
    in.amount = amount;
    in.person = QStringLiteral("掌柜");
    in.method = QStringLiteral("现金");
    return in;
}

// Returns the new document's number, or an empty string when the save is refused. runAction's
// result is dropped, so callers tell success by the number alone.
QString saveMoney(const docs::SettlementInput &in)
{
    // As the form's save runs it: a refusal of the engine in the clerk's words.
    QString num;
    // num is set only after docs::save returns inside the lambda, so a refusal leaves it empty.
    // The refusal's text ends up in env.messages.
    dm::runAction(nullptr, [&] { entry::told([&] { num = docs::save(frmDM->ADOConnection1, in); }); });
    return num;
}

// Returns runAction's result: true when the delete went through, false when it was refused, as for
// a sale that still has receipts.
bool removeDoc(Doc type, const QString &num)
{
    // As the list's delete runs it: a refusal of the engine in the clerk's words.
    return dm::runAction(nullptr, [&] { entry::told([&] { docs::remove(frmDM->ADOConnection1, reg::get(type), num); }); });
}

// Reads theYS and theYF of the partner as one row joined by "|". For example, "50|50.5" after a
// receipt of -50 and a payment of -50.5.
QString balances(testkit::Env &env, qint64 partner)
{
    return env.rows("SELECT theYS, theYF FROM SUnits WHERE ID = ?", {partner}).value(0);
}

// Everything a receipt, payment or expense can touch, for "nothing changed".
QStringList snapshot(testkit::Env &env)
{
    // Every table a receipt, payment or expense writes to, compared before and after a refused
    // action; any changed row makes the comparison fail.
    return env.snapshot({"USK", "UFK", "UFY", "SUnits", "SA_List", "UXS", "UCXS"});
}

} // namespace

// Each slot builds its own testkit::Env, so no rows carry over from one case to the next.
class TestSettlement : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void amountsAndCapitals();
    void settleAndReverse_data();
    void settleAndReverse();
    void settledDocumentCannotBeDeleted();
    void deletedDocumentIsNotSettled();
    void orderGivenToAnotherCustomer();
    void expenses();
};

void TestSettlement::refusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("field");    // which input is changed
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");        // docs::MoneyField

    // The focus column is declared as int, so the MoneyField values are cast once here and
    // compared as ints in refusals().
    const int partner = int(docs::MoneyField::Partner), amount = int(docs::MoneyField::Amount);
    QTest::newRow("no name") << "SK" << "name" << "" << "客户 不能为空！" << partner;
    // The name stays typed but unitId is blank; it is refused with the same text as no name, so
    // the partner counts as missing without its id.
    QTest::newRow("name typed, never searched") << "SK" << "unit" << "" << "客户 不能为空！" << partner;
    QTest::newRow("amount empty") << "SK" << "amount" << "" << "收款金额 不能为空！" << amount;
    QTest::newRow("no payee") << "SK" << "person" << "" << "请选择 收款人！" << int(docs::MoneyField::Person);
    QTest::newRow("no method") << "SK" << "method" << "" << "请选择 收款方式！" << int(docs::MoneyField::Method);
    // Zero is refused as empty, not as an invalid number. amountsAndCapitals shows that "0.0" is
    // accepted.
    QTest::newRow("zero") << "SK" << "amount" << "0" << "收款金额 不能为空！" << amount;
    QTest::newRow("lone minus") << "SK" << "amount" << "-" << "收款金额 不是有效的数字，请重新录入！" << amount;
    QTest::newRow("lone point") << "SK" << "amount" << "." << "收款金额 不是有效的数字，请重新录入！" << amount;
    QTest::newRow("two points") << "SK" << "amount" << "1.2.3" << "收款金额 不是有效的数字，请重新录入！" << amount;
    // Twelve integer digits are refused as out of range by the check, before anything is saved.
    QTest::newRow("twelve digits") << "SK" << "amount" << "123456789012" << "收款金额 超出允许范围！" << amount;
    // Only the fifth decimal is refused; the message allows up to four.
    QTest::newRow("payment: a fifth decimal") << "FK" << "amount" << "1.12345" << "付款金额 最多4位小数！" << amount;
    QTest::newRow("payment: no supplier") << "FK" << "unit" << "" << "供应商 不能为空！" << partner;
    QTest::newRow("payment: zero") << "FK" << "amount" << "0" << "付款金额 不能为空！" << amount;
    QTest::newRow("payment: no payer") << "FK" << "person" << "" << "请选择 付款人！" << int(docs::MoneyField::Person);
    QTest::newRow("payment: two points") << "FK" << "amount" << "1.2.3" << "付款金额 不是有效的数字，请重新录入！" << amount;
}

void TestSettlement::refusals()
{
    QFETCH(QString, code);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(int, focus);
    testkit::Env env(kDate);
    const qint64 p = env.addPartner(QStringLiteral("两边"));
    // The row's code picks the settling type, so SK rows check receipts and FK rows payments. The
    // amount "10" is valid until the row overrides a field.
    docs::SettlementInput in = receipt(reg::byCode(code)->doc(), p, QStringLiteral("10"));
    // Any field name other than name, unit, amount or person selects method, so a new row must use
    // one of these five names.
    QString *target = field == "name" ? &in.partnerName : field == "unit" ? &in.unitId : field == "amount" ? &in.amount
                    : field == "person" ? &in.person : &in.method;
    *target = value;
    // check returns an empty result when nothing is wrong; QVERIFY demands a refusal, whose field
    // is the control to focus.
    const auto r = docs::check(in);
    QVERIFY(r);
    QCOMPARE(entry::refusedText(*r), message);
    QCOMPARE(int(r->field), focus);
    // The save refuses the same way and writes nothing.
    const QStringList before = snapshot(env);
    QCOMPARE(saveMoney(in), QString());
    QCOMPARE(env.messages.last(), message);
    QCOMPARE(snapshot(env), before);
}

void TestSettlement::amountsAndCapitals()
{
    testkit::Env env(kDate);
    const qint64 p = env.addPartner(QStringLiteral("两边"));

    // "0.0" is no "0": saved with its log row, moving nothing.
    QCOMPARE(saveMoney(receipt(Doc::SK, p, QStringLiteral("0.0"))), QStringLiteral("SK2401050001"));
    // "0||||0" means theMoney 0, empty capitals, no DT or DNum since it settles nothing, and DJID
    // 0.
    QCOMPARE(env.rows("SELECT theMoney, theDX, DT, DNum, DJID FROM USK"), QStringList{"0||||0"});
    // Even a zero amount logs a row in SA_List, with 0 in and 0 out.
    QCOMPARE(env.rows("SELECT theType, theNum, IMoney, OMoney FROM SA_List"), QStringList{"收款单|SK2401050001|0|0"});
    QCOMPARE(balances(env, p), QStringLiteral("0|0"));

    // A negative receipt raises the receivable; its capitals carry no sign.
    QCOMPARE(saveMoney(receipt(Doc::SK, p, QStringLiteral("-50"))), QStringLiteral("SK2401050002"));
    // The capitals are those of 50; the sign shows only in theMoney.
    QCOMPARE(env.scalar("SELECT theDX FROM USK WHERE theNum = 'SK2401050002'"), QStringLiteral("伍拾元整"));
    QCOMPARE(env.scalar("SELECT theMoney FROM USK WHERE theNum = 'SK2401050002'"), QStringLiteral("-50"));
    // A receipt lowers theYS, so -50 raises it from 0 to 50.
    QCOMPARE(balances(env, p), QStringLiteral("50|0"));
    // A payment of -50.5 the same on the payable.
    QCOMPARE(saveMoney(receipt(Doc::FK, p, QStringLiteral("-50.5"))), QStringLiteral("FK2401050001"));
    QCOMPARE(env.scalar("SELECT theDX FROM UFK"), QStringLiteral("伍拾元伍角"));
    QCOMPARE(balances(env, p), QStringLiteral("50|50.5"));
    // ID > 1 skips the log row of the "0.0" receipt. Receipts log in IMoney and payments in
    // OMoney, each with its sign.
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List WHERE ID > 1 ORDER BY ID"),
             (QStringList{"收款单|-50|0", "付款单|0|-50.5"}));

    // Deleting the negative receipt lowers the receivable again.
    QVERIFY(removeDoc(Doc::SK, QStringLiteral("SK2401050002")));
    QCOMPARE(balances(env, p), QStringLiteral("0|50.5"));
    // The delete logs the receipt's -50 on the other side: 收款删除 with OMoney -50, which lowers
    // theYS from 50 back to 0.
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List ORDER BY ID DESC LIMIT 1"), QStringList{"收款删除|0|-50"});
}

void TestSettlement::settleAndReverse_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("settler");   // SK or FK
    QTest::addColumn<QString>("kind");      // DT
    QTest::addColumn<QString>("column");    // the balance the settlement moves
    QTest::addColumn<int>("sign");          // its direction for a positive amount

    // For example, a sale settled by a receipt of 60 lowers theYS by 60, while a purchase return
    // settled by a receipt raises theYF by 60.
    QTest::newRow("product sale") << "XS" << "SK" << "销售" << "theYS" << -1;
    QTest::newRow("material purchase return") << "CT" << "SK" << "采退" << "theYF" << +1;
    QTest::newRow("product purchase return") << "SCT" << "SK" << "采退" << "theYF" << +1;
    QTest::newRow("product order") << "DD" << "SK" << "订单" << "theYS" << -1;
    QTest::newRow("material sale") << "CXS" << "SK" << "销售" << "theYS" << -1;
    QTest::newRow("material purchase") << "CG" << "FK" << "采购" << "theYF" << -1;
    QTest::newRow("product sales return") << "XT" << "FK" << "销退" << "theYS" << +1;
    QTest::newRow("material order") << "CDD" << "FK" << "采购" << "theYF" << -1;
    QTest::newRow("product purchase") << "SCG" << "FK" << "采购" << "theYF" << -1;
    QTest::newRow("material sales return") << "CXT" << "FK" << "材料销售退货" << "theYS" << +1;
}

// A receipt or payment settling each kind of document, and its delete. The
// document's twins (same number prefix, hence the same first number of the
// day) stand beside it and must never move.
void TestSettlement::settleAndReverse()
{
    QFETCH(QString, code);
    QFETCH(QString, settler);
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(int, sign);
    testkit::Env env(kDate);
    const qint64 p = env.addPartner(QStringLiteral("两边"));
    const qint64 cl = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const qint64 sp = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("桌"));
    const reg::DocType &t = *reg::byCode(code);
    // The line's item follows the type's itemSide, so material documents get the UCL item and
    // product documents the USP item.
    const qint64 item = t.itemSide == reg::Side::Material ? cl : sp;

    // The document: 100 of which 20 paid at once, outstanding 80.
    const QString num = saveTrade(t.doc(), p, item, 100, 20);
    QVERIFY(!num.isEmpty());
    QStringList twins;
    // Every other type that can be settled and shares this prefix is saved too. Each is the first
    // of the day under that prefix, so each gets the same number num; a settlement found by number
    // alone would move them.
    for (const reg::DocType &o : reg::docTypes())
        if (&o != &t && o.settledBy && qstrcmp(o.prefix, t.prefix) == 0) {
            QCOMPARE(saveTrade(o.doc(), p, o.itemSide == reg::Side::Material ? cl : sp, 100, 20), num);
            twins << reg::qs(o.header);
        }
    // The loop must find at least one twin, or the twin checks prove nothing.
    QVERIFY(!twins.isEmpty());
    auto twinRows = [&] {
        QStringList r;
        for (const QString &h : twins)
            r << env.rows(QStringLiteral("SELECT theSJ, theYE, theDel FROM %1").arg(h));
        return r;
    };
    const QStringList twinsBefore = twinRows();
    const double ys0 = env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {p}).toDouble();
    const double yf0 = env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {p}).toDouble();
    const QString h = reg::qs(t.header);
    // The settlement and its delete must add exactly two log rows to this count.
    const int cash = env.count("SA_List");

    // A settlement of 60.
    docs::SettlementInput in = receipt(reg::byCode(settler)->doc(), p, QStringLiteral("60"));
    // The target is named by type and number. The saved row stores the type's kind in DT, num in
    // DNum and t.id in DJID.
    in.settles = {&t, num};
    const QString pay = saveMoney(in);
    QCOMPARE(pay, settler + "2401050001");
    const QString payTable = settler == "SK" ? QStringLiteral("USK") : QStringLiteral("UFK");
    QCOMPARE(env.rows(QStringLiteral("SELECT DT, DNum, DJID FROM %1").arg(payTable)),
             QStringList{QString("%1|%2|%3").arg(kind, num).arg(t.id)});
    // Paid goes from 20 to 80 (20 + 60), and outstanding from 80 to 20 (80 - 60).
    QCOMPARE(env.rows(QStringLiteral("SELECT theSJ, theYE FROM %1").arg(h)), QStringList{"80|20"});
    const double ys1 = env.scalar("SELECT theYS FROM SUnits WHERE ID = ?", {p}).toDouble();
    const double yf1 = env.scalar("SELECT theYF FROM SUnits WHERE ID = ?", {p}).toDouble();
    // For a product sale, theYS drops by 60; for a material purchase return, theYF rises by 60.
    QCOMPARE(column == "theYS" ? ys1 - ys0 : yf1 - yf0, sign * 60.0);
    QCOMPARE(column == "theYS" ? yf1 - yf0 : ys1 - ys0, 0.0);   // the other balance stays
    // A receipt's 60 is logged in IMoney, a payment's in OMoney.
    const bool in_ = settler == "SK";
    QCOMPARE(env.rows("SELECT theType, theNum, IMoney, OMoney FROM SA_List ORDER BY ID DESC LIMIT 1"),
             QStringList{QString("%1|%2|%3|%4").arg(reg::qs(reg::byCode(settler)->name), pay,
                                                   in_ ? "60" : "0", in_ ? "0" : "60")});
    QCOMPARE(twinRows(), twinsBefore);

    // Its delete reopens exactly that document and gives the balance back.
    QVERIFY(removeDoc(reg::byCode(settler)->doc(), pay));
    // Back to 20 paid and 80 outstanding, and theDel is still 否: the document itself stays.
    QCOMPARE(env.rows(QStringLiteral("SELECT theSJ, theYE, theDel FROM %1").arg(h)), QStringList{"20|80|否"});
    // numText formats the starting balances as they are stored, so the partner must return to them
    // exactly.
    QCOMPARE(balances(env, p), QString("%1|%2").arg(dm::numText(ys0), dm::numText(yf0)));
    QCOMPARE(env.rows("SELECT theType, IMoney, OMoney FROM SA_List ORDER BY ID DESC LIMIT 1"),
             QStringList{QString("%1|%2|%3").arg(in_ ? "收款删除" : "付款删除", in_ ? "0" : "60", in_ ? "60" : "0")});
    QCOMPARE(env.count("SA_List"), cash + 2);
    QCOMPARE(twinRows(), twinsBefore);

    // A receipt or payment never settles a document of the other side.
    docs::SettlementInput wrong = receipt(settler == "SK" ? Doc::FK : Doc::SK, p, QStringLiteral("5"));
    wrong.settles = {&t, num};
    QCOMPARE(saveMoney(wrong), QString());
    QCOMPARE(env.rows(QStringLiteral("SELECT theSJ, theYE FROM %1").arg(h)), QStringList{"20|80"});
}

void TestSettlement::settledDocumentCannotBeDeleted()
{
    testkit::Env env(kDate);
    const qint64 c = env.addPartner(QStringLiteral("客户甲"), QStringLiteral("客户"));
    const qint64 sp = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("桌"));
    // 700 with 200 paid leaves 500 outstanding. Receipts of 300 and 200 close it, giving theSJ 700
    // and theYE 0.
    const QString sale = saveTrade(Doc::XS, c, sp, 700, 200);   // outstanding 500
    docs::SettlementInput in = receipt(Doc::SK, c, QStringLiteral("300"));
    in.settles = {&reg::get(Doc::XS), sale};
    const QString r1 = saveMoney(in);
    // The same input is saved again with a new amount, so the second receipt gets number ...0002.
    in.amount = QStringLiteral("200");
    const QString r2 = saveMoney(in);
    QCOMPARE(env.rows("SELECT theSJ, theYE FROM UXS"), QStringList{"700|0"});
    // settlersOf lists the settling receipts in the order they were saved.
    QCOMPARE(docs::settlersOf(frmDM->ADOConnection1, reg::get(Doc::XS), sale), (QStringList{r1, r2}));

    // Refused while a receipt stands, naming them; nothing is written.
    const QString refusal = QStringLiteral("商品销售单 XS2401050001 已有收款单 SK2401050001、SK2401050002，请先删除！");
    QCOMPARE(entry::refusedText(*docs::settledRefusal(frmDM->ADOConnection1, reg::get(Doc::XS), sale)), refusal);
    // Stock and the product log are added, since deleting a sale also touches them.
    const QStringList before = snapshot(env) + env.rows("SELECT * FROM USP_KC") + env.rows("SELECT * FROM SSP_List");
    QVERIFY(!removeDoc(Doc::XS, sale));
    QCOMPARE(env.messages.last(), refusal);
    // The engine's refusal is the fact: the document and the receipts that settle it.
    try {
        db::Transaction tx(env.conn());
        // Called outside runAction and told, so docs::Refused reaches the test with its reason,
        // type, number and settlers.
        docs::remove(env.conn(), reg::get(Doc::XS), sale);
        QFAIL("a settled document was deleted");
    } catch (const docs::Refused &refused) {
        QCOMPARE(refused.why, docs::Refused::Why::Settled);
        QCOMPARE(refused.type, &reg::get(Doc::XS));
        QCOMPARE(refused.number, sale);
        QCOMPARE(refused.settlers, (QStringList{r1, r2}));
    }
    QCOMPARE(snapshot(env) + env.rows("SELECT * FROM USP_KC") + env.rows("SELECT * FROM SSP_List"), before);

    // With r1 gone, the refusal names only r2.
    QVERIFY(removeDoc(Doc::SK, r1));
    QCOMPARE(entry::refusedText(*docs::settledRefusal(frmDM->ADOConnection1, reg::get(Doc::XS), sale)),
             QStringLiteral("商品销售单 XS2401050001 已有收款单 SK2401050002，请先删除！"));
    QVERIFY(removeDoc(Doc::SK, r2));
    // An empty result means no receipt stands; only then does the delete of the sale go through.
    QVERIFY(!docs::settledRefusal(frmDM->ADOConnection1, reg::get(Doc::XS), sale));
    QVERIFY(removeDoc(Doc::XS, sale));
    // Sale, receipts and their deletes net to nothing.
    QCOMPARE(balances(env, c), QStringLiteral("0|0"));
    QCOMPARE(env.scalar("SELECT SUM(IMoney) - SUM(OMoney) FROM SA_List"), QStringLiteral("0"));
    // Six operations ran (the sale, two receipts, two receipt deletes and the sale delete), and
    // the log holds six rows whose in minus out is 0.
    QCOMPARE(env.count("SA_List"), 6);
    QCOMPARE(env.scalar("SELECT theCount FROM USP_KC"), QStringLiteral("0"));
}

void TestSettlement::deletedDocumentIsNotSettled()
{
    testkit::Env env(kDate);
    const qint64 s = env.addPartner(QStringLiteral("供应商甲"), QStringLiteral("供应商"));
    const qint64 cl = env.addItem(QStringLiteral("UCL"), QStringLiteral("CL000001"), QStringLiteral("钢板"));
    const QString cg = saveTrade(Doc::CG, s, cl, 100);
    // The purchase is deleted first, while the payment below still names it.
    QVERIFY(removeDoc(Doc::CG, cg));   // from another window, after the list showed it
    const QStringList before = snapshot(env) + env.rows("SELECT * FROM UCG");
    docs::SettlementInput in = receipt(Doc::FK, s, QStringLiteral("100"));
    in.settles = {&reg::get(Doc::CG), cg};
    // Refused with "已删除，不能付款"; UCG, with its theDel, and every snapshot table stay as they were.
    QCOMPARE(saveMoney(in), QString());
    QCOMPARE(env.messages.last(), QStringLiteral("材料采购单 CG2401050001 已删除，不能付款！"));
    QCOMPARE(snapshot(env) + env.rows("SELECT * FROM UCG"), before);
}

// An order settled in part, then modified to another customer: deleting
// the receipt puts its amount back on the order's customer of now, so
// deleting the order too leaves both customers at zero.
void TestSettlement::orderGivenToAnotherCustomer()
{
    testkit::Env env(kDate);
    const qint64 a = env.addPartner(QStringLiteral("客户甲"), QStringLiteral("客户"));
    const qint64 b = env.addPartner(QStringLiteral("客户乙"), QStringLiteral("客户"));
    const qint64 sp = env.addItem(QStringLiteral("USP"), QStringLiteral("SP000001"), QStringLiteral("桌"));
    // An order of 100 with nothing paid. The receipt of 60 leaves customer a with theYS 40.
    const QString dd = saveTrade(Doc::DD, a, sp, 100);
    docs::SettlementInput in = receipt(Doc::SK, a, QStringLiteral("60"));
    in.settles = {&reg::get(Doc::DD), dd};
    const QString sk = saveMoney(in);
    QCOMPARE(balances(env, a), QStringLiteral("40|0"));

    docs::NewDocument d;
    d.type = &reg::get(Doc::DD);
    // Every UDD column is copied from the saved row through the schema: VARCHAR columns as text,
    // the rest as numbers. modify thus gets the header unchanged except UID.
    for (const schema::Column &c : schema::table(QStringLiteral("UDD"))->columns) {
        const QString v = env.scalar(QStringLiteral("SELECT %1 FROM UDD").arg(c.name));
        d.header.insert(c.name, c.type.startsWith(QLatin1String("VARCHAR")) ? QVariant(v) : QVariant(v.toDouble()));
    }
    d.header.insert(QStringLiteral("UID"), b);
    // The same single line as before, so only the customer changes.
    d.lines[0] = {{sp, 100, 1, 100}};
    QVERIFY(dm::runAction(nullptr, [&] { docs::modify(frmDM->ADOConnection1, d, dd); }));
    // The modify moves the outstanding 40 from a to b.
    QCOMPARE(balances(env, a) + "," + balances(env, b), QStringLiteral("0|0,40|0"));

    QVERIFY(removeDoc(Doc::SK, sk));
    // The receipt's 60 goes back to b, the order's customer now: 40 + 60 = 100. a stays at 0.
    QCOMPARE(balances(env, a) + "," + balances(env, b), QStringLiteral("0|0,100|0"));
    QCOMPARE(env.rows("SELECT theSJ, theYE FROM UDD"), QStringList{"0|100"});
    QVERIFY(removeDoc(Doc::DD, dd));
    // Deleting the order takes b's 100 away, leaving both customers at zero.
    QCOMPARE(balances(env, a) + "," + balances(env, b), QStringLiteral("0|0,0|0"));
}

void TestSettlement::expenses()
{
    testkit::Env env(kDate);
    docs::ExpenseInput in;
    // myDate differs from the env date. The number and theDate follow the env date (FY240105…,
    // 2024-01-05), while myDate keeps 2024-01-04.
    in.myDate = QStringLiteral("2024-01-04");
    in.name = QStringLiteral("电费");
    in.memo = QStringLiteral("一月");
    // "0" passes for expenses, whereas a receipt's "0" is refused as empty.
    in.amount = QStringLiteral("0");
    in.payer = QStringLiteral("掌柜");
    in.method = QStringLiteral("现金");
    in.handler = QStringLiteral("店小二");

    // The checks, in the form's order.
    using docs::ExpenseInput;
    // Pairs a pointer to one QString member of ExpenseInput with the message expected when only
    // that member is empty.
    struct Case {
        QString ExpenseInput::*field;
        const char *message;
    };
    const Case cases[] = {
        {&ExpenseInput::name, "请选择 费用名称！"},   {&ExpenseInput::memo, "费用说明 不能为空！"},
        {&ExpenseInput::amount, "费用金额 不能为空！"}, {&ExpenseInput::payer, "请选择 付款人！"},
        {&ExpenseInput::method, "请选择 付款方式！"},  {&ExpenseInput::handler, "请选择 经手人！"},
    };
    for (const Case &c : cases) {
        ExpenseInput e = in;
        // Only this field is blank on a valid copy, so the refusal must be the message for this
        // field.
        e.*c.field = QString();
        QCOMPARE(entry::refusedText(*docs::check(e)), QString::fromUtf8(c.message));
    }
    ExpenseInput bad = in;
    bad.amount = QStringLiteral("-");
    QCOMPARE(entry::refusedText(*docs::check(bad)), QStringLiteral("费用金额 不是有效的数字，请重新录入！"));
    // The save refuses an invalid amount too: runAction returns false and UFY stays empty.
    QVERIFY(!dm::runAction(nullptr, [&] { docs::save(frmDM->ADOConnection1, bad); }));
    QCOMPARE(env.count("UFY"), 0);

    // "0" is taken; a negative amount is stored negative, in capitals without its sign.
    QString first, second;
    QVERIFY(dm::runAction(nullptr, [&] { first = docs::save(frmDM->ADOConnection1, in); }));
    in.amount = QStringLiteral("-1234.5");
    QVERIFY(dm::runAction(nullptr, [&] { second = docs::save(frmDM->ADOConnection1, in); }));
    QCOMPARE(first, QStringLiteral("FY2401050001"));
    QCOMPARE(second, QStringLiteral("FY2401050002"));
    // The zero expense has empty capitals; UName is the env's user 管理员. The negative amount is
    // stored as -1234.5 with unsigned capitals.
    QCOMPARE(env.rows("SELECT theDate, theDel, theNum, myDate, theOType, theOMemo, theMoney, theMT, theMW, theJSR, "
                      "theDX, UName FROM UFY ORDER BY ID"),
             (QStringList{"2024-01-05|否|FY2401050001|2024-01-04|电费|一月|0|现金|掌柜|店小二||管理员",
                          "2024-01-05|否|FY2401050002|2024-01-04|电费|一月|-1234.5|现金|掌柜|店小二|壹仟贰佰叁拾肆元伍角|管理员"}));
    // Expenses write no rows to the cash, material or product logs.
    QCOMPARE(env.count("SA_List") + env.count("SCL_List") + env.count("SSP_List"), 0);

    // Deleting one changes only its theDel.
    const QString others = QStringLiteral("SELECT ID, theDate, theNum, myDate, theOType, theOMemo, theMoney, theMT, "
                                          "theMW, theJSR, Remark, theDX, UName FROM UFY ORDER BY ID");
    // The query reads every UFY column except theDel, so after the delete only theDel may differ,
    // and SUnits must not change.
    const QStringList before = env.rows(others) + env.rows("SELECT * FROM SUnits");
    QVERIFY(removeDoc(Doc::FY, first));
    QCOMPARE(env.rows("SELECT theDel FROM UFY ORDER BY ID"), (QStringList{"是", "否"}));
    QCOMPARE(env.rows(others) + env.rows("SELECT * FROM SUnits"), before);
    // Deleting an expense logs no cash row either.
    QCOMPARE(env.count("SA_List"), 0);
}

// QTEST_MAIN runs each private slot in turn, feeding every _data slot's rows to the slot of the
// same name.
QTEST_MAIN(TestSettlement)
#include "tst_settlement.moc"
