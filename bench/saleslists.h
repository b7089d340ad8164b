#pragma once
// Timings of the sales lists on a large database, driven through the real
// windows: 商品销售管理 (TfrmXS_M) as it opens (no box ticked) and with its
// default one-month date range, each with totals and the lines of the first
// row; and 商品销售明细查询 (TfrmXS_MX) unfiltered over at least 250,000
// lines, with the memory the loaded list holds and the peak of the run, the
// memory held after a drag of the scroll bar's thumb through the whole list,
// and its 查询 while another copy saves.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set); uses
// rt.theWorkDate as the work date of the default dates. Writes nothing
// that stays: lines added to reach the detail's size are rolled back.
void benchSalesLists(db::Connection &conn, QTextStream &out);
