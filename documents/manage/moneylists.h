#pragma once
// List descriptions of the money documents without lines: receipts (SK)
// and payments (FK), whose one amount settles a partner, and expenses (FY),
// which have no partner.

#include "lists/listdesc.h"
#include "shell/schema/registry.h"

namespace manage {

// 收款管理 / 付款管理: popup 打印, 删除; the settled document's kind word and
// number (DT, DNum) are loaded as hidden columns.
lists::ListDesc settlementManage(reg::Doc doc);
// 收款查询 / 付款查询: "Excel".
lists::ListDesc settlementQuery(reg::Doc doc);

// 费用管理 and 费用查询 (the type is FY).
lists::ListDesc expenseManage(reg::Doc doc = reg::Doc::FY);
lists::ListDesc expenseQuery(reg::Doc doc = reg::Doc::FY);

} // namespace manage
