#pragma once
// Filled pages of a report: what is drawn where, in millimetres from the top
// left corner of the paper. The painter draws exactly this model, so tests
// read the same texts and positions a printed page shows.

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace report {

enum class Align { Left, Center, Right };

struct Item {
    enum Kind {
        Text,     // `text` in `rect`, one line, within the rect less its padding
        Barcode,  // `modules`: '1' bar, '0' space, spread over `rect`
    };
    Kind kind = Text;
    QRectF rect;            // mm on the page
    QString text;           // drawn text; for a bar code the encoded data
    QString modules;        // bar code modules
    double fontPx = 12;     // size the text is drawn at, in pixels of a 96 dpi screen
    bool bold = false;
    Align align = Align::Left;
    bool framed = false;    // ruled cell: the rect's border is drawn
};

struct Page {
    QList<Item> items;

    QStringList texts() const;
    // First item whose text equals `text` (or starts with it when `prefix`).
    const Item *find(const QString &text, bool prefix = false) const;
};

// How the preview first shows a page: as wide as the window with the top of
// the first page in view (documents), or whole (small pages such as labels).
enum class PreviewFit { Width, WholePage };

struct Document {
    QString name;                 // title of the preview window and print job
    QSizeF pageSize{210, 297};    // mm
    PreviewFit fit = PreviewFit::Width;
    QString fontFamily = QStringLiteral("Arial");
    QList<Page> pages;

    int pageCount() const { return int(pages.size()); }
    // Pages (0-based) holding an item with exactly this text, in order.
    QList<int> pagesWith(const QString &text) const;
    // Every text of every page, in drawing order.
    QStringList allTexts() const;
};

// Room left and right of a text inside its rect, in mm.
inline constexpr double kTextPadMm = 0.6;

// The font of a text item in a document of `family`: its size in points, so
// that it is `fontPx` pixels of a 96 dpi screen on a device of any
// resolution; Chinese characters that the family lacks come from a CJK face.
QFont textFont(const QString &family, const Item &item);
// Width in mm of the item's text drawn in that font.
double textWidthMm(const QString &family, const Item &item);
// Width in mm that the item's text may take: its rect less the padding.
double textRoomMm(const Item &item);
// The item's size, or the largest smaller size at which its text takes no
// more than its room (with a little to spare for the hinting of small
// sizes on a screen).
double fittingFontPx(const QString &family, const Item &item);

} // namespace report
