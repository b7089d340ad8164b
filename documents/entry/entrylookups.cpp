/*
 * Each function creates a master-data dialog owned by the entry form, hands it the form's code and
 * the form itself as caller, and runs it modally; the find dialogs first open their query with the
 * search's SQL and parameters.
 */
#include "documents/entry/entrylookups.h"

#include "documents/entry/entryform.h"
#include "masterdata/frmfind.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/frmunits_in.h"

namespace entry::lookups {

// The dialogs belong to the entry form and end with it.

void showFindUnits(TEntryForm *form, const QString &from, const QString &sql, const db::Params &params)
{
    auto *d = new TfrmFindUnits(form);
    d->prepare(from, form);
    d->ADOQuery1.open(sql, params);
    d->exec();
}

void showNewPartner(TEntryForm *form, const QString &from)
{
    auto *d = new TfrmUnits_In(form);
    d->prepareForCaller(from, form);
    d->exec();
}

void showFindItem(TEntryForm *form, bool material, const QString &from, const QString &sql, const db::Params &params)
{
    // The static_cast gives both branches of the conditional the common type TfrmFindItem, so
    // either dialog goes through the same calls.
    TfrmFindItem *d = material ? static_cast<TfrmFindItem *>(new TfrmFindCL(form)) : new TfrmFindSP(form);
    d->prepare(from, form);
    d->ADOQuery1.open(sql, params);
    d->exec();
}

void showNewItem(TEntryForm *form, bool material, const QString &from)
{
    // The same cast, to TfrmItem_In.
    TfrmItem_In *d = material ? static_cast<TfrmItem_In *>(new TfrmCL_In(form)) : new TfrmSP_In(form);
    d->prepareForCaller(from, form);
    d->exec();
}

} // namespace entry::lookups
