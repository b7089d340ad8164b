#pragma once
// Reading one worksheet of a workbook as a table: Excel 97-2003 files
// (.xls, through FreeXL) and Excel 2007 files (.xlsx, through QuaZip and
// QXmlStreamReader). The kind of a file is told by its content, not by its
// name.
//
// The table is read the way a person sees the sheet: the first row holding
// any value gives the column captions, every later row down to the last one
// holding a value is a record (empty rows in between included), the columns
// run from the first to the last one holding a value. Every value arrives as
// text: texts as stored, numbers as a person typed them (12.0 gives "12",
// 0.1 gives "0.1", never an exponent), dates as "yyyy-MM-dd" (with
// " hh:mm:ss" when they hold a time), times as "hh:mm:ss", booleans as
// "TRUE"/"FALSE", an empty cell as "".
//
// Only the cells that hold a value are kept. A sheet with a value beyond
// what an import can use (kMaxRows rows, kMaxColumns columns, kMaxCells
// filled cells), or a workbook whose parts unpack to more than kMaxPartBytes,
// is refused like an unreadable file, never read whole: a small file can
// name a cell a million rows down or unpack to gigabytes.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

namespace workbook {

enum class Kind { Unknown, Xls, Xlsx };

// By the first bytes of the file; Unknown when it cannot be opened or is
// neither kind.
Kind kindOf(const QString &path);

// The limits of an Excel 97-2003 sheet, and a million filled cells.
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxCells = 1 << 20;
inline constexpr qint64 kMaxPartBytes = qint64(64) << 20;

struct Table {
    QStringList captions;          // an empty caption becomes "F" + its column number (1, 2, …)
    QVector<int> sheetRows;        // worksheet row number (from 1) of each record

    int rowCount() const { return int(m_rows.size()); }
    // Column of a caption (surrounding blanks ignored); -1 when absent.
    int columnOf(const QString &caption) const;
    QString text(int row, int column) const;
    // One record, as long as captions.
    QStringList row(int row) const;
    // Appends a record: its values by column, empty ones included or not.
    void addRow(int sheetRow, const QStringList &values);

private:
    struct Cell {
        int column;
        QString text;
    };
    friend struct TableBuilder;
    QVector<QVector<Cell>> m_rows;   // the filled cells of each record, by column
};

// Why a sheet was not read.
enum class Cause {
    None,
    Unreadable,     // neither kind of workbook, damaged, or not there
    NoSheet,        // the workbook has no sheet of the name asked for
    TooLarge,       // its parts unpack to more than kMaxPartBytes, or to more than can be held
    BeyondRange,    // a cell lies past kMaxRows rows or kMaxColumns columns
    TooManyCells,   // more than kMaxCells filled cells
};
struct Failure {
    Cause cause = Cause::None;
    QString path;    // the file read
    QString sheet;   // the sheet asked for
};

// Reads the sheet named `sheet` (exact name first, else the first whose
// name matches without regard to Latin case). False when the file is no
// readable workbook or has no such sheet; `failure` then says why.
bool readSheet(const QString &path, const QString &sheet, Table *table, Failure *failure = nullptr);

// A stored number as a person typed it: up to 15 significant digits,
// trailing zeros dropped, plain decimal notation.
QString numberText(double value);

// An Excel date serial (days since 1899-12-30, or since 1904-01-01 for a
// workbook in the 1904 system) as "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss" or
// "hh:mm:ss".
enum class DateKind { Date, DateTime, Time };
QString serialText(double serial, DateKind kind, bool date1904 = false);

// A read-only grid model of a table: the captions as column titles and the
// worksheet row numbers as row titles.
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setTable(const Table &table);
    const Table &table() const { return m_table; }
    void clear() { setTable(Table()); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Table m_table;
};

} // namespace workbook
