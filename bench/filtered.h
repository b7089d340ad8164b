#pragma once
// Timings of a 查询 whose filter finds few rows, on a large database: each
// read through the index of its filter, whatever the history the file
// holds. Each line gives the rows found, the median of repeated runs and
// the limit the read is held to:
//   <window> 查询 <filter>: <rows> rows, <ms> ms (limit <ms> ms)
// Reads only.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchFilteredLists(db::Connection &conn, QTextStream &out);
