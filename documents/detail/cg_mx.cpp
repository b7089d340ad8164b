#include "documents/detail/cg_mx.h"

#include "documents/detail/linedetail.h"

QPointer<TfrmCG_MX> frmCG_MX;

namespace {

const lists::DetailMember kCG{"CG", "材料采购明细", "采购日期", "供应商", "供  应  商", true, "材料采购明细表"};

} // namespace

TfrmCG_MX::TfrmCG_MX(QWidget *owner) : ListWindow(lists::partnerDetail(kCG), owner) {}
