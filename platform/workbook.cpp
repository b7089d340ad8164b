/*
 * Reads one named sheet of an .xls or .xlsx workbook into a Table of texts, and shows that Table
 * through a Qt table model. readSheet picks a reader by the file's leading bytes; the reader feeds
 * each non-empty cell to Cells, which refuses a cell past kMaxRows or kMaxColumns and any cell
 * beyond kMaxCells. TableBuilder then sorts the cells, takes the first filled row as the captions
 * and keeps the later rows as sparse rows. Numbers and date serials become text on the way
 * (numberText, serialText), so the Table holds only strings. A refusal leaves an empty Table and,
 * when asked for, a Failure with the cause, path and sheet.
 */
#include "platform/workbook.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <freexl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <algorithm>
#include <vector>

namespace workbook {

// ------------------------------------------------------------ helpers

QString numberText(double value)
{
    // Infinities and NaN have no logarithm, so they keep Qt's own text.
    if (!std::isfinite(value))
        return QString::number(value);
    // Zero has no logarithm either; this also turns -0.0 into "0".
    if (value == 0)
        return QStringLiteral("0");
    // Keeps about 15 significant digits: 1234.5 gives exp10 3 and 15 - 4 = 11 decimals,
    // "1234.50000000000", trimmed below to "1234.5". The clamp gives 1e20 no decimals and caps a
    // tiny value at 40.
    const int exp10 = int(std::floor(std::log10(std::fabs(value))));
    const int decimals = std::clamp(15 - (exp10 + 1), 0, 40);
    QString s = QString::number(value, 'f', decimals);
    // Only a text with a point has zeros to drop; "1200", printed with no decimals, keeps its
    // zeros.
    if (s.contains(QLatin1Char('.'))) {
        int end = int(s.size());
        // "2.50000" becomes "2.5" and "3.000" becomes "3": first the zeros go, then a bare point.
        while (end > 0 && s.at(end - 1) == QLatin1Char('0'))
            --end;
        if (end > 0 && s.at(end - 1) == QLatin1Char('.'))
            --end;
        s.truncate(end);
    }
    // A tiny negative such as -1e-50 prints as "-0.000…" at 40 decimals and trims to "-0".
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

// Splits the serial into whole days (floored, so a negative serial counts back) and the seconds of
// its fraction.
QString serialText(double serial, DateKind kind, bool date1904)
{
    double days = std::floor(serial);
    // Rounding the fraction can reach a whole day: 0.9999999 rounds to 86400 seconds, which
    // becomes the next day at 00:00:00.
    qint64 secs = qRound64((serial - days) * 86400.0);
    if (secs >= 86400) {
        days += 1;
        secs -= 86400;
    }
    // From this base serial 61 is 1900-03-01; from the later base used below, serial 1 is
    // 1900-01-01. The test uses the serial itself, so 60.5 still takes the later base.
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // The 1900 system counts a 29 February 1900 that never was: serials
    // before it start one day later.
    if (!date1904 && serial < 61)
        base = QDate(1899, 12, 31);
    const QDate d = base.addDays(qint64(days));
    // After the carry secs lies in 0..86399, so it fits an int and the time is valid.
    const QTime t = QTime(0, 0).addSecs(int(secs));
    switch (kind) {
    case DateKind::Date:
        return d.toString(QStringLiteral("yyyy-MM-dd"));
    case DateKind::DateTime:
        return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("hh:mm:ss"));
    case DateKind::Time:
        return t.toString(QStringLiteral("hh:mm:ss"));
    }
    // Reached only for a value outside the three kinds.
    return QString();
}

// Decides by the first eight bytes, not by the file's suffix; a file that cannot be opened, or is
// shorter, is Unknown.
Kind kindOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Kind::Unknown;
    const QByteArray head = f.read(8);
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return Kind::Xls;
    // Any archive starting so goes to the .xlsx reader, which refuses it as Unreadable when it
    // holds no xl/workbook.xml.
    if (head.startsWith("PK\x03\x04"))
        return Kind::Xlsx;
    return Kind::Unknown;
}

// Compares trimmed texts and returns the first match, or -1. Blank captions hold generated names
// ("F3"), so those can be found too.
int Table::columnOf(const QString &caption) const
{
    const QString want = caption.trimmed();
    for (int i = 0; i < captions.size(); ++i)
        if (captions.at(i).trimmed() == want)
            return i;
    return -1;
}

// Each row holds only its filled cells, in rising column order, so a binary search finds a cell; a
// row or cell that is not there reads as an empty string.
QString Table::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return QString();
    const QVector<Cell> &cells = m_rows.at(row);
    const auto it = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const Cell &c, int col) { return c.column < col; });
    return it != cells.cend() && it->column == column ? it->text : QString();
}

// Gives one text per caption, so every row comes out as wide as the captions, with empty strings
// for unfilled cells.
QStringList Table::row(int row) const
{
    QStringList values;
    for (int c = 0; c < captions.size(); ++c)
        values << text(row, c);
    return values;
}

// Empty values are not stored; the rest go in rising column order, which text() relies on.
// sheetRow is kept as given, for the vertical header.
void Table::addRow(int sheetRow, const QStringList &values)
{
    QVector<Cell> cells;
    for (int c = 0; c < values.size(); ++c)
        if (!values.at(c).isEmpty())
            cells.append({c, values.at(c)});
    m_rows.append(cells);
    sheetRows.append(sheetRow);
}

namespace {

// A filled cell as read, by row and column (both from 0).
struct RawCell {
    int row;
    int col;
    QString text;
};

// Rows and columns past the limits all count as this one; no arithmetic
// on a reference from a file can overflow.
constexpr qint64 kBeyond = qint64(1) << 40;

// The filled cells of a sheet as a reader finds them. Refuses a cell
// beyond the limits, and more cells than the limit allows.
class Cells {
public:
    // Empty text and negative positions (a malformed row number gives -1) are dropped with true,
    // so reading goes on; only the range and the count stop a reader. A cell past the range is
    // reported so even when the count is also full.
    bool add(qint64 row, qint64 col, const QString &text)
    {
        if (text.isEmpty() || row < 0 || col < 0)
            return true;
        if (row >= kMaxRows || col >= kMaxColumns) {
            why = Cause::BeyondRange;
            return false;
        }
        // Checked before the append, so at most kMaxCells cells are ever kept.
        if (qsizetype(cells.size()) >= kMaxCells) {
            why = Cause::TooManyCells;
            return false;
        }
        cells.push_back({int(row), int(col), text});
        return true;
    }
    // None until add refuses; the reader passes it up as its cause.
    Cause why = Cause::None;
    std::vector<RawCell> cells;
};

} // namespace

// Builds the table from the cells read: the first row holding a value gives
// the captions, the columns run from the first to the last one holding a
// value. A cell read twice keeps the value read last.
struct TableBuilder {
    // Sorts by row, then column. The sort is stable, so of two cells read at one place the later
    // stays after the earlier and its text wins below: (2,1,"x") then (2,1,"y") keeps "y".
    static Table build(std::vector<RawCell> &cells)
    {
        Table t;
        if (cells.empty())
            return t;
        std::stable_sort(cells.begin(), cells.end(), [](const RawCell &a, const RawCell &b) {
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        // The columns span every row, caption row included, and are shifted so the first becomes
        // 0: values only in columns 2 and 4 give three captions, the middle one blank.
        int firstCol = cells.front().col, lastCol = firstCol;
        for (const RawCell &c : cells) {
            firstCol = qMin(firstCol, c.col);
            lastCol = qMax(lastCol, c.col);
        }
        // Rows run from the first filled to the last filled; a row with no cells between them
        // still gets an empty row, so the row numbers stay contiguous.
        const int firstRow = cells.front().row;
        const int lastRow = cells.back().row;
        for (int c = firstCol; c <= lastCol; ++c)
            t.captions << QString();
        size_t i = 0;
        for (int r = firstRow; r <= lastRow; ++r) {
            QVector<Table::Cell> row;
            while (i < cells.size() && cells[i].row == r) {
                const int col = cells[i].col - firstCol;
                // After the sort, duplicates of one place sit side by side.
                if (!row.isEmpty() && row.last().column == col)
                    row.last().text = cells[i].text;
                else
                    row.append({col, cells[i].text});
                ++i;
            }
            // The first row becomes the captions, not data; a sheet holding only that row gives
            // captions and no rows.
            if (r == firstRow) {
                for (const Table::Cell &c : row)
                    t.captions[c.column] = c.text;
                continue;
            }
            t.m_rows.append(row);
            // Sheet rows are kept from 1, as the sheet shows them: index 4 is labelled 5.
            t.sheetRows.append(r + 1);
        }
        // A blank caption gets "F" and its column number from 1, so the third column becomes "F3".
        for (int c = 0; c < t.captions.size(); ++c)
            if (t.captions.at(c).isEmpty())
                t.captions[c] = QStringLiteral("F%1").arg(c + 1);
        return t;
    }
};

namespace {

// ------------------------------------------------------------ .xls

bool readXls(const QString &path, const QString &sheet, Cells *cells, Cause *why)
{
    // The handle may be set even when opening fails, hence the close before returning; from then
    // on Closer closes it on every return.
    const void *h = nullptr;
    const QByteArray file = QFile::encodeName(path);
    if (freexl_open(file.constData(), &h) != FREEXL_OK) {
        if (h)
            freexl_close(h);
        *why = Cause::Unreadable;
        return false;
    }
    struct Closer {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{h};

    // A failed count leaves no sheets to search, so the result is NoSheet.
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        count = 0;
    int found = -1;
    // The first pass wants the exact name, the second ignores case, so an exact match wins over
    // one differing only in case; found ends both loops.
    for (unsigned int pass = 0; pass < 2 && found < 0; ++pass)
        for (unsigned int i = 0; i < count && found < 0; ++i) {
            const char *name = nullptr;
            if (freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name)
                continue;
            const QString n = QString::fromUtf8(name);
            if (pass == 0 ? n == sheet : n.compare(sheet, Qt::CaseInsensitive) == 0)
                found = int(i);
        }
    if (found < 0) {
        *why = Cause::NoSheet;
        return false;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h, static_cast<unsigned short>(found)) != FREEXL_OK
        || freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
        *why = Cause::Unreadable;
        return false;
    }
    // The dimensions the file declares; no sheet of this format is larger.
    if (rows > unsigned(kMaxRows) || cols > unsigned(kMaxColumns)) {
        *why = Cause::BeyondRange;
        return false;
    }
    // Each position within the declared dimensions is asked for; one that fails to read is skipped
    // rather than failing the sheet.
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                continue;
            QString text;
            // Integers print as decimals, doubles go through numberText, and texts and dates take
            // the library's UTF-8 text; any other type gives no cell.
            switch (v.type) {
            case FREEXL_CELL_INT:
                text = QString::number(v.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = numberText(v.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
                break;
            default:
                continue;
            }
            if (!cells->add(r, c, text)) {
                *why = cells->why;
                return false;
            }
        }
    return true;
}

// ------------------------------------------------------------ .xlsx

// OOXML writes characters XML cannot hold as "_xHHHH_".
QString unescapeOoxml(const QString &s)
{
    // Most strings have no escape at all and are returned unchanged.
    if (!s.contains(QLatin1String("_x")))
        return s;
    // Each match becomes the one UTF-16 unit its four hex digits give; the text between matches is
    // copied unchanged.
    static const QRegularExpression re(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype pos = 0;
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += s.mid(pos, m.capturedStart() - pos);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        pos = m.capturedEnd();
    }
    out += s.mid(pos);
    return out;
}

// Reads whole parts of an .xlsx archive, looking each name up without regard to case. m_tooLarge
// is never reset, so after several reads readXlsx can still ask whether any of them was refused
// for its size.
class Zip {
public:
    explicit Zip(const QString &path) : m_zip(path) {}
    bool open() { return m_zip.open(QuaZip::mdUnzip); }
    // Also makes that entry the current one.
    bool has(const QString &name) { return m_zip.setCurrentFile(name, QuaZip::csInsensitive); }
    // The whole entry; false when it is missing or unreadable, or when it
    // unpacks to more than kMaxPartBytes (tooLarge() then tells so). The
    // size the archive declares is not trusted: reading stops at the limit.
    bool read(const QString &name, QByteArray *data)
    {
        data->clear();
        if (!m_zip.setCurrentFile(name, QuaZip::csInsensitive))
            return false;
        QuaZipFileInfo64 info;
        // A declared size over the limit is refused at once; a smaller one is still checked while
        // reading.
        if (m_zip.getCurrentFileInfo(&info) && info.uncompressedSize > quint64(kMaxPartBytes)) {
            m_tooLarge = true;
            return false;
        }
        QuaZipFile f(&m_zip);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // Reads in 64 KiB chunks, so the data is never larger than the limit.
        char buffer[1 << 16];
        for (;;) {
            const qint64 n = f.read(buffer, sizeof buffer);
            if (n < 0) {
                data->clear();
                return false;
            }
            if (n == 0)
                break;
            // Checked before appending, so the data never exceeds kMaxPartBytes.
            if (data->size() + n > kMaxPartBytes) {
                data->clear();
                m_tooLarge = true;
                return false;
            }
            data->append(buffer, n);
        }
        // An error the archive reports on closing also fails the read, though every byte was read.
        f.close();
        if (f.getZipError() != UNZ_OK) {
            data->clear();
            return false;
        }
        return true;
    }
    bool tooLarge() const { return m_tooLarge; }

private:
    QuaZip m_zip;
    bool m_tooLarge = false;
};

// Matches the local name only, so "r:id" is found as "id"; the first match wins, and a missing
// attribute gives an empty string.
QString attr(const QXmlStreamReader &x, QLatin1String localName)
{
    for (const QXmlStreamAttribute &a : x.attributes())
        if (a.name() == localName)
            return a.value().toString();
    return QString();
}

// A part's target relative to the folder of the part that names it.
QString resolve(const QString &folder, const QString &target)
{
    // A target starting with "/" is from the archive's root. Folder "xl/" with
    // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; "/xl/styles.xml" gives
    // "xl/styles.xml"; a ".." at the root is ignored.
    QStringList parts;
    const QString full = target.startsWith(QLatin1Char('/')) ? target.mid(1) : folder + target;
    for (const QString &p : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        }
        else if (p != QLatin1String("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

struct Rel {
    QString type, target;
};

// A missing part gives no relationships; external targets are left out, and of two with one Id the
// later replaces the earlier.
QHash<QString, Rel> readRels(Zip &zip, const QString &name, const QString &folder)
{
    QHash<QString, Rel> rels;
    QByteArray data;
    if (!zip.read(name, &data))
        return rels;
    QXmlStreamReader x(data);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("Relationship")
            && attr(x, QLatin1String("TargetMode")) != QLatin1String("External"))
            rels.insert(attr(x, QLatin1String("Id")),
                        {attr(x, QLatin1String("Type")), resolve(folder, attr(x, QLatin1String("Target")))});
    }
    return rels;
}

// Text of a string item (<si> or <is>): its <t> runs, phonetic runs left out.
QString readStringItem(QXmlStreamReader &x)
{
    // Must be called on the item's start element; it reads up to the matching end. The counter
    // skips <t> runs inside <rPh>, however deeply nested.
    const QString end = x.name().toString();
    QString text;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                text += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    // Escapes are undone once, on the joined text.
    return unescapeOoxml(text);
}

// False when the part holds more strings than a sheet can have cells.
bool readSharedStrings(const QByteArray &data, QStringList *out)
{
    QXmlStreamReader x(data);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("si")) {
            // Checked before each string, so at most kMaxCells strings are kept.
            if (out->size() >= kMaxCells)
                return false;
            *out << readStringItem(x);
        }
    }
    return true;
}

// Date kind of a number format code, or -1 for a plain number format.
int formatKind(const QString &code)
{
    // Strips quoted text, escaped and padding characters and bracketed parts, keeping [h], [mm] or
    // [ss] as an hour. Then "y" or "d" means a date and "h" or "s" a time; "m" alone means a
    // month. "hh:mm" is a Time, "mmm" a Date, "dd/mm/yyyy hh:mm" a DateTime, "[Red]0.00" -1.
    QString s;
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar ch = code.at(i);
        if (quoted) {
            quoted = ch != QLatin1Char('"');
            continue;
        }
        if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            // Skipping a character here means a quoted or escaped "d" never counts.
            ++i;   // the next character is literal or padding
        } else if (ch == QLatin1Char('[')) {
            const int close = int(code.indexOf(QLatin1Char(']'), i));
            const QString inner = code.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            if (inner == QLatin1String("h") || inner == QLatin1String("hh") || inner == QLatin1String("m")
                || inner == QLatin1String("mm") || inner == QLatin1String("s") || inner == QLatin1String("ss"))
                s += QLatin1Char('h');
            // An unclosed bracket ends the scan.
            i = close < 0 ? int(code.size()) : close;
        } else {
            s += ch.toLower();
        }
    }
    const bool date = s.contains(QLatin1Char('y')) || s.contains(QLatin1Char('d'));
    const bool time = s.contains(QLatin1Char('h')) || s.contains(QLatin1Char('s'));
    if (date && time)
        return int(DateKind::DateTime);
    if (date)
        return int(DateKind::Date);
    if (time)
        return int(DateKind::Time);
    if (s.contains(QLatin1Char('m')))
        return int(DateKind::Date);
    return -1;
}

// Fixed ids of built-in formats that are read as dates, date-times or times; any other id is a
// plain number.
int builtinKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || id == 36 || (id >= 50 && id <= 58))
        return int(DateKind::Date);
    if (id == 22)
        return int(DateKind::DateTime);
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47))
        return int(DateKind::Time);
    return -1;
}

// Date kind of each cell style (index of cellXfs), -1 for the others.
QVector<int> readStyles(const QByteArray &data)
{
    // Only custom formats met before an xf are known to it. xf entries outside cellXfs are
    // ignored, so each kind's index is its cell style's index; a missing numFmtId reads as 0, a
    // plain number.
    QHash<int, QString> custom;
    QVector<int> kinds;
    QXmlStreamReader x(data);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("numFmt"))
                custom.insert(attr(x, QLatin1String("numFmtId")).toInt(), attr(x, QLatin1String("formatCode")));
            else if (x.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && x.name() == QLatin1String("xf")) {
                const int id = attr(x, QLatin1String("numFmtId")).toInt();
                kinds << (custom.contains(id) ? formatKind(custom.value(id)) : builtinKind(id));
            }
        } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return kinds;
}

// A row number from a file (from 1) as an index from 0; kBeyond for a
// number past any limit (however many digits it has), -1 when malformed.
qint64 rowIndex(QStringView digits)
{
    // "12" gives 11, "0" gives -1, "1e5" gives -1, and thirty digits, too many for toLongLong,
    // give kBeyond.
    if (digits.isEmpty())
        return -1;
    for (QChar ch : digits)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    if (!ok)
        return kBeyond;   // too many digits for any sheet
    if (n < 1)
        return -1;
    return qMin(n - 1, kBeyond);
}

// "BC12" → column 54 (from 0) and row 11 (from 0); false when malformed.
// A reference past the limits ("AAAAAAAAAAAAAAAA1", "A2147483648") gives
// kBeyond, never an overflow.
bool parseRef(const QString &ref, qint64 *row, qint64 *col)
{
    // Letters count from A = 1 in base 26: "BC" is 2 × 26 + 3 = 55, column 54 from 0. The clamp
    // keeps a long run of letters at kBeyond.
    qint64 c = 0;
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        const int letter = ref.at(i).toUpper().unicode() - 'A' + 1;
        // A letter outside A–Z (an accented one, say) makes the reference malformed.
        if (letter < 1 || letter > 26)
            return false;
        c = qMin(c * 26 + letter, kBeyond);
        ++i;
    }
    const qint64 r = rowIndex(QStringView(ref).mid(i));
    // A reference needs both letters and a valid row number.
    if (i == 0 || r < 0)
        return false;
    *row = r;
    *col = c - 1;
    return true;
}

QString dateCellText(const QString &iso)
{
    // An ISO date-time loses its "Z" and its "T" and, at midnight, its time, so date-only values
    // read as dates.
    QString s = iso.trimmed();
    if (s.endsWith(QLatin1Char('Z')))
        s.chop(1);
    s.replace(QLatin1Char('T'), QLatin1Char(' '));
    if (s.endsWith(QLatin1String(" 00:00:00")))
        s.chop(9);
    return s;
}

// False when a cell lies beyond the limits (cells->why says so).
bool readSheetXml(const QByteArray &data, const QStringList &shared, const QVector<int> &styles, bool date1904,
                  Cells *cells)
{
    QXmlStreamReader x(data);
    // row is -1 before the first row; a row without a number follows the one before it, and each
    // row starts its columns at 0.
    qint64 row = -1, nextCol = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == QLatin1String("row")) {
            const QString r = attr(x, QLatin1String("r"));
            row = r.isEmpty() ? qMin(row + 1, kBeyond) : rowIndex(r);
            nextCol = 0;
            continue;
        }
        if (x.name() != QLatin1String("c"))
            continue;
        // A cell without a reference, or with a malformed one, takes the place after the cell
        // before it.
        qint64 r = row, c = nextCol;
        const QString ref = attr(x, QLatin1String("r"));
        if (!ref.isEmpty() && !parseRef(ref, &r, &c)) {
            r = row;
            c = nextCol;
        }
        nextCol = qMin(c + 1, kBeyond);
        const QString type = attr(x, QLatin1String("t"));
        const int style = attr(x, QLatin1String("s")).toInt();
        QString v, inlineText;
        bool hasInline = false;
        // Reads to the end of this cell; other children (a formula, say) are skipped whole.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("v")) {
                    v = x.readElementText();
                } else if (x.name() == QLatin1String("is")) {
                    inlineText = readStringItem(x);
                    hasInline = true;
                } else {
                    x.skipCurrentElement();
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                break;
            }
        }
        QString text;
        // An index out of range of the shared strings gives an empty text.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = v.toInt(&ok);
            text = ok ? shared.value(i) : QString();
        } else if (type == QLatin1String("inlineStr") || hasInline) {
            text = inlineText;
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            text = unescapeOoxml(v);
        } else if (type == QLatin1String("b")) {
            // Booleans read as TRUE when the value is "1", FALSE otherwise.
            text = v.isEmpty() ? QString() : (v.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        } else if (type == QLatin1String("d")) {
            text = dateCellText(v);
        } else if (!v.isEmpty()) {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // A style out of range counts as plain; a number in a date style becomes a serial's
            // text, and a value that is not a number is kept as written.
            const int kind = style >= 0 && style < styles.size() ? styles.at(style) : -1;
            if (!ok)
                text = v;
            else if (kind >= 0)
                text = serialText(d, DateKind(kind), date1904);
            else
                text = numberText(d);
        }
        // A cell whose text is empty is dropped by add.
        if (!cells->add(r, c, text))
            return false;
    }
    return true;
}

bool readXlsx(const QString &path, const QString &sheet, Cells *cells, Cause *why)
{
    // Reads the workbook part first, then its relationships, the shared strings, the styles, and
    // last the chosen sheet.
    Zip zip(path);
    QByteArray book;
    if (!zip.open() || !zip.read(QStringLiteral("xl/workbook.xml"), &book)) {
        *why = zip.tooLarge() ? Cause::TooLarge : Cause::Unreadable;
        return false;
    }
    // The sheets by name, and the 1904 date system.
    QList<QPair<QString, QString>> sheets;   // name, relationship id
    bool date1904 = false;
    {
        QXmlStreamReader x(book);
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("sheet"))
                sheets << qMakePair(attr(x, QLatin1String("name")), attr(x, QLatin1String("id")));
            else if (x.name() == QLatin1String("workbookPr")) {
                const QString v = attr(x, QLatin1String("date1904")).toLower();
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            }
        }
        // A workbook part that is not well-formed is refused, not read in part.
        if (x.hasError()) {
            *why = Cause::Unreadable;
            return false;
        }
    }
    QString relId;
    // The same two passes as for .xls: exact name first, then ignoring case.
    for (int pass = 0; pass < 2 && relId.isEmpty(); ++pass)
        for (const auto &s : sheets)
            if (pass == 0 ? s.first == sheet : s.first.compare(sheet, Qt::CaseInsensitive) == 0) {
                relId = s.second;
                break;
            }
    if (relId.isEmpty()) {
        *why = Cause::NoSheet;
        return false;
    }
    const QHash<QString, Rel> rels = readRels(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("xl/"));
    QString sheetPart, stringsPart, stylesPart;
    // The chosen sheet's target by Id; strings and styles by type, where the last one met wins.
    for (auto it = rels.cbegin(); it != rels.cend(); ++it) {
        if (it.key() == relId)
            sheetPart = it->target;
        else if (it->type.endsWith(QLatin1String("/sharedStrings")))
            stringsPart = it->target;
        else if (it->type.endsWith(QLatin1String("/styles")))
            stylesPart = it->target;
    }
    // Falls back to the usual part names when the relationships do not name them.
    if (stringsPart.isEmpty() && zip.has(QStringLiteral("xl/sharedStrings.xml")))
        stringsPart = QStringLiteral("xl/sharedStrings.xml");
    if (stylesPart.isEmpty() && zip.has(QStringLiteral("xl/styles.xml")))
        stylesPart = QStringLiteral("xl/styles.xml");

    QByteArray data;
    QStringList shared;
    // Only too many strings fails here; a missing or unreadable strings part leaves no strings,
    // and "s" cells then read empty.
    if (!stringsPart.isEmpty() && zip.read(stringsPart, &data) && !readSharedStrings(data, &shared)) {
        *why = Cause::TooLarge;
        return false;
    }
    QVector<int> styles;
    // Without styles no number is read as a date.
    if (!stylesPart.isEmpty() && zip.read(stylesPart, &data))
        styles = readStyles(data);
    // Either read above may have been refused for its size.
    if (zip.tooLarge()) {
        *why = Cause::TooLarge;
        return false;
    }
    if (sheetPart.isEmpty() || !zip.read(sheetPart, &data)) {
        *why = zip.tooLarge() ? Cause::TooLarge : Cause::Unreadable;
        return false;
    }
    if (!readSheetXml(data, shared, styles, date1904, cells)) {
        *why = cells->why;
        return false;
    }
    return true;
}

} // namespace

// The table is emptied first, so a refusal always leaves it empty; failure is written only on a
// refusal, and only when given.
bool readSheet(const QString &path, const QString &sheet, Table *table, Failure *failure)
{
    *table = Table();
    Cause why = Cause::None;
    bool ok = false;
    // Whatever a damaged or hostile file does to the readers below ends
    // here as a refusal, never as an exception in a window's handler.
    try {
        Cells cells;
        switch (kindOf(path)) {
        case Kind::Xls:
            ok = readXls(path, sheet, &cells, &why);
            break;
        case Kind::Xlsx:
            ok = readXlsx(path, sheet, &cells, &why);
            break;
        case Kind::Unknown:
            why = Cause::Unreadable;
            break;
        }
        if (ok)
            *table = TableBuilder::build(cells.cells);
    } catch (const std::exception &) {
        *table = Table();
        ok = false;
        // Any standard exception from the readers or the builder is reported as TooLarge.
        why = Cause::TooLarge;
    }
    if (!ok && failure)
        *failure = {why, path, sheet};
    return ok;
}

// ------------------------------------------------------------ grid model

void TableModel::setTable(const Table &table)
{
    // A reset, so the views drop every row and column and ask again.
    beginResetModel();
    m_table = table;
    endResetModel();
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the root has rows.
    return parent.isValid() ? 0 : m_table.rowCount();
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_table.captions.size());
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    // Display and edit roles both give the cell's text; every other role gives nothing.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_table.text(index.row(), index.column());
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal)
        return m_table.captions.value(section);
    // The vertical header shows each row's number in the sheet, from 1; a section out of range
    // shows nothing.
    return section >= 0 && section < m_table.sheetRows.size() ? QVariant(m_table.sheetRows.at(section)) : QVariant();
}

} // namespace workbook
