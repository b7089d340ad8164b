#pragma once
// Excel workbooks (.xlsx): a writer over libxlsxwriter (xlsx.cpp, the
// library loaded by xlsxlib.h, the workbook completed by packer.h) and a
// small reader over the zip container (QuaZip + QXmlStreamReader,
// xlsxread.cpp).
//
// Rows and columns count from 0 (row 0 column 0 is cell A1). The writer
// streams rows to disk: write the rows in increasing order, and each row's
// cells before the next row's. The workbook is written whole or not at all:
// into a new file beside the target, which takes the target's name (in
// place of the file there) only when close() succeeds. A writer destroyed
// without close(), or a failed close(), leaves the target as it was and
// no new file behind.

#include "platform/xlsxfailure.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace xlsx {

// Cell formatting. Empty font name or size 0 keep Excel's defaults.
struct Format {
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    bool hCenter = false;
    bool hRight = false;   // without hCenter
    bool vCenter = false;
    bool border = false;   // thin continuous border on all four sides
    QString numberFormat;  // of a number cell, in Excel's codes ("0.00"); empty: General
};

// "A", "B", … "Z", "AA", … for a column counted from 0.
QString columnName(int col);
// "A1"-style reference of a cell counted from 0.
QString cellName(int row, int col);

// Where writers keep the rows until a workbook is packed: the system's
// temporary folder (QDir::tempPath()), or the folder a test names here
// (empty: the system's again).
void setRowsFolder(const QString &folder);
// Tests only: called once a packing has ended (completed, failed or
// stopped), with the bytes of the new file by then; nullptr: none.
void setPackingWatch(void (*watch)(qint64 written));
// Tests only: called in each packer (Writer::finish) with the folder of
// its temporary files, before the library packs the workbook (`packed`
// false) and once it has, before the packer says so; nullptr: none.
void setPackerHook(void (*hook)(const char *folder, bool packed));

class Writer {
public:
    // Prepares a new workbook with one sheet "Sheet1" that close() writes
    // to `path`. The new file is made at once: a target that cannot be
    // written (a folder read-only or missing, a name too long) is known
    // before the first cell is written (ready()).
    explicit Writer(const QString &path);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    // A format handle for the cell functions; -1 means no format.
    int addFormat(const Format &f);

    void setColumnWidth(int firstCol, int lastCol, double width);   // width 0 hides
    void mergeRange(int row1, int col1, int row2, int col2, const QString &text, int format = -1);
    void writeText(int row, int col, const QString &text, int format = -1);
    void writeNumber(int row, int col, double value, int format = -1);
    void writeBlank(int row, int col, int format = -1);

    void setLandscape();
    // Page footer in Excel's header/footer codes ("&C…" centre, "&P" page).
    void setFooter(const QString &footer);

    // Whether the new file was made beside the target; failure() says why not.
    bool ready() const;

    // Completes the workbook in the new file; the file at the target is
    // not touched yet. False when it could not be written (failure()).
    bool finish();
    // The same with the library packing the workbook in a process of its
    // own, the packer (a long sheet takes seconds), while `waiting` is
    // called on this thread every few hundredths of a second until it is
    // done: it may let events through. When it throws, the packing is
    // stopped at once (the packer killed, and with it every file it had
    // open: the parts it assembled in its folder of the temporary folder,
    // its part of the new file), and the exception goes on: the writer's
    // destruction removes the new file and leaves the target as it was.
    // However the packer ends (stopped, killed, or with the program), its
    // temporary files go with it. Where no packer can be made, the library
    // packs on this thread.
    bool finish(const std::function<void()> &waiting);
    // Puts a finished workbook in the target's place. False when it could
    // not (failure()); the file there is then as it was.
    bool commit();
    // finish() and commit(). False when the file could not be written;
    // `error` then holds the reason.
    bool close(QString *error = nullptr);

    // Why the workbook could not be written.
    const Failure &failure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// What a reader sees of one cell.
struct Cell {
    QString value;      // text, or the number as stored ("12.5")
    bool isText = false;
    bool isNumber = false;
    // Formatting of the cell's style.
    QString fontName;
    double fontSize = 0;
    bool bold = false;
    QString hAlign, vAlign;   // "center", "" …
    bool border = false;      // all four sides bordered
    QString numberFormat;     // in Excel's codes ("0.00"); empty for General
};

// The first sheet of a workbook as stored.
struct Sheet {
    QHash<QString, Cell> cells;   // by reference, "B3"
    QStringList merged;           // "A1:R1"
    QHash<int, double> widths;    // column (from 0) → width
    QHash<int, bool> hiddenColumns;
    QString orientation;          // "landscape", "portrait" or ""
    QString footer;               // the odd-page footer text
    int lastRow = -1;             // highest row (from 0) holding a cell

    Cell cell(int row, int col) const { return cells.value(cellName(row, col)); }
    QString text(int row, int col) const { return cell(row, col).value; }
};

// Reads the first sheet of `path`. False when the file is no readable
// workbook; `error` then holds the reason.
bool readFirstSheet(const QString &path, Sheet *sheet, QString *error = nullptr);

} // namespace xlsx
