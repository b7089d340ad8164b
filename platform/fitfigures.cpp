#include "platform/fitfigures.h"

#include "platform/decimal.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <cmath>

namespace ui {

namespace {

// Watches the paint events of one view's viewport: before the view paints,
// each column in view gets the width its figures in the rows in view need.
class FigureFit : public QObject {
public:
    FigureFit(QTableView *view, const QList<int> &columns, int room, int least)
        : QObject(view), m_view(view), m_columns(columns), m_room(room), m_least(least)
    {
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            widen();
        return false;
    }

private:
    void widen()
    {
        const QAbstractItemModel *model = m_view->model();
        if (!model || model->rowCount() == 0)
            return;
        const QWidget *viewport = m_view->viewport();
        const int top = m_view->rowAt(0);
        if (top < 0)
            return;
        int bottom = m_view->rowAt(viewport->height() - 1);
        if (bottom < 0)
            bottom = model->rowCount() - 1;
        QHeaderView *header = m_view->horizontalHeader();
        // Left to right: a column widened moves those after it, and a
        // column it pushes out of view needs nothing now.
        for (int visual = qMax(0, header->visualIndexAt(0)); visual < header->count(); ++visual) {
            const int c = header->logicalIndex(visual);
            if (header->isSectionHidden(c) || (!m_columns.isEmpty() && !m_columns.contains(c)))
                continue;
            if (header->sectionViewportPosition(c) >= viewport->width())
                break;
            int needed = 0;
            for (int r = top; r <= bottom; ++r) {
                if (m_view->isRowHidden(r))
                    continue;
                const QModelIndex index = model->index(r, c);
                if (m_columns.isEmpty() && !db::isNumber(index.data(Qt::EditRole)))
                    continue;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                const QVariant font = index.data(Qt::FontRole);
                needed = qMax(needed, columnWidthFor(m_view, font.isValid() ? font.value<QFont>() : m_view->font(), text));
            }
            if (needed > header->sectionSize(c)) {
                header->resizeSection(c, needed);
                giveRoom();
            }
        }
    }

    // The columns beyond the view's width: the room column gives up what
    // it can.
    void giveRoom()
    {
        QHeaderView *header = m_view->horizontalHeader();
        const int over = header->length() - m_view->viewport()->width();
        if (m_room < 0 || over <= 0 || header->isSectionHidden(m_room))
            return;
        const int width = header->sectionSize(m_room);
        const int narrower = qMax(m_least, width - over);
        if (narrower < width)
            header->resizeSection(m_room, narrower);
    }

    QTableView *m_view;
    QList<int> m_columns;
    int m_room, m_least;
};

} // namespace

int columnWidthFor(const QTableView *view, const QFont &font, const QString &text)
{
    // The style draws a cell's text within the cell less a margin on each
    // side, and elides what is wider; the cell is its column less the grid
    // line. The text's width in fractions of a pixel is rounded up, and a
    // pixel more allows for the layout's own rounding.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int textWidth = int(std::ceil(QFontMetricsF(font).horizontalAdvance(text))) + 1;
    return textWidth + 2 * margin + (view->showGrid() ? 1 : 0);
}

void fitFigures(QTableView *view, const QList<int> &columns, int room, int least)
{
    new FigureFit(view, columns, room, least);
}

int labelWidthFor(const QLabel *label, const QString &text, int least)
{
    // The label draws its text within its frame, its margins and its
    // indent (without a set indent, half an "x" when it has a frame).
    const QFontMetricsF fm(label->font());
    const QMargins m = label->contentsMargins();
    const int frame = label->frameWidth();
    const int indent = label->indent() >= 0 ? label->indent() : (frame > 0 ? int(std::ceil(fm.horizontalAdvance(QLatin1Char('x')) / 2)) : 0);
    const int textWidth = int(std::ceil(fm.horizontalAdvance(text))) + 1;
    return qMax(least, textWidth + 2 * frame + m.left() + m.right() + 2 * label->margin() + indent);
}

} // namespace ui
