#include "platform/wholetext.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QToolTip>

namespace ui {

namespace {

// Watches the tooltip requests of one view's cells or of one line edit.
class WholeTextTip : public QObject {
public:
    WholeTextTip(QAbstractItemView *view, const QList<int> &columns)
        : QObject(view), m_view(view), m_columns(columns)
    {
        view->viewport()->installEventFilter(this);
    }
    explicit WholeTextTip(QLineEdit *edit) : QObject(edit), m_edit(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        QString text;
        QRect area;
        if (!(m_view ? cellCut(help->pos(), &text, &area) : editCut(&text, &area)))
            return false;   // the widget's own tooltip, if any
        QToolTip::showText(help->globalPos(), text, static_cast<QWidget *>(watched), area);
        return true;
    }

private:
    // A cell draws its text inside its rectangle less a margin on each side
    // and elides what does not fit.
    bool cellCut(const QPoint &pos, QString *text, QRect *area) const
    {
        const QModelIndex index = m_view->indexAt(pos);
        if (!index.isValid() || !m_columns.contains(index.column()))
            return false;
        *text = index.data(Qt::DisplayRole).toString();
        *area = m_view->visualRect(index);
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetrics fm(font.isValid() ? font.value<QFont>() : m_view->font());
        const int margin = m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
        return fm.horizontalAdvance(*text) > area->width() - 2 * margin;
    }

    // A line edit draws its text inside its frame, its text margins and two
    // pixels on each side, and scrolls what does not fit.
    bool editCut(QString *text, QRect *area) const
    {
        *text = m_edit->text();
        *area = m_edit->rect();
        const int frame =
            m_edit->hasFrame() ? m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_edit) : 0;
        const QMargins margins = m_edit->textMargins();
        const int room = m_edit->width() - 2 * frame - margins.left() - margins.right() - 4;
        // The cursor's pixel and one more beside the text.
        return !text->isEmpty() && m_edit->fontMetrics().horizontalAdvance(*text) + 2 > room;
    }

    QAbstractItemView *m_view = nullptr;
    QList<int> m_columns;
    QLineEdit *m_edit = nullptr;
};

} // namespace

void tipWholeText(QAbstractItemView *view, const QList<int> &columns)
{
    new WholeTextTip(view, columns);
}

void tipWholeText(QLineEdit *edit)
{
    new WholeTextTip(edit);
}

} // namespace ui
