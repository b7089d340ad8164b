#pragma once
// The clerk's words for what the document engine refused (docs::Refused,
// docs::MoneyRefusal), told by the window that ran the action.

#include "documents/effects.h"
#include "documents/moneydocs.h"

#include <QString>

#include <functional>

namespace entry {

// "数量 不是有效的数字，请重新录入！"; "商品销售单 XS… 已有收款单 SK…、SK…，请先删除！";
// "商品订单 DD… 已删除，不能修改！".
QString refusedText(const docs::Refused &refused);
// "客户 不能为空！", "请选择 收款人！", "费用金额 最多4位小数！",
// "往来单位 宏达商行 已删除！".
QString refusedText(const docs::MoneyRefusal &refused);

// "商品订单 DD2401050001 已删除，不能修改！": the refusal of an action on a
// document that is no longer live; a hand-over or a settlement names its
// own verb ("…已删除，不能生产！", "…已删除，不能收款！"). With an empty
// verb the plain "材料采购单 CG2401050001 已删除！" of an action whose verb
// says nothing more (打印, 删除).
QString deletedDocText(const reg::DocType &type, const QString &number, const QString &verb = QStringLiteral("修改"));

// Runs `action`, a part of a window's action that saves, modifies, deletes
// or looks up a document; a refusal of the engine goes on as the window's
// plain message (ui::Refusal, shown once the action has rolled back).
void told(const std::function<void()> &action);

} // namespace entry
