#pragma once
// The text order of the grids, apart from the connection: a list sorted by
// a column title puts its texts in this order.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace db {

// The order in which the grids compare texts, as bytes: one key per text,
// the keys comparing as byte strings (QByteArray's operator<) as the texts
// compare by QString::localeAwareCompare under the current default locale
// (its collation locale through ICU, as Qt uses it; plain UTF-16 order
// under "C"), the empty text's key (empty) first. For sorting many texts
// in memory.
QVector<QByteArray> localeSortKeys(const QVector<QString> &texts);

} // namespace db
