#include "masterdata/bom.h"

#include "masterdata/itemside.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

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

void saveBill(const QString &SPID, const QVector<BillLine> &lines)
{
    db::Transaction tx(frmDM->ADOConnection1);
    const qint64 spid = SPID.toLongLong();
    rt.theSQL = QStringLiteral("DELETE FROM USP_CL WHERE (SPID = ?) ");
    frmDM->myESQL(rt.theSQL, {spid});
    rt.theSQL = QStringLiteral("INSERT INTO USP_CL (SPID, CLID, thePrice, theCount, theMoney, theBH) "
                               "VALUES (?, ?, ?, ?, ?, ?)");
    int n = 0;
    for (const BillLine &l : lines) {
        ++n;
        frmDM->myESQL(rt.theSQL, {spid, l.CLID.toLongLong(), cellNum(l.thePrice), cellNum(l.theCount),
                                  cellNum(l.theMoney), n});
    }
    tx.commit();
}

} // namespace md
