#include "documents/manage/orderlists.h"

#include "documents/manage/actions.h"

namespace lists {

QVector<PopupItem> orderPopup(const PopupItem &receipt)
{
    // The order hand-overs 采购 &1 (C1), 生产 &2 (N5), 领用 &3 (L1),
    // 完成 &4 (W1), 销售 &5 (X1) and 外发 &6 (N61) with the separator N4 go
    // before 打印; the order editing 修改 &M (M1) with the separator N6
    // between N3 and 删除.
    return {printItem(), separator("N2"), receipt, separator("N3"), deleteItem()};
}

} // namespace lists
