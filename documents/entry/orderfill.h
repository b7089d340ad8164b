#pragma once
// A stored product order as the product order window hands it on: to a sale
// made from it (its 销售) and to its own modify (修改). The opener reads the
// order by its number and gives it to the form it opens:
//
//     auto *f = new TfrmXS_In(this);          // 销售
//     if (f->takeOrder(number)) f->exec();
//
//     auto *f = new TfrmDD_In(this);          // 修改
//     if (f->myEdit(number)) f->exec();
//
// The forms take what they need from the StoredOrder; the window never
// writes into their controls.

#include "masterdata/callers.h"

#include <QString>
#include <QVector>
#include <optional>

namespace db { class Connection; }

namespace entry {

struct StoredOrder {
    QString number;
    bool live = false;                            // theDel is "否"
    QString unitID, name, contact, phone, address; // the customer (SUnits)
    QString myDate, dueDate;                      // order and delivery date, yyyy-MM-dd
    QString handler, payee, method, remark;
    QString count, money, received;               // theCount, theMoney, theSJ as stored
    QVector<md::FilledLine> lines;                // in line order (theBH)
};

// The product order `number` (UDD with its customer and UDD_List lines) as
// `conn` holds it; nothing when no order has that number.
std::optional<StoredOrder> readOrder(db::Connection &conn, const QString &number);


// Writes the customer of `order` into the partner fields of `form`.
void fillPartner(md::PartnerTarget &form, const StoredOrder &order);

} // namespace entry
