/*
 * Shows the order progress window: each progress row of the live product orders, with the order's
 * customer, dates and amounts. From a row it opens the material or product lines of the linked
 * document, or deletes the row. orderProgress describes the list. progressDoc and progressLines
 * map a row's type word to its document type and line table. ProgressRow carries a row's keys and
 * checks that the order, the linked document and the row still exist before either action.
 * TfrmDD_JD_Lines shows one document's lines, loaded in FormShow from the myType and myTNum set
 * before it is shown.
 */
#include "documents/detail/dd_jd.h"

#include "documents/entry/refused.h"
#include "documents/lineverbs.h"
#include "documents/manage/actions.h"
#include "documents/manage/listpieces.h"
#include "documents/settlement.h"
#include "platform/db.h"
#include "platform/fitfigures.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

QPointer<TfrmDD_JD> frmDD_JD;
QPointer<TfrmDD_JD_CL> frmDD_JD_CL;
QPointer<TfrmDD_JD_SP> frmDD_JD_SP;

namespace detail {

namespace {

// The action calls `slot` only when the window is a TfrmDD_JD; from any other window the item does
// nothing.
lists::PopupItem item(const char *name, const char *caption, void (TfrmDD_JD::*slot)())
{
    return {QString::fromLatin1(name), QString::fromUtf8(caption), [slot](lists::ListWindow &w) {
                if (auto *jd = qobject_cast<TfrmDD_JD *>(&w))
                    (jd->*slot)();
            }};
}

} // namespace

lists::ListDesc orderProgress()
{
    lists::ListDesc d;
    d.caption = QStringLiteral("商品订单进度");
    d.buttons = lists::Buttons::Query;
    d.titleSort = true;
    d.hint = lists::kPopupHint;
    d.exportDesc.title = QStringLiteral("商品订单进度表");
    d.list.columns = {
        lists::col("theNum", "UDD_P.theNum", "单号"),
        lists::col("myDate", "UDD.myDate", "订单日期", 0, lists::Text),
        lists::col("theName", "SUnits.theName", "客户", 140),
        lists::col("JHDate", "UDD.JHDate", "交货日期", 0, lists::Text),
        lists::col("theJSR", "UDD.theJSR", "经手人"),
        lists::col("theType", "UDD_P.theType", "进度类型"),
        lists::col("theTNum", "UDD_P.theTNum", "进度单号"),
        lists::col("pDate", "UDD_P.myDate", "进度日期", 0, lists::Text),
        lists::col("pJSR", "UDD_P.theJSR", "进度经手人"),
        lists::col("CLCount", "UDD_P.CLCount", "材料数量", 70),
        lists::col("CLMoney", "UDD_P.CLMoney", "材料金额", 70),
        lists::col("SPCount", "UDD_P.SPCount", "商品数量", 70),
        lists::col("SPMoney", "UDD_P.SPMoney", "商品金额", 70),
        lists::col("ID", "UDD_P.ID", "ID", 0, lists::Hidden),
    };
    // Inner joins leave out a progress row whose order or customer row is missing.
    d.list.from = QStringLiteral("UDD_P INNER JOIN UDD ON UDD_P.theNum = UDD.theNum "
                                 "INNER JOIN SUnits ON UDD.UID = SUnits.ID");
    // Only rows of orders not marked deleted are listed; whether the linked document is deleted is
    // not checked here.
    d.list.where = QStringLiteral("UDD.theDel = '否'");
    d.list.orderBy = QStringLiteral("UDD_P.ID DESC");   // newest progress row first
    d.list.keyTable = QStringLiteral("UDD_P");
    d.totals = {{"CLCount", {}}, {"CLMoney", {}}, {"SPCount", {}}, {"SPMoney", {}}};

    lists::Filter orderDates = lists::pair("订单日期", lists::Input::DateRange, {"UDD.myDate"}, 1, 2);
    lists::Filter due = lists::pair("交货日期", lists::Input::Date, {"UDD.JHDate"}, 5, 7);
    due.toDays = 7;
    d.filters = {
        manage::placed(lists::pair("单        号", lists::Input::Edit, {"UDD_P.theNum"}), 0, 1),
        orderDates,
        manage::placed(lists::pair("客        户", lists::Input::Edit, {"SUnits.theName", "SUnits.thePY"}), 4, 3),
        due,
        // The order's handler, not the linked document's.
        lists::lookupPair("经  手  人", "UDD.theJSR", dm::Lookup::Worker, 6, 8),
    };
    // The two lines items reach openLines through item(); the delete item comes from
    // manage::deleteItem.
    d.popup = {item("N2", "材料明细 &C", &TfrmDD_JD::N2Click), item("S1", "商品明细 &S", &TfrmDD_JD::S1Click),
               lists::separator("N1"), manage::deleteItem()};
    return d;
}

} // namespace detail

// Returns the first document type whose progress word equals the row's type, or null when none
// does.
const reg::DocType *progressDoc(const QString &type)
{
    // "材料采购" is written by no entry form; it reads as a purchase.
    const QString word = type == QStringLiteral("材料采购") ? QStringLiteral("采购") : type;
    for (const reg::DocType &t : reg::docTypes())
        if (t.progressWord && word == reg::qs(t.progressWord))
            return &t;
    return nullptr;
}

const char *progressLines(const QString &type, reg::Side side)
{
    const reg::DocType *t = progressDoc(type);
    if (!t)
        return nullptr;
    // For example, a type whose progress covers only products gives null for the material side, so
    // N2Click on its row opens nothing.
    const bool covers = t->progress == reg::Progress::Both
                        || (t->progress == reg::Progress::Material && side == reg::Side::Material)
                        || (t->progress == reg::Progress::Product && side == reg::Side::Product);
    if (!covers)
        return nullptr;
    // The first line table of the type whose side matches is returned; a type with no table on
    // that side gives null.
    for (int i = 0; i < 2; ++i)
        if (t->lines[i] && manage::lineSide(*t, i) == side)
            return t->lines[i];
    return nullptr;
}

QString ProgressRow::goneText() const
{
    // This reads as the order document's name, the order number, 的, the type, 进度, the linked
    // number and 已删除！.
    return reg::qs(reg::get(reg::Doc::DD).name) + QLatin1Char(' ') + order + QStringLiteral(" 的") + type
           + QStringLiteral("进度 ") + tnum + QStringLiteral(" 已删除！");
}

void ProgressRow::requireLive(db::Connection &conn) const
{
    // The order is checked first, then the linked document when its type is known, and only then
    // the progress row itself.
    entry::told([&] {
        docs::liveHeader(conn, reg::get(reg::Doc::DD), order, QStringLiteral("theNum"), {});
        if (const reg::DocType *t = progressDoc(type))
            docs::liveHeader(conn, *t, tnum, QStringLiteral("theNum"), {});
    });
    const QString sql = QStringLiteral("SELECT ID FROM UDD_P WHERE (ID = ?)");
    // A missing row is refused with goneText, the same words whether the check runs at a click or
    // inside the delete action.
    if (db::Query(conn).open(sql, {id}).isEmpty())
        throw ui::Refusal(goneText());
}

TfrmDD_JD::TfrmDD_JD(QWidget *owner) : ListWindow(detail::orderProgress(), owner) {}

void TfrmDD_JD::N2Click()
{
    openLines(reg::Side::Material);
}

void TfrmDD_JD::S1Click()
{
    openLines(reg::Side::Product);
}

ProgressRow TfrmDD_JD::currentProgress() const
{
    return {current(QStringLiteral("ID")).toLongLong(), current(QStringLiteral("theNum")),
            current(QStringLiteral("theType")), current(QStringLiteral("theTNum"))};
}

bool TfrmDD_JD::stillLive(const ProgressRow &r)
{
    // The result tells whether requireLive passed; a refusal is dealt with by ui::guarded.
    return ui::guarded(this, [&] { r.requireLive(frmDM->ADOConnection1); });
}

void TfrmDD_JD::openLines(reg::Side side)
{
    if (!hasRows())
        return;
    const ProgressRow r = currentProgress();
    // A type with no line table on this side opens nothing and shows no message.
    if (!progressLines(r.type, side))
        return;
    // A row whose order, linked document or the row itself another copy
    // deleted since the 查询 is named, and no list opens.
    if (!stillLive(r))
        return;
    const bool material = side == reg::Side::Material;
    TfrmDD_JD_Lines *list = nullptr;
    // The dialog is owned by this window, and the matching global pointer is set to it.
    if (material)
        list = frmDD_JD_CL = new TfrmDD_JD_CL(this);
    else
        list = frmDD_JD_SP = new TfrmDD_JD_SP(this);
    list->setWindowTitle(r.type + (material ? QStringLiteral(" 材料明细") : QStringLiteral(" 商品明细")));
    list->myType = r.type;
    list->myTNum = r.tnum;
    forms::showDialog(list);
}

void TfrmDD_JD::D1Click()
{
    // Nothing happens without a row or without the run's permission to delete.
    if (!hasRows() || !rt.mayDelete())
        return;
    const ProgressRow r = currentProgress();
    if (!stillLive(r))
        return;
    if (!ui::ask(this, lists::kDeleteCaption, lists::kDeleteQuestion, false))
        return;
    // Read again inside the action: what another copy deleted while the
    // question was open is named in the same words once it has ended.
    if (!dm::runAction(this, [&](db::Connection &conn) {
            r.requireLive(conn);
            docs::removeProgressRow(conn, r.id);
        }))
        return;
    // The list is queried again, so the deleted row goes away and the totals follow.
    myRef();
}

TfrmDD_JD_Lines::TfrmDD_JD_Lines(reg::Side side, QWidget *owner) : forms::TDialog(owner), m_side(side)
{
    // The object name follows the side, so each side's dialog keeps its own name.
    setObjectName(side == reg::Side::Material ? QStringLiteral("frmDD_JD_CL") : QStringLiteral("frmDD_JD_SP"));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    resize(990, 300);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);
    m_model = new lists::LoadedRows(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setToolTip(lists::kPopupHint);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    ui::fitFigures(DBGrid1);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(DBGrid1);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmDD_JD_Lines::DBGrid1TitleClick);
}

void TfrmDD_JD_Lines::FormShow()
{
    // The lines stored under the number, whether the document or its items
    // are marked deleted or not.
    const char *table = progressLines(myType, m_side);
    if (!table)
        return;
    ui::guarded(this, [&] {
        const lists::LineGrid g = manage::itemLines(table, m_side);
        // The condition text is empty, and myTNum is passed as the one parameter of the line
        // select from itemLines.
        lists::runList(frmDM->ADOConnection1, g.select, lists::Where{QString(), {myTNum}}, *m_model);
        for (const lists::Column &c : g.select.columns) {
            const int i = m_model->columnIndex(c.alias);
            // Hidden flags and widths are applied by alias after each load, since the model's
            // columns are known only then.
            DBGrid1->setColumnHidden(i, c.flags & lists::Hidden);
            if (c.width > 0)
                DBGrid1->setColumnWidth(i, c.width);
        }
    });
}

void TfrmDD_JD_Lines::DBGrid1TitleClick(int column)
{
    // A header index outside the model's columns is ignored.
    if (column < 0 || column >= m_model->columnCount())
        return;
    // Clicking the column that is sorted ascending sorts it descending; any other click sorts
    // ascending. Clicking column 2 three times gives ascending, descending, then ascending.
    const bool asc = !(m_sortCol == column && m_sortAsc);
    m_model->sort(column, asc ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_model->setSortIndicator(column, asc ? lists::GridModel::SortIndicator::Ascending : lists::GridModel::SortIndicator::Descending);
    m_sortCol = column;
    m_sortAsc = asc;
}
