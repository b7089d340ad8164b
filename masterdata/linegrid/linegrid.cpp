#include "masterdata/linegrid/linegrid.h"

#include "lists/sum.h"
#include "platform/fitfigures.h"
#include "platform/msgbox.h"
#include "platform/pasting.h"
#include "platform/wholetext.h"
#include "shell/datamodule/dm.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace md {

namespace {

constexpr int kColumnCount = col::Last + 1;

// Cell editor whose text reaches the cell with every change, so the upkeep
// after a key sees what was typed. Price and quantity editors take digits
// and "." only, also when text is pasted. The text the cell had when the
// editor opened is kept, for Esc to give it back, and each editor's cell,
// for what its closing does to the cell.
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(LineGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        m_before = index.data(Qt::EditRole).toString();
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (index.column() == col::Price || index.column() == col::Count)
                e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
            QPersistentModelIndex at(index);
            QAbstractItemModel *model = const_cast<QAbstractItemModel *>(index.model());
            connect(e, &QLineEdit::textChanged, e, [model, at](const QString &text) {
                if (at.isValid())
                    model->setData(at, text, Qt::EditRole);
            });
            e->installEventFilter(m_grid);
            m_editor = e;
        }
        if (w) {
            m_cells.insert(w, QPersistentModelIndex(index));
            connect(w, &QObject::destroyed, this, [this, w] { m_cells.remove(w); });
        }
        return w;
    }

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
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto *grid = qobject_cast<LineGrid *>(parent());
            if (grid && grid->holdsKey(event))
                return true;
        }
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    LineGrid *m_grid;   // the grid the delegate was made for (its parent)
    mutable QPointer<QLineEdit> m_editor;
    mutable QHash<const QWidget *, QPersistentModelIndex> m_cells;
    mutable QString m_before;
};

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A text the keys could type into a price or quantity: digits and ".".
bool typable(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar ch) { return isDigit(ch) || ch == QLatin1Char('.'); });
}

double sumOf(const lists::Sum &s)
{
    return s.value().toDouble();
}

} // namespace

QString lineAmount(const QString &price, const QString &count)
{
    return dm::numText(cellNum(price) * cellNum(count));
}

QString gridBoxCaption(const ItemSide &side)
{
    return QStringLiteral("%1信息 在%2处录入%2或%3拼音首字母，按回车或鼠标双击...")
        .arg(side.word, side.codeAlias(), side.nameAlias());
}

LineGrid::LineGrid(const GridRules &rules, QWidget *parent)
    : QTableWidget(kLines, kColumnCount, parent), m_rules(rules)
{
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(18);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    m_delegate = new CellDelegate(this);
    setItemDelegate(m_delegate);
    // A price, quantity or amount shows whole: its column widens to it,
    // and the name column gives up that room, so the amount stays in view.
    ui::fitFigures(this, {col::Price, col::Count, col::Money}, col::Name, 60);
    ui::tipWholeText(this, {col::Price, col::Count, col::Money});
    installEventFilter(this);
    // The editor's popup menu and a middle click paste where Ctrl+V does.
    m_pasteRoute = {.paste = [this](QLineEdit *editor, QClipboard::Mode mode) { return pasteInto(editor, mode); },
                    .allowed = [this] { return pasted() != Pasted::Not; },
                    .held = [this] { return m_boxesWaiting > 0; }};
    connect(this, &QTableWidget::itemChanged, this, &LineGrid::userEdited);
    // A double click searches once the view's mouse handling is over: the
    // search may open a dialog.
    connect(this, &QAbstractItemView::doubleClicked, this, [this] {
        ui::later(this, [this] { ui::guarded(window(), [this] { search(); }); });
    });
    clearLines();
}

void LineGrid::attach(LineGridTarget *host, Grid grid, const char *from)
{
    m_host = host;
    m_grid = grid;
    m_from = from;
}

ItemCaller LineGrid::caller() const
{
    return {.from = m_from, .grid = m_grid, .listsStock = m_rules.listsStock, .stockFigure = m_rules.stockFigure};
}

// ---------------------------------------------------------------- cells

int LineGrid::line() const
{
    const int r = currentRow();
    return r < 0 ? 1 : r + 1;
}

int LineGrid::column() const
{
    const int c = currentColumn();
    return c < 0 ? col::Code : c;
}

void LineGrid::setCurrent(int column, int line)
{
    if (line < 1 || line > kLines || column < 0 || column >= kColumnCount)
        return;
    setCurrentCell(line - 1, column);
}

void LineGrid::focusCell(int column, int line)
{
    setCurrent(column, qBound(1, line, kLines));
    setFocus();
}

QString LineGrid::cell(int column, int line) const
{
    if (line < 1 || line > kLines || column < 0 || column >= kColumnCount)
        return QString();
    const QTableWidgetItem *it = item(line - 1, column);
    return it ? it->text() : QString();
}

void LineGrid::setCell(int column, int line, const QString &text)
{
    if (line < 1 || line > kLines || column < 1 || column >= kColumnCount)
        return;
    ++m_filling;
    QTableWidgetItem *it = item(line - 1, column);
    if (!it) {
        it = new QTableWidgetItem;
        // Only the code, the quantity and (where it is typed) the price open
        // an editor; the key rules decide the rest.
        const bool editable =
            column == col::Code || column == col::Count || (column == col::Price && m_rules.priceEditable);
        it->setFlags(editable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable)
                              : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        setItem(line - 1, column, it);
    }
    if (it->text() != text)
        it->setText(text);
    // What the program writes into a price or quantity comes with its
    // amount (a pick, an order, a bump, a cell given back).
    if (column == col::Price)
        m_basis[line].price = text;
    else if (column == col::Count)
        m_basis[line].count = text;
    --m_filling;
}

bool LineGrid::hasItem(int line) const
{
    return !cell(col::ID, line).isEmpty();
}

QVector<int> LineGrid::itemLines() const
{
    QVector<int> lines;
    for (int r = 1; r <= kLines; ++r)
        if (hasItem(r))
            lines << r;
    return lines;
}

void LineGrid::clearLine(int line)
{
    for (int c = col::Code; c < kColumnCount; ++c)
        setCell(c, line, QString());
    m_typed.remove(line);
    m_told.remove(line);
}

void LineGrid::clearLines()
{
    ++m_filling;
    const ItemSide &s = side();
    QStringList titles{QStringLiteral("序号"), s.codeAlias(), s.nameAlias(), s.f3Caption(), s.f4Caption(),
                       QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("金额")};
    while (titles.size() < kColumnCount)
        titles << QString();
    setHorizontalHeaderLabels(titles);
    const int widths[] = {30, 100, 210, 100, 100, 60, 60, 60, 80};
    for (int c = 1; c < int(std::size(widths)); ++c)
        setColumnWidth(c, widths[c]);
    for (int c = col::ID; c < kColumnCount; ++c)
        setColumnHidden(c, true);
    for (int r = 1; r <= kLines; ++r) {
        auto *label = new QTableWidgetItem(QStringLiteral("@ %1").arg(r));
        label->setFlags(Qt::ItemIsEnabled);
        setItem(r - 1, 0, label);
        clearLine(r);
    }
    --m_filling;
    fitLabelColumn();
    setCurrent(col::Code, 1);
}

void LineGrid::fitLabelColumn()
{
    // 30 pixels, or what the widest label "@ 99" needs at the font in use
    // (its margins and the grid line included), so no label is cut to "@…".
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int label = itemDelegate()->sizeHint(option, model()->index(kLines - 1, 0)).width();
    setColumnWidth(0, qMax(30, label + (showGrid() ? 1 : 0)));
}

void LineGrid::changeEvent(QEvent *event)
{
    QTableWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitLabelColumn();
}

Totals LineGrid::totals() const
{
    lists::Sum count, money;
    for (int r = 1; r <= kLines; ++r) {
        if (!hasItem(r))
            continue;
        count.addReal(dm::toNum(basis(col::Count, r)));
        money.addReal(dm::toNum(cell(col::Money, r)));
    }
    return {sumOf(count), sumOf(money)};
}

void LineGrid::keepTotals(const QString &countLabel, const QString &moneyLabel)
{
    m_countLabel = countLabel;
    m_moneyLabel = moneyLabel;
}

std::optional<QString> LineGrid::totalsRefuse(const QHash<int, Totals> &lines) const
{
    if (m_countLabel.isEmpty() && m_moneyLabel.isEmpty())
        return std::nullopt;
    lists::Sum count, money;
    for (int r : itemLines()) {
        if (lines.contains(r))
            continue;
        count.addReal(dm::toNum(basis(col::Count, r)));
        money.addReal(dm::toNum(cell(col::Money, r)));
    }
    for (const Totals &l : lines) {
        count.addReal(l.count);
        money.addReal(l.money);
    }
    // A total beyond the rule already (lines an order brought) may come
    // back towards it.
    const Totals was = totals();
    const auto beyond = [](double now, double before) {
        return !(std::fabs(now) < dm::kMaxNum) && !(std::fabs(now) <= std::fabs(before));
    };
    if (!m_moneyLabel.isEmpty() && beyond(sumOf(money), was.money))
        return dm::beyondRuleText(m_moneyLabel);
    if (!m_countLabel.isEmpty() && beyond(sumOf(count), was.count))
        return dm::beyondRuleText(m_countLabel);
    return std::nullopt;
}

std::optional<QString> LineGrid::refusesItem(int line, const QString &price) const
{
    double value = 0;
    if (!dm::parseNum(price, &value))
        return std::nullopt;   // the line's own fault, told when it is kept
    return totalsRefuse({{line, Totals{1, db::roundMoney(value)}}});
}

QString LineGrid::title(int column) const
{
    const QTableWidgetItem *it = horizontalHeaderItem(column);
    return it ? it->text() : QString();
}

// ---------------------------------------------------------------- numbers

std::optional<CellFault> LineGrid::typedFault(int line, bool atSave) const
{
    double value[2] = {0, 0};
    const int columns[2] = {col::Price, col::Count};
    for (int i = 0; i < 2; ++i) {
        const int c = columns[i];
        const QString text = cell(c, line);
        switch (dm::numFault(text, &value[i])) {
        case dm::NumFault::None: break;
        case dm::NumFault::NotNumber: return notNumber(line, c, atSave);
        case dm::NumFault::TooLarge: return beyondRule(line, c, c);
        case dm::NumFault::TooManyDecimals:
            return CellFault{line, c, dm::tooManyDecimalsText(QStringLiteral("第%1行 %2").arg(line).arg(title(c)))};
        }
    }
    // Both within the rule, their product too: the clerk is told of the
    // amount and sent to the number typed last on the line.
    if (!dm::validNum(db::roundMoney(value[0] * value[1])))
        return beyondRule(line, m_typed.value(line, col::Count), col::Money);
    return std::nullopt;
}

CellFault LineGrid::notNumber(int line, int column, bool atSave) const
{
    return {line, column, atSave ? dm::notNumberText(title(column)) : dm::notNumberTyped(cell(column, line))};
}

CellFault LineGrid::beyondRule(int line, int column, int named) const
{
    return {line, column, QStringLiteral("第%1行 ").arg(line) + dm::beyondRuleText(title(named))};
}

std::optional<CellFault> LineGrid::fault(int line, bool atSave) const
{
    if (auto f = typedFault(line, atSave))
        return f;
    // The amount as the grid holds it (computed by the program, or brought
    // by a lookup or an order).
    switch (dm::numFault(cell(col::Money, line))) {
    case dm::NumFault::None: return std::nullopt;
    case dm::NumFault::NotNumber: return notNumber(line, col::Money, atSave);
    default: return beyondRule(line, m_typed.value(line, col::Count), col::Money);
    }
}

std::optional<CellFault> LineGrid::refusal(int line) const
{
    if (auto f = typedFault(line, false))
        return f;
    if (refuses)
        if (auto f = refuses(line))
            return f;
    // The line's figures within the rule may still take a total beyond it:
    // the clerk is sent to the number typed last on the line.
    const QString count = cell(col::Count, line);
    const Totals figures{dm::toNum(count), dm::toNum(lineAmount(cell(col::Price, line), count))};
    if (const auto text = totalsRefuse({{line, figures}}))
        return CellFault{line, m_typed.value(line, col::Count), *text};
    return std::nullopt;
}

QString LineGrid::basis(int column, int line) const
{
    const auto it = m_basis.constFind(line);
    if (it == m_basis.constEnd())
        return QString();
    return column == col::Price ? it->price : it->count;
}

std::optional<CellFault> LineGrid::firstFault() const
{
    for (int r : itemLines())
        if (auto f = fault(r, true))
            return f;
    return std::nullopt;
}

// ----------------------------------------------------------------- keys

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
    else if (c == col::Count || (c == col::Price && m_rules.priceEditable))
        pass = enter || key == QLatin1Char('\b') || key == QLatin1Char('.') || isDigit(key);
    if (enter && pass && has) {
        if (c == col::Code)
            setCurrent(m_rules.priceEditable ? col::Price : col::Count, r);
        else if (c == col::Price)
            setCurrent(col::Count, r);
        else if (c == col::Count)
            moveToNextLine(r);
    }
    if (pass && !enter && (c == col::Price || c == col::Count))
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
    if (edit && edit->line == line && (edit->column == col::Price || edit->column == col::Count))
        m_typed.insert(line, edit->column);
    if (hasItem(line) && !cell(col::Code, line).isEmpty()) {
        if (const auto f = refusal(line)) {
            // The text being edited: the whole edit is refused.
            if (edit && edit->line == line && edit->column == f->column && cell(f->column, line) != edit->before) {
                refuseEdit(*edit, *f);
                return;
            }
            // A text the program wrote so (an order's line, a bill's):
            // told once, and keys that leave it as it is (F2, Ctrl+A, a
            // dropped letter) say nothing again.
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
    // the key is up. A text the keys could not type there (anything but
    // digits and ".") is refused whole, as a typed text that is no number:
    // its box once the key's handling is over, the cell keeping its number.
    // The blanks and the line end a copied cell brings are left out.
    const int c = column();
    QTableWidgetItem *it = currentItem();
    if (!it || !(it->flags() & Qt::ItemIsEditable) || (c != col::Price && c != col::Count))
        return true;
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    if (text.isEmpty())
        return true;
    m_typed.insert(line(), c);
    if (!typable(text)) {
        refuseEdit(Edit{line(), c, it->text()}, CellFault{line(), c, dm::notNumberTyped(text)});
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
    // the blanks and the line end of a copied cell; a text the keys could
    // not type refuses the whole edit, as a typed text that is no number.
    const std::optional<Edit> edit = openEdit();
    if (!editor || !edit)
        return true;
    const QString text = QGuiApplication::clipboard()->text(mode).trimmed();
    if (typable(text)) {
        if (!text.isEmpty())
            editor->insert(text);
        return true;
    }
    m_typed.insert(edit->line, edit->column);
    QString after = editor->text();
    if (editor->hasSelectedText())
        after.replace(editor->selectionStart(), editor->selectedText().size(), text);
    else
        after.insert(editor->cursorPosition(), text);
    refuseEdit(*edit, CellFault{edit->line, edit->column, dm::notNumberTyped(after)});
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
    } else if ((edit.column == col::Price || edit.column == col::Count) &&
               cell(edit.column, edit.line) != basis(edit.column, edit.line)) {
        // Left otherwise (Tab, Enter, a click elsewhere) before the last
        // key's upkeep: the text is taken, or the edit refused, now.
        upkeepInHandler(edit.line, edit);
    }
}

bool LineGrid::holdsKey(QEvent *event)
{
    if (!m_boxesWaiting || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    m_keyDown = false;
    return true;
}

bool LineGrid::eventFilter(QObject *watched, QEvent *event)
{
    const bool ours = watched == this || qobject_cast<QLineEdit *>(watched);
    if (ours && holdsKey(event))
        return true;
    if (auto *editor = qobject_cast<QLineEdit *>(watched); editor && ui::mousePaste(editor, event, m_pasteRoute))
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

// -------------------------------------------------------- the form's side

int LineGridHost::currentRow(Grid grid) const
{
    const LineGrid *g = lineGrid(grid);
    return g ? g->line() : 0;
}

QString LineGridHost::cell(Grid grid, int column, int row) const
{
    const LineGrid *g = lineGrid(grid);
    return g ? g->cell(column, row) : QString();
}

void LineGridHost::setCell(Grid grid, int column, int row, const QString &text)
{
    if (LineGrid *g = lineGrid(grid))
        g->setCell(column, row, text);
}

void LineGridHost::focusCell(Grid grid, int column, int row)
{
    if (LineGrid *g = lineGrid(grid))
        g->focusCell(column, row);
}

std::optional<QString> LineGridHost::refusesItem(Grid grid, int row, const QString &price) const
{
    const LineGrid *g = lineGrid(grid);
    return g ? g->refusesItem(row, price) : std::nullopt;
}

} // namespace md
