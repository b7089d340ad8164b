#pragma once
// Whether the texts of filled pages fit their cells as a printer draws
// them: each text measured in the document's family (Chinese characters in
// the CJK face) at the size its item records, on a device of the
// resolution of the PDF files and of a desktop printer.

#include "platform/report/page.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QStringList>

#include <cmath>

namespace printfit {

// Space a cell keeps free left and right of its text, in mm.
inline constexpr double kPadMm = 0.6;

inline double drawnWidthMm(const report::Document &doc, const report::Item &it, double dpi)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    device.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QFont font;
    font.setFamilies({doc.fontFamily, QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSizeF(it.fontPx * 72 / 96);   // fontPx: pixels of a 96 dpi screen
    font.setBold(it.bold);
    return QFontMetricsF(font, &device).horizontalAdvance(it.text) * 25.4 / dpi;
}

// Every text of every page that is wider than its cell less the padding,
// as "text: width > room" (empty when all fit).
inline QStringList cutTexts(const report::Document &doc)
{
    QStringList out;
    for (const report::Page &page : doc.pages)
        for (const report::Item &it : page.items) {
            if (it.kind != report::Item::Text || it.text.isEmpty())
                continue;
            const double room = it.rect.width() - 2 * kPadMm;
            for (double dpi : {600.0, 300.0}) {
                const double w = drawnWidthMm(doc, it, dpi);
                if (w > room) {
                    out << QStringLiteral("%1 at %2 px, %3 dpi: %4 mm > %5 mm")
                               .arg(it.text)
                               .arg(it.fontPx)
                               .arg(dpi)
                               .arg(w, 0, 'f', 2)
                               .arg(room, 0, 'f', 2);
                    break;
                }
            }
        }
    return out;
}

} // namespace printfit
