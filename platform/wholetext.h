#pragma once
// Texts too wide for their place can still be read whole: hovering a cell
// or a box whose text is cut shows the whole text in a tooltip. A text that
// fits shows no tooltip.

#include <QList>

class QAbstractItemView;
class QLineEdit;

namespace ui {

// The cells of `columns` in `view`.
void tipWholeText(QAbstractItemView *view, const QList<int> &columns);
// A line edit (a read-only total, say).
void tipWholeText(QLineEdit *edit);

} // namespace ui
