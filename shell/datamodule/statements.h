#pragma once
// The data module's plain services on a connection the caller hands them:
// statements, row counts, new keys and master-data codes. They know no
// window: the window that runs an action hands its connection down, and
// each runs inside the caller's transaction. Document numbers, stock and
// the flow logs are the ledger's (documents/ledger/ledger.h).

#include "platform/db.h"

#include <QString>

namespace dm {

// Runs a statement that returns no rows.
void myESQL(db::Connection &conn, const QString &sql, const db::Params &params = {});
// Number of rows the query yields.
int myRetC(db::Connection &conn, const QString &sql, const db::Params &params = {});
// Key of the row this connection just inserted into `table`; "0" when none.
QString myRetID(db::Connection &conn, const QString &table);
// Next master-data code: prefix + row count + 1, at least six digits.
QString myNum(db::Connection &conn, const QString &table, const QString &prefix);

} // namespace dm
