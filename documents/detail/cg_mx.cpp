/*
 * 材料采购明细 window built from the partner detail of material purchases; frmCG_MX becomes null once it
 * is destroyed.
 */
#include "documents/detail/cg_mx.h"

#include "documents/detail/linedetail.h"

QPointer<TfrmCG_MX> frmCG_MX;

TfrmCG_MX::TfrmCG_MX(QWidget *owner) : ListWindow(detail::partnerDetail(reg::Doc::CG), owner) {}
