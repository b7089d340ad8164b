#include "platform/report/page.h"

#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

const QString kCjkFallback = QStringLiteral("WenQuanYi Micro Hei");

// Texts are measured as a printer draws them: at a high resolution, where
// the glyphs keep the widths of their design.
constexpr double kMeasureDpi = 1200;

const QImage &measureDevice()
{
    static const QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = int(std::lround(kMeasureDpi / 0.0254));
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return device;
}

// Share of the room a shrunk text takes: a screen hints small sizes, which
// can widen a text by a few per cent.
constexpr double kFill = 0.96;
// Each try smaller takes 3 % off the size: the first guess, in proportion
// to the width, is seldom more than a try or two too large, and a text ends
// at most 3 % under the largest size at which it fits.
constexpr double kShrinkFactor = 0.97;
// The tries stop once the size is half a pixel or less, far below what can
// be read: a text still too wide there is drawn at that size, cut by its
// cell.
constexpr double kSmallestPx = 0.5;
// Sizes are kept in hundredths of a pixel, rounded down: never larger than
// the size that was measured to fit.
constexpr double kPxHundredths = 100;

} // namespace

QFont textFont(const QString &family, const Item &item)
{
    QFont font;
    font.setFamilies({family, kCjkFallback});
    font.setPointSizeF(std::max(0.1, item.fontPx * 72.0 / 96.0));
    font.setBold(item.bold);
    return font;
}

double textWidthMm(const QString &family, const Item &item)
{
    const QFontMetricsF fm(textFont(family, item), &measureDevice());
    return fm.horizontalAdvance(item.text) * 25.4 / kMeasureDpi;
}

double textRoomMm(const Item &item)
{
    return std::max(0.0, item.rect.width() - 2 * kTextPadMm);
}

double fittingFontPx(const QString &family, const Item &item)
{
    const double room = textRoomMm(item);
    double width = textWidthMm(family, item);
    if (width <= room || item.text.isEmpty() || room <= 0)
        return item.fontPx;
    // Widths grow with the size nearly in proportion; the tries smaller
    // catch the rest.
    Item probe = item;
    probe.fontPx = std::floor(item.fontPx * room * kFill / width * kPxHundredths) / kPxHundredths;
    while (probe.fontPx > kSmallestPx && (width = textWidthMm(family, probe)) > room * kFill)
        probe.fontPx = std::floor(probe.fontPx * kShrinkFactor * kPxHundredths) / kPxHundredths;
    return probe.fontPx;
}

QStringList Page::texts() const
{
    QStringList out;
    for (const Item &it : items)
        if (it.kind == Item::Text)
            out << it.text;
    return out;
}

const Item *Page::find(const QString &text, bool prefix) const
{
    for (const Item &it : items) {
        if (it.kind != Item::Text)
            continue;
        if (prefix ? it.text.startsWith(text) : it.text == text)
            return &it;
    }
    return nullptr;
}

QList<int> Document::pagesWith(const QString &text) const
{
    QList<int> out;
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].find(text))
            out << i;
    return out;
}

QStringList Document::allTexts() const
{
    QStringList out;
    for (const Page &p : pages)
        out << p.texts();
    return out;
}

} // namespace report
