/*
 * Defines the shared pointers of the five purchase-side entry forms.
 */
#include "documents/entry/purchaseforms.h"

QPointer<TfrmCG_In> frmCG_In;
QPointer<TfrmCT_In> frmCT_In;
QPointer<TfrmSCG_In> frmSCG_In;
QPointer<TfrmSCT_In> frmSCT_In;
QPointer<TfrmCDD_In> frmCDD_In;
