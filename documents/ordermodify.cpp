/*
 * Rewrites a stored order in place inside the caller's transaction. modify checks that the type is
 * an order and that the stored row is still live, then recomputes what is still owed from the
 * stored received amount. It updates every header column except the kept ones, replaces the lines,
 * and finally moves the partner balance by the change in what is owed. Each statement is stored in
 * rt.theSQL before it runs, and deletedOrderText gives the refusal for a deleted or missing order.
 */
#include "documents/ordermodify.h"

#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/runtime.h"
#include "shell/schema/schema.h"

namespace docs {

namespace {

QString L(const char *s) { return QString::fromLatin1(s); }

// Every statement here goes through the data module's connection, so it runs inside whatever
// transaction that connection has open.
db::Connection &conn() { return frmDM->ADOConnection1; }

void moveBalance(const reg::DocType &t, qint64 partner, double amount)
{
    // A zero move writes nothing. The column name comes from the registry type and the amount is
    // signed, so a negative amount lowers the balance.
    if (amount == 0)
        return;
    rt.theSQL = QStringLiteral("UPDATE SUnits SET %1 = %1 + ? WHERE (ID = ?)").arg(L(t.balanceColumn));
    conn().exec(rt.theSQL, {amount, partner});
}

} // namespace

QString deletedOrderText(const reg::DocType &type, const QString &number)
{
    return reg::qs(type.name) + QLatin1Char(' ') + number + QStringLiteral(" 已删除，不能修改！");
}

void modify(NewDocument &doc, const QString &number)
{
    const reg::DocType &t = *doc.type;
    if (t.shape != reg::Shape::Order)
        throw db::Error(QStringLiteral("%1 不能修改").arg(reg::qs(t.name)));

    // The order as stored now, inside the action's transaction: a receipt
    // saved since the form was opened has already moved theSJ and theYE.
    db::Query q(conn());
    rt.theSQL = QStringLiteral("SELECT UID, theSJ, theYE, theDel FROM %1 WHERE (theNum = ?)").arg(L(t.header));
    q.open(rt.theSQL, {number});
    // A missing order and an order whose theDel is anything but 否 get the same refusal, before
    // anything is written.
    if (q.isEmpty() || q.field(QStringLiteral("theDel")) != QStringLiteral("否"))
        throw ui::Refusal(deletedOrderText(t, number));
    // These values are read before the header update below overwrites theYE. theSJ is kept, so the
    // new total is set against the stored received amount.
    const qint64 oldPartner = q.value(QStringLiteral("UID")).toLongLong();
    const double oldYE = q.value(QStringLiteral("theYE")).toDouble();
    const double received = q.value(QStringLiteral("theSJ")).toDouble();

    QVariantMap &h = doc.header;
    const double total = h.value(QStringLiteral("theMoney")).toDouble();
    // The result is rounded through numText and back; for example, a total of 150 with 30 received
    // gives 120. theYE and the amount in words, theDX, go into the header so that the update loop
    // writes them.
    const double newYE = dm::toNum(dm::numText(total - received));
    h.insert(QStringLiteral("theYE"), newYE);
    h.insert(QStringLiteral("theDX"), frmDM->NumToChar(total));

    // The header: every column of its table but those that keep their
    // stored values, in table order.
    static const QStringList kKept{QStringLiteral("theNum"), QStringLiteral("theDate"), QStringLiteral("theDel"),
                                   QStringLiteral("UName"), QStringLiteral("theSJ")};
    QStringList sets;
    db::Params values;
    // The loop runs over the schema's columns, so a header map that lacks any non-kept column
    // throws before the update is sent, while extra keys in the map are ignored.
    for (const QString &c : schema::table(L(t.header))->columnNames()) {
        if (kKept.contains(c))
            continue;
        if (!h.contains(c))
            throw db::Error(QStringLiteral("单据缺少字段 %1").arg(c));
        sets << c + QStringLiteral(" = ?");
        values << h.value(c);
    }
    // The order number is the last parameter, for the WHERE clause after all the SET values.
    values << number;
    rt.theSQL = QStringLiteral("UPDATE %1 SET %2 WHERE (theNum = ?)").arg(L(t.header), sets.join(QStringLiteral(", ")));
    conn().exec(rt.theSQL, values);

    // The lines: replaced, numbered from 1 in the order given.
    rt.theSQL = QStringLiteral("DELETE FROM %1 WHERE (theNum = ?)").arg(L(t.lines[0]));
    conn().exec(rt.theSQL, {number});
    rt.theSQL = QStringLiteral("INSERT INTO %1 (theNum, theID, thePrice, theCount, theMoney, theBH) VALUES (?, ?, ?, ?, ?, ?)")
                    .arg(L(t.lines[0]));
    // theBH is renumbered from 1 in the order of doc.lines[0], whatever numbering the old lines
    // had.
    int bh = 0;
    for (const Line &l : doc.lines[0])
        conn().exec(rt.theSQL, {number, l.item, l.price, l.count, l.money, ++bh});

    // The balance follows what is still owed on the order.
    if (!t.balanceColumn)
        return;
    // The header and lines are already written by the time a type without a balance column returns
    // above.
    const qint64 partner = h.value(QStringLiteral("UID")).toLongLong();
    if (partner == oldPartner) {
        // With the same partner, only the change moves: oldYE 100 and newYE 120 with sign 1 add
        // 20.
        moveBalance(t, partner, t.balanceSign * dm::toNum(dm::numText(newYE - oldYE)));
    } else {
        // With a new partner, the old partner gives back its whole stored owed amount and the new
        // partner takes the whole new one, for example A −100 and B +120.
        moveBalance(t, oldPartner, -t.balanceSign * oldYE);
        moveBalance(t, partner, t.balanceSign * newYE);
    }
}

} // namespace docs
