#pragma once
// Opening each window of the main menu (every item that opens a window,
// as opposed to a dialog: the document lists, line details and order
// progress, the stock and period reports, the statistics and the flow
// logs) as the menu opens it (forms::create of its class), then closing
// it: a window reads the names of its lookups as it is made (categories,
// units, warehouses, users, partners' types, a flow log's operation names
// by seeks of its index of operations), nothing of its list's rows until
// its 查询. A copy's first opening (bench/coldread.h) with the pages it
// read, then the median of repeated openings, then openings while another
// copy saves back to back, with the longest wait of its saves:
//   TfrmCL_List 材料流动日志 opened: first … ms cold (limit 50 ms), … pages
//   in … reads; warm … ms (worst … ms); beside a saving copy … ms, its
//   saves waited at most … ms (limit 100 ms)

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchWindows(db::Connection &conn, QTextStream &out);
