#pragma once
// Timings of a 查询 whose filter finds few rows, on a large database: each
// read through the index of its filter, whatever the history the file
// holds. Each line gives the rows found, the median of repeated runs and
// the limit the read is held to, and a copy's first read (bench/coldread.h),
// held to 30 ms for one document by its number or one day:
//   <window> 查询 <filter>: <rows> rows, <ms> ms (limit <ms> ms; first <ms>
//   ms cold (limit 30 ms), worst <ms> ms)
// (One item's flow log: bench/itemlogs.h.) The flow logs by a warehouse, a
// user or a year are held to their one SELECT of the same rows at most
// twice, as the operations below, and each whole flow log at most three
// times. Reads only.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchFilteredLists(db::Connection &conn, QTextStream &out);
// Each operation (操作名称) of each of the three flow logs, filtered alone,
// through the list's real read: its rows, its time against one SELECT of
// the same rows (a copy's first read and warm, each at most twice that),
// and again while another copy saves back to back, with the longest wait
// of its saves (bench/concurrentsave.h):
//   <window> 查询 操作名称 <name>: <rows> rows, first … (one SELECT …, x…),
//   warm … (…; limit x2.0); beside a saving copy … ms, its saves waited at
//   most … ms (limit 100 ms)
void benchLogOperations(db::Connection &conn, QTextStream &out);
