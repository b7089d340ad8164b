/*
 * Turns SheetData lists into workbook files on disk, and each writer reports success as a bool.
 * writeXlsx hands each cell to libxlsxwriter through function pointers looked up in a library
 * handle that is loaded once. writeXls builds the whole BIFF8 Workbook stream in memory with the
 * biff helpers, wraps it in a compound file and writes it in one call. writeRawXlsx assembles its
 * XML parts as text and zips them through writeZip. Both SheetData writers store a QDate as its
 * day count from 1899-12-30 with a date format, so the same rows carry the same date numbers in
 * either format.
 */
#pragma once
// Workbooks made by the tests themselves, for the workbook reader and the
// imports:
//
//  - writeXlsx: an .xlsx written by libxlsxwriter (shared strings, numbers,
//    date cells, several sheets). libxlsxwriter is loaded into a link
//    namespace of its own, as the program's writer does, because QuaZip in
//    the same process exports minizip functions of the same names.
//  - writeRawXlsx: an .xlsx whose parts the test writes as XML (inline and
//    rich strings, phonetic runs, cells without references).
//  - writeXls: an Excel 97-2003 file (BIFF8 in a compound file) with text,
//    number and date cells.
//
// A sheet is a list of rows; a row a list of cells: a QString is a text
// cell, a double or int a number, a QDate a date cell, an invalid QVariant
// no cell.

#include <QDate>
#include <QFile>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtEndian>
#include <dlfcn.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <xlsxwriter.h>

namespace fixtures {

using Row = QVariantList;

// One sheet for writeXlsx and writeXls; both write sheets in vector order, so the first becomes
// the workbook's first sheet.
struct SheetData {
    QString name = QStringLiteral("Sheet1");
    QVector<Row> rows;
    // .xls: the dimensions the sheet declares, when not those of `rows`.
    quint32 declaredRows = 0;
    // A zero value here, as with declaredRows, makes workbookStream declare the widest row's cell
    // count; a nonzero value is written as is, so the declared size can disagree with the cells.
    quint16 declaredColumns = 0;
};

// ------------------------------------------------------------ libxlsxwriter

inline bool writeXlsx(const QString &path, const QVector<SheetData> &sheets)
{
    // Static, so the library is loaded into its new namespace once per process and reused by later
    // calls; if that load fails, the null handle is kept and every call returns false.
    static void *lib = dlmopen(LM_ID_NEWLM, "libxlsxwriter.so." LXW_SOVERSION, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return false;
    auto sym = [](const char *name) { return dlsym(lib, name); };
    // Each pointer is cast to the type of the header's declaration, so calls are checked against
    // the header's signatures while the code that runs is the copy in the separate namespace.
    auto newBook = reinterpret_cast<decltype(&workbook_new)>(sym("workbook_new"));
    auto addSheet = reinterpret_cast<decltype(&workbook_add_worksheet)>(sym("workbook_add_worksheet"));
    auto addFormat = reinterpret_cast<decltype(&workbook_add_format)>(sym("workbook_add_format"));
    auto numFormat = reinterpret_cast<decltype(&format_set_num_format)>(sym("format_set_num_format"));
    auto writeString = reinterpret_cast<decltype(&worksheet_write_string)>(sym("worksheet_write_string"));
    auto writeNumber = reinterpret_cast<decltype(&worksheet_write_number)>(sym("worksheet_write_number"));
    auto closeBook = reinterpret_cast<decltype(&workbook_close)>(sym("workbook_close"));
    if (!newBook || !addSheet || !addFormat || !numFormat || !writeString || !writeNumber || !closeBook)
        return false;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = newBook(file.constData());
    if (!book)
        return false;
    // One format, made once per book and passed with every date cell; text and plain numbers pass
    // null for no format.
    lxw_format *dateFormat = addFormat(book);
    numFormat(dateFormat, "yyyy-mm-dd");
    for (const SheetData &s : sheets) {
        const QByteArray name = s.name.toUtf8();
        lxw_worksheet *ws = addSheet(book, name.constData());
        for (int r = 0; r < s.rows.size(); ++r)
            for (int c = 0; c < s.rows.at(r).size(); ++c) {
                const QVariant v = s.rows.at(r).at(c);
                // An invalid QVariant leaves the cell unwritten, so gaps stay empty while later
                // cells keep their columns.
                if (!v.isValid())
                    continue;
                // Unlike writeXls, this writes an empty QString as a text cell.
                if (v.typeId() == QMetaType::QString) {
                    const QByteArray t = v.toString().toUtf8();
                    writeString(ws, lxw_row_t(r), lxw_col_t(c), t.constData(), nullptr);
                } else if (v.typeId() == QMetaType::QDate) {
                    // Days since 1899-12-30 become the cell's number: 1900-03-01 gives 2 + 31 + 28
                    // = 61.
                    const double serial = double(QDate(1899, 12, 30).daysTo(v.toDate()));
                    writeNumber(ws, lxw_row_t(r), lxw_col_t(c), serial, dateFormat);
                } else {
                    writeNumber(ws, lxw_row_t(r), lxw_col_t(c), v.toDouble(), nullptr);
                }
            }
    }
    // libxlsxwriter writes the file at close, so this status stands for the whole write.
    return closeBook(book) == LXW_NO_ERROR;
}

// ------------------------------------------------------------ raw .xlsx

inline bool writeZip(const QString &path, const QVector<QPair<QString, QByteArray>> &entries)
{
    // Entries are added in list order, each as a new file in the archive under its given name.
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &e : entries) {
        QuaZipFile f(&zip);
        // A failed open stops the whole write with false, and later entries are not added.
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(e.first)))
            return false;
        f.write(e.second);
        f.close();
    }
    zip.close();
    // Success is judged by the error code after close, so a failure during close also yields
    // false.
    return zip.getZipError() == 0;
}

// An .xlsx of one sheet named `sheetName` whose <sheetData> content,
// shared strings (<si> items) and style parts are given.
inline bool writeRawXlsx(const QString &path, const QString &sheetName, const QByteArray &sheetData,
                         const QByteArray &sharedItems = QByteArray(), const QByteArray &stylesXml = QByteArray(),
                         bool date1904 = false)
{
    const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The sheet's r:id rId7 has to match the relationship Id in rels for the sheet part to be
    // found; the workbookPr flag is added only when date1904 is set.
    QByteArray book = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel
                      + "\">" + (date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets><sheet name=\""
                      + sheetName.toUtf8() + "\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>";
    // The three targets are spelled absolute, plain relative and ./ relative; each resolves, from
    // the root or against the xl/ folder, to one of the entries written below.
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId7\" Type=\"" + rel + "/worksheet\" Target=\"/xl/sheets/data.xml\"/>"
                      "<Relationship Id=\"rId8\" Type=\"" + rel + "/sharedStrings\" Target=\"strings.xml\"/>"
                      "<Relationship Id=\"rId9\" Type=\"" + rel + "/styles\" Target=\"./styles.xml\"/>"
                      "</Relationships>";
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"" + ns + "\"><sheetData>"
                       + sheetData + "</sheetData></worksheet>";
    // With no items given, the shared strings part is an empty sst element.
    QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"" + ns + "\">" + sharedItems + "</sst>";
    QByteArray styles = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><styleSheet xmlns=\"" + ns + "\">" + stylesXml
                        + "</styleSheet>";
    return writeZip(path, {{"xl/workbook.xml", book},
                           {"xl/_rels/workbook.xml.rels", rels},
                           {"xl/sheets/data.xml", sheet},
                           {"xl/strings.xml", strings},
                           {"xl/styles.xml", styles}});
}

// ------------------------------------------------------------ .xls (BIFF8)

namespace biff {

// Little-endian writers that append to a growing buffer; the multi-byte ones go through
// qToLittleEndian, so the output does not depend on the host's byte order.
inline void u8(QByteArray &b, quint8 v) { b.append(char(v)); }
inline void u16(QByteArray &b, quint16 v)
{
    char x[2];
    qToLittleEndian(v, x);
    b.append(x, 2);
}
inline void u32(QByteArray &b, quint32 v)
{
    char x[4];
    qToLittleEndian(v, x);
    b.append(x, 4);
}
inline void f64(QByteArray &b, double v)
{
    char x[8];
    qToLittleEndian(v, x);
    b.append(x, 8);
}
// Overwrites four bytes at offset `at` in place, to patch a value once later bytes are known; at +
// 4 must not pass the end.
inline void put32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// A record is its type, then its data length in a 16-bit field, then the data; the assert rejects
// data over 8224 bytes, which a large shared string table could reach.
inline void record(QByteArray &s, quint16 type, const QByteArray &data)
{
    Q_ASSERT(data.size() <= 8224);
    u16(s, type);
    u16(s, quint16(data.size()));
    s += data;
}

// A string with a 16-bit (long) or 8-bit (short) length, stored as UTF-16.
inline QByteArray string(const QString &t, bool shortLength)
{
    QByteArray b;
    // The length counts UTF-16 units, the same count the loop below writes; a short length over
    // 255 wraps in the quint8 cast.
    if (shortLength)
        u8(b, quint8(t.size()));
    else
        u16(b, quint16(t.size()));
    u8(b, 1);   // UTF-16LE characters
    for (QChar ch : t)
        u16(b, ch.unicode());
    return b;
}

// workbookStream passes kind 0x0005 for the globals and 0x0010 for each sheet; the other fields
// are the same in every BOF written.
inline QByteArray bof(quint16 kind)
{
    QByteArray d;
    u16(d, 0x0600);
    u16(d, kind);
    u16(d, 0x0DBB);
    u16(d, 0x07CC);
    u32(d, 0);
    u32(d, 6);
    return d;
}

// workbookStream writes 15 of these with style true, then cell XFs 15 and 16, which cells refer to
// by index.
inline QByteArray xf(quint16 format, bool style)
{
    QByteArray d;
    u16(d, 0);                        // font
    u16(d, format);                   // number format
    u16(d, style ? 0xFFF5 : 0x0001);  // style XF / cell XF, locked
    u8(d, 0x20);                      // bottom aligned
    u8(d, 0);
    u8(d, 0);
    u8(d, style ? 0 : 0xF8);
    u32(d, 0);
    u32(d, 0);
    u16(d, 0x20C0);
    return d;
}

// The Workbook stream of the sheets.
inline QByteArray workbookStream(const QVector<SheetData> &sheets)
{
    // Shared strings, in order of appearance.
    QStringList sst;
    int sstTotal = 0;
    for (const SheetData &s : sheets)
        for (const Row &r : s.rows)
            for (const QVariant &v : r)
                if (v.typeId() == QMetaType::QString && !v.toString().isEmpty()) {
                    // sstTotal counts every non-empty text cell, while sst holds each text once:
                    // cells "a", "b", "a" give a total of 3, two entries, with "a" at index 0.
                    ++sstTotal;
                    if (!sst.contains(v.toString()))
                        sst << v.toString();
                }

    QByteArray globals;
    record(globals, 0x0809, bof(0x0005));
    {
        QByteArray d;
        u16(d, 1200);   // UTF-16 code page
        record(globals, 0x0042, d);
    }
    {
        QByteArray d;
        u16(d, 0);
        record(globals, 0x0022, d);   // 1900 date system
    }
    {
        QByteArray d;   // one font: height 200 twips, weight 400, "Arial"
        u16(d, 200);
        u16(d, 0);
        u16(d, 0x7FFF);
        u16(d, 400);
        u16(d, 0);
        u8(d, 0);
        u8(d, 0);
        u8(d, 0);
        u8(d, 0);
        d += string(QStringLiteral("Arial"), true);
        for (int i = 0; i < 4; ++i)
            record(globals, 0x0031, d);
    }
    for (int i = 0; i < 15; ++i)
        record(globals, 0x00E0, xf(0, true));
    record(globals, 0x00E0, xf(0, false));    // 15: plain cell
    record(globals, 0x00E0, xf(14, false));   // 16: date cell
    QVector<int> sheetPosAt;
    for (const SheetData &s : sheets) {
        QByteArray d;
        u32(d, 0);   // patched below
        u8(d, 0);
        u8(d, 0);
        d += string(s.name, true);
        // The record's 4-byte type and length header comes first, so the u32 placeholder starts 4
        // bytes past the current end.
        sheetPosAt << int(globals.size()) + 4;
        record(globals, 0x0085, d);
    }
    {
        QByteArray d;
        u32(d, quint32(sstTotal));
        u32(d, quint32(sst.size()));
        for (const QString &t : sst)
            d += string(t, false);
        record(globals, 0x00FC, d);
    }
    record(globals, 0x000A, QByteArray());

    // The stream begins with the globals, so the offsets in sheetPosAt stay valid in it; each
    // patch stores where that sheet's BOF is about to go.
    QByteArray stream = globals;
    for (int i = 0; i < sheets.size(); ++i) {
        put32(stream, sheetPosAt.at(i), quint32(stream.size()));
        const SheetData &s = sheets.at(i);
        record(stream, 0x0809, bof(0x0010));
        // cols is the longest row's cell count, counting invalid trailing cells too.
        int cols = 0;
        for (const Row &r : s.rows)
            cols = qMax(cols, int(r.size()));
        {
            QByteArray d;
            u32(d, 0);
            u32(d, s.declaredRows ? s.declaredRows : quint32(s.rows.size()));
            u16(d, 0);
            u16(d, s.declaredColumns ? s.declaredColumns : quint16(cols));
            u16(d, 0);
            record(stream, 0x0200, d);
        }
        for (int r = 0; r < s.rows.size(); ++r)
            for (int c = 0; c < s.rows.at(r).size(); ++c) {
                const QVariant v = s.rows.at(r).at(c);
                // Excel keeps no empty text cells.
                if (!v.isValid() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                    continue;
                QByteArray d;
                // Row and column are cut to 16 bits.
                u16(d, quint16(r));
                u16(d, quint16(c));
                if (v.typeId() == QMetaType::QString) {
                    u16(d, 15);
                    // The index is the text's place in sst; every non-empty text cell was added
                    // there above, so it is found.
                    u32(d, quint32(sst.indexOf(v.toString())));
                    record(stream, 0x00FD, d);
                } else if (v.typeId() == QMetaType::QDate) {
                    u16(d, 16);
                    f64(d, double(QDate(1899, 12, 30).daysTo(v.toDate())));
                    record(stream, 0x0203, d);
                } else {
                    u16(d, 15);
                    f64(d, v.toDouble());
                    record(stream, 0x0203, d);
                }
            }
        record(stream, 0x000A, QByteArray());
    }
    return stream;
}

// A compound file of one stream "Workbook", kept in regular sectors.
inline QByteArray compoundFile(QByteArray stream)
{
    const int sector = 512;
    // A short stream is padded to 4096 bytes, the value also written in the header, to keep it in
    // regular sectors; streamBytes then records the padded size.
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    const quint32 streamBytes = quint32(stream.size());
    // Pads to a whole number of sectors; the outer % leaves an exact multiple unchanged.
    stream.append(QByteArray((sector - stream.size() % sector) % sector, '\0'));
    const int streamSectors = int(stream.size()) / sector;
    // FAT sectors first, then the directory sector, then the stream.
    int fatSectors = 1;
    // A FAT sector holds 128 four-byte entries, which must cover the FAT sectors themselves, the
    // directory and the stream. A 4096-byte stream is 8 sectors, and 1 × 128 ≥ 1 + 1 + 8, so that
    // gives one FAT sector, the directory at sector 1 and the stream from sector 2.
    while (fatSectors * 128 < fatSectors + 1 + streamSectors)
        ++fatSectors;
    // The header's table below lists at most 109 FAT sectors.
    Q_ASSERT(fatSectors <= 109);
    const int dirSector = fatSectors, firstStream = fatSectors + 1;
    const quint32 freeSect = 0xFFFFFFFF, endChain = 0xFFFFFFFE, fatSect = 0xFFFFFFFD;

    QByteArray header;
    header += QByteArray::fromHex("D0CF11E0A1B11AE1");
    header += QByteArray(16, '\0');
    u16(header, 0x003E);
    u16(header, 0x0003);
    u16(header, 0xFFFE);
    u16(header, 9);
    u16(header, 6);
    header += QByteArray(6, '\0');
    u32(header, 0);
    u32(header, quint32(fatSectors));
    u32(header, quint32(dirSector));
    u32(header, 0);
    u32(header, 4096);
    u32(header, endChain);
    u32(header, 0);
    u32(header, endChain);
    u32(header, 0);
    for (int i = 0; i < 109; ++i)
        u32(header, i < fatSectors ? quint32(i) : freeSect);
    // The signature, 16 zero bytes, five 16-bit fields, 6 zero bytes, nine 32-bit fields and 109
    // table entries make 8 + 16 + 10 + 6 + 36 + 436 = 512.
    Q_ASSERT(header.size() == 512);

    // One entry per sector in file order: the FAT sectors are marked as such, the directory is a
    // one-sector chain, each stream sector points to the next and the last ends the chain, and the
    // rest are free up to whole FAT sectors.
    QByteArray fat;
    for (int i = 0; i < fatSectors; ++i)
        u32(fat, fatSect);
    u32(fat, endChain);   // directory
    for (int i = 0; i < streamSectors; ++i)
        u32(fat, i + 1 < streamSectors ? quint32(firstStream + i + 1) : endChain);
    while (fat.size() < fatSectors * sector)
        u32(fat, freeSect);

    // Builds one 128-byte entry: 64 bytes of UTF-16 name, the name length, type, colour, two
    // 0xFFFFFFFF fields, the child, 36 zero bytes, start sector, size and 4 more zero bytes.
    auto entry = [](const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (QChar ch : name)
            u16(e, ch.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        // The byte length counts a terminating zero: "Root Entry" has 10 characters, giving (10 +
        // 1) × 2 = 22.
        u16(e, name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
        u8(e, type);
        u8(e, 1);   // black
        u32(e, 0xFFFFFFFF);
        u32(e, 0xFFFFFFFF);
        u32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        u32(e, start);
        u32(e, size);
        u32(e, 0);
        return e;
    };
    QByteArray dir;
    // The root's child 1 is the Workbook entry's place in this list; the root owns no sectors, so
    // it starts at end of chain with size 0.
    dir += entry(QStringLiteral("Root Entry"), 5, 1, endChain, 0);
    dir += entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, quint32(firstStream), streamBytes);
    // Two empty entries fill the sector: four 128-byte entries make the 512 bytes checked below.
    dir += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    dir += entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    Q_ASSERT(dir.size() == sector);

    return header + fat + dir + stream;
}

} // namespace biff

inline bool writeXls(const QString &path, const QVector<SheetData> &sheets)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Returns true when any bytes were written; the file is closed when f leaves scope.
    return f.write(biff::compoundFile(biff::workbookStream(sheets))) > 0;
}

} // namespace fixtures
