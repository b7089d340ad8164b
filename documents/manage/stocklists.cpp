/*
 * Builds the list descriptions of the stock documents without a partner from one member table.
 * stockMember finds a document type's row. stockList turns that row and the registry type into
 * header columns, totals, filter pairs and the line grid. stockManage wraps the result in the
 * management window (popup print and delete), and stockQuery wraps it in the query window with the
 * export title. Only the row's optional fields change the result: the fee columns, a second
 * column, the material stock columns and the panel layout.
 */
#include "documents/manage/stocklists.h"

#include "documents/manage/actions.h"
#include "documents/manage/listpieces.h"
#include "documents/typerow.h"

namespace manage {

using reg::qs;

namespace {

using reg::Doc;

// clang-format off
const StockMember kMembers[] = {
    {.doc = Doc::CLY, .manage = "材料领用管理", .query = "材料领用查询", .date = "领用日期", .warehouse = "材料仓库",
     .second = {.column = "theLYR", .caption = "领用人", .box = "领  用  人"},
     .panel = StockPanel::Pair, .titleSort = true, .exportTitle = "材料领用表"},
    {.doc = Doc::CGH, .manage = "材料归还管理", .query = "材料归还查询", .date = "归还日期", .warehouse = "材料仓库",
     .second = {.column = "theGHR", .caption = "归还人", .box = "归  还  人"},
     .panel = StockPanel::Pair, .titleSort = true, .exportTitle = "材料归还表"},
    {.doc = Doc::SWC, .manage = "商品完成管理", .query = "商品完成查询", .date = "完成日期", .warehouse = "商品仓库",
     .second = {.column = "theWCR", .caption = "完成人", .box = "完  成  人"},
     .materialStock = true, .remarkWidth = 180, .panel = StockPanel::Completion, .titleSort = true,
     .exportTitle = "商品完成表"},
    {.doc = Doc::CBCP, .manage = "半成品完成管理", .query = "半成品完成查询", .date = "完成日期", .warehouse = "材料仓库",
     .second = {.column = "theWCR", .caption = "完成人", .box = "完  成  人"},
     .panel = StockPanel::Pair, .titleSort = true, .exportTitle = "半成品完成表"},
    {.doc = Doc::CDB, .manage = "材料调拨管理", .query = "材料调拨查询", .date = "调拨日期", .warehouse = "调拨仓库",
     .second = {.column = "theRK", .caption = "入库仓库", .box = "入库仓库", .warehouse = true},
     .panel = StockPanel::Pair, .titleSort = true, .exportTitle = "材料调拨表"},
    {.doc = Doc::SDB, .manage = "商品调拨管理", .query = "商品调拨查询", .date = "调拨日期", .warehouse = "调拨仓库",
     .second = {.column = "theRK", .caption = "入库仓库", .box = "入库仓库", .warehouse = true},
     .panel = StockPanel::Pair, .exportTitle = "商品调拨表"},
    {.doc = Doc::CBS, .manage = "材料报损管理", .query = "材料报损查询", .date = "报损日期", .warehouse = "材料仓库",
     .remarkWidth = 340, .panel = StockPanel::Loss, .exportTitle = "材料报损表"},
    {.doc = Doc::SBS, .manage = "商品报损管理", .query = "商品报损查询", .date = "报损日期", .warehouse = "商品仓库",
     .remarkWidth = 340, .panel = StockPanel::Loss, .exportTitle = "商品报损表"},
    {.doc = Doc::CWFO, .manage = "材料外发出库管理", .query = "材料外发出库查询", .date = "出库日期", .warehouse = "材料仓库",
     .second = {.column = "theCKR", .caption = "出库人", .box = "出  库  人"},
     .fee = "theWLF", .feeCaption = "物流费", .remarkWidth = 120, .panel = StockPanel::Outsourcing,
     .exportTitle = "材料外发出库表"},
    {.doc = Doc::CWFI, .manage = "材料外发入库管理", .query = "材料外发入库查询", .date = "入库日期", .warehouse = "材料仓库",
     .second = {.column = "theRKR", .caption = "入库人", .box = "入  库  人"},
     .fee = "theJGF", .feeCaption = "加工费", .remarkWidth = 120, .panel = StockPanel::Outsourcing,
     .exportTitle = "材料外发入库表"},
};
// clang-format on

} // namespace

// Every row of kMembers in table order, as a read-only view over the static array, so it stays
// valid for the whole run.
std::span<const StockMember> stockMembers()
{
    return kMembers;
}

const StockMember &stockMember(reg::Doc doc)
{
    // Finds the row whose doc matches through docs::typeRow; the two strings are the name and the
    // message that typeRow gets for a type with no row here.
    return docs::typeRow(kMembers, doc, "stockMember", "no list of a stock document");
}

lists::ListDesc stockList(const StockMember &m)
{
    // Table names, the document code and the item side come from the registry, not from the
    // member. The warehouse lookup picks material or product warehouses by that side, and both the
    // theCK filter and a warehouse-type second column use it.
    const reg::DocType &t = reg::get(m.doc);
    const QString h = qs(t.header);
    const bool material = t.itemSide == reg::Side::Material;
    const dm::Lookup stores = warehouseLookup(material);

    lists::ListDesc d;
    d.docCode = qs(t.code);
    d.titleSort = m.titleSort;
    d.hint = lists::kPopupHint;

    // 单号, date, warehouse, [加工商, fee, 付款方式], [second], 经手人, totals,
    // 备注, [材料库存, 材料仓库], 录入日期, 录入人, ID.
    QVector<lists::Column> &c = d.list.columns;
    // Column keys stay fixed while the source columns vary: the fee goes under key "fee" and the
    // person or destination warehouse under "second", so the totals name one key for every member.
    // For example, CWFO's theWLF and CWFI's theJGF both show as "fee".
    c << lists::col("theNum", h + ".theNum", "单号") << lists::col("myDate", h + ".myDate", qs(m.date), 0, lists::Text)
      << lists::col("theCK", h + ".theCK", qs(m.warehouse));
    // Only CWFO and CWFI set fee: the supplier name, the fee and the payment method follow the
    // warehouse, ahead of the second column.
    if (m.fee)
        c << lists::col("theJGS", h + ".theJGS", "加工商", 120) << lists::col("fee", h + "." + qs(m.fee), qs(m.feeCaption), 70)
          << lists::col("theMT", h + ".theMT", "付款方式");
    if (m.second.column)
        c << lists::col("second", h + "." + qs(m.second.column), qs(m.second.caption));
    c << lists::col("theJSR", h + ".theJSR", "经手人") << lists::col("theCount", h + ".theCount", "合计数量", 70)
      << lists::col("theMoney", h + ".theMoney", "合计金额", 70) << lists::col("Remark", h + ".Remark", "备注", m.remarkWidth);
    // Only SWC sets materialStock, which adds its material stock and material warehouse after 备注.
    if (m.materialStock)
        c << lists::col("theCL", h + ".theCL", "材料库存") << lists::col("theCLCK", h + ".theCLCK", "材料仓库");
    c << entryColumns(h);
    // The header table is passed for both arguments because a stock document joins no partner
    // table; the trade list passes a partner join here instead.
    liveDocuments(d.list, h, h);
    // Members with a fee also total it under its key, so CWFI totals theCount, theMoney and
    // theJGF.
    d.totals = {{"theCount", {}}, {"theMoney", {}}};
    if (m.fee)
        d.totals << lists::Total{"fee", {}};

    const lists::Filter dates = lists::pair(qs(m.date), lists::Input::DateRange, {h + ".myDate"});
    const lists::Filter number = lists::pair("单        号", lists::Input::Edit, {h + ".theNum"});
    const lists::Filter store = lists::lookupPair(qs(m.warehouse), h + ".theCK", stores);
    const lists::Filter handler = lists::lookupPair("经  手  人", h + ".theJSR", dm::Lookup::Worker);
    const lists::Filter remark = lists::pair("备        注", lists::Input::Edit, {h + ".Remark"});
    // This stays a default Filter when the member has no second column. Only the Loss panel leaves
    // it out, and every row with another panel (CLY, CGH, SWC, CBCP, CDB, SDB, CWFO, CWFI) has a
    // second column, so a new row with such a panel needs one.
    lists::Filter second;
    if (m.second.column)
        second = lists::lookupPair(qs(m.second.box), h + "." + qs(m.second.column), m.second.warehouse ? stores : dm::Lookup::Worker);

    // Each panel fixes which pairs appear and the two numbers given to placed for each; the Loss
    // panel has no second pair.
    switch (m.panel) {
    case StockPanel::Loss:
        d.filters = {placed(number, 0, 1), placed(dates, 1, 2), placed(store, 4, 7), placed(handler, 5, 8), placed(remark, 6, 11)};
        break;
    case StockPanel::Pair:
        d.filters = {placed(number, 0, 1), placed(dates, 1, 2), placed(store, 3, 3), placed(second, 4, 4), placed(handler, 5, 5),
                     placed(remark, 6, 6)};
        break;
    case StockPanel::Completion:
        // The second-person pair and the material-warehouse lookup come after 备注 in the list,
        // though their first numbers, 4 and 6, fall between those of the other pairs. The lookup
        // uses the SW_CL list on theCLCK, the column that materialStock added.
        d.filters = {placed(number, 0, 1), placed(dates, 1, 2), placed(store, 3, 7), placed(handler, 5, 8), placed(remark, 7, 11),
                     placed(second, 4, 3), placed(lists::lookupPair("材料仓库", h + ".theCLCK", dm::Lookup::SW_CL), 6, 4)};
        break;
    case StockPanel::Outsourcing:
        // Beyond the shared pairs, the supplier name is a free-text pair and the payment method is
        // a lookup on the MType list; these are the two header columns that the fee branch added.
        d.filters = {placed(number, 0, 1), placed(dates, 1, 2), placed(store, 4, 3), placed(second, 5, 4), placed(handler, 6, 5),
                     placed(remark, 10, 6), placed(lists::pair("加  工  商", lists::Input::Edit, {h + ".theJGS"}), 8, 7),
                     placed(lists::lookupPair("付款方式", h + ".theMT", dm::Lookup::MType), 9, 8)};
        break;
    }

    // The line grid comes from the type's first line table only.
    d.lines = {itemLines(t.lines[0], t.itemSide)};
    return d;
}

lists::ListDesc stockManage(reg::Doc doc)
{
    const StockMember &m = stockMember(doc);
    // Management popup: print, a separator named N3, then delete; unlike the trade lists, there is
    // no settlement hand-over item.
    return manageWindow(stockList(m), qs(m.manage), {printItem(), lists::separator("N3"), deleteItem()});
}

lists::ListDesc stockQuery(reg::Doc doc)
{
    const StockMember &m = stockMember(doc);
    // The same description gets the member's query caption and export title.
    return queryWindow(stockList(m), qs(m.query), qs(m.exportTitle));
}

} // namespace manage
