#pragma once
// Bills of materials (USP_CL): what one unit of a product consumes.

#include <QString>
#include <QVector>

namespace db { class Connection; }

namespace md {

struct BillLine {
    QString CLID;               // material key
    QString thePrice, theCount, theMoney;   // texts as the grid holds them
};

// The bill of a product as the editor shows it: live materials only, in
// line order; aliases 材料编号, 材料名称, theF3, theF4, 单位, 单价, 数量, 金额,
// 备注, ID. Bind the product's ID.
QString billSelect();

// Replaces the product's whole bill by `lines`, numbered 1..n in order; an
// empty cell is 0. One transaction (a savepoint inside the caller's) on
// `conn`: on any error the old bill stays.
void saveBill(db::Connection &conn, const QString &SPID, const QVector<BillLine> &lines);

} // namespace md
