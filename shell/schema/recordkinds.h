#pragma once
// What each table of the file holds, in the clerk's words: the names the
// refusals that concern a table use ("数据库中材料的记录序号已经用到最大值").

#include <QString>

namespace schema {

// The clerk's name of the records of table `table` (any case): a material
// or product ("材料", "商品"), a partner ("往来单位"), a document by its
// type's name ("材料采购单") and its lines ("材料采购单明细"), a flow log
// by its window's name, a name list by its list's ("材料仓库"). Empty for a
// table that is not the program's.
QString recordKind(const QString &table);

} // namespace schema
