#include "documents/manage/productionlists.h"

#include "documents/entry/refused.h"
#include "documents/lineverbs.h"
#include "documents/manage/listpieces.h"
#include "documents/settlement.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <QTableView>

QPointer<TfrmSC_M> frmSC_M;

namespace manage {

namespace {

FillOpener &fillOpener()
{
    static FillOpener o;
    return o;
}

lists::ListDesc production(bool manage)
{
    const reg::DocType &t = reg::get(reg::Doc::SC);
    const QString h = QString::fromLatin1(t.header);
    lists::ListDesc d;
    d.docCode = QString::fromLatin1(t.code);
    d.titleSort = true;
    d.list.columns = {
        lists::col("theNum", h + ".theNum", "单号"),
        lists::col("myDate", h + ".myDate", "生产日期", 0, lists::Text),
        lists::col("CLCK", h + ".CLCK", "材料仓库"),
        lists::col("SPCK", h + ".SPCK", "商品仓库"),
        lists::col("theJSR", h + ".theJSR", "经手人"),
        lists::col("CLCount", h + ".CLCount", "材料数量", 70),
        lists::col("CLMoney", h + ".CLMoney", "材料金额", 70),
        lists::col("SPCount", h + ".SPCount", "商品数量", 70),
        lists::col("SPMoney", h + ".SPMoney", "商品金额", 70),
        lists::col("Remark", h + ".Remark", "备注", 130),
    };
    d.list.columns << entryColumns(h);
    liveDocuments(d.list, h, h);
    d.totals = {{"CLCount", {}}, {"CLMoney", {}}, {"SPCount", {}}, {"SPMoney", {}}};

    d.filters = {
        lists::pair("单        号", lists::Input::Edit, {h + ".theNum"}, 0, 1),
        lists::pair("生产日期", lists::Input::DateRange, {h + ".myDate"}, 1, 2),
        lists::lookupPair("材料仓库", h + ".CLCK", dm::Lookup::SW_CL, 3, 3),
        lists::lookupPair("商品仓库", h + ".SPCK", dm::Lookup::SW_SP, 4, 4),
        lists::lookupPair("经  手  人", h + ".theJSR", dm::Lookup::Worker, 5, 5),
        lists::pair("备        注", lists::Input::Edit, {h + ".Remark"}, 6, 6),
    };

    for (int i = 0; i < 2; ++i) {
        lists::LineGrid g = itemLines(t.lines[i], lineSide(t, i), manage);
        g.height = 90;
        d.lines << g;
    }
    return d;
}

} // namespace

QString deletedLineText(docs::ProductionSide side, const QString &number, const QString &code, const QString &name)
{
    const QString word = side == docs::ProductionSide::Materials ? QStringLiteral("材料") : QStringLiteral("商品");
    return reg::qs(reg::get(reg::Doc::SC).name) + QLatin1Char(' ') + number + QStringLiteral(" 的") + word
           + QLatin1Char(' ') + code + QLatin1Char(' ') + name + QStringLiteral(" 已删除！");
}

bool lineDeletable(db::Connection &conn, docs::ProductionSide side, qint64 lineId, const QString &number,
                   const QString &lineGone)
{
    const reg::DocType &t = reg::get(reg::Doc::SC);
    entry::told([&] { docs::liveHeader(conn, t, number, QStringLiteral("theNum"), {}); });
    // The production's lines of that kind, and whether the line is one of them.
    const QString sql = QStringLiteral("SELECT COUNT(*), COALESCE(SUM(ID = ?), 0) FROM %1 WHERE (theNum = ?)")
                            .arg(QString::fromLatin1(t.lines[int(side)]));
    db::Query q(conn);
    q.open(sql, {lineId, number});
    if (q.value(0, 1).toInt() == 0)
        throw ui::Refusal(lineGone);
    return q.value(0, 0).toInt() > 1;
}

namespace {

// Row `r` of a line grid as a line of the entry form.
md::FilledLine shownLine(const lists::GridModel &m, int r)
{
    auto t = [&](const char *alias) { return m.text(r, QString::fromLatin1(alias)); };
    return {t("itemNum"), t("itemName"), t("theF3"), t("theF4"), t("theUnit"), t("thePrice"), t("theCount"),
            t("theMoney"), t("theID")};
}

} // namespace

lists::ListDesc productionManage()
{
    lists::ListDesc d = manageWindow(production(true), QStringLiteral("生产管理"),
                              {printItem(), lists::separator("N3"),
                               {QStringLiteral("C1"), QStringLiteral("复制 &C"),
                                [](lists::ListWindow &w) {
                                    if (auto *m = qobject_cast<TfrmSC_M *>(&w))
                                        m->C1Click();
                                }},
                               lists::separator("N2"), deleteItem()});
    d.lines[0].popup = {{QStringLiteral("D2"), QStringLiteral("删除 &D"), [](lists::ListWindow &w) {
                             if (auto *m = qobject_cast<TfrmSC_M *>(&w))
                                 m->D2Click();
                         }}};
    d.lines[1].popup = {{QStringLiteral("D3"), QStringLiteral("删除 &D"), [](lists::ListWindow &w) {
                             if (auto *m = qobject_cast<TfrmSC_M *>(&w))
                                 m->D3Click();
                         }}};
    return d;
}

lists::ListDesc productionQuery()
{
    return queryWindow(production(false), QStringLiteral("生产查询"), QStringLiteral("生产表"));
}

void setFillOpener(FillOpener opener)
{
    fillOpener() = std::move(opener);
}

} // namespace manage

TfrmSC_M::TfrmSC_M(QWidget *owner) : DocListWindow(manage::productionManage(), owner) {}

void TfrmSC_M::C1Click()
{
    // No right is tested: 复制 writes nothing until the entry form saves.
    if (!hasRows() || !manage::fillOpener())
        return;
    // A production deleted by another copy since the 查询 is named, and no
    // form opens.
    if (!manage::stillLive(*this, current(desc().numberColumn)))
        return;
    manage::ProductionFill fill;
    fill.window = this;
    for (int r = 0; r < lineModel(0)->rowCount(); ++r)
        fill.materials << manage::shownLine(*lineModel(0), r);
    for (int r = 0; r < lineModel(1)->rowCount(); ++r)
        fill.products << manage::shownLine(*lineModel(1), r);
    manage::fillOpener()(fill);
    if (!fill.window.isNull())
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
    const lists::GridModel *m = lineModel(grid);
    if (m->rowCount() == 0 || !rt.mayDelete())
        return;
    const int row = qBound(0, lineGrid(grid)->currentIndex().row(), m->rowCount() - 1);
    const docs::ProductionSide side = docs::ProductionSide(grid);
    const qint64 id = m->text(row, QStringLiteral("ID")).toLongLong();
    // The line's own production, whatever header row is current.
    const QString number = m->text(row, QStringLiteral("theNum"));
    const QString lineGone = manage::deletedLineText(side, number, m->text(row, QStringLiteral("itemNum")),
                                                    m->text(row, QStringLiteral("itemName")));
    // A production or a line deleted by another copy since the 查询 is
    // named before the question; a production keeps at least one line of
    // each kind, as stored now, and its last one is left alone unasked.
    bool deletable = false;
    if (!ui::guarded(this, [&] { deletable = manage::lineDeletable(frmDM->ADOConnection1, side, id, number, lineGone); })
        || !deletable)
        return;
    if (!ui::ask(this, lists::kDeleteCaption, lists::kDeleteQuestion, false))
        return;
    // The verb reads the line's own production again inside the action: its
    // warehouse, and whether the production and the line are still there;
    // what another copy deleted while the question was open is named in the
    // same words once the action has ended.
    if (!dm::runAction(this, [&](db::Connection &conn) {
            switch (docs::removeProductionLine(conn, side, id)) {
            case docs::LineDeleteResult::Deleted:
            case docs::LineDeleteResult::LastLine: break;
            case docs::LineDeleteResult::DocumentDeleted:
                throw ui::Refusal(entry::deletedDocText(reg::get(reg::Doc::SC), number, QString()));
            case docs::LineDeleteResult::NotFound: throw ui::Refusal(lineGone);
            }
        }))
        return;
    myRef();
}
