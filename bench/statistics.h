#pragma once
// Timings of the statistics windows on a large database: 统计 of the
// product and material sales over all time grouped by customer, month and
// item, and over the default month, through the real window; the memory the
// window holds (groups, not lines). Reads only. With TOVANEL_BENCH_PLANS set
// the query plan of a part of each 统计 is printed too.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set); begins with
// benchStatisticsWhileSaving.
void benchStatistics(db::Connection &conn, QTextStream &out);
// 统计 of 商品销售统计 by 客户 and by 销售日期, 材料采购统计 by 供应商,
// 材料领用统计 by 领用日期, 材料汇总统计 and 商品汇总统计 over all dates
// while another copy of the program saves
// (bench/concurrentsave.h): how long a run takes and how long a save of the
// other copy waited for the file meanwhile.
void benchStatisticsWhileSaving(db::Connection &conn, QTextStream &out);
// Every statistics window under every grouping its combo offers, over all
// dates, through the real window: the groups, the median of five runs or
// more against as many of one plain GROUP BY of the same rows, by turns
// (bench::byTurns; at most twice that), and two runs while another copy
// saves back to back, with the longest wait of its saves:
//   <window> 统计 by <item>: <n> groups, … ms (one GROUP BY … ms, x…; limit
//   x2.0); beside a saving copy … ms, its saves waited at most … ms (limit
//   100 ms)
void benchGroupings(db::Connection &conn, QTextStream &out);
