/*
 * Holds the global pointers of the ten stock entry forms; a QPointer becomes null once its form is
 * destroyed.
 */
#include "documents/entry/stockforms.h"

QPointer<TfrmCLY_In> frmCLY_In;
QPointer<TfrmCGH_In> frmCGH_In;
QPointer<TfrmSWC_In> frmSWC_In;
QPointer<TfrmCBCP_In> frmCBCP_In;
QPointer<TfrmCDB_In> frmCDB_In;
QPointer<TfrmSDB_In> frmSDB_In;
QPointer<TfrmCBS_In> frmCBS_In;
QPointer<TfrmSBS_In> frmSBS_In;
QPointer<TfrmCWFO_In> frmCWFO_In;
QPointer<TfrmCWFI_In> frmCWFI_In;
