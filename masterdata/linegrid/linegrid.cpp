#include "masterdata/linegrid/linegrid.h"

#include "lists/sum.h"
#include "masterdata/linegrid/celldelegate.h"
#include "platform/db.h"
#include "platform/fitfigures.h"
#include "platform/msgbox.h"
#include "platform/wholetext.h"
#include "shell/datamodule/dm.h"

#include <QEvent>
#include <QHeaderView>
#include <cmath>
#include <iterator>
#include <optional>

namespace md {

namespace {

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
