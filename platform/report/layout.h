#pragma once
// Report layouts and their filling.
//
// A layout is a page format and a list of bands. Bands hold cells placed in
// millimetres from the band's left edge (the left margin). A cell's text may
// name fields as "[set.field]", filled from the named data set: the current
// row while that set drives a table or the pages, otherwise its first row
// (empty when it has none). "[#now]" is the time of filling.
//
// Sections follow one another down the page: plain bands, or a table whose
// heading repeats at the top of every page it runs over, one row band per
// record and footer bands after the last record. The page header bands head
// every page. With `pageDataSet` set, every record of that set gets pages of
// its own (labels, one per record).
//
// A cell with a number format holds a figure, which is never cut: when its
// text is wider than the cell, the item is drawn in a smaller size, the
// largest at which it fits (Item::fontPx records that size).

#include "platform/report/page.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QStringList>

namespace db { class Query; }

namespace report {

enum class Format {
    Text,      // as stored
    Money,     // "#,##0.00"
    Quantity,  // shortest general form: 10, 2.5
};

struct Cell {
    enum Kind { Text, Code39 };
    Kind kind = Text;
    double x = 0;          // mm from the band's left edge
    double width = 0;      // mm
    QString text;          // literal with [set.field] / [#now] placeholders
    Format format = Format::Text;   // applied to every placeholder value
    Align align = Align::Left;
    bool bold = false;
    double fontPx = 0;     // 0: the layout's font size
    bool framed = false;
    double y = 0;          // mm from the band's top
    double height = 0;     // 0: down to the band's bottom
};

struct Band {
    double height = 6;     // mm
    QList<Cell> cells;
};

struct Section {
    // Plain bands, or a table when `dataSet` is set.
    QList<Band> bands;        // plain section
    QString dataSet;          // table: the records
    QList<Band> heading;      // table: repeats on every page it runs over
    Band row;                 // table: one per record
    QList<Band> footer;       // table: after the last record
};

struct Layout {
    QString name;
    QSizeF pageSize{210, 297};           // mm
    QMarginsF margins{10, 10, 10, 10};   // mm
    PreviewFit fit = PreviewFit::Width;  // how the preview first shows a page
    QString fontFamily = QStringLiteral("Arial");
    double fontPx = 12;
    QString pageDataSet;                 // one page per record when set
    QList<Band> pageHeader;
    QList<Section> sections;
};

// Rows of named columns, as a query returned them; values are the texts a
// user sees. Column names are matched without regard to case.
class DataSet {
public:
    DataSet() = default;
    DataSet(const QStringList &columns, const QList<QStringList> &rows);
    static DataSet fromQuery(const db::Query &q);

    int rowCount() const { return int(m_rows.size()); }
    QStringList columns() const { return m_columns; }
    // "" for a row or column that does not exist.
    QString value(int row, const QString &column) const;

private:
    QStringList m_columns;
    QHash<QString, int> m_index;   // lower-case name -> column
    QList<QStringList> m_rows;
};

class Data {
public:
    void set(const QString &name, const DataSet &ds) { m_sets.insert(name.toLower(), ds); }
    const DataSet *find(const QString &name) const;

private:
    QHash<QString, DataSet> m_sets;
};

QString formatValue(const QString &value, Format format);

// Fills the layout from the data into pages. `now` stands in for the clock
// (tests); an invalid value means the current time.
Document fill(const Layout &layout, const Data &data, const QDateTime &now = QDateTime());

} // namespace report
