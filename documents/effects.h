#pragma once
// What saving and deleting a document does to the database, for all 24
// document types, driven by the registry: header and line rows, stock moves
// with their flow-log rows, item prices, partner balance, cash-log row and
// order-progress row; and the mirror image on delete. Both run inside the
// caller's transaction (one user action). Receipts and payments also
// settle the document they were started from (settlement.h).

#include "documents/settlement.h"
#include "shell/schema/registry.h"

#include <QString>
#include <QVariantMap>
#include <QVector>

namespace docs {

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
// the number. Throws db::Error on any failure.
QString save(NewDocument &doc);

enum class DeleteResult { Deleted, AlreadyDeleted, NotFound };

// Marks a live document deleted and reverses its effects, reading the header
// and lines as stored now; a document no longer live is left alone. A
// receipt or payment reopens the document it settled. A document that a
// live receipt or payment settles is refused (ui::Refusal, deleteRefusal's
// text) and nothing is written.
DeleteResult remove(const reg::DocType &type, const QString &number);

} // namespace docs
