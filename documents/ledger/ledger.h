#pragma once
// The ledger: the primitives every effect of a document writes through, on
// a connection the caller hands them: document numbers, stock rows and the
// three flow logs. They know no window: the window that runs an action
// hands its connection down, and each one runs inside the caller's
// transaction.

#include "platform/db.h"

#include <QString>

namespace ledger {

// Next document number of a header table: prefix + yymmdd of the work date
// + the day's sequence (at least four digits, never cut): one more than
// the larger of the last sequence taken for the table on the work date and
// the table's rows of that date, so a number is never given twice, also
// after the table was emptied. Takes nothing.
QString myRetNum(db::Connection &conn, const QString &table, const QString &prefix);
// The number a save takes: myRetNum's, recorded as taken (SNum) in the
// caller's transaction.
QString myTakeNum(db::Connection &conn, const QString &table, const QString &prefix);

// Adds a signed quantity to the stock of one warehouse and item; the row is
// created when missing.
void mySaveKC_CL(db::Connection &conn, const QString &theCK, qint64 CLID, double delta);
void mySaveKC_SP(db::Connection &conn, const QString &theCK, qint64 SPID, double delta);

// Flow-log rows stamped with the work date and the user; WCount is the
// stock of the warehouse and item after the movement (0 without a row).
void SCL_List(db::Connection &conn, const QString &theType, const QString &theNum, const QString &theCK, qint64 CLID,
              double ICount, double OCount, double thePrice);
void SSP_List(db::Connection &conn, const QString &theType, const QString &theNum, const QString &theCK, qint64 SPID,
              double ICount, double OCount, double thePrice);
void SA_List(db::Connection &conn, const QString &theType, const QString &theNum, const QString &theMT, qint64 UID,
             double IMoney, double OMoney);

} // namespace ledger
