#pragma once
// One item's flow log, and one partner's cash log, on a large database:
// the rows of one material, one product or one partner, read through the
// log's index that leads by the item or the partner, whatever the years
// the log holds. For each of the three logs, the item (or partner) with
// the fewest rows, the one of the median count and the one with the most
// (among those whose code or name, typed whole in its box, finds only
// them: the nearest such one towards the median),
// each read as 查看流动日志 opens it (the item's key, as the stock report's
// popup presets it; a partner's key for the cash log, as such an opener
// would) and by its box in the filter panel (材料编号, 商品编号, 单位名称):
// a copy's first read (bench/coldread.h) three times, each the same pages
// and at most 1,000 of them, within 30 ms; the median of repeated runs
// within 30 ms; and again while another copy saves back to back, with the
// longest wait of its saves:
//   TfrmSP_List 查询 商品编号 SP000123 (the most rows): <rows> rows, <ms> ms
//   (limit 30 ms; first <ms> ms cold (limit 30 ms), worst <ms> ms); cold
//   <n> pages in <n> reads, again <n>, <n> (limit 1000 pages); beside a
//   saving copy … ms, its saves waited at most … ms (limit 100 ms)
// Reads only.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchItemLogs(db::Connection &conn, QTextStream &out);
