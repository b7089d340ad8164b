#pragma once
// Timings of the stock reports and the flow logs on a large database: the
// stock report of every material, and "查询" of each flow log with nothing
// ticked (the first page of rows with the count and the two sums), the log
// of one item as a stock report opens it, and the operation-name list.
// Reads only.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchReports(db::Connection &conn, QTextStream &out);
