#include "documents/manage/purchaselists.h"


QPointer<TfrmCG_M> frmCG_M;
QPointer<TfrmCG_Q> frmCG_Q;
QPointer<TfrmCT_M> frmCT_M;
QPointer<TfrmCT_Q> frmCT_Q;
QPointer<TfrmSCG_M> frmSCG_M;
QPointer<TfrmSCG_Q> frmSCG_Q;
QPointer<TfrmSCT_M> frmSCT_M;
QPointer<TfrmSCT_Q> frmSCT_Q;

namespace lists {

namespace {

// clang-format off
const TradeMember kPurchases[] = {
    {"CG", "材料采购管理", "材料采购查询", "采购日期", "供应商", "供  应  商",
     "付款金额", "应付金额", "付款人", "付  款  人", "付款方式", true, "材料采购表",
     "F1", "付款 &F", "TfrmFK_In", "CG_M", "采购", "采购单 ", " 应付金额为零，不能付款！",
     "材料采购单号：", "供应商信息"},
    {"CT", "材料采购退货管理", "材料采购退货查询", "退货日期", "供应商", "供  应  商",
     "收款金额", "应收金额", "收款人", "收  款  人", "收款方式", false, "材料采购退货表",
     "S1", "收款 &S", "TfrmSK_In", "CT_M", "采退", "材料采购退货单 ", " 应收金额为零，不能收款！",
     "材料采购退货单号：", "客户信息"},
    {"SCG", "商品采购管理", "商品采购查询", "采购日期", "供应商", "供  应  商",
     "付款金额", "应付金额", "付款人", "付  款  人", "付款方式", false, "商品采购表",
     "F1", "付款 &F", "TfrmFK_In", "SCG_M", "采购", "商品采购单 ", " 应付金额为零，不能付款！",
     "商品采购单号：", "供应商信息"},
    {"SCT", "商品采购退货管理", "商品采购退货查询", "退货日期", "供应商", "供  应  商",
     "收款金额", "应收金额", "收款人", "收  款  人", "收款方式", false, "商品采购退货表",
     "S1", "收款 &S", "TfrmSK_In", "SCT_M", "采退", "商品采购退货单 ", " 应收金额为零，不能收款！",
     "商品采购退货单号：", "客户信息"},
};
// clang-format on

} // namespace

const TradeMember &purchaseMember(const QString &code)
{
    for (const TradeMember &m : kPurchases)
        if (code == QLatin1String(m.code))
            return m;
    return kPurchases[0];
}

} // namespace lists

using lists::purchaseMember;

TfrmCG_M::TfrmCG_M(QWidget *owner) : DocListWindow(lists::tradeManage(purchaseMember(QStringLiteral("CG"))), owner) {}
TfrmCG_Q::TfrmCG_Q(QWidget *owner) : DocListWindow(lists::tradeQuery(purchaseMember(QStringLiteral("CG"))), owner) {}
TfrmCT_M::TfrmCT_M(QWidget *owner) : DocListWindow(lists::tradeManage(purchaseMember(QStringLiteral("CT"))), owner) {}
TfrmCT_Q::TfrmCT_Q(QWidget *owner) : DocListWindow(lists::tradeQuery(purchaseMember(QStringLiteral("CT"))), owner) {}
TfrmSCG_M::TfrmSCG_M(QWidget *owner) : DocListWindow(lists::tradeManage(purchaseMember(QStringLiteral("SCG"))), owner) {}
TfrmSCG_Q::TfrmSCG_Q(QWidget *owner) : DocListWindow(lists::tradeQuery(purchaseMember(QStringLiteral("SCG"))), owner) {}
TfrmSCT_M::TfrmSCT_M(QWidget *owner) : DocListWindow(lists::tradeManage(purchaseMember(QStringLiteral("SCT"))), owner) {}
TfrmSCT_Q::TfrmSCT_Q(QWidget *owner) : DocListWindow(lists::tradeQuery(purchaseMember(QStringLiteral("SCT"))), owner) {}
