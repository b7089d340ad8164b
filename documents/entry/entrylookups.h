#pragma once
// How an entry form opens the lookup dialogs and new-record forms of the
// master data with its search; the dialogs write the pick back into the
// form through its caller interfaces. `from` is the form's code.

#include "platform/db.h"

#include <QString>

namespace entry {
class TEntryForm;

namespace lookups {

// Several partners matched: the partner dialog lists them.
void showFindUnits(TEntryForm *form, const QString &from, const QString &sql, const db::Params &params);
// No partner matched: the new-partner form, its type preset by the form's side.
void showNewPartner(TEntryForm *form, const QString &from);
// Several items matched: the item dialog lists them.
void showFindItem(TEntryForm *form, bool material, const QString &from, const QString &sql, const db::Params &params);
// No item matched: the new-item form.
void showNewItem(TEntryForm *form, bool material, const QString &from);

} // namespace lookups
} // namespace entry
