/*
 * Builds and runs the material and product stock reports. stockReport turns a Side into a list
 * description, which StockReport hands to lists::ListWindow. The description joins the stock table
 * to its item table, keeps live items only and lists the newest rows first. It also sums count and
 * money and sets up the filters and the popup menu. Each of the three popup actions works on the
 * current row: it first checks through whyGone that the row and its item still exist, then opens
 * the correction dialog, deletes the row inside an action, or opens the item's flow log. showOwned
 * places such child windows in the opener's MDI area if there is one, and otherwise makes them
 * top-level windows.
 */
#include "reports/stockreport.h"

#include "lists/listwindow.h"
#include "lists/filterpanel.h"
#include "platform/msgbox.h"
#include "reports/flowlogs.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpressionValidator>
#include <stdexcept>

// The report of each side opened last. M1Click also refreshes it after a correction.
QPointer<TfrmKC_CL> frmKC_CL;
QPointer<TfrmKC_SP> frmKC_SP;

namespace stock {

namespace {

using lists::Column;
using lists::Filter;
using lists::Input;

using lists::lookupPair;
using lists::pair;

// A column with its sheet width in characters (-1 the default).
Column sheetCol(const QString &alias, const QString &expr, const QString &caption, int width, int flags,
                double sheetWidth = -1)
{
    Column c = lists::col(alias, expr, caption, width, flags);
    c.sheetWidth = sheetWidth;
    return c;
}

Filter compare(const QString &caption, const QString &column, const QString &op, int place)
{
    // A single-edit filter carrying a comparison operator; used for 库存小于 ("<") and 库存大于 (">") on
    // the stock count.
    Filter f = pair(caption, Input::Edit, {column}, place);
    f.op = op;
    return f;
}

// Wraps a StockReport member as a popup callback on any ListWindow; qobject_cast makes it do
// nothing on a window that is not a StockReport.
template <class Action>
lists::PopupItem popupItem(const char *name, const char *caption, Action action)
{
    return {QString::fromLatin1(name), QString::fromUtf8(caption), [action](lists::ListWindow &w) {
                if (auto *r = qobject_cast<StockReport *>(&w))
                    (r->*action)();
            }};
}

} // namespace

lists::ListDesc stockReport(Side side)
{
    const SideInfo &s = info(side);
    const bool material = side == Side::Material;
    const QString item = QString::fromLatin1(s.itemTable), kc = QString::fromLatin1(s.stockTable),
                  key = QString::fromLatin1(s.key), word = QString::fromUtf8(s.word);
    // The captions of the two attribute columns and their filters differ between the two sides.
    const QString f3 = material ? rt.theCLF3 : rt.theSPF3;
    const QString f4 = material ? rt.theCLF4 : rt.theSPF4;

    lists::ListDesc d;
    d.caption = word + QStringLiteral("库存报表");
    d.buttons = lists::Buttons::Query;
    d.titleSort = true;
    d.hint = lists::kPopupHint;
    d.exportDesc.title = d.caption;
    // Widths in pixels on screen, in characters on the sheet; the value is
    // not exported, the keys neither shown nor exported.
    d.list.columns = {
        sheetCol("theCK", kc + ".theCK", word + "仓库", 0, 0, 10),
        sheetCol("itemType", item + ".theType", word + "分类", 0, 0, 10),
        sheetCol("itemNum", item + ".theNum", word + "编号", 0, lists::Text, 10),
        sheetCol("itemName", item + ".theName", word + "名称", 200, 0, 28),
        sheetCol("theF3", item + ".theF3", f3, 0, 0, 10),
        sheetCol("theF4", item + ".theF4", f4, 0, 0, 10),
        sheetCol("theUnit", item + ".theUnit", "单位", 80, 0, 8),
        sheetCol("thePrice", item + ".thePrice", "单价", 80, 0, 8),
        sheetCol("theCount", kc + ".theCount", "库存数量", 80, 0, 8),
        sheetCol("theMoney", item + ".thePrice * " + kc + ".theCount", "库存金额", 80, lists::NoExport),
        sheetCol("Remark", item + ".Remark", "备注", 200, 0, 8),
        sheetCol(key, kc + "." + key, key, 0, lists::Hidden),
        sheetCol("ID", kc + ".ID", "ID", 0, lists::Hidden),
    };
    // The inner join drops stock rows whose item row is missing; the where clause then drops items
    // marked deleted.
    d.list.from = kc + " INNER JOIN " + item + " ON " + item + ".ID = " + kc + "." + key;
    d.list.where = item + ".theDel = '否'";
    d.list.orderBy = kc + ".ID DESC";   // the newest stock rows first
    d.list.keyTable = kc;
    d.totals = {{"theCount", {}}, {"theMoney", {}}};

    // Each choice appends its own clause: "大于零" keeps counts above 0, "等于零" keeps counts of
    // exactly 0.
    Filter count = pair("库存数量", Input::Choice, {}, 10);
    count.choices = {{QStringLiteral("大于零"), " AND (" + kc + ".theCount > 0) "},
                     {QStringLiteral("等于零"), " AND (" + kc + ".theCount = 0) "}};
    // In the order of their clauses; `place` lays them out as warehouse,
    // category, code, below / name, attributes, above / unit, remark, count.
    d.filters = {
        lookupPair(word + "分类", item + ".theType", material ? dm::Lookup::ST_CL : dm::Lookup::ST_SP, 1),
        pair(word + "编号", Input::Edit, {item + ".theNum"}, 2),
        pair(word + "名称", Input::Edit, {item + ".theName", item + ".thePY"}, 4),
        pair(f3, Input::Edit, {item + ".theF3"}, 5),
        pair(f4, Input::Edit, {item + ".theF4"}, 6),
        lookupPair("单        位", item + ".theUnit", material ? dm::Lookup::SU_CL : dm::Lookup::SU_SP, 8),
        pair("备        注", Input::Edit, {item + ".Remark"}, 9),
        lookupPair(word + "仓库", kc + ".theCK", material ? dm::Lookup::SW_CL : dm::Lookup::SW_SP, 0),
        count,
        compare("库存小于", kc + ".theCount", "<", 3),
        compare("库存大于", kc + ".theCount", ">", 7),
    };
    // The object names M1, D1 and L1 match the slot names the popup calls; N1 and N2 are the
    // separators between them.
    d.popup = {
        popupItem("M1", "修改库存数量 &M", &StockReport::M1Click),
        lists::separator(QStringLiteral("N1")),
        popupItem("D1", "删除库存 &D", &StockReport::D1Click),
        lists::separator(QStringLiteral("N2")),
        popupItem("L1", "查看流动日志 &L", &StockReport::L1Click),
    };
    return d;
}

StockReport::StockReport(Side side, QWidget *owner) : ListWindow(stockReport(side), owner), m_side(side)
{
    // The two number edits take digits and "." only.
    for (int i : {kBelow, kAbove})
        panel()->edit(i)->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), panel()->edit(i)));

    // Button 0 is 大于零 and button 1 is 等于零, in the order of count.choices.
    QButtonGroup *choices = panel()->choices(kCountChoice);
    choices->button(0)->setObjectName(QStringLiteral("RadioButton1"));
    choices->button(1)->setObjectName(QStringLiteral("RadioButton2"));
    // A new choice ticks the box and lists; the choice already made does
    // nothing, not even tick the box, so the panel's own tick is replaced.
    disconnect(choices, &QButtonGroup::idClicked, panel(), nullptr);
    connect(choices, &QButtonGroup::idClicked, this, &StockReport::choiceClicked);
    // Clicking the count box itself lists again at once, both when ticking and when unticking it.
    connect(panel()->checkBox(kCountChoice), &QCheckBox::clicked, this, [this] { BitBtn1Click(); });
}

void StockReport::prepareQuery()
{
    // Only ticked 库存小于 and 库存大于 boxes are checked. A ticked box with an empty edit throws
    // "库存小于：“”不是有效的数值", built from the box caption and the text.
    for (int i : {kBelow, kAbove}) {
        if (!panel()->checkBox(i)->isChecked())
            continue;
        const QString text = panel()->edit(i)->text();
        double v = 0;
        if (text.trimmed().isEmpty() || !dm::parseNum(text, &v))
            throw std::runtime_error(QStringLiteral("%1：“%2”不是有效的数值")
                                         .arg(panel()->checkBox(i)->text(), text)
                                         .toStdString());
    }
}

void StockReport::choiceClicked(int id)
{
    if (id == m_choice)
        return;   // the choice already made
    m_choice = id;
    panel()->checkBox(kCountChoice)->setChecked(true);
    BitBtn1Click();
}

void StockReport::RadioButton1Click()
{
    // Clicks the button rather than calling choiceClicked, so it takes the same path as a user's
    // click.
    panel()->choices(kCountChoice)->button(0)->click();
}

void StockReport::RadioButton2Click()
{
    panel()->choices(kCountChoice)->button(1)->click();
}

StockRow StockReport::currentStock() const
{
    // The fields are in StockRow order: side, row ID, warehouse, item key, code, name.
    return {m_side,
            current(QStringLiteral("ID")).toLongLong(),
            current(QStringLiteral("theCK")),
            current(QString::fromLatin1(info(m_side).key)).toLongLong(),
            current(QStringLiteral("itemNum")),
            current(QStringLiteral("itemName"))};
}

bool StockReport::stillLive(const StockRow &row)
{
    // False when requireLive refuses. The check runs on the data module's connection, outside any
    // action.
    return ui::guarded(this, [&] { requireLive(frmDM->ADOConnection1, row); });
}

// Each action names a stock row, or its item, that another copy deleted
// since the 查询, and does nothing else.

void StockReport::M1Click()
{
    // Nothing happens on an empty list, when rt.mayModify() is false, or for a row or item that is
    // already gone.
    if (!hasRows() || !rt.mayModify() || !stillLive(currentStock()))
        return;
    // The dialog is parented to the report and takes its fields from the current row as the report
    // last read it.
    auto *d = new TfrmKC_M(this);
    frmKC_M = d;
    d->myTitle = QString::fromUtf8(info(m_side).title);
    d->myCK = current(QStringLiteral("theCK"));
    d->myItemID = current(QString::fromLatin1(info(m_side).key));
    d->myCount = current(QStringLiteral("theCount"));
    d->myItemNum = current(QStringLiteral("itemNum"));
    d->myItemName = current(QStringLiteral("itemName"));
    d->myPrice = current(QStringLiteral("thePrice"));
    // The report that opened the dialog and the report of its kind opened
    // last, if they still exist, show the count as saved.
    connect(d, &TfrmKC_M::rowChanged, this, [this] {
        // The opener comes first; the side's last report is added only when it is a different
        // window, so no report is read twice.
        QList<lists::ListWindow *> reports{this};
        lists::ListWindow *last = m_side == Side::Product ? static_cast<lists::ListWindow *>(frmKC_SP.data())
                                                          : static_cast<lists::ListWindow *>(frmKC_CL.data());
        if (last && !reports.contains(last))
            reports << last;
        for (lists::ListWindow *r : reports)
            r->myRef();
    });
    forms::showDialog(d);
}

void StockReport::D1Click()
{
    if (!hasRows() || !rt.mayDelete())
        return;
    // The row is taken once, before the question, and the same values are used for the recheck and
    // the delete.
    const StockRow row = currentStock();
    if (!stillLive(row))
        return;
    if (!ui::ask(this, lists::kDeleteCaption, lists::kDeleteQuestion, false))
        return;
    // Read again inside the action: a row deleted while the question was
    // open is named in the same words once the action has ended.
    if (!dm::runAction(this, [&](db::Connection &conn) {
            requireLive(conn, row);
            // removeRow's count is not checked; requireLive has already refused if the row
            // disappeared meanwhile.
            removeRow(conn, m_side, row.id);
        }))
        return;
    myRef();
}

void StockReport::L1Click()
{
    if (!hasRows() || !stillLive(currentStock()))
        return;
    // The hidden key column holds the item's ID, so the log lists every flow of that item, not
    // just of this warehouse's row.
    const qint64 id = current(QString::fromLatin1(info(m_side).key)).toLongLong();
    reports::LogWindow *log = nullptr;
    if (m_side == Side::Material) {
        auto *w = new TfrmCL_List(this);
        frmCL_List = w;
        log = w;
    } else {
        auto *w = new TfrmSP_List(this);
        frmSP_List = w;
        log = w;
    }
    log->setMyWhere(reports::itemLogFilter(m_side == Side::Material ? reports::Log::Material : reports::Log::Product, id));
    log->myRef();
    showOwned(this, log);
}

void showOwned(QWidget *opener, QWidget *window)
{
    QMdiArea *area = nullptr;
    // Walks up from the opener to the first enclosing QMdiSubWindow to find its MDI area.
    for (QWidget *p = opener; p && !area; p = p->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p))
            area = sub->mdiArea();
    if (area) {
        QMdiSubWindow *sub = forms::showWindow(area, window);
        // The sub-window is deleted when the opener is destroyed, so a log does not outlive its
        // report.
        QObject::connect(opener, &QObject::destroyed, sub, &QObject::deleteLater);
        return;
    }
    // Without an MDI area the window is a top-level window owned by the opener: it is deleted when
    // closed, or with the opener.
    window->setParent(opener, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace stock

// The two report classes only fix the side; everything else comes from StockReport.
TfrmKC_CL::TfrmKC_CL(QWidget *owner) : StockReport(stock::Side::Material, owner) {}
TfrmKC_SP::TfrmKC_SP(QWidget *owner) : StockReport(stock::Side::Product, owner) {}
