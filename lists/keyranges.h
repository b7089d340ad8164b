#pragma once
// The key ranges of a read in parts: the IDs of a table there are now,
// from the least to the greatest, partKeys() keys a range, each range
// starting at a key there is. Each range is read by a statement of its own
// outside any transaction, so another copy's save waits for one range at
// most; rows saved after the bounds were read come in none.
//
// Keys need not lie close together: another tool may have set them far
// apart, at both ends of 64 bits. After each range the next key there is
// is found through the key itself (nextKeySql, one descent of its tree), so
// a stretch of keys without rows costs no range: a read never has more
// ranges than rows, and about rows / partKeys() where the keys are dense.

#include <QString>
#include <QVariantList>

#include <functional>

namespace db { class Connection; }

namespace lists {

// Keys of a table one part reads at most.
constexpr int kPartKeys = 4000;
// The part size in use: kPartKeys unless a test made parts smaller, so
// that groups and documents span several of them (0 restores kPartKeys).
int partKeys();
void setPartKeys(int keys);

// Calls `part` with the first and the last key of each range of the IDs of
// `table`, in order, after checking that the file is still the one the
// connection opened (db::Connection::checkFile); `share` is the share of
// the span of keys, from the least to the greatest, before the range (0 to
// 1). `keys` keys make a range (0: partKeys()). The ranges are one action
// on the file (db::TurnScope): another copy's save waits for the read's
// while between two of them, not for each.
void forEachKeyRange(db::Connection &conn, const QString &table,
                     const std::function<void(qint64 first, qint64 last, double share)> &part, int keys = 0);
// The same over the IDs of the rows of `table` that `within` keeps: a
// condition on the table's own columns, `params` bound to it, that one of
// its indexes serves (a range of dates, one operation). The ranges then
// span the keys of those rows only, so a report of a few days reads the
// parts of those days; each part still reads by its range of keys and
// applies the condition itself. The bounds of one value are two searches
// of its index.
void forEachKeyRange(db::Connection &conn, const QString &table, const QString &within, const QVariantList &params,
                     const std::function<void(qint64 first, qint64 last, double share)> &part, int keys = 0);

// The statement of the least and the greatest ID of `table`, each found at
// its end of the table's key; of the rows `within` keeps (its SQL, without
// the parameters): one value of an indexed column, each at its end of the
// value in the index (the parameters then bound twice), else both from one
// reading of the index that serves it.
QString keyBoundsSql(const QString &table, const QString &within = QString());
// The statement of the least ID of `table` after a bound (its one
// parameter, after those of `within`): a search on the table's key, or,
// where `within` asks for one value of a column indexed alone, on that
// value's keys in its index (`within`'s parameters then first). Any other
// `within` is left out: the rows of the table give the next key.
QString nextKeySql(const QString &table, const QString &within = QString());

} // namespace lists
