/*
 * Lookup dialogs that show a result the opener has already filled, and write the chosen row back
 * into that opener. The base shows the rows read-only, one whole row selectable, through a proxy
 * that colours the sorted column's title. FormShow loads the result, resets the sort, applies the
 * subclass layout and selects the first row. Enter or a double click leads to myLoad, deferred
 * through ui::later, and a title click toggles the sort. The item dialog first asks the opener
 * whether it refuses the item; the partner dialog fills the partner fields and, for receipts and
 * payments, the amount.
 */
#include "masterdata/frmfind.h"

#include "masterdata/records.h"
#include "platform/fitfigures.h"
#include "platform/msgbox.h"
#include "platform/tablemodel.h"
#include "shell/datamodule/dm.h"

#include <QFont>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Titles of the sorted column: red and bold ascending, blue and bold
// descending; every other title in the normal style.
class TitleStyles : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Both the old and the new title are announced, so the old one loses its colour and bold and
    // the new one gains them; a column of -1 announces nothing.
    void setSorted(int column, bool ascending)
    {
        const int old = m_column;
        m_column = column;
        m_ascending = ascending;
        if (old >= 0)
            emit headerDataChanged(Qt::Horizontal, old, old);
        if (column >= 0)
            emit headerDataChanged(Qt::Horizontal, column, column);
    }
    // Only the horizontal title equal to m_column is restyled, and only for its foreground and
    // font roles; every other request goes to the source model unchanged.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && section == m_column) {
            if (role == Qt::ForegroundRole)
                return QColor(m_ascending ? Qt::red : Qt::blue);
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                return f;
            }
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }

private:
    // -1 means no column is sorted, so headerData matches no title.
    int m_column = -1;
    bool m_ascending = true;
};

} // namespace

// ---- the common dialog ----

TfrmFindBase::TfrmFindBase(QWidget *owner) : forms::TDialog(owner), ADOQuery1(frmDM->ADOConnection1)
{
    // CustomizeWindowHint turns off the default buttons, so only the title bar and close button
    // remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui::fitFigures(DBGrid1);
    DataSource1 = new db::QueryModel(this);
    // The proxy sits between the query model and the view, so the title styling needs no change to
    // db::QueryModel.
    m_titles = new TitleStyles(this);
    m_titles->setSourceModel(DataSource1);
    DBGrid1->setModel(m_titles);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGrid1);

    // Filtered here, Enter and typed characters reach eventFilter before the grid acts on them.
    DBGrid1->installEventFilter(this);
    // A pick writes into the opener and closes the dialog: it runs once the
    // grid's key or mouse handling is over.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { ui::later(this, [this] { DBGrid1DblClick(); }); });
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { DBGrid1TitleClick(section); });
}

void TfrmFindBase::FormShow()
{
    DataSource1->setQuery(ADOQuery1);
    // The sort state resets on every show, so the first click on any title sorts ascending.
    m_sortColumn = -1;
    static_cast<TitleStyles *>(m_titles)->setSorted(-1, true);
    // The layout comes after setQuery because setWidths works over the loaded result's column
    // count.
    applyLayout();
    setCurrentRow(0);
}

void TfrmFindBase::setWidths(const QList<int> &widths, int hiddenFrom, int hiddenTo)
{
    for (int c = 0; c < DataSource1->columnCount(); ++c)
        DBGrid1->setColumnHidden(c, c >= hiddenFrom && c <= hiddenTo);
    // A width of 0 keeps the column's current width, and widths past the last column are ignored;
    // {0, 210, ...} leaves column 0 as it is.
    for (int i = 0; i < widths.size() && i < DataSource1->columnCount(); ++i)
        if (widths.at(i) > 0)
            DBGrid1->setColumnWidth(i, widths.at(i));
}

bool TfrmFindBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true keeps the grid from also acting on Enter; myLoad runs afterwards, not
        // inside this key event.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ui::later(this, [this] { myLoad(); });
            return true;
        }
        if (key->key() == Qt::Key_Escape)
            return false;   // the dialog closes
        // Any other character typed into the grid is dropped.
        if (!key->text().isEmpty() && key->text().at(0).isPrint())
            return true;
    }
    // Events of other objects, and other keys of the grid, go to the dialog's normal filtering.
    return QDialog::eventFilter(watched, event);
}

void TfrmFindBase::DBGrid1TitleClick(int column)
{
    if (column < 0 || column >= DataSource1->columnCount())
        return;
    // Only a second click on the column currently sorted ascending turns it descending. For column
    // 2: the first click gives ascending, the second descending, the third ascending again; a
    // click on another column always starts ascending.
    const bool ascending = !(m_sortColumn == column && m_sortAscending);
    m_sortColumn = column;
    m_sortAscending = ascending;
    DataSource1->sort(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    static_cast<TitleStyles *>(m_titles)->setSorted(column, ascending);
}

int TfrmFindBase::currentRow() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    // With rows loaded but no current cell yet, row 0 counts as current; -1 only for an empty
    // result, which myLoad treats as nothing to write.
    return i.isValid() ? i.row() : (DataSource1->rowCount() > 0 ? 0 : -1);
}

void TfrmFindBase::setCurrentRow(int row)
{
    if (row < 0 || row >= DataSource1->rowCount())
        return;
    int column = 0;
    // Moves to the first visible column but never past the last, so the index stays inside the
    // model even when every column is hidden.
    while (column < DataSource1->columnCount() - 1 && DBGrid1->isColumnHidden(column))
        ++column;
    DBGrid1->setCurrentIndex(m_titles->index(row, column));
}

// ---- materials and products ----

TfrmFindItem::TfrmFindItem(const md::ItemSide &side, QWidget *owner) : TfrmFindBase(owner), m_side(side)
{
    setObjectName(side.kind == md::ItemKind::Material ? QStringLiteral("frmFindCL") : QStringLiteral("frmFindSP"));
    resize(850, 300);
}

void TfrmFindItem::prepare(const md::ItemCaller &caller, md::LineGridTarget *opener)
{
    setWindowTitle(QStringLiteral("查找 ") + m_side.word);
    m_caller = caller;
    myFrom = QString::fromLatin1(caller.from);
    // get() returns null once the opener's QObject is destroyed, and always for an opener that is
    // not a QObject, so myLoad then writes nothing.
    m_opener.reset(opener);
}

void TfrmFindItem::applyLayout()
{
    DataSource1->setCaption(md::kAliasF3, m_side.f3Caption());
    DataSource1->setCaption(md::kAliasF4, m_side.f4Caption());
    // With the stock column the result has eight listed widths and column 8 hidden; without it,
    // seven widths and column 7 hidden.
    if (m_caller.listsStock)
        setWidths({0, 210, 100, 100, 60, 60, 60, 100}, 8, 8);
    else
        setWidths({0, 210, 100, 100, 60, 60, 160}, 7, 7);
}

void TfrmFindItem::myLoad()
{
    const int row = currentRow();
    md::LineGridTarget *target = m_opener.get();
    // An empty result or a vanished opener writes nothing, but the dialog still closes below.
    if (row >= 0 && target) {
        ui::guarded(this, [&] {
            const md::PickedItem item = md::pickItem(m_side, *DataSource1, row);
            const md::Grid grid = m_caller.grid;
            const int line = target->currentRow(grid);
            // The refusal is asked before anything is written, so a refused item leaves the line
            // untouched except for its cleared code cell.
            if (const auto refused = target->refusesItem(grid, line, item.price)) {
                // A total the form could not keep: nothing is written, the
                // text typed goes, and the clerk is back where he typed it.
                target->setCell(grid, md::col::Code, line, QString());
                target->focusCell(grid, md::col::Code, line);
                throw ui::Refusal(*refused);
            }
            // The line is written before picked is called with the item's ID.
            md::writeItemLine(*target, grid, line, item, m_caller.stockFigure);
            md::picked(*target, grid, item.id);
        });
    }
    accept();
}

// ---- partners ----

TfrmFindUnits::TfrmFindUnits(QWidget *owner) : TfrmFindBase(owner)
{
    setObjectName(QStringLiteral("frmFindUnits"));
    resize(900, 300);
}

void TfrmFindUnits::prepare(const md::PartnerCaller &caller, md::PartnerTarget *opener)
{
    m_caller = caller;
    myFrom = QString::fromLatin1(caller.from);
    setWindowTitle(caller.sideWord() + QStringLiteral(" 查找"));
    m_opener.reset(opener);
}

void TfrmFindUnits::applyLayout()
{
    // The five widths cover 单位名称 to 备注; columns 5 to 7 (ID, theYS, theYF) stay hidden but remain
    // readable by alias.
    setWidths({200, 100, 160, 200, 180}, 5, 7);
}

void TfrmFindUnits::myLoad()
{
    const int row = currentRow();
    md::PartnerTarget *target = m_opener.get();
    if (row >= 0 && target) {
        ui::guarded(this, [&] {
            // Reads the cell of the chosen row by its result alias, so the column order shown does
            // not matter.
            auto f = [&](const char *alias) { return DataSource1->text(row, QString::fromUtf8(alias)); };
            // The receipt takes the customer's receivable, the payment the
            // supplier's payable.
            if (m_caller.amountBox)
                target->setPartnerText(md::PartnerEdit::Edit7,
                                       f(m_caller.side == reg::Partner::Supplier ? "theYF" : "theYS"));
            md::writePartner(*target, m_caller, f("ID"), f("单位名称"), f("联系人"), f("联系电话"), f("联系地址"));
        });
    }
    accept();
}
