#pragma once
// List descriptions of the master-data windows: the material and product
// lists (management TfrmCL_M/TfrmSP_M, query TfrmCL_Q/TfrmSP_Q) and the
// partner list (TfrmUnits_M, TfrmUnits_Q). A management window and its query
// window share the statement, the filter pairs and the totals; the
// management window adds its popup (given by the window class), the query
// window its Excel layout.
//
// Filter columns are the plain columns of the one table each list reads,
// so the filter of the last 查询 also serves the label printing and the
// picture list, which read the same table.

#include "lists/listdesc.h"
#include "masterdata/itemside.h"

namespace db { class Connection; }

namespace md {

// Column aliases of the item list: theType, theNum, theName, theF3, theF4,
// theUnit, thePrice, Remark, theDate, UName and the hidden ID.
lists::ListDesc itemList(const ItemSide &side);
lists::ListDesc itemQuery(const ItemSide &side);    // "材料查询" / "商品查询", export "材料表" / "商品表"

// Column aliases of the partner list: theType, theName, thePro, thePhone,
// theAdd, Remark, theYS, theYF and the hidden ID; totals theYS and theYF.
lists::ListDesc unitsList();
lists::ListDesc unitsQuery();                       // "往来单位查询", export "往来单位表" with 合计 row

// Marks a material, product or partner deleted (theDel "是"); the row
// stays, and nothing that refers to it is touched. Run inside a transaction.
void markDeleted(db::Connection &conn, const QString &table, qint64 id);

} // namespace md
