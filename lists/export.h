#pragma once
// The Excel export of the lists (`myExcel`): one sheet layout for every
// query, detail, statistics, report and log list.
//
//   row 1   company + title, merged over A to the last column; 宋体 16, bold, centred
//   row 2   "序号" and the column captions; bold, centred
//   rows    running number (centred) and the values, in the rows' current order
//   last    "合计" (centred) and each total under its column
//   rows 2 to the last: thin borders, size 9; column A 4 wide; landscape page;
//   centre footer "Tovanel生产管理软件 <our address> 共&N页，第&P页"
//
// Text columns (codes, dates, phone numbers) are written as text cells;
// numbers as numbers, as the grid shows them, in a number format that
// shows each with every digit it has ("0", "0.00"; never in scientific
// notation, never with a point and no decimals); a null as an empty cell. A
// spreadsheet keeps a number as a double and shows 15 significant digits
// of it: a figure of more digits (a sum past 10^11 with its decimals,
// 5999999999999.994) is written as a text cell of its exact digits,
// right-aligned, so the sheet shows the figure the window shows; a figure
// of 15 digits or fewer, as every stored one, is a number.

#include "lists/listdesc.h"
#include "platform/tablemodel.h"
#include "platform/xlsx.h"

#include <QHash>
#include <functional>

class QWidget;

namespace lists {

// The web address in the page footer.
inline const QString kWebAddress = QStringLiteral("https://tovanel.example");
QString pageFooter();   // in Excel's footer codes, "&C…"

struct SheetSource {
    QString title;                 // the full title: company + title
    QVector<Column> columns;       // in sheet order; Hidden and NoExport ones are skipped
    const db::QueryModel *rows = nullptr;   // every row of it (forEachRow), in the grid's order
    QHash<QString, QVariant> totals;   // by column alias; missing or null: empty cell
    // Columns whose 合计 is the sum of the values written above it (empty
    // when none was written); these take no figure from `totals`.
    QStringList summed;
    bool totalsRow = true;
    bool needsRight = true;        // false: exported whatever the export right
};

// Told how far a sheet is written. Each report of progress may stop the
// writing by throwing ExportCancelled: writeSheet then leaves the file at
// `path` as it was, up to packed(), the last moment before the new file
// replaces it.
// The file is completed in a process of its own, the packer
// (xlsx::Writer::finish): a cancel while it is stops it at once.
class SheetProgress {
public:
    virtual ~SheetProgress() = default;
    virtual void row(qint64 written) = 0;   // after each row of the list
    // Every row written; the file is being completed: as it begins, and
    // every few hundredths of a second until it is complete.
    virtual void packing() {}
    virtual void packed() {}                 // the file is complete and about to replace the old one
};

// Thrown from a SheetProgress (or any row callback of forEachRow) to stop
// an export the user cancelled.
class ExportCancelled {};

// Writes the workbook, whole or not at all: the file at `path` is replaced
// only by a complete workbook; a failure, an error thrown while the rows
// are read, or a cancel leaves it as it was. A target that cannot be
// written (a folder read-only or missing, a name too long) is found before
// the first row is read, and so is a list too long for one sheet
// (kTooManyRows). False when the file cannot be written; `error` then holds
// the message the user sees (failureText).
bool writeSheet(const QString &path, const SheetSource &src, QString *error = nullptr,
                SheetProgress *progress = nullptr);

// The most rows a sheet holds (the title and the titles of the columns
// take two, the "合计" row one): a list longer than fits is not exported,
// rather than exported without its last rows.
constexpr qint64 kSheetRows = 1048576;
// The rows of the sheet `src` makes; more than kSheetRows: kTooManyRows.
qint64 sheetRows(const SheetSource &src);
// "%1" the rows of the list, "%2" the rows the sheet holds for them.
inline const QString kTooManyRows = QStringLiteral(
    "共有%1行，超过了一个Excel工作表最多能容纳的%2行，没有导出任何内容，也没有写入任何文件。请用查询条件缩小范围后再导出");

// The message of a workbook that could not be written at `path`: the file
// and why, and that the file there is kept (when there is one). When the
// writer library itself is missing there is no file to speak of: kNoWriter.
QString failureText(const QString &path, const xlsx::Failure &failure);
inline const QString kNoWriter = QStringLiteral("无法创建Xls文件，请确认是否安装EXCEL");
// "%1" the file, "%2" why.
inline const QString kCannotSave = QStringLiteral("无法保存Excel文件 %1\n%2");
inline const QString kOldFileKept = QStringLiteral("，原来的文件保持不变");
inline const QString kReadOnlyDisk = QStringLiteral("它所在的磁盘是只读的");
inline const QString kNoWriteRight = QStringLiteral("没有写入权限，文件夹或文件是只读的");
inline const QString kDiskFull = QStringLiteral("磁盘已满");
// "%1" the temporary folder.
inline const QString kTempFull = QStringLiteral("临时文件夹 %1 所在的磁盘已满");
inline const QString kNameTooLong = QStringLiteral("文件名太长");
inline const QString kNoFolder = QStringLiteral("文件夹不存在");
inline const QString kIsFolder = QStringLiteral("这是一个文件夹的名称");

// The default file of an export: "<program folder>Export/<title>.xlsx".
QString defaultExportPath(const QString &title);

enum class ExportResult { Denied, Cancelled, Written, Failed };

// The export command of a list window. Without the export right (where the
// sheet needs it) nothing happens. `path` empty asks the user for the file
// (default in the export folder; a name typed without ".xlsx" gets it); a
// file that cannot be written is named with the reason (failureText) in
// the standard error box. A written workbook is opened with the desktop's
// program for .xlsx files; when the desktop cannot open it, a plain message
// says where the file was written (kNotOpened).
// An export that takes more than a moment shows its rows written so far in
// a progress dialog over the window, at its full width from the start,
// with a 取消 button; 取消 (or Esc, or closing the dialog) at any moment
// while it shows stops it, leaving the file as it was (Cancelled): the
// dialog says so at once (kCancellingLabel, 取消 disabled) and goes as soon
// as the export has stopped, at the next row or, while the file is being
// completed, at once. The window is held while it runs (ui::Busy): a close
// that comes meanwhile happens once it is over.
ExportResult myExcel(QWidget *parent, const SheetSource &src, const QString &path = QString());

// When the progress dialog shows (after the export has run this long) and
// how often it is brought up to date, letting events through.
struct ProgressPace {
    int showAfterMs = 500;
    int everyMs = 100;
};
// Tests set their own pace; ProgressPace{} restores the program's.
void setProgressPace(const ProgressPace &pace);
// The progress dialog's label: "%1" rows written of "%2".
inline const QString kProgressLabel = QStringLiteral("正在导出Excel：%1 / %2 行");
// The same when the number of rows is not known beforehand.
inline const QString kProgressLabelOpen = QStringLiteral("正在导出Excel：%1 行");
inline const QString kPackingLabel = QStringLiteral("正在保存Excel文件……");
// After 取消, until the export has stopped.
inline const QString kCancellingLabel = QStringLiteral("正在取消导出……");

// "%1" is the written file.
inline const QString kNotOpened =
    QStringLiteral("Excel文件已保存到：\n%1\n本机没有能打开它的程序，请用电子表格软件打开这个文件。");

// Opens a written file with the desktop's program for its type; calls
// `failed` (at once or later, once the desktop has tried) when it cannot.
using FileOpener = std::function<void(const QString &path, const std::function<void()> &failed)>;
// Tests put their own opener in place; an empty one restores the desktop's,
// which opens nothing on the offscreen platform of the tests.
void setFileOpener(FileOpener opener);
// The desktop's opener: xdg-open, run outside the program's own children
// (the program neither waits for it nor keeps a child or a zombie of it);
// `failed` is called once it has ended without opening the file, or at
// once when it cannot be started.
void openOnDesktop(const QString &path, const std::function<void()> &failed);

// The sheet of a list description: its list columns, every row of the
// grid's list in the grid's order (GridModel::forEachRow), and in the "合计"
// row the sum of each summed column over the rows written; a total of its
// own aggregate (a count of a statistics window) comes from `totals`, the
// figures read with the rows.
SheetSource sheetOf(const ListDesc &desc, const db::QueryModel &rows, const QVariantList &totals);

} // namespace lists
