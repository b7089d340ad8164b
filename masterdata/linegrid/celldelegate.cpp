/*
 * Delegate for a grid's cells that pushes line-edit text into the model as it is typed and lets
 * the grid claim keys. createEditor records the cell's text before editing in m_before, keeps the
 * line edit in m_editor, and maps each editor to its cell in m_cells until the editor is
 * destroyed. Key events of the line edit go to the grid's filter, and the delegate's own filter
 * first asks its parent, when it is a KeyHolder, whether to hold a key press or release.
 */
#include "masterdata/linegrid/celldelegate.h"

#include <QAbstractItemView>
#include <QEvent>

namespace md {

CellDelegate::CellDelegate(QAbstractItemView *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
    m_before = index.data(Qt::EditRole).toString();
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // A persistent index follows the cell if rows move and becomes invalid once the cell is
        // removed, which stops the writes.
        QPersistentModelIndex at(index);
        // index.model() is const, but setData needs a non-const model.
        QAbstractItemModel *model = const_cast<QAbstractItemModel *>(index.model());
        connect(e, &QLineEdit::textChanged, e, [model, at](const QString &text) {
            if (at.isValid())
                model->setData(at, text, Qt::EditRole);
        });
        // The grid filters the editor's events, so it sees keys typed into the cell.
        e->installEventFilter(m_grid);
        m_editor = e;
    }
    if (w) {
        m_cells.insert(w, QPersistentModelIndex(index));
        // Removes the entry on destruction, so m_cells never holds a pointer to a destroyed
        // editor.
        connect(w, &QObject::destroyed, this, [this, w] { m_cells.remove(w); });
    }
    return w;
}

bool CellDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        // Null once the grid's own part is destroyed.
        auto *grid = dynamic_cast<KeyHolder *>(parent());
        if (grid && grid->holdsKey(event))
            return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace md
