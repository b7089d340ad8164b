#pragma once
// The description of a list window: everything in which the management,
// query, line-detail, statistics, report and log windows differ. One list
// window class (listwindow.h) shows any description; the screen, the totals
// bar and the Excel export all come from the same description and the same
// filter, so they cannot disagree.
//
// A long list is a cursor over what its 查询 found: the list kit's cursor
// (listcursor.h) reads the keys of the whole filtered list with its count
// and totals, in short parts, then the rows the grid shows by key; a title
// sort orders the same keys, and the export walks them in the grid's
// order. The description is the same for a list of ten rows or ten million.
//
// SQL pieces in a description are constants of our code. Values typed or
// chosen by the user never enter the SQL text: each filter clause carries
// `?` placeholders and its values travel as bound parameters. Every column
// has a fixed ASCII alias by which code reads it; the caption that the user
// sees (a run-time attribute caption included) is display text only and
// never stands in the statement.

#include "shell/datamodule/lookups.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <functional>

namespace lists {

class ListWindow;

// How the values of a grouping column compare, as the schema describes
// its column (groupread.h collationOf): texts without regard to the case of
// Latin letters (every text column of the schema) or byte by byte
// (numbers, and texts computed by a function). A grouping whose
// comparison is Unknown is refused.
enum class Collation { Unknown, Binary, NoCase };

// Column flags.
enum ColumnFlag {
    Hidden = 1,     // loaded and readable by alias, not shown, never exported
    Text = 2,       // exported as a text cell (codes, dates, phone numbers)
    NoExport = 4,   // shown but left out of the export
};

struct Column {
    QString alias;        // fixed ASCII alias: the name code reads the value by
    QString expr;         // SQL expression
    QString caption;      // grid title and export caption
    int width = 0;        // grid width in pixels; 0 keeps the default
    int flags = 0;
    double sheetWidth = -1;   // export column width in characters; -1 default, 0 hides
    Collation collation = Collation::Unknown;   // of a grouping column
};

// A statement over the description's columns:
// SELECT <expr AS alias, …> FROM <from> WHERE (<where>) <filter> [GROUP BY] [ORDER BY]
//
// Grouped in two stages when `preKey` is set: the rows are first grouped by
// that integer key (far cheaper to sort than names), every column but the
// first summed; those sums, joined with `preTable` on its ID, are then
// grouped by `groupBy`, an expression of that table's columns, as is the
// first column. Every column but the first must be a SUM or a COUNT.
//   SELECT <first>, SUM(x.<alias>), … FROM (SELECT <preKey> AS theKey,
//     <expr AS alias>, … FROM … GROUP BY <preKey>) AS x
//   INNER JOIN <preTable> ON <preTable>.ID = x.theKey GROUP BY <groupBy> [ORDER BY]
struct Select {
    QVector<Column> columns;
    QString from;
    QString where;        // the fixed condition, without the filter
    QString groupBy;
    // In a keyed list, columns of the schema ("UCG.theNum DESC,
    // UCG_List.theBH"), each compared as its column compares; equal rows
    // in the order of their keys.
    QString orderBy;
    QString preKey;       // "UXS_List.theID"; empty: grouped in one stage
    QString preTable;     // "USP"
    // A keyed list (lists/listcursor.h): the table each row of the list is
    // one row of ("UCG_List" in a list of lines, "UCG" in a list of
    // documents), whose ID is the key the grid reads a row again by.
    // Empty: the rows are read at once (a grouping, a dialog's rows).
    QString keyTable;
    // Read in parts by ranges of this table's ID, each part a short read of
    // its own: a grouping (lists/groupread.h) or the 查询 of a keyed list
    // (lists/listkeys.h). The table each row of `from` has one row of, a
    // document header ("UXS"), so that a document lies whole in one part;
    // at the head of `from` (lists::partFrom) in a grouping, the first
    // table of `from` in a keyed list, and empty there for the key table
    // itself. Empty in a grouping: one statement.
    QString partTable;
    // In a keyed list: the part table is the item (or partner) of each row
    // rather than its document, as the cash log is read in ranges of its
    // partners, each range through the log's index of partners. A part then
    // covers an eighth of partKeys() items, and reads the rows of the key
    // table up to the greatest key it had when the 查询 began: a row saved
    // since, for an item of a range still to come, comes with the next
    // 查询, as every other.
    bool partsOfItems = false;

    const Column *column(const QString &alias) const;
    int indexOf(const QString &alias) const;
};

// A figure of the totals bar: the SUM of a list column over the same FROM,
// WHERE and filter, added up as whole ten-thousandths (sum.h). The bar
// shows the column's caption, "：" and the sum ("0" when empty); the export
// writes it under that column.
struct Total {
    QString column;       // alias of the list column
    // Empty: the sum of the column's values. In a grouping, the column's own
    // aggregate: the sum of the column over the groups. Any other aggregate
    // (not in a keyed list): a statement of its own.
    QString expr;
};

// The filter clause of the ticked pairs: SQL with `?` and its values.
struct Where {
    QString sql;
    QVariantList params;
    // The clauses of `sql` one by one, as buildWhere makes them; empty in a
    // filter made otherwise.
    QStringList clauses = {};
    bool operator==(const Where &o) const { return sql == o.sql && params == o.params; }
};

enum class Input {
    Edit,       // text, LIKE '%' || ? || '%' on each column (OR), or `op` with a number
    DateRange,  // two pickers, first column BETWEEN ? AND ?
    Date,       // one picker, first column = ?
    Lookup,     // combo over a name list, first column = ? (its shown text)
    Choice,     // fixed choices, each with its own constant clause
};

enum class DateBase { WorkDate, Clock };

struct Choice {
    QString label;
    QString clause;       // constant SQL, " AND (…) "
};

struct Filter {
    QString caption;      // check box caption
    Input input = Input::Edit;
    QStringList columns;  // compared columns (constants)
    QString op;           // Edit only: empty = LIKE; "<", ">", "=" compare the number typed
    dm::Lookup lookup = dm::Lookup::Worker;
    QVector<Choice> choices;
    // Date defaults: the base date moved by whole months, then by days.
    DateBase dateBase = DateBase::WorkDate;
    int fromMonths = -1, fromDays = 0;   // DateRange start
    int toMonths = 0, toDays = 0;        // DateRange end; the one date of a Date pair
    int place = -1;       // slot in the panel (4 per row); -1 the next free one
    int box = 0;          // number of its check box (CheckBoxN); 0 = position
};

// An item of a popup menu; caption "-" is a separator.
struct PopupItem {
    QString name;         // "N1", "D1", …
    QString caption;      // "打印 &P"
    std::function<void(ListWindow &)> action;
};

// A grid of lines below the header grid, reloaded for the current header
// row. Its `select.where` holds one `?` bound to the header's `key` column.
struct LineGrid {
    Select select;
    QString key = QStringLiteral("theNum");
    int height = 154;
    QVector<PopupItem> popup;   // management windows only
};

// The settlement hand-over of an unsettled document into the payment or
// receipt entry form.
struct Settlement {
    QString entryForm;        // "TfrmFK_In"
    QString from;             // myFrom: "CG_M"
    QString kind;             // myDT: "采购"
    QString outstanding;      // alias of the outstanding amount
    QString refusalHead;      // "采购单 "
    QString refusalTail;      // " 应付金额为零，不能付款！"
    QString remarkPrefix;     // "材料采购单号："
    QString partnerBox;       // caption of the partner box: "供应商信息"
    QString partnerName = QStringLiteral("theName");
    QString contact = QStringLiteral("thePro");
    QString phone = QStringLiteral("thePhone");
    QString address = QStringLiteral("theAdd");
};

struct ExportDesc {
    QString title;            // follows the company name
    bool totalsRow = true;    // the "合计" row
    bool needsRight = true;   // the export right decides; false: every user exports
};

enum class Buttons {
    Manage,   // 查询, 退出
    Query,    // 查询, Excel, 退出
};

struct ListDesc {
    QString caption;          // window caption
    QString docCode;          // registry code for print and delete ("CG"); empty for none
    Select list;
    QVector<Total> totals;
    QVector<Filter> filters;
    QVector<LineGrid> lines;
    QVector<PopupItem> popup; // header grid popup, attached by the first 查询
    QString numberColumn = QStringLiteral("theNum");   // alias of the document number
    Buttons buttons = Buttons::Manage;
    bool titleSort = false;
    QString hint;             // tooltip of the header grid
    QString runCaption = QStringLiteral("查询");
    ExportDesc exportDesc;
};

// Default dates of a picker.
QDate defaultDate(DateBase base, int months, int days);

// Shorthands for writing descriptions.
inline Column col(const QString &alias, const QString &expr, const QString &caption, int width = 0, int flags = 0)
{
    Column c;
    c.alias = alias;
    c.expr = expr;
    c.caption = caption;
    c.width = width;
    c.flags = flags;
    return c;
}

inline Filter pair(const QString &caption, Input input, const QStringList &columns, int place = -1, int box = 0)
{
    Filter f;
    f.caption = caption;
    f.input = input;
    f.columns = columns;
    f.place = place;
    f.box = box;
    return f;
}

inline Filter lookupPair(const QString &caption, const QString &column, dm::Lookup list, int place = -1, int box = 0)
{
    Filter f = pair(caption, Input::Lookup, {column}, place, box);
    f.lookup = list;
    return f;
}

// A separator of a popup menu.
inline PopupItem separator(const QString &name)
{
    return {name, QStringLiteral("-"), {}};
}

// The delete question of every list.
inline const QString kDeleteCaption = QStringLiteral("删除");
inline const QString kDeleteQuestion = QStringLiteral("确认要删除吗？该删除将不可恢复！");

// The hint of the management windows' header grids.
inline const QString kPopupHint = QStringLiteral("亲，鼠标右键，有惊喜哟！");

} // namespace lists
