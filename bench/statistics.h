#pragma once
// Timings of the statistics windows on a large database: 统计 of the
// product and material sales over all time grouped by customer, month and
// item, and over the default month, through the real window; the memory the
// window holds (groups, not lines). Reads only. With TOVANEL_BENCH_PLANS set
// the query plans of the grouped statements are printed too.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchStatistics(db::Connection &conn, QTextStream &out);
