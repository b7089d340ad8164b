#include "documents/manage/productionlists.h"

#include "documents/lineverbs.h"
#include "documents/manage/tradelists.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/runtime.h"

#include <QTableView>

QPointer<TfrmSC_M> frmSC_M;

namespace lists {

namespace {

CopyOpener &copyOpener()
{
    static CopyOpener o;
    return o;
}

ListDesc production(bool manage)
{
    const reg::DocType &t = reg::get(reg::Doc::SC);
    const QString h = QString::fromLatin1(t.header);
    ListDesc d;
    d.docCode = QString::fromLatin1(t.code);
    d.titleSort = true;
    d.list.columns = {
        col("theNum", h + ".theNum", "单号"),
        col("myDate", h + ".myDate", "生产日期", 0, Text),
        col("CLCK", h + ".CLCK", "材料仓库"),
        col("SPCK", h + ".SPCK", "商品仓库"),
        col("theJSR", h + ".theJSR", "经手人"),
        col("CLCount", h + ".CLCount", "材料数量", 70),
        col("CLMoney", h + ".CLMoney", "材料金额", 70),
        col("SPCount", h + ".SPCount", "商品数量", 70),
        col("SPMoney", h + ".SPMoney", "商品金额", 70),
        col("Remark", h + ".Remark", "备注", 130),
    };
    d.list.columns << entryColumns(h);
    liveDocuments(d.list, h, h);
    d.totals = {{"CLCount", {}}, {"CLMoney", {}}, {"SPCount", {}}, {"SPMoney", {}}};

    d.filters = {
        pair("单        号", Input::Edit, {h + ".theNum"}, 0, 1),
        pair("生产日期", Input::DateRange, {h + ".myDate"}, 1, 2),
        lookupPair("材料仓库", h + ".CLCK", dm::Lookup::SW_CL, 3, 3),
        lookupPair("商品仓库", h + ".SPCK", dm::Lookup::SW_SP, 4, 4),
        lookupPair("经  手  人", h + ".theJSR", dm::Lookup::Worker, 5, 5),
        pair("备        注", Input::Edit, {h + ".Remark"}, 6, 6),
    };

    for (int i = 0; i < 2; ++i) {
        LineGrid g = itemLines(t.lines[i], lineSide(t, i), manage);
        g.height = 90;
        d.lines << g;
    }
    return d;
}

md::FilledLine copied(const GridModel &m, int r)
{
    auto t = [&](const char *alias) { return m.text(r, QString::fromLatin1(alias)); };
    return {t("itemNum"), t("itemName"), t("theF3"), t("theF4"), t("theUnit"), t("thePrice"), t("theCount"),
            t("theMoney"), t("theID")};
}

} // namespace

ListDesc productionList()
{
    return production(false);
}

ListDesc productionManage()
{
    ListDesc d = manageWindow(production(true), QStringLiteral("生产管理"),
                              {printItem(), separator("N3"),
                               {QStringLiteral("C1"), QStringLiteral("复制 &C"),
                                [](ListWindow &w) {
                                    if (auto *m = qobject_cast<TfrmSC_M *>(&w))
                                        m->C1Click();
                                }},
                               separator("N2"), deleteItem()});
    d.lines[0].popup = {{QStringLiteral("D2"), QStringLiteral("删除 &D"), [](ListWindow &w) {
                             if (auto *m = qobject_cast<TfrmSC_M *>(&w))
                                 m->D2Click();
                         }}};
    d.lines[1].popup = {{QStringLiteral("D3"), QStringLiteral("删除 &D"), [](ListWindow &w) {
                             if (auto *m = qobject_cast<TfrmSC_M *>(&w))
                                 m->D3Click();
                         }}};
    return d;
}

ListDesc productionQuery()
{
    return queryWindow(production(false), QStringLiteral("生产查询"), QStringLiteral("生产表"));
}

void setCopyOpener(CopyOpener opener)
{
    copyOpener() = std::move(opener);
}

} // namespace lists

TfrmSC_M::TfrmSC_M(QWidget *owner) : DocListWindow(lists::productionManage(), owner) {}

void TfrmSC_M::C1Click()
{
    // No right is tested: the copy writes nothing until the entry form saves.
    if (!hasRows() || !lists::copyOpener())
        return;
    // A production deleted by another copy since the 查询 is named, and no
    // form opens.
    if (!lists::stillLive(*this, current(desc().numberColumn)))
        return;
    lists::ProductionCopy c;
    c.window = this;
    for (int r = 0; r < lineModel(0)->rowCount(); ++r)
        c.materials << lists::copied(*lineModel(0), r);
    for (int r = 0; r < lineModel(1)->rowCount(); ++r)
        c.products << lists::copied(*lineModel(1), r);
    lists::copyOpener()(c);
    if (!c.window.isNull())
        myRef();
}

void TfrmSC_M::D2Click()
{
    deleteLine(0);
}

void TfrmSC_M::D3Click()
{
    deleteLine(1);
}

void TfrmSC_M::deleteLine(int grid)
{
    // A production keeps at least one line of each kind.
    const lists::GridModel *m = lineModel(grid);
    if (m->rowCount() <= 1 || !rt.mayDelete())
        return;
    if (!ui::ask(this, lists::kDeleteCaption, lists::kDeleteQuestion, false))
        return;
    const int row = qBound(0, lineGrid(grid)->currentIndex().row(), m->rowCount() - 1);
    const qint64 id = m->text(row, QStringLiteral("ID")).toLongLong();
    // The verb reads the line's own production again inside the action: its
    // warehouse, whatever header row is current, and whether it is live.
    if (!dm::runAction(this, [&] { docs::removeProductionLine(docs::ProductionSide(grid), id); }))
        return;
    myRef();
}
