#pragma once
// What saving and deleting a document does to the database, for all 24
// document types, driven by the registry: header and line rows, stock moves
// with their flow-log rows, item prices, partner balance, cash-log row and
// order-progress row; the mirror image on delete; and the modify of an
// order. Each runs on the connection the window running the action hands
// it, inside the caller's transaction (one user action).
// Receipts and payments also settle the document they were started from
// (settlement.h).

#include "documents/settlement.h"
#include "platform/db.h"
#include "shell/schema/registry.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <exception>
#include <optional>

namespace docs {

// A save, modify or delete refused before anything was written: what was
// refused and why, with its values. Thrown inside the action, it ends it
// like an error (its transaction rolls back); the window that ran the
// action words it for the clerk (documents/entry/refused.h).
struct Refused : std::exception {
    enum class Why {
        NotNumber,   // a figure outside the number rule; `caption` names it ("数量", a header's caption)
        Settled,     // live receipts or payments (`settlers`, their numbers) settle document `number` of `type`
        Deleted,     // document `number` of `type` is missing or deleted; `action` was asked of it
    };
    Why why = Why::NotNumber;
    QString caption;
    const reg::DocType *type = nullptr;
    QString number;
    QStringList settlers;
    DocAction action;

    const char *what() const noexcept override;
};

// The refusal of deleting document `number` of `type` while live receipts
// or payments settle it (Refused::Settled, naming them); none when nothing
// stands in the way. A delete asks before its question, and again inside
// its transaction (remove).
std::optional<Refused> settledRefusal(db::Connection &conn, const reg::DocType &type, const QString &number);

struct Line {
    qint64 item = 0;     // UCL.ID / USP.ID
    double price = 0;
    double count = 0;
    double money = 0;
};

struct NewDocument {
    const reg::DocType *type = nullptr;
    // Header columns of the type's shape, by column name. theDate, theDel,
    // theNum, UName, theDX and theYE are filled by save(); every other
    // column of the header must be given.
    QVariantMap header;
    // Lines per line table of the type (production: materials, products).
    QVector<Line> lines[2];
    // Number of the product order the document is made from, or empty.
    QString orderNum;
    // Receipts and payments: the document they settle, or none. save()
    // writes DT, DNum and DJID from it.
    SettledDoc settles;
};

// Takes the document's number, writes it and applies its effects. Returns
// the number. Throws db::Error on any failure. A quantity the save would
// move beyond the number rule, a bill material's or the sum of one item in
// one warehouse, is refused (Refused::NotNumber, caption "数量") before
// anything is written; so is a document made from a product order that is
// no longer live (Refused::Deleted, the action DocAction::MadeFrom by the
// document's type).
QString save(db::Connection &conn, NewDocument &doc);

enum class DeleteResult { Deleted, AlreadyDeleted, NotFound };

// Marks a live document deleted and reverses its effects, reading the header
// and lines as stored now; a document no longer live is left alone. A
// receipt or payment reopens the document it settled. A document that a
// live receipt or payment settles is refused (Refused::Settled, naming
// them) and nothing is written. Stock that a save took through a product's
// bill of materials (the completion) comes back as the save kept it with
// the document, not as the bill reads today.
DeleteResult remove(db::Connection &conn, const reg::DocType &type, const QString &number);

// Modifies the live order `number` of doc.type (an order type) in place:
//   - the header columns of doc.header, except theNum, theDate, theDel and
//     UName, which keep what was stored, and theSJ, the money received so
//     far (the deposit and every receipt since), read as stored now;
//   - theYE := the new total (theMoney) - that stored theSJ; theDX from the
//     new total;
//   - the lines replaced by doc.lines[0], numbered theBH 1..n;
//   - the partner balance moves by the change of theYE: the same partner by
//     the difference; a new partner takes the new theYE and the old one is
//     given back the old theYE.
// No stock, price, cash-log or order-progress row is touched. A number
// that names no live order is refused (Refused::Deleted, the action
// DocAction::Modify) before anything is written; so is a number outside
// the number rule (Refused::NotNumber).
void modify(db::Connection &conn, NewDocument &doc, const QString &number);

} // namespace docs
