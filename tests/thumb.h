#pragma once
// A drag of the thumb of a grid's vertical scroll bar with the mouse, as a
// user does: pressed where the style draws the thumb, moved `step` pixels
// at a time past the end of the bar (down) or its top, released there.
// With `paint` the grid is painted at each position the drag passes, and
// `atEach` runs after each paint; else it is painted once, at the end.
#include "tests/testkit.h"

#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTableView>
#include <QTest>

#include <functional>

namespace testkit {

inline void dragThumb(QTableView *grid, bool down, int step, bool paint, const std::function<void()> &atEach = {})
{
    QScrollBar *bar = grid->verticalScrollBar();
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.orientation = bar->orientation();
    o.minimum = bar->minimum();
    o.maximum = bar->maximum();
    o.sliderPosition = o.sliderValue = bar->value();
    o.singleStep = bar->singleStep();
    o.pageStep = bar->pageStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, bar);
    const int x = thumb.center().x();
    const int end = down ? bar->height() + 40 : -40;
    QTest::mousePress(bar, Qt::LeftButton, {}, thumb.center());
    for (int y = thumb.center().y();; y += down ? step : -step) {
        const bool last = down ? y >= end : y <= end;
        QTest::mouseMove(bar, QPoint(x, last ? end : y));
        if (paint) {
            grid->viewport()->repaint();
            if (atEach)
                atEach();
        }
        if (last)
            break;
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, end));
    settle();
    QCOMPARE(bar->value(), down ? bar->maximum() : bar->minimum());
    grid->viewport()->repaint();
}

} // namespace testkit
