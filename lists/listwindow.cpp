/*
 * A window of one list description: a filter panel with the 查询, Excel and 退出 buttons, the list
 * grid, fixed-height line grids below it and a bar of total labels. 查询 prepares, builds the Where
 * from the panel, and myRef reads the rows, count and totals into the grid's model, then myList
 * rereads each line grid for the current row's key. Clicking a row rereads the lines; clicking a
 * title sorts the rows already read. Excel and the popup menus come to life only after a 查询
 * succeeds, and a failed one empties what the last one showed.
 */
#include "lists/listwindow.h"

#include "platform/fitfigures.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace lists {

namespace {

// A grid of whole rows: Home and End go to the first and the last row of
// the list, as Ctrl+Home and Ctrl+End do, and neither moves the view
// sideways (a row has no column to go to).
class RowGrid : public QTableView {
public:
    using QTableView::QTableView;

protected:
    // Home and End are asked in their Ctrl form, which moves between rows, and the result is put
    // back in the current column: from column 3, End lands on the last row at column 3. With no
    // current index the Ctrl result stands as it is.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (action != MoveHome && action != MoveEnd)
            return QTableView::moveCursor(action, modifiers);
        const QModelIndex to = QTableView::moveCursor(action, modifiers | Qt::ControlModifier);
        const QModelIndex at = currentIndex();
        return to.isValid() && at.isValid() ? to.sibling(to.row(), at.column()) : to;
    }
};

// Read-only, one whole row selected at a time, no sorting by the view itself (title clicks reach
// the model through sectionClicked) and no context menu until attachPopups sets one.
QTableView *makeGrid(QWidget *parent, const QString &name, QAbstractItemModel *model)
{
    auto *v = new RowGrid(parent);
    v->setObjectName(name);
    v->setModel(model);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setSortingEnabled(false);
    v->setContextMenuPolicy(Qt::NoContextMenu);
    v->verticalHeader()->setDefaultSectionSize(20);
    v->horizontalHeader()->setSectionsClickable(true);
    v->horizontalHeader()->setHighlightSections(false);
    // A figure shows whole: its column widens as rows come into view.
    ui::fitFigures(v);
    return v;
}

// A caption of a lone "-" makes a separator; any other item becomes an action named after the
// item, which popupAction finds by that name. Choosing it runs the item's callback on the window
// inside ui::guarded; an item with no callback does nothing.
QMenu *makeMenu(ListWindow *w, const QVector<PopupItem> &items)
{
    auto *m = new QMenu(w);
    for (const PopupItem &item : items) {
        if (item.caption == QLatin1String("-")) {
            m->addSeparator()->setObjectName(item.name);
            continue;
        }
        QAction *a = m->addAction(item.caption);
        a->setObjectName(item.name);
        const auto action = item.action;
        QObject::connect(a, &QAction::triggered, w, [w, action] {
            if (action)
                ui::guarded(w, [&] { action(*w); });
        });
    }
    return m;
}

} // namespace

ListWindow::ListWindow(ListDesc desc, QWidget *owner) : QWidget(owner), m_desc(std::move(desc))
{
    // Closing the window deletes it, with its models, menus and grids, which it owns as parent.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_desc.caption);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);

    auto *top = new QHBoxLayout;
    m_panel = new FilterPanel(m_desc.filters, this);
    top->addWidget(m_panel, 0, Qt::AlignTop | Qt::AlignLeft);
    auto *buttons = new QHBoxLayout;
    m_run = new QPushButton(m_desc.runCaption, this);
    m_run->setObjectName(QStringLiteral("BitBtn1"));
    m_run->setDefault(true);
    buttons->addWidget(m_run);
    // m_excel exists only for Buttons::Query; everything after checks it for null.
    if (m_desc.buttons == Buttons::Query) {
        m_excel = new QPushButton(QStringLiteral("Excel"), this);
        m_excel->setObjectName(QStringLiteral("BitBtn3"));
        m_excel->setEnabled(false);
        buttons->addWidget(m_excel);
    }
    m_close = new QPushButton(QStringLiteral("退出"), this);
    m_close->setObjectName(QStringLiteral("BitBtn2"));
    buttons->addWidget(m_close);
    for (QPushButton *b : {m_run, m_excel, m_close})
        if (b)
            b->setFixedSize(75, 25);
    auto *buttonCol = new QVBoxLayout;
    buttonCol->addStretch();
    buttonCol->addLayout(buttons);
    top->addLayout(buttonCol);
    top->addStretch();

    // A list with a key table reads through a ListCursor, any other through LoadedRows; the rest
    // of the window uses only what GridModel offers.
    if (m_desc.list.keyTable.isEmpty())
        m_model = new LoadedRows(this);
    else
        m_model = new ListCursor(this);
    m_grid = makeGrid(this, QStringLiteral("DBGrid1"), m_model);
    // Rows the grid could not read while it painted: told after the painting.
    connect(m_model, &GridModel::readFailed, this, [this](const QString &text) { ui::error(this, text); });
    if (!m_desc.hint.isEmpty())
        m_grid->setToolTip(m_desc.hint);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addLayout(top);
    main->addWidget(m_grid, 1);
    // Each line grid has its own LoadedRows, named DBGrid2 onward. m_linePopups keeps a null for a
    // line without a popup, so its positions stay those of m_lineGrids.
    for (int i = 0; i < m_desc.lines.size(); ++i) {
        auto *model = new LoadedRows(this);
        QTableView *v = makeGrid(this, QStringLiteral("DBGrid%1").arg(i + 2), model);
        v->setFixedHeight(m_desc.lines.at(i).height);
        main->addWidget(v);
        m_lineGrids << v;
        m_lineModels << model;
        m_linePopups << (m_desc.lines.at(i).popup.isEmpty() ? nullptr : makeMenu(this, m_desc.lines.at(i).popup));
    }

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 0, 0);
    // Label 0 holds the count and label i + 1 total i, with never fewer than five labels: 2 totals
    // give 5 labels, 6 totals give 7.
    const int labels = qMax(5, int(m_desc.totals.size()) + 1);
    for (int i = 0; i < labels; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setFixedWidth(kTotalWidth);
        bar->addWidget(l);
        m_labels << l;
    }
    bar->addStretch();
    auto *barWidget = new QWidget(this);
    barWidget->setFixedHeight(33);
    barWidget->setLayout(bar);
    main->addWidget(barWidget);

    if (!m_desc.popup.isEmpty())
        m_popup = makeMenu(this, m_desc.popup);

    connect(m_run, &QPushButton::clicked, this, &ListWindow::BitBtn1Click);
    // Enter in a filter edit runs "查询" once the edit's key handling is
    // over: the 查询 may show a box.
    connect(m_panel, &FilterPanel::returnPressed, this, [this] { ui::later(this, [this] { BitBtn1Click(); }); });
    connect(m_close, &QPushButton::clicked, this, &ListWindow::closeWindow);
    if (m_excel)
        connect(m_excel, &QPushButton::clicked, this, &ListWindow::BitBtn3Click);
    connect(m_grid, &QTableView::clicked, this, &ListWindow::DBGrid1CellClick);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &ListWindow::DBGrid1TitleClick);

    // The lookup lists of the filter panel; no statement of the list runs
    // before the first "查询".
    ui::guarded(this, [this] { m_panel->bindLookups(); });
}

ListWindow::~ListWindow() = default;

// value() gives null for an index out of range rather than failing.
QTableView *ListWindow::lineGrid(int i) const
{
    return m_lineGrids.value(i);
}

LoadedRows *ListWindow::lineModel(int i) const
{
    return m_lineModels.value(i);
}

QLabel *ListWindow::totalLabel(int i) const
{
    return m_labels.value(i);
}

QStringList ListWindow::totalTexts() const
{
    QStringList t;
    for (QLabel *l : m_labels)
        t << l->text();
    return t;
}

QAction *ListWindow::popupAction(const QString &name) const
{
    if (m_popup)
        for (QAction *a : m_popup->actions())
            if (a->objectName() == name)
                return a;
    for (QMenu *m : m_linePopups)
        if (m)
            for (QAction *a : m->actions())
                if (a->objectName() == name)
                    return a;
    return nullptr;
}

bool ListWindow::hasRows() const
{
    // A row gone since the 查询 offers nothing to act on.
    const int r = currentRow();
    return r >= 0 && !m_model->isGone(r);
}

// -1 for an empty list. A grid with no current index, or one past the end, counts as row 0, so
// callers act on the first row.
int ListWindow::currentRow() const
{
    if (m_model->rowCount() == 0)
        return -1;
    const int r = m_grid->currentIndex().row();
    return r >= 0 && r < m_model->rowCount() ? r : 0;
}

// Empty text when there is no row.
QString ListWindow::current(const QString &alias) const
{
    const int r = currentRow();
    return r < 0 ? QString() : m_model->text(r, alias);
}

// A failed preparation changes nothing in the window. Otherwise the Where is rebuilt from the
// panel on every 查询, and Excel and the popups follow only a successful read.
void ListWindow::BitBtn1Click()
{
    if (!ui::guarded(this, [this] { prepareQuery(); }))
        return;
    m_where = buildWhere(m_desc.filters, m_panel->values());
    if (!myRef())
        return;
    if (m_excel)
        m_excel->setEnabled(true);
    attachPopups();
}

// Runs once: a later 查询 would otherwise connect every menu again and open it twice.
void ListWindow::attachPopups()
{
    if (m_popupAttached)
        return;
    m_popupAttached = true;
    if (m_popup) {
        m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
            // Every item acts on the current row's document or record; a
            // row gone since the 查询 has none, so there they are disabled.
            const int r = currentRow();
            const bool gone = r >= 0 && m_model->isGone(r);
            for (QAction *a : m_popup->actions())
                if (!a->isSeparator())
                    a->setEnabled(!gone);
            ui::exec(*m_popup, m_grid->viewport()->mapToGlobal(pos));
        });
    }
    for (int i = 0; i < m_lineGrids.size(); ++i) {
        QMenu *menu = m_linePopups.at(i);
        if (!menu)
            continue;
        QTableView *v = m_lineGrids.at(i);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this,
                [menu, v](const QPoint &pos) { ui::exec(*menu, v->viewport()->mapToGlobal(pos)); });
    }
}

// Columns are found in the model by alias, and one the statement did not return is skipped. A
// width of 0 or less takes the header's default.
void ListWindow::applyColumns(QTableView *view, const Select &s)
{
    const int defaultWidth = view->horizontalHeader()->defaultSectionSize();
    auto *model = static_cast<db::QueryModel *>(view->model());
    for (const Column &c : s.columns) {
        const int i = model->columnIndex(c.alias);
        if (i < 0)
            continue;
        view->setColumnHidden(i, c.flags & Hidden);
        view->setColumnWidth(i, c.width > 0 ? c.width : defaultWidth);
    }
}

bool ListWindow::myRef()
{
    // A fresh list comes in the statement's order, with plain titles.
    m_sortCol = -1;
    m_sortAsc = false;
    m_model->setSortIndicator(-1, GridModel::SortIndicator::None);

    // What the last 查询 found goes from the window before a box says why
    // this one failed: its rows, count, totals and lines, and nothing is
    // left to export.
    const auto forget = [this] {
        m_model->clear();
        clearTotals();
        for (auto *m : std::as_const(m_lineModels))
            m->clear();
        if (m_excel)
            m_excel->setEnabled(false);
    };
    // forget runs only when the body fails, so a failed 查询 leaves no rows, totals, lines or
    // export; the lines are reread and refreshed is emitted only after a success.
    const bool ok = ui::guarded(this, [this] {
        // The rows, their count and their totals: what this 查询 finds.
        m_model->setList(frmDM->ADOConnection1, m_desc.list, m_where, m_desc.totals);
        applyColumns(m_grid, m_desc.list);
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, 0));
        // A null total shows as 0 under its column's caption, or under the total's name when no
        // column has that alias.
        m_totals = m_model->totals();
        m_count = m_model->count();
        showTotal(0, QStringLiteral("记录：") + QString::number(m_count));
        for (int i = 0; i < m_desc.totals.size(); ++i) {
            const Column *c = m_desc.list.column(m_desc.totals.at(i).column);
            showTotal(i + 1, (c ? c->caption : m_desc.totals.at(i).column) + QStringLiteral("：")
                                 + totalText(m_totals.value(i)));
        }
    }, forget);
    if (!ok)
        return false;
    myList();
    emit refreshed();
    return true;
}

void ListWindow::showTotal(int i, const QString &text)
{
    // As wide as its figure needs, and no narrower than the bar's 200 pixels.
    QLabel *l = m_labels.at(i);
    l->setText(text);
    l->setFixedWidth(ui::labelWidthFor(l, text, kTotalWidth));
}

// Clears every label, including any beyond the totals.
void ListWindow::clearTotals()
{
    m_totals.clear();
    m_count = 0;
    for (QLabel *l : std::as_const(m_labels))
        l->clear();
}

// Each line grid binds the current row's value of its key column as its one parameter, with no
// filter clause. With no row, or a row gone since the 查询, that value is empty text and the lines
// are read for it.
void ListWindow::myList()
{
    ui::guarded(this, [this] {
        const int row = currentRow();
        for (int i = 0; i < m_lineGrids.size(); ++i) {
            const LineGrid &lg = m_desc.lines.at(i);
            const QString key = row < 0 || m_model->isGone(row) ? QString() : m_model->text(row, lg.key);
            runList(frmDM->ADOConnection1, lg.select, Where{QString(), {key}}, *m_lineModels.at(i));
            applyColumns(m_lineGrids.at(i), lg.select);
        }
    });
}

// myList reads the current row, which the click has already made the clicked one.
void ListWindow::DBGrid1CellClick(const QModelIndex &index)
{
    if (index.isValid())
        myList();
}

// A first click on a column, or a click on one shown descending, sorts ascending; a second click
// on an ascending column sorts descending. The indicator and the remembered column change only
// after the sort succeeds. The current index stays at the same row number, so it then shows
// whatever row moved there.
void ListWindow::DBGrid1TitleClick(int column)
{
    if (!m_desc.titleSort || column < 0 || column >= m_model->columnCount())
        return;
    const bool ascending = !(m_sortCol == column && m_sortAsc);
    // The same rows in another order; the current row keeps its place.
    const QModelIndex was = m_grid->currentIndex();
    if (!ui::guarded(this, [&] { m_model->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder); }))
        return;
    m_model->setSortIndicator(column, ascending ? GridModel::SortIndicator::Ascending : GridModel::SortIndicator::Descending);
    m_sortCol = column;
    m_sortAsc = ascending;
    if (was.isValid() && was.row() < m_model->rowCount())
        m_grid->setCurrentIndex(m_model->index(was.row(), was.column()));
}

void ListWindow::BitBtn3Click()
{
    myExcel(QString());
}

// The sheet takes the model's rows and the totals of the last successful 查询; an empty path is
// passed on as it is.
ExportResult ListWindow::myExcel(const QString &path)
{
    return lists::myExcel(this, sheetOf(m_desc, *m_model, m_totals), path);
}

// Inside an MDI subwindow its frame is closed; otherwise the window closes itself, and
// WA_DeleteOnClose deletes it.
void ListWindow::closeWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

} // namespace lists
