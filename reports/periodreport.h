#pragma once
// The daily, monthly and yearly reports without a window: the thirteen
// report groups, the calendar periods of a range, and the run that counts
// and totals the live documents of every ticked group per period into the
// scratch table UBB.
//
// A run owns its UBB rows: they carry the run's key (theRun), so windows
// of this program or of another copy on the same file never read or empty
// each other's rows. A window's run holds its key (RunHold, periodholds.h)
// while the window may show its rows; the rows of a run that no copy holds
// any more (let go, or its copy killed) are left over, and any copy takes
// them out (leftOverRuns, clearPart).
//
// Every read and write is short, so that another copy's save never waits
// long for a report: each ticked document kind is read in parts by ranges
// of its header's key (collect), the ranges of the keys of the documents
// of the range's dates, walked as the lists and groupings walk theirs
// (lists::forEachKeyRange), each part one statement outside any
// transaction that reaches the headers by key and keeps those of the
// range's dates, its rows added up by their periods as they come; a
// document is one header row, so it counts whole in one part. The rows of all periods then go in a few thousand at a time, each
// part its own transaction (write), under a key no window shows yet: a run
// is seen only once all its rows are in, and a run that fails takes its
// rows out again. A century of days costs little more than the days that
// have documents.
//
// Quantities and amounts add up as whole ten-thousandths, so a period's
// figure and the totals are exact however the documents fall into parts,
// also past 64 bits of ten-thousandths: in memory, on 128 bits.
// The grid and the export show each figure as its exact decimal. UBB's
// columns keep numbers (an integer or a double): a figure past 10^11 that
// no such number reads back as (more digits than a double holds) is kept
// beside the run by its window (ExactCells) and takes its number's place
// wherever the run's rows are read.

#include "platform/tablemodel.h"
#include "reports/periodholds.h"
#include "shell/schema/registry.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace db { class Connection; }

namespace period {

enum class Kind { Day, Month, Year };

// What differs between the three windows.
struct KindInfo {
    Kind kind;
    const char *form;        // "TfrmBB_D"
    const char *caption;     // window caption, menu item and export title
    const char *keyCaption;  // caption of the period column
    int keyLength;           // characters of a document date that name its period
};
const KindInfo &info(Kind kind);

// The measures of a document kind, in UBB column order 1..5.
enum class Measures {
    Five,         // count, quantity, amount, paid now, outstanding
    Production,   // count, material quantity and amount, product quantity and amount
    Three,        // count, quantity, amount
    Two,          // count, amount
};
int measureCount(Measures m);

// One document kind of a report group: its header table (through the
// registry), its UBB columns (`code` + 1..n) and their captions.
struct DocKind {
    reg::Doc doc;
    const char *code;        // "CG": UBB columns CG1 … CG5
    Measures measures;
    std::array<const char *, 5> captions;
    int width;               // grid width of its columns, pixels
};

// A check box of the window: the kinds it ticks, in grid order.
struct ReportGroup {
    int box;                 // CheckBoxN
    const char *caption;     // "采购"
    bool handler;            // the handler criterion applies
    std::span<const DocKind> kinds;
};
// The thirteen groups, in the order of the boxes, the grid and the export.
std::span<const ReportGroup> groups();
constexpr int kGroups = 13;

// The grid's columns after the key: every kind of every group, in order.
struct MeasureColumn {
    QString alias;           // UBB column, "CG1"
    QString caption;         // "材料采购单数"
    int width;
    int group;               // index into groups()
    bool count;              // the number of documents (a whole number)
};
const QVector<MeasureColumn> &measureColumns();

struct Criteria {
    QDate from, to;
    bool handlerTicked = false;
    QString handler;         // the name shown by the handler box
    std::array<bool, kGroups> ticked{};
};

// Default range of a window on the work date.
QDate defaultFrom(Kind kind, const QDate &workDate);
QDate defaultTo(Kind kind, const QDate &workDate);

// The calendar days, months or years from the period of `from` to the
// period of `to`, oldest first; none when `from` is after `to`.
struct Periods {
    Kind kind = Kind::Day;
    QDate first;             // the first day of the first period
    int count = 0;

    QDate start(int i) const;     // the first day of period i
    QString key(int i) const;     // "2024-05-06", "2024-05" or "2024"
    // The period a key names; -1 for a key of no period of the range.
    int indexOf(const QString &key) const;
};
Periods periodsOf(Kind kind, const QDate &from, const QDate &to);

// Statements a run costs (one per ticked kind, one for the rows): the
// progress bar's maximum.
int progressMaximum(const Criteria &c);

// The figures of a run's rows that UBB's numbers do not read back as, by
// period key: each the index of its column in measureColumns() and the
// exact figure (db::Decimal).
struct ExactCell {
    int column;
    QVariant value;
};
using ExactCells = QHash<QString, QVector<ExactCell>>;
// Puts the exact figures of `exact` into a row of rowColumns() (the key
// first) read from UBB.
void putExact(const ExactCells &exact, QVariantList &row);

// The values of a run before they are written: the periods of the range
// and, for each period that has documents, its values in measureColumns()
// order: counts, and quantities and amounts in ten-thousandths, exactly
// beyond 64 bits too (an empty sum is 0).
struct Sums {
    Periods periods;
    std::map<int, std::vector<__int128>> rows;   // by period index

    // A value as the grid and the export show it: a count whole, a
    // quantity or an amount its exact decimal (db::Decimal; UBB keeps the
    // number nearest it, db::nearestNumber).
    static QVariant value(int column, __int128 units);
    // The sum of each column over every period, exactly, in
    // measureColumns() order.
    QVariantList totals() const;
    // The figures of the rows whose number in UBB reads back as another
    // decimal: only figures past 10^11, where a double has no room for
    // every digit.
    ExactCells exactCells() const;
};

// Reads every ticked document kind in parts (throws db::Error); reads
// only. `progress` is called after each kind.
Sums collect(db::Connection &conn, Kind kind, const Criteria &c, const std::function<void()> &progress = {});

// The rows of run `run` in UBB: one per period, in parts of kWriteRows,
// each its own transaction (a savepoint within the caller's). Rows the run
// had are replaced. On an error the rows written are taken out again (as
// far as the file lets them), and the error is thrown. A report is a read:
// a wait for the file, and a file kept locked past it, are told as a
// read's (db::ToldAsRead), as they are by clear.
void write(db::Connection &conn, const Sums &sums, qint64 run);
// Five hundred rows a transaction (77 checked columns each, and the
// commit) keep another copy's save waiting a few hundredths of a second
// behind each part; more make each commit longer, fewer make more commits.
constexpr int kWriteRows = 500;

// collect and write; `progress` is called after each kind.
void fill(db::Connection &conn, Kind kind, const Criteria &c, qint64 run,
          const std::function<void()> &progress = {});

// Removes the rows of a run, in parts as write writes them.
void clear(db::Connection &conn, qint64 run);
// Removes one such part, its own transaction: true when rows of the run
// may remain; a run without rows costs no write.
bool clearPart(db::Connection &conn, qint64 run);

// The statements of a part of `collect` for the ticked kinds of `c`, with
// the parameters of a part of keys [low, high] (their plans are checked
// with EXPLAIN QUERY PLAN).
struct PartStatement {
    QString table;
    QString sql;   // the documents one by one: the date, then each summed column
    QVariantList params;
};
QVector<PartStatement> partStatements(Kind kind, const Criteria &c, qint64 low, qint64 high);

// The statement of the run's rows whose IDs lie in a range, newest period
// first: the key under alias "myDate" and the measures under their UBB
// names; bound: the run key, the lowest and the highest ID.
QString rowsSql();
// The aliases of rowsSql's columns, in order.
QStringList rowColumns();

// The words of a run whose rows are no longer all in UBB (taken out by
// another program: the database shell, a script): its grid and its export
// have nothing whole to show.
inline const QString kRowsGone =
    QStringLiteral("这份报表的数据已从数据库中清除，没有导出任何内容，也没有写入任何文件。请重新统计后再导出");
inline const QString kRowsGoneShown = QStringLiteral("这份报表的数据已从数据库中清除，无法显示。请重新统计");

// The rows of run `run` in UBB (throws db::Error).
qint64 runRowCount(db::Connection &conn, qint64 run);

// Every row of a run in the grid's order, read from UBB as the export walks
// it, a block at a time, each block one short read (statement errors are
// thrown by forEachRow), with the run's exact figures in their places.
// Given the number of rows the run has (`rows`, not less than 0), a walk
// that finds fewer or more throws db::Error(kRowsGone) before it ends, so
// the sheet it fills is never completed without its rows.
class RunSheet : public db::QueryModel {
public:
    RunSheet(db::Connection &conn, qint64 run, ExactCells exact = {}, qint64 rows = -1);
    void forEachRow(const std::function<void(const QVariantList &)> &row) const override;

private:
    db::Connection &m_conn;
    qint64 m_run;
    ExactCells m_exact;
    qint64 m_rows;
};

} // namespace period
