#pragma once
// Figures are never drawn cut. A column of numbers in a grid widens, before
// its cells are painted, until every figure it paints shows whole: as wide
// as its widest figure painted, never narrower than the width it was given.
// A list whose rows are read a page at a time so widens to the figures of
// the rows shown so far, as they come into view; it never narrows while
// shown (a window that gives its columns their widths again, at a new
// 查询, starts again from those).

#include <QList>

class QFont;
class QLabel;
class QString;
class QTableView;

namespace ui {

// The width a column of `view` needs to show `text` at `font` whole in its
// cells: the text, the margins the style draws it within and the grid line.
int columnWidthFor(const QTableView *view, const QFont &font, const QString &text);

// Widens the columns of `view` to the figures they paint: `columns`, or
// when empty every column, each cell counting whose value (Qt::EditRole)
// is a number. A hidden column stays hidden. With a `room` column (a
// column of text of a grid as wide as its place, which scrolls no
// figure out of sight), that column gives up the width the others take
// beyond the view's width, down to `least` pixels.
void fitFigures(QTableView *view, const QList<int> &columns = {}, int room = -1, int least = 0);

// The width a label needs to show `text` whole (at least `least`).
int labelWidthFor(const QLabel *label, const QString &text, int least);

} // namespace ui
