/*
 * Reads and changes stored document headers. liveHeader loads a header row and refuses a missing
 * or deleted one. settlersOf lists the live receipts or payments that point at a document. The
 * settlement functions keep a settled document's theSJ and theYE in step with its partner's
 * balance column in SUnits. settle checks the pairing of types, then that the document is live and
 * belongs to the partner, and only then writes. unsettle writes the reverse moves without those
 * checks. Each of the two writes two rows, so they depend on the caller's transaction to keep them
 * together.
 */
#include "documents/settlement.h"

#include "documents/effects.h"
#include "platform/db.h"

namespace docs {

namespace {

QString L(const char *s) { return QString::fromLatin1(s); }

void moveBalance(db::Connection &conn, const char *column, qint64 partner, double amount)
{
    // The column name is spliced into the statement text, not bound, so it must name a column of
    // SUnits. A negative amount lowers the column.
    const QString sql = QStringLiteral("UPDATE SUnits SET %1 = round4(%1 + ?) WHERE (ID = ?)").arg(L(column));
    conn.exec(sql, {amount, partner});
}

void moveSettled(db::Connection &conn, const SettledDoc &doc, double amount)
{
    // A positive amount moves money from theYE to theSJ, and a negative one, as unsettle passes,
    // moves it back. For example, settling 100 turns theSJ 0 and theYE 300 into 100 and 200.
    const QString sql = QStringLiteral("UPDATE %1 SET theSJ = round4(theSJ + ?), theYE = round4(theYE - ?) WHERE (theNum = ?)")
                            .arg(L(doc.type->header));
    conn.exec(sql, {amount, amount, doc.number});
}

} // namespace

db::Query liveHeader(db::Connection &conn, const reg::DocType &type, const QString &number, const QString &columns,
                     DocAction action)
{
    db::Query q(conn);
    const QString sql = QStringLiteral("SELECT %1, theDel FROM %2 WHERE (theNum = ?)").arg(columns, L(type.header));
    q.open(sql, {number});
    // No such number and a theDel other than 否 are refused alike, by throwing a Refused value
    // before the caller writes anything.
    if (q.isEmpty() || q.field(QStringLiteral("theDel")) != QStringLiteral("否")) {
        Refused refusal;
        refusal.why = Refused::Why::Deleted;
        refusal.type = &type;
        refusal.number = number;
        refusal.action = action;
        throw refusal;
    }
    return q;
}

QStringList settlersOf(db::Connection &conn, const reg::DocType &type, const QString &number)
{
    // A type that names no settling type has no receipts or payments to look up.
    if (!type.settledBy)
        return {};
    const reg::DocType &payment = reg::get(*type.settledBy);
    // DJID narrows the match to this exact type, since twin tables share their numbers.
    const QString sql = QStringLiteral("SELECT theNum FROM %1 WHERE (DNum = ?) AND (DJID = ?) AND (theDel = '否') "
                                       "ORDER BY theNum")
                            .arg(L(payment.header));
    db::Query q(conn);
    q.open(sql, {number, type.id});
    QStringList numbers;
    for (q.first(); !q.eof(); q.next())
        numbers << q.field(QStringLiteral("theNum"));
    return numbers;
}

namespace settlement {

void describe(const SettledDoc &doc, QVariantMap &header)
{
    // An empty doc writes a blank DT and DNum and a DJID of 0.
    header.insert(QStringLiteral("DT"), doc ? reg::qs(doc.type->settleWord) : QString());
    header.insert(QStringLiteral("DNum"), doc ? doc.number : QString());
    header.insert(QStringLiteral("DJID"), doc ? doc.type->id : 0);
}

SettledDoc settledBy(const QVariantMap &header)
{
    SettledDoc doc;
    // A DJID that names no type, or a type that nothing settles, leaves the result empty. So a
    // stored receipt that settled nothing reads back as settling nothing.
    const reg::DocType *type = reg::byId(header.value(QStringLiteral("DJID")).toInt());
    if (type && type->settledBy) {
        doc.type = type;
        doc.number = header.value(QStringLiteral("DNum")).toString();
    }
    return doc;
}

void settle(db::Connection &conn, const reg::DocType &payment, const SettledDoc &doc, qint64 partner, double amount)
{
    const reg::DocType &t = *doc.type;
    // The payment's type must be the very type that the document's type names as its settler.
    if (!t.settledBy || *t.settledBy != payment.doc())
        throw db::Error(QStringLiteral("%1 不能结算 %2").arg(reg::qs(payment.name), reg::qs(t.name)));
    // The list showed the document when the form opened; another window may
    // have deleted it since.
    const db::Query q = liveHeader(conn, t, doc.number, QStringLiteral("UID"), {DocAction::Kind::Settle, &payment});
    // The stored partner must equal the given one, so the balance moved below belongs to the
    // document's partner.
    if (q.value(QStringLiteral("UID")).toLongLong() != partner)
        throw db::Error(QStringLiteral("%1 %2 不属于该单位").arg(reg::qs(t.name), doc.number));
    moveSettled(conn, doc, amount);
    // The sign is opposite to the document's own move. With balanceSign 1, settling 50 lowers the
    // column by 50.
    moveBalance(conn, t.balanceColumn, partner, -t.balanceSign * amount);
}

void unsettle(db::Connection &conn, const SettledDoc &doc, qint64 partner, double amount)
{
    const reg::DocType &t = *doc.type;
    // The amount goes back to the document's outstanding balance, which
    // stands on the balance of the document's partner as it is now (an
    // order may have changed its partner since).
    const QString sql = QStringLiteral("SELECT UID FROM %1 WHERE (theNum = ?)").arg(L(t.header));
    db::Query q(conn);
    q.open(sql, {doc.number});
    // A header that is no longer found falls back to the given partner. No theDel check is made
    // here, so a deleted document is still reopened.
    const qint64 owner = q.isEmpty() ? partner : q.value(QStringLiteral("UID")).toLongLong();
    moveSettled(conn, doc, -amount);
    moveBalance(conn, t.balanceColumn, owner, t.balanceSign * amount);
}

} // namespace settlement

} // namespace docs
