#pragma once
// The editor of a line grid's cells (linegrid.h).

#include <QHash>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace md {

// What a cell editor's keys ask of the grid that holds the editor.
class KeyHolder {
public:
    // True when `event`, a key of the editor, goes nowhere: the grid holds it.
    virtual bool holdsKey(QEvent *event) = 0;

protected:
    ~KeyHolder() = default;
};

// Cell editor whose text reaches the cell with every change, so the upkeep
// after a key sees what was typed: the grid judges a price or quantity by
// the figure rule (a key no figure has is refused with its box, never
// dropped), and maps full-width figures to their own before they reach the
// editor (linegridkeys.cpp). The text the cell had when the
// editor opened is kept, for Esc to give it back, and each editor's cell,
// for what its closing does to the cell.
class CellDelegate : public QStyledItemDelegate {
public:
    // `grid` is the view the delegate serves (its parent): it watches the
    // editors' events and, as a KeyHolder, is asked about their keys.
    explicit CellDelegate(QAbstractItemView *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The editor opened last while it is open (a closed one is hidden, and
    // deleted later).
    QLineEdit *editor() const { return m_editor && !m_editor->isHidden() ? m_editor.data() : nullptr; }
    // The cell of an editor of this grid (invalid for any other widget).
    QPersistentModelIndex cellOf(const QWidget *editor) const { return m_cells.value(editor); }
    // The text the cell of the editor opened last had then.
    const QString &textBefore() const { return m_before; }

protected:
    // The editor's keys pass here before the view's own handling of Enter,
    // Tab and Esc: a key the grid holds goes nowhere. (The grid is asked
    // only while it is whole: its editor still gets events while the grid
    // is being destroyed.)
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QAbstractItemView *m_grid;   // the grid the delegate was made for (its parent)
    mutable QPointer<QLineEdit> m_editor;
    mutable QHash<const QWidget *, QPersistentModelIndex> m_cells;
    mutable QString m_before;
};

} // namespace md
