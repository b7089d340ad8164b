#pragma once
// Timings of the period reports and the summaries on a large database, as
// a user waits for them: "统计" of the monthly, daily and yearly windows
// over five years with every report group ticked, of the daily window over
// its whole range (time and memory held), and "统计" of the material
// summary with its workbook.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchPeriodReports(db::Connection &conn, QTextStream &out);
