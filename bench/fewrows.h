#pragma once
// A 查询 that finds few rows through many groups: the purchase lines of
// one material by its 材料编号 in 材料采购明细 (the material with the fewest
// lines, whose lines lie far apart, and one of the median count), and the
// sales lines of one product by its 商品编号 in 商品销售明细. The lines of
// an item are found by a search in each group of 1,024 lines of the
// file, some hundreds of searches for a few rows.
//
// Each is read as a copy's first read (bench/coldread.h) three times
// alone, then three times beside one copy saving back to back and three
// times beside three such copies (bench/concurrentsave.h). Every read
// beside the saving copies gives way to their saves and goes on after the
// last place it looked; each run is judged by
//   - its time: at most kTimesAlone times the median of its runs alone
//     (counted as at least kAloneFloorMs);
//   - its stops (the times it gave way, db::Connection::gaveWay): at most
//     its rows plus its parts (the reads it ran, as the connection's work
//     watch counts them);
//   - its rows and totals: those it found alone;
// and the longest wait of the copies' saves as every line beside a saving
// copy. A run that has not ended after kEndAfterMs (or twice its time
// limit, when that is longer) is ended by the bench (the engine
// interrupted until the read gives up) and reported as over its limits:
//   TfrmCG_MX 查询 材料编号 CL000123 (the fewest lines: 9): 9 rows, 3 reads,
//   2316 pages; alone 55.0 ms cold (runs 54, 55, 57 ms)
//     beside 1 saving copy: 98.0 ms (x1.78, limit x4.00); rows and totals
//     as alone; runs: 90 ms, 3 stops, 120 pages; 98 ms, 2 stops, 80 pages; …
//     (stops limit rows + parts: 11, 11, 11); their saves waited at most
//     40 ms (limit 100 ms)
//     beside 3 saving copies: …; runs: did not end within 10 s (315 stops,
//     0 rows handed on) … [SLOW: run 1 stops 315 > 2; run 1 did not end; …]
// Reads only; the saving copies add their purchases to the file.

class QTextStream;
namespace db { class Connection; }

// Runs on the data module's connection (frmDM must be set).
void benchFewRows(db::Connection &conn, QTextStream &out);

// The line lists by item (bench section itemlines): every line-detail
// window (the documents' 明细 with a partner and the stock documents'
// details) by an item's code and by names that find 1, 200, 201 and every
// item (the bench marks 201 materials and 201 products for the run with
// names of their own, and gives them their names back after it), each read
// on the data module's connection with its pages cached: three times alone,
// then beside one copy saving back to back (within twice its time alone,
// bench::besideLimitMs) and beside three, every run with the rows and
// totals of the read alone. TOVANEL_BENCH_LINE_LISTS=TfrmCG_MX,... runs only
// those windows.
void benchItemLines(db::Connection &conn, QTextStream &out);
