#pragma once
// Settlement of a document by a receipt or payment, and its reversal.
//
// A receipt (SK) or payment (FK) started from a document list settles that
// document: the amount moves from its outstanding balance theYE to its paid
// or received amount theSJ, in the same transaction as the receipt or
// payment itself. The receipt or payment keeps the kind word DT and the
// number DNum of what it settled, as the user knows them, and DJID, the
// exact document type, since twin tables share their kind words and their
// numbers.
//
// Partner balance of a settlement: it gives back the balance column the
// settled document moved, in the opposite direction. A sale raised the
// receivable, so its receipt lowers it; a sales return lowered the
// receivable, so the refund paid raises it again (and leaves the payable
// alone); a purchase return lowered the payable, so the refund received
// raises it again. A receipt or payment that settles nothing lowers its own
// column (receivable, payable).
//
// A document that a live receipt or payment settles cannot be deleted: the
// receipt or payment is deleted first, which reopens the document.

#include "platform/db.h"
#include "shell/schema/registry.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace docs {

// The document a receipt or payment settles: its exact type and number.
struct SettledDoc {
    const reg::DocType *type = nullptr;   // nullptr: settles nothing
    QString number;
    explicit operator bool() const { return type != nullptr; }
};

// The numbers of the live receipts or payments that settle a document,
// in number order; empty for a type that is never settled.
QStringList settlersOf(db::Connection &conn, const reg::DocType &type, const QString &number);

// What was asked of a document when it is found no longer live: an
// action that says nothing more of it (打印, 删除: Plain), its modify, a
// document of type `by` made from it (a product order's hand-over), or a
// receipt or payment of type `by` settling it.
struct DocAction {
    enum class Kind { Plain, Modify, MadeFrom, Settle };
    Kind kind = Kind::Plain;
    const reg::DocType *by = nullptr;   // MadeFrom, Settle: the type of the document that was to be saved
};

// The header row of document `number` of `type` as stored now, with
// `columns` and theDel: read inside the action's transaction, since another
// copy or window may have deleted the document since the form was opened,
// and by a list's action before it asks or opens anything, since another
// copy may have deleted it since the 查询. A missing or deleted one is
// refused (Refused::Deleted, effects.h, naming `action`) before anything
// is written.
db::Query liveHeader(db::Connection &conn, const reg::DocType &type, const QString &number, const QString &columns,
                     DocAction action);

// Used by the effects engine (effects.cpp), inside the action's
// transaction.
namespace settlement {

// The header columns DT, DNum and DJID of a new receipt or payment.
void describe(const SettledDoc &doc, QVariantMap &header);

// The settled document of a stored receipt or payment header; empty when
// it settled nothing.
SettledDoc settledBy(const QVariantMap &header);

// Settles `doc` by the receipt or payment `payment` of `amount` for
// `partner`, and moves the balance the settled document moved. Refuses
// (Refused::Deleted) a document deleted meanwhile.
void settle(db::Connection &conn, const reg::DocType &payment, const SettledDoc &doc, qint64 partner, double amount);

// The mirror image of settle, when the receipt or payment is deleted; the
// balance moved back is that of the document's partner as stored now.
void unsettle(db::Connection &conn, const SettledDoc &doc, qint64 partner, double amount);

} // namespace settlement

} // namespace docs
