/*
 * Defines the window pointers and constructors of the CG, CT, SCG and SCT list windows: each _M
 * class hands tradeManage of its type to DocListWindow, each _Q class tradeQuery.
 */
#include "documents/manage/purchaselists.h"


// QPointer turns null once the window it holds is destroyed.
QPointer<TfrmCG_M> frmCG_M;
QPointer<TfrmCG_Q> frmCG_Q;
QPointer<TfrmCT_M> frmCT_M;
QPointer<TfrmCT_Q> frmCT_Q;
QPointer<TfrmSCG_M> frmSCG_M;
QPointer<TfrmSCG_Q> frmSCG_Q;
QPointer<TfrmSCT_M> frmSCT_M;
QPointer<TfrmSCT_Q> frmSCT_Q;

using manage::tradeManage;
using manage::tradeQuery;
using reg::Doc;

TfrmCG_M::TfrmCG_M(QWidget *owner) : DocListWindow(tradeManage(Doc::CG), owner) {}
TfrmCG_Q::TfrmCG_Q(QWidget *owner) : DocListWindow(tradeQuery(Doc::CG), owner) {}
TfrmCT_M::TfrmCT_M(QWidget *owner) : DocListWindow(tradeManage(Doc::CT), owner) {}
TfrmCT_Q::TfrmCT_Q(QWidget *owner) : DocListWindow(tradeQuery(Doc::CT), owner) {}
TfrmSCG_M::TfrmSCG_M(QWidget *owner) : DocListWindow(tradeManage(Doc::SCG), owner) {}
TfrmSCG_Q::TfrmSCG_Q(QWidget *owner) : DocListWindow(tradeQuery(Doc::SCG), owner) {}
TfrmSCT_M::TfrmSCT_M(QWidget *owner) : DocListWindow(tradeManage(Doc::SCT), owner) {}
TfrmSCT_Q::TfrmSCT_Q(QWidget *owner) : DocListWindow(tradeQuery(Doc::SCT), owner) {}
