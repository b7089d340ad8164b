/*
 * Reads and rewrites a product's bill of materials in USP_CL. billSelect joins each line to its
 * UCL material for display. saveBill deletes every line of the product and inserts the given lines
 * anew, inside one transaction.
 */
#include "masterdata/bom.h"

#include "masterdata/itemside.h"
#include "shell/datamodule/statements.h"

namespace md {

QString billSelect()
{
    return QStringLiteral("SELECT theNum AS 材料编号, theName AS 材料名称, theF3 AS theF3, theF4 AS theF4, "
                          "theUnit AS 单位, USP_CL.thePrice AS 单价, USP_CL.theCount AS 数量, "
                          "USP_CL.theMoney AS 金额, Remark AS 备注, UCL.ID AS ID "
                          "FROM USP_CL INNER JOIN UCL ON USP_CL.CLID = UCL.ID "
                          "WHERE (theDel = '否') AND (SPID = ?) "
                          "ORDER BY USP_CL.theBH, USP_CL.ID ");
}

void saveBill(db::Connection &conn, const QString &SPID, const QVector<BillLine> &lines)
{
    db::Transaction tx(conn);
    const qint64 spid = SPID.toLongLong();
    const QString clear = QStringLiteral("DELETE FROM USP_CL WHERE (SPID = ?) ");
    dm::myESQL(conn, clear, {spid});
    const QString insert = QStringLiteral("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) "
                                          "VALUES (?, ?, ?, ?, ?, ?)");
    // theBH gets 1, 2, ... in the order of `lines`, so billSelect's ORDER BY theBH returns the
    // lines in the order they were saved.
    int n = 0;
    for (const BillLine &l : lines) {
        ++n;
        dm::myESQL(conn, insert,
                   {spid, l.CLID.toLongLong(), cellNum(l.thePrice), cellNum(l.theCount), cellNum(l.theMoney), n});
    }
    tx.commit();
}

} // namespace md
