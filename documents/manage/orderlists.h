#pragma once
// The popup of 商品订单管理 (TfrmDD_M): the one place where its items are
// listed, in menu order.

#include "lists/listdesc.h"

namespace manage {

// `receipt` is the window's settlement item "收款 &S".
QVector<lists::PopupItem> orderPopup(const lists::PopupItem &receipt);

} // namespace manage
