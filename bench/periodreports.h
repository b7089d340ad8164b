#pragma once
// Timings of the period reports and the summaries on a large database, as
// a user waits for them: "统计" of the monthly, daily and yearly windows
// over five years with every report group ticked, of the daily window over
// its whole range (time and memory held), and "统计" of the material
// summary with its workbook. Then beside another copy of the program that
// saves back to back (bench/concurrentsave.h): the daily window over its
// whole range, and the monthly window as it opens against its time alone,
// with the longest wait of the other copy's saves.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchPeriodReports(db::Connection &conn, QTextStream &out);
