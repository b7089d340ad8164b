/*
 * Reads a stored product order in two queries into a StoredOrder: first the header joined to its
 * customer, then the lines joined to their products. It also copies that order's customer into a
 * form's partner fields, so an opener reads the order once and hands the result on.
 */
#include "documents/entry/orderfill.h"

#include "platform/db.h"

namespace entry {

std::optional<StoredOrder> readOrder(db::Connection &conn, const QString &number)
{
    db::Query q(conn);
    // The LEFT JOIN keeps the order row even when no SUnits row matches its UID, so UID is still
    // read from UDD itself.
    const QString header = QStringLiteral(
        "SELECT UDD.theNum AS theNum, UDD.theDel AS theDel, UDD.UID AS UID, SUnits.theName AS theName, "
        "SUnits.thePro AS thePro, SUnits.thePhone AS thePhone, SUnits.theAdd AS theAdd, UDD.myDate AS myDate, "
        "UDD.JHDate AS JHDate, UDD.theJSR AS theJSR, UDD.theMW AS theMW, UDD.theMT AS theMT, "
        "UDD.Remark AS Remark, UDD.theCount AS theCount, UDD.theMoney AS theMoney, UDD.theSJ AS theSJ "
        "FROM UDD LEFT JOIN SUnits ON UDD.UID = SUnits.ID WHERE (UDD.theNum = ?)");
    q.open(header, {number});
    // Only a missing header means no order. A deleted order still has a row and is returned with
    // live false, so the caller decides what to do with it.
    if (q.isEmpty())
        return std::nullopt;
    // The lambda reads whatever q currently holds, so it serves the header here and each line row
    // after q is reopened below.
    auto f = [&q](const char *alias) { return q.field(QString::fromLatin1(alias)); };
    StoredOrder o;
    o.number = f("theNum");
    // Any theDel value other than 否 counts as not live.
    o.live = f("theDel") == QStringLiteral("否");
    o.unitID = f("UID");
    o.name = f("theName");
    o.contact = f("thePro");
    o.phone = f("thePhone");
    o.address = f("theAdd");
    o.myDate = f("myDate");
    o.dueDate = f("JHDate");
    o.handler = f("theJSR");
    o.payee = f("theMW");
    o.method = f("theMT");
    o.remark = f("Remark");
    o.count = f("theCount");
    o.money = f("theMoney");
    o.received = f("theSJ");

    const QString lines = QStringLiteral(
        "SELECT USP.theNum AS code, USP.theName AS name, USP.theF3 AS f3, USP.theF4 AS f4, USP.theUnit AS unit, "
        "UDD_List.thePrice AS price, UDD_List.theCount AS count, UDD_List.theMoney AS money, UDD_List.theID AS id "
        "FROM UDD_List LEFT JOIN USP ON UDD_List.theID = USP.ID WHERE (UDD_List.theNum = ?) "
        "ORDER BY UDD_List.theBH, UDD_List.ID");
    // The same q is reopened here, so every header field must already have been read. Lines come
    // sorted by theBH, with ties broken by the UDD_List row ID.
    q.open(lines, {number});
    for (q.first(); !q.eof(); q.next())
        o.lines.append({f("code"), f("name"), f("f3"), f("f4"), f("unit"), f("price"), f("count"), f("money"), f("id")});
    return o;
}

void fillPartner(md::PartnerTarget &form, const StoredOrder &order)
{
    form.setMyUnitID(order.unitID);
    form.setPartnerText(md::PartnerEdit::Edit1, order.name);
    form.setPartnerText(md::PartnerEdit::Edit2, order.contact);
    form.setPartnerText(md::PartnerEdit::Edit3, order.phone);
    form.setPartnerText(md::PartnerEdit::Edit4, order.address);
}

} // namespace entry
