// The reader of workbooks (xlsx.h): the first sheet of a workbook as
// stored, through the zip container (QuaZip) and QXmlStreamReader.

#include "platform/xlsx.h"

#include <QXmlStreamReader>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace xlsx {

namespace {

// Returns false when the entry is missing or cannot be opened, leaving `data` untouched.
bool readEntry(QuaZip &zip, const QString &name, QByteArray *data)
{
    if (!zip.setCurrentFile(name))
        return false;
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *data = f.readAll();
    f.close();
    return true;
}

// Gives an empty string when the attribute is absent.
QString attr(const QXmlStreamReader &x, const char *name)
{
    return x.attributes().value(QLatin1String(name)).toString();
}

// Text of the element the reader stands on, runs included (<si>, <is>).
QString richText(QXmlStreamReader &x)
{
    // The end tag's name is kept so the loop stops at this element's own end. readElementText
    // consumes each <t>'s end tag, so <si><r><t>A</t></r><r><t>B</t></r></si> gives "AB".
    const QString end = x.name().toString();
    QString s;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("t"))
            s += x.readElementText();
        else if (x.isEndElement() && x.name() == end)
            break;
    }
    return s;
}

// font and border are indexes into Styles' vectors; numberFormat is already resolved to a code.
struct Style {
    int font = 0;
    int border = 0;
    QString hAlign, vAlign;
    QString numberFormat;
};
struct Font {
    QString name;
    double size = 0;
    bool bold = false;
};

// Each vector is indexed by position in styles.xml, which is how fontId, borderId and the cell's s
// attribute refer to entries.
struct Styles {
    QVector<Font> fonts;
    QVector<bool> borders;   // all four sides set
    QVector<Style> xfs;
};

// The code of a number format: a workbook's own (`custom`), or one of the
// built-in ones a workbook names by number only; empty for General.
QString formatCode(int id, const QHash<int, QString> &custom)
{
    // The workbook's own table is checked first, so it wins for any id. An unlisted nonzero id
    // without a custom entry gives a label, for example 14 gives "built-in 14".
    static const QHash<int, QString> builtIn{{1, QStringLiteral("0")}, {2, QStringLiteral("0.00")},
                                             {3, QStringLiteral("#,##0")}, {4, QStringLiteral("#,##0.00")}};
    if (custom.contains(id))
        return custom.value(id);
    return id == 0 ? QString() : builtIn.value(id, QStringLiteral("built-in %1").arg(id));
}

Styles readStyles(const QByteArray &xml)
{
    Styles st;
    QXmlStreamReader x(xml);
    // cellStyleXfs is tracked as a section only so that its xf elements are not taken as cell
    // styles.
    QString section;
    Font font;
    int sides = 0;
    QHash<int, QString> formats;
    while (!x.atEnd()) {
        x.readNext();
        const QString n = x.name().toString();
        if (x.isStartElement()) {
            // numFmt entries are gathered wherever they stand; an xf read before its numFmt would
            // get the built-in result.
            if (n == QLatin1String("numFmt"))
                formats.insert(attr(x, "numFmtId").toInt(), attr(x, "formatCode"));
            else if (n == QLatin1String("fonts") || n == QLatin1String("borders") || n == QLatin1String("cellXfs")
                     || n == QLatin1String("cellStyleXfs"))
                section = n;
            else if (section == QLatin1String("fonts")) {
                if (n == QLatin1String("font"))
                    font = Font{};
                else if (n == QLatin1String("b"))
                    font.bold = attr(x, "val") != QLatin1String("0");
                else if (n == QLatin1String("sz"))
                    font.size = attr(x, "val").toDouble();
                else if (n == QLatin1String("name"))
                    font.name = attr(x, "val");
            } else if (section == QLatin1String("borders")) {
                if (n == QLatin1String("border"))
                    sides = 0;
                else if ((n == QLatin1String("left") || n == QLatin1String("right") || n == QLatin1String("top")
                          || n == QLatin1String("bottom"))
                         && !attr(x, "style").isEmpty())
                    ++sides;
            } else if (section == QLatin1String("cellXfs")) {
                if (n == QLatin1String("xf")) {
                    Style s;
                    s.font = attr(x, "fontId").toInt();
                    s.border = attr(x, "borderId").toInt();
                    s.numberFormat = formatCode(attr(x, "numFmtId").toInt(), formats);
                    st.xfs << s;
                } else if (n == QLatin1String("alignment") && !st.xfs.isEmpty()) {
                    st.xfs.last().hAlign = attr(x, "horizontal");
                    st.xfs.last().vAlign = attr(x, "vertical");
                }
            }
        } else if (x.isEndElement()) {
            // The font and border are pushed at their end tags, after their children have filled
            // them in.
            if (n == section)
                section.clear();
            else if (section == QLatin1String("fonts") && n == QLatin1String("font"))
                st.fonts << font;
            else if (section == QLatin1String("borders") && n == QLatin1String("border"))
                st.borders << (sides == 4);
        }
    }
    return st;
}

// Zip path of the first sheet, from the workbook and its relations.
QString firstSheetPath(QuaZip &zip)
{
    QByteArray book, rels;
    if (!readEntry(zip, QStringLiteral("xl/workbook.xml"), &book)
        || !readEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), &rels))
        return QString();
    QString rid;
    QXmlStreamReader x(book);
    // The first <sheet> gives the relation id; name() is the local name, so r:id matches "id".
    while (!x.atEnd() && rid.isEmpty()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("sheet"))
            for (const auto &a : x.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
    }
    QXmlStreamReader r(rels);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship") && attr(r, "Id") == rid) {
            QString target = attr(r, "Target");
            // A relative Target is relative to xl/: "worksheets/sheet1.xml" becomes
            // "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet1.xml" loses its slash.
            return target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return QString();
}

// "B12" gives 11; a ref without digits gives -1.
int rowOf(const QString &ref)
{
    int i = 0;
    while (i < ref.size() && ref.at(i).isLetter())
        ++i;
    return ref.mid(i).toInt() - 1;
}

} // namespace

bool readFirstSheet(const QString &path, Sheet *sheet, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    *sheet = Sheet{};
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return fail(QStringLiteral("not a zip container"));
    const QString sheetPath = firstSheetPath(zip);
    QByteArray xml, stylesXml, stringsXml;
    if (sheetPath.isEmpty() || !readEntry(zip, sheetPath, &xml))
        return fail(QStringLiteral("no sheet"));
    // Styles and shared strings are optional; when missing, the lists stay empty and parse errors
    // in them are not checked.
    readEntry(zip, QStringLiteral("xl/styles.xml"), &stylesXml);
    readEntry(zip, QStringLiteral("xl/sharedStrings.xml"), &stringsXml);
    zip.close();

    QStringList shared;
    {
        QXmlStreamReader x(stringsXml);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si"))
                shared << richText(x);
        }
    }
    const Styles styles = readStyles(stylesXml);

    QXmlStreamReader x(xml);
    // These carry the current <c>'s reference, type and style over to the <v> or <is> inside it.
    QString ref, type;
    int style = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto n = x.name();
            if (n == QLatin1String("c")) {
                ref = attr(x, "r");
                type = attr(x, "t");
                style = attr(x, "s").toInt();
                Cell c;
                // An out-of-range style index leaves the cell with default formatting.
                if (style >= 0 && style < styles.xfs.size()) {
                    const Style &s = styles.xfs.at(style);
                    if (s.font >= 0 && s.font < styles.fonts.size()) {
                        c.fontName = styles.fonts.at(s.font).name;
                        c.fontSize = styles.fonts.at(s.font).size;
                        c.bold = styles.fonts.at(s.font).bold;
                    }
                    c.border = s.border >= 0 && s.border < styles.borders.size() && styles.borders.at(s.border);
                    c.hAlign = s.hAlign;
                    c.vAlign = s.vAlign;
                    c.numberFormat = s.numberFormat;
                }
                // A styled cell without a value is still kept; a later <v> or <is> fills the same
                // entry through operator[].
                sheet->cells.insert(ref, c);
                sheet->lastRow = qMax(sheet->lastRow, rowOf(ref));
            } else if (n == QLatin1String("v")) {
                const QString v = x.readElementText();
                Cell &c = sheet->cells[ref];
                if (type == QLatin1String("s")) {
                    // A shared-string index out of range gives an empty value.
                    c.value = shared.value(v.toInt());
                    c.isText = true;
                } else if (type == QLatin1String("str")) {
                    c.value = v;
                    c.isText = true;
                } else {
                    c.value = v;
                    c.isNumber = true;
                }
            } else if (n == QLatin1String("is")) {
                Cell &c = sheet->cells[ref];
                c.value = richText(x);
                c.isText = true;
            } else if (n == QLatin1String("col")) {
                // min and max are 1-based and inclusive: min=2, max=4 sets columns 1 to 3.
                const int first = attr(x, "min").toInt() - 1, last = attr(x, "max").toInt() - 1;
                for (int col = first; col <= last; ++col) {
                    sheet->widths.insert(col, attr(x, "width").toDouble());
                    if (attr(x, "hidden") == QLatin1String("1"))
                        sheet->hiddenColumns.insert(col, true);
                }
            } else if (n == QLatin1String("mergeCell")) {
                sheet->merged << attr(x, "ref");
            } else if (n == QLatin1String("pageSetup")) {
                sheet->orientation = attr(x, "orientation");
            } else if (n == QLatin1String("oddFooter")) {
                sheet->footer = x.readElementText();
            }
        }
    }
    // Only a parse error in the sheet itself fails the read.
    if (x.hasError())
        return fail(x.errorString());
    return true;
}

} // namespace xlsx
