// The keys of a line grid (linegrid.h): what a key, a paste or an edit
// does to a line, and the upkeep after it.

#include "masterdata/linegrid/linegrid.h"

#include "masterdata/linegrid/celldelegate.h"
#include "platform/msgbox.h"
#include "platform/pasting.h"
#include "shell/datamodule/dm.h"
#include "shell/figurerule.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <exception>
#include <optional>

namespace md {

namespace {

// No line grid's price or quantity takes a sign.
constexpr bool kSigned = false;

} // namespace

bool LineGrid::keyPress(QChar key)
{
    const bool enter = key == QLatin1Char('\r');
    if (enter)
        search();
    // The search may have filled the line and moved on: read the place now.
    const int c = column();
    const int r = line();
    const bool has = hasItem(r);
    bool pass = false;
    if (c == col::Code)
        pass = !has || enter || key == QLatin1Char('\b');
    else if (figureCell(c))
        pass = true;   // the figure rule judges the text the key makes (judgeEdit)
    if (enter && pass && has) {
        if (c == col::Code)
            setCurrent(m_rules.priceEditable ? col::Price : col::Count, r);
        else if (c == col::Price)
            setCurrent(col::Count, r);
        else if (c == col::Count)
            moveToNextLine(r);
    }
    if (pass && !enter && figureCell(c))
        m_typed.insert(r, c);
    return pass;
}

void LineGrid::keyUp()
{
    upkeep(line());
    sum();
}

void LineGrid::upkeep(int line)
{
    if (cell(col::Code, line).isEmpty()) {
        // Deleting the code erases the line.
        const QString item = cell(col::ID, line);
        for (int c = col::Name; c < kColumnCount; ++c)
            setCell(c, line, QString());
        if (!item.isEmpty() && erased)
            erased(line, item);
        return;
    }
    if (hasItem(line)) {
        // The amount and the totals keep their values until the line's
        // numbers can be taken.
        if (const auto f = refusal(line))
            throw ui::Refusal(f->text, this);
        setCell(col::Money, line, lineAmount(cell(col::Price, line), cell(col::Count, line)));
        m_basis[line] = {cell(col::Price, line), cell(col::Count, line)};
        m_told.remove(line);
        if (recomputed)
            recomputed(line);
    }
}

void LineGrid::sum()
{
    if (m_host)
        sumGrid(*m_host, m_grid);
}

void LineGrid::moveToNextLine(int line)
{
    // Line 99 has no next line: the cursor stays.
    setCurrent(col::Code, qMin(line + 1, kLines));
}

void LineGrid::userEdited(QTableWidgetItem *it)
{
    // Typed text is taken care of when its key is released; this is text
    // that reached a cell otherwise (pasted with the mouse).
    if (m_filling || m_keyDown || !it)
        return;
    upkeepInHandler(it->row() + 1, openEdit());
}

std::optional<LineGrid::Edit> LineGrid::openEdit() const
{
    const auto *d = static_cast<const CellDelegate *>(m_delegate);
    if (state() != EditingState || !d->editor())
        return std::nullopt;
    const QPersistentModelIndex at = d->cellOf(d->editor());
    if (!at.isValid())
        return std::nullopt;
    return Edit{at.row() + 1, at.column(), d->textBefore()};
}

void LineGrid::upkeepInHandler(int line, const std::optional<Edit> &edit)
{
    // Called from a key, editor or model handler: a box waits until the
    // handler has returned. Until a refused edit is given back nothing of
    // its line is taken.
    if (m_refused)
        return;
    if (edit && edit->line == line && figureCell(edit->column)) {
        m_typed.insert(line, edit->column);
        if (judgeEdit(*edit))
            return;
    }
    if (hasItem(line) && !cell(col::Code, line).isEmpty()) {
        if (const auto f = refusal(line)) {
            // The text being edited: the whole edit is refused.
            if (edit && edit->line == line && edit->column == f->column && cell(f->column, line) != edit->before) {
                refuseEdit(*edit, *f);
                return;
            }
            // A text the program wrote so (an order's line, a bill's):
            // told once, and keys that leave it as it is (F2, Ctrl+A, Esc)
            // say nothing again.
            const QString refused = QStringLiteral("%1:%2").arg(f->column).arg(cell(f->column, line));
            if (m_told.value(line) == refused) {
                sum();
                return;
            }
            m_told.insert(line, refused);
        }
    }
    try {
        upkeep(line);
        sum();
    } catch (...) {
        const std::exception_ptr fault = std::current_exception();
        ++m_boxesWaiting;
        QPointer<LineGrid> self(this);
        ui::later(this, [self, fault] {
            ui::guarded(self->window(), [&] { std::rethrow_exception(fault); });
            if (self)
                --self->m_boxesWaiting;
        });
    }
}

QString LineGrid::cellLabel(int line, int column) const
{
    return QStringLiteral("第%1行 %2").arg(line).arg(title(column));
}

bool LineGrid::judgeEdit(const Edit &edit)
{
    const QString text = cell(edit.column, edit.line);
    if (text == edit.before)
        return false;
    const QString label = cellLabel(edit.line, edit.column);
    const forms::FigureVerdict verdict = forms::judgeFigure(label, text, kSigned);
    std::optional<QString> why = verdict.refused;
    if (verdict.begun) {
        // "." before ".5": the line waits while the cell is edited, and the
        // figure is judged as the cell is left.
        if (const auto open = openEdit(); open && open->line == edit.line && open->column == edit.column)
            return true;
        why = dm::fieldRefusal(label, text, true);
    }
    if (!why)
        return false;
    refuseEdit(edit, CellFault{edit.line, edit.column, *why});
    return true;
}

void LineGrid::refuseEdit(const Edit &edit, const CellFault &fault)
{
    // The box comes once the handler has returned; the keys typed until it
    // has gone are held, and then the edit is given back. A save clicked
    // before the box showed tells it itself (tellRefusedEdit).
    const quint64 serial = ++m_refusals;
    m_refused = Refused{edit, fault.text, serial};
    ++m_boxesWaiting;
    QPointer<LineGrid> self(this);
    ui::later(this, [self, serial] {
        const auto waiting = [&] { return self && self->m_refused && self->m_refused->serial == serial; };
        if (waiting()) {
            ui::info(self->window(), self->m_refused->text);
            if (waiting())
                self->giveBack();
        }
        if (self)
            --self->m_boxesWaiting;
    });
}

void LineGrid::giveBack()
{
    const Edit e = m_refused->edit;
    m_refused.reset();
    auto *d = static_cast<CellDelegate *>(m_delegate);
    if (QLineEdit *editor = d->editor(); editor && d->cellOf(editor) == model()->index(e.line - 1, e.column))
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    m_told.remove(e.line);
    setCell(e.column, e.line, e.before);
    ui::guarded(window(), [&] {
        upkeep(e.line);
        sum();
    });
    if (window()->isVisible()) {
        setCurrent(e.column, e.line);
        setFocus();
    }
}

bool LineGrid::tellRefusedEdit()
{
    if (!m_refused)
        return false;
    const Refused r = *m_refused;
    giveBack();
    ui::info(window(), r.text);
    focusCell(r.edit.column, r.edit.line);
    return true;
}

void LineGrid::editReverted(const Edit &edit)
{
    setCell(edit.column, edit.line, edit.before);
    ui::guardedInHandler(window(), [this, line = edit.line] {
        upkeep(line);
        sum();
    });
}

bool LineGrid::keyPressed(QObject *from, QKeyEvent *event)
{
    QChar key;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        key = QLatin1Char('\r');
    } else if (event->key() == Qt::Key_Backspace) {
        key = QLatin1Char('\b');
        if (from == this && state() != EditingState)
            return backspaceOnCell();
    } else if (event->matches(QKeySequence::Paste)) {
        if (from == this && state() != EditingState)
            return pasteOnCell();
        return pasteInto(qobject_cast<QLineEdit *>(from), QClipboard::Clipboard);
    } else if (figureCell(column()) && forms::resendAsFigure(from, event)) {
        return true;   // the key went again with its text as a figure takes it ("１" as "1")
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        key = event->text().at(0);
    } else {
        return false;   // navigation keys pass untouched
    }

    if (key == QLatin1Char('\r')) {
        // Enter ends a cell edit first, then runs the rules. The view's
        // delegate has queued the end of the edit (commit and close) before
        // this filter sees the key; the rules, whose search may open a
        // dialog or a box, are queued after it, so they run once this key's
        // handling is over and the editor is closed. Enter on a text the
        // rule refuses only ends the edit, and the clerk stays on the cell.
        const auto refused = from != this ? refusal(line()) : std::nullopt;
        const bool onRefused = refused && refused->column == column();
        ui::later(this, [this, onRefused] {
            if (m_boxesWaiting)
                return;   // typed before the box about a refused text showed
            if (!onRefused)
                ui::guarded(window(), [this] { keyPress(QLatin1Char('\r')); });
            if (window()->isVisible())
                setFocus();
        });
        return true;
    }
    bool pass = false;
    ui::guardedInHandler(window(), [&] { pass = keyPress(key); });
    return !pass;
}

bool LineGrid::backspaceOnCell()
{
    // As in a spreadsheet: Backspace on a cell the user may edit opens its
    // editor and takes the last character away, so repeated Backspace
    // empties the cell (an emptied code erases the line when the key is up).
    QTableWidgetItem *it = currentItem();
    if (!it || !(it->flags() & Qt::ItemIsEditable))
        return true;
    bool pass = false;
    ui::guardedInHandler(window(), [&] { pass = keyPress(QLatin1Char('\b')); });
    if (!pass)
        return true;
    editItem(it);
    if (QLineEdit *e = static_cast<CellDelegate *>(m_delegate)->editor()) {
        e->deselect();
        e->end(false);
        e->backspace();
    }
    return true;
}

bool LineGrid::pasteOnCell()
{
    // As typing on a selected price or quantity: the editor opens and the
    // pasted text takes the place of the cell's, the upkeep following when
    // the key is up. The blanks and the line end a copied cell brings are
    // left out, full-width figures go in as their own, and a text the figure
    // rule refuses ("12x", "1e5", a figure beyond it) is refused whole: its
    // box once the key's handling is over, the cell keeping its number.
    const int c = column();
    QTableWidgetItem *it = currentItem();
    if (!it || !(it->flags() & Qt::ItemIsEditable) || !figureCell(c))
        return true;
    const QString text = forms::pastedFigure(QClipboard::Clipboard);
    if (text.isEmpty())
        return true;
    m_typed.insert(line(), c);
    if (const auto why = forms::judgeFigure(cellLabel(line(), c), text, kSigned).refused) {
        refuseEdit(Edit{line(), c, it->text()}, CellFault{line(), c, *why});
        return true;
    }
    editItem(it);
    if (QLineEdit *e = static_cast<CellDelegate *>(m_delegate)->editor()) {
        e->selectAll();
        e->insert(text);
    }
    return true;
}

LineGrid::Pasted LineGrid::pasted() const
{
    // Pasting follows the column's rules: a code into a line without an
    // item, figures into the price and quantity.
    const int c = column();
    if (c == col::Count || (c == col::Price && m_rules.priceEditable))
        return Pasted::Figures;
    return c == col::Code && !hasItem(line()) ? Pasted::AsTyped : Pasted::Not;
}

bool LineGrid::pasteInto(QLineEdit *editor, QClipboard::Mode mode)
{
    switch (pasted()) {
    case Pasted::Figures:
        return pasteInEditor(editor, mode);
    case Pasted::AsTyped:
        return false;
    case Pasted::Not:
        break;
    }
    return true;
}

bool LineGrid::pasteInEditor(QLineEdit *editor, QClipboard::Mode mode)
{
    // The pasted text goes in where the cursor or the selection is, without
    // the blanks and the line end of a copied cell, its full-width figures
    // as their own; a text the figure rule refuses refuses the whole edit.
    const std::optional<Edit> edit = openEdit();
    if (!editor || !edit)
        return true;
    const QString text = forms::pastedFigure(mode);
    QString after = editor->text();
    if (editor->hasSelectedText())
        after.replace(editor->selectionStart(), editor->selectedText().size(), text);
    else
        after.insert(editor->cursorPosition(), text);
    const auto why = forms::judgeFigure(cellLabel(edit->line, edit->column), after, kSigned).refused;
    if (!why) {
        if (!text.isEmpty())
            editor->insert(text);
        return true;
    }
    m_typed.insert(edit->line, edit->column);
    refuseEdit(*edit, CellFault{edit->line, edit->column, *why});
    return true;
}

void LineGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Every close of an editor comes here: the delegate's (Esc, Enter, Tab,
    // the editor losing the focus) and the view's own when the current cell
    // moves away from it.
    const auto *d = static_cast<CellDelegate *>(m_delegate);
    const QPersistentModelIndex at = d->cellOf(editor);
    const bool current = editor == d->editor();
    const Edit edit{at.row() + 1, at.column(), d->textBefore()};
    QTableWidget::closeEditor(editor, hint);
    if (!at.isValid() || !current || m_refused)
        return;   // a refused edit is given back after its box
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        // Esc: the typed text already reached the cell, so the cell gets
        // back what it had.
        editReverted(edit);
    } else if (edit.column == col::Price || edit.column == col::Count) {
        // Left otherwise (Tab, Enter, a click elsewhere) before the last
        // key's upkeep: the text is taken, or the edit refused, now.
        if (cell(edit.column, edit.line) != basis(edit.column, edit.line))
            upkeepInHandler(edit.line, edit);
        if (!m_refused)
            showAsSaved(edit.line, edit.column);
    }
}

void LineGrid::showAsSaved(int line, int column)
{
    // A figure the rule takes shows as the save stores it (".5" as "0.5",
    // "12.50" as "12.5"); its amount and the totals already count it so.
    const QString text = cell(column, line);
    double value = 0;
    if (text.isEmpty() || !figureCell(column) || !hasItem(line) || !dm::parseNum(text, &value)
        || forms::judgeFigure(cellLabel(line, column), text, kSigned).refused || refusal(line))
        return;
    const QString saved = dm::numText(value);
    if (saved != text)
        setCell(column, line, saved);
}

bool LineGrid::pickFigure(QLineEdit *editor, QEvent *event)
{
    // The first click into the open editor of a price or quantity picks
    // the whole figure, as a fresh cell has it: what is typed next takes
    // its place. A click after that places the cursor, as in any field.
    if (event->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return false;
    const auto *d = static_cast<const CellDelegate *>(m_delegate);
    if (editor != d->editor() || !figureCell(d->cellOf(editor).column()) || m_picked == editor)
        return false;
    m_picked = editor;
    editor->selectAll();
    return true;
}

bool LineGrid::holdsKey(QEvent *event)
{
    if (!m_boxesWaiting || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    m_keyDown = false;
    return true;
}

bool LineGrid::figureEvent(QObject *watched, QEvent *event)
{
    const bool commit = event->type() == QEvent::InputMethod;
    if (!commit && event->type() != QEvent::Drop)
        return false;
    // The cell of the editor, or the grid's current cell.
    const auto *d = static_cast<const CellDelegate *>(m_delegate);
    const int c = watched == this ? column() : d->cellOf(static_cast<QWidget *>(watched)).column();
    const bool held = m_boxesWaiting > 0;
    if (!figureCell(c) && !(commit && held))
        return false;
    if (commit && !held && watched == this && state() != EditingState) {
        // An input method's first text on a selected price or quantity: the
        // view opens the cell's editor for it but keeps the text from it (Qt
        // 6.4 hands an editor only a key), so the editor gets it here, in
        // place of the cell's text, as it gets a first key.
        const auto *input = static_cast<QInputMethodEvent *>(event);
        if (input->commitString().isEmpty() || !edit(currentIndex(), AnyKeyPressed, event))
            return false;
        if (QLineEdit *editor = d->editor())
            QCoreApplication::sendEvent(editor, event);
        return true;
    }
    return forms::resendAsFigure(watched, event, held);
}

bool LineGrid::eventFilter(QObject *watched, QEvent *event)
{
    const bool ours = watched == this || qobject_cast<QLineEdit *>(watched);
    if (ours && holdsKey(event))
        return true;
    if (auto *editor = qobject_cast<QLineEdit *>(watched); editor && ui::mousePaste(editor, event, m_pasteRoute))
        return true;
    if (auto *editor = qobject_cast<QLineEdit *>(watched); editor && pickFigure(editor, event))
        return true;
    if (ours && figureEvent(watched, event))
        return true;
    if (ours && event->type() == QEvent::KeyPress) {
        m_keyDown = true;
        if (keyPressed(watched, static_cast<QKeyEvent *>(event)))
            return true;
    } else if (ours && event->type() == QEvent::KeyRelease) {
        // A key the editor leaves alone reaches the grid too: one upkeep
        // per key.
        if (m_keyDown && !static_cast<QKeyEvent *>(event)->isAutoRepeat()) {
            m_keyDown = false;
            upkeepInHandler(line(), openEdit());
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

} // namespace md
