/*
 * Builds the line-detail lists of stock documents without a partner from the twelve rows of
 * kMembers. Lookups find a row by document type and line table. lineDetail combines a row with the
 * registry's header, line table and item side into a lists::ListDesc, which manage::queryWindow
 * wraps. The columns and filters vary with the row: there is an optional 加工商 column, an optional
 * second header column, and one of three filter layouts chosen by panel and processor. Production
 * (SC) has two rows, one for each line table.
 */
#include "documents/detail/stockdetail.h"

#include "documents/manage/listpieces.h"

namespace detail {

using reg::qs;

namespace {

using reg::Doc;

// clang-format off
const StockDetailMember kMembers[] = {
    {.cls = "TfrmSWC_MX", .doc = Doc::SWC, .caption = "商品完成明细", .date = "完成日期", .warehouse = "商品仓库",
     .second = {.column = "theWCR", .caption = "完成人", .box = "完  成  人"},
     .panel = DetailPanel::ItemFirst, .titleSort = true},
    {.cls = "TfrmCBCP_MX", .doc = Doc::CBCP, .caption = "半成品完成明细", .date = "完成日期", .warehouse = "材料仓库",
     .second = {.column = "theWCR", .caption = "完成人", .box = "完  成  人"}, .titleSort = true},
    {.cls = "TfrmCWFO_MX", .doc = Doc::CWFO, .caption = "材料外发出库明细", .date = "出库日期", .warehouse = "材料仓库",
     .second = {.column = "theCKR", .caption = "出库人", .box = "出  库  人"}, .processor = true},
    {.cls = "TfrmCWFI_MX", .doc = Doc::CWFI, .caption = "材料外发入库明细", .date = "入库日期", .warehouse = "材料仓库",
     .second = {.column = "theRKR", .caption = "入库人", .box = "入  库  人"}, .processor = true},
    {.cls = "TfrmCBS_MX", .doc = Doc::CBS, .caption = "材料报损明细", .date = "报损日期", .warehouse = "材料仓库",
     .panel = DetailPanel::ItemFirst},
    {.cls = "TfrmSBS_MX", .doc = Doc::SBS, .caption = "商品报损明细", .date = "报损日期", .warehouse = "商品仓库",
     .panel = DetailPanel::ItemFirst},
    {.cls = "TfrmCDB_MX", .doc = Doc::CDB, .caption = "材料调拨明细", .date = "调拨日期", .warehouse = "调拨仓库",
     .second = {.column = "theRK", .caption = "入库仓库", .box = "入库仓库", .warehouse = true}, .titleSort = true},
    {.cls = "TfrmSDB_MX", .doc = Doc::SDB, .caption = "商品调拨明细", .date = "调拨日期", .warehouse = "调拨仓库",
     .second = {.column = "theRK", .caption = "入库仓库", .box = "入库仓库", .warehouse = true}},
    {.cls = "TfrmCLY_MX", .doc = Doc::CLY, .caption = "材料领用明细", .date = "领用日期", .warehouse = "材料仓库",
     .second = {.column = "theLYR", .caption = "领用人", .box = "领  用  人"}, .titleSort = true},
    {.cls = "TfrmCGH_MX", .doc = Doc::CGH, .caption = "材料归还明细", .date = "归还日期", .warehouse = "材料仓库",
     .second = {.column = "theGHR", .caption = "归还人", .box = "归  还  人"}, .titleSort = true},
    // The production details take their default dates from the clock.
    {.cls = "TfrmSC_CL", .doc = Doc::SC, .lineTable = 0, .caption = "生产材料明细", .date = "生产日期",
     .warehouseColumn = "CLCK", .warehouse = "材料仓库", .panel = DetailPanel::ItemFirst, .titleSort = true,
     .dateBase = lists::DateBase::Clock},
    {.cls = "TfrmSC_SP", .doc = Doc::SC, .lineTable = 1, .caption = "生产商品明细", .date = "生产日期",
     .warehouseColumn = "SPCK", .warehouse = "商品仓库", .panel = DetailPanel::ItemFirst, .titleSort = true,
     .dateBase = lists::DateBase::Clock},
};
// clang-format on

} // namespace

std::span<const StockDetailMember> stockDetailMembers()
{
    return kMembers;
}

const StockDetailMember &stockDetailMember(reg::Doc doc, int lineTable)
{
    // A linear search on the pair: production needs lineTable to tell TfrmSC_CL (0) from TfrmSC_SP
    // (1), and every other type has only row 0.
    for (const StockDetailMember &m : kMembers)
        if (m.doc == doc && m.lineTable == lineTable)
            return m;
    // Where Q_ASSERT_X is compiled out, an unknown pair falls through to here and gets the first
    // row, the 商品完成明细 member.
    Q_ASSERT_X(false, "stockDetailMember", "no line details of a stock document");
    return kMembers[0];
}

lists::ListDesc stockDetail(reg::Doc doc)
{
    // Uses the default lineTable 0, so stockDetail(Doc::SC) gives the material detail, TfrmSC_CL.
    return lineDetail(stockDetailMember(doc));
}

lists::ListDesc lineDetail(const StockDetailMember &m)
{
    const reg::DocType &t = reg::get(m.doc);
    // warehouseColumn, theCK by default and CLCK or SPCK for production, names the header column
    // that the warehouse column and the warehouse filter read.
    const QString h = qs(t.header), l = qs(t.lines[m.lineTable]);
    const reg::Side side = manage::lineSide(t, m.lineTable);
    const bool material = side == reg::Side::Material;
    // One warehouse lookup, chosen by the item side, serves the warehouse filter and, for
    // transfers (second.warehouse), the 入库仓库 filter too.
    const dm::Lookup stores = manage::warehouseLookup(material);

    lists::ListDesc d;
    d.titleSort = m.titleSort;
    d.hint = lists::kPopupHint;

    QVector<lists::Column> &c = d.list.columns;
    // The warehouse column is aliased theCK whatever its source column, so production's CLCK and
    // SPCK appear under the same name.
    c << lists::col("theNum", l + ".theNum", "单号") << lists::col("myDate", h + ".myDate", qs(m.date), 0, lists::Text)
      << lists::col("theCK", h + "." + qs(m.warehouseColumn), qs(m.warehouse));
    // Column order varies by row. CWFO reads 单号, date, warehouse, 加工商, 出库人, 经手人 and then the
    // items. CBS has no processor or second column, so it goes straight from the warehouse to 经手人.
    if (m.processor)
        c << lists::col("theJGS", h + ".theJGS", "加工商", 120);
    if (m.second.column)
        c << lists::col("second", h + "." + qs(m.second.column), qs(m.second.caption));
    c << lists::col("theJSR", h + ".theJSR", "经手人") << manage::itemColumns(l, material, lists::Text);
    // The headers drive the join (CROSS JOIN fixes SQLite's order): the
    // planner, which has no statistics, otherwise reads every line and looks
    // its header up; for a month of a type with many lines that costs many
    // times the walk through the header index, which checks the dates in the
    // index and reads only the lines of the documents that pass.
    d.list.from = h + " CROSS JOIN " + l + " ON " + l + ".theNum = " + h + ".theNum" + manage::itemJoin(l, material);
    d.list.where = h + ".theDel = '否'";
    // Newest document first, each document's lines in their order. A row is
    // a line; the 查询 reads the documents in parts by the headers' keys.
    d.list.orderBy = h + ".theNum DESC, " + l + ".theBH";
    d.list.keyTable = l;
    d.list.partTable = h;
    d.totals = {{"theCount", {}}, {"theMoney", {}}};

    lists::Filter dates = lists::pair(qs(m.date), lists::Input::DateRange, {h + ".myDate"});
    dates.dateBase = m.dateBase;
    const lists::Filter number = lists::pair("单        号", lists::Input::Edit, {h + ".theNum"});
    const lists::Filter code = manage::itemCodeFilter(material);
    const lists::Filter name = manage::itemNameFilter(material);
    const lists::Filter store = lists::lookupPair(qs(m.warehouse), h + "." + qs(m.warehouseColumn), stores);
    const lists::Filter handler = lists::lookupPair("经  手  人", h + ".theJSR", dm::Lookup::Worker);
    // Stays default for rows with no second column (CBS, SBS and both SC rows). All of these are
    // ItemFirst, the only branch that checks before placing it.
    lists::Filter second;
    if (m.second.column)
        second = lists::lookupPair(qs(m.second.box), h + "." + qs(m.second.column), m.second.warehouse ? stores : dm::Lookup::Worker);

    if (m.panel == DetailPanel::ItemFirst) {
        // Worked example: SWC has 完成人, so row2 = 5 and the slots run warehouse 3, 完成人 4, handler
        // 5, code 6, name 7. CBS has no person, so it gets handler 4, code 5, name 6.
        const int row2 = m.second.column ? 5 : 4;   // after the person, when there is one
        // The second numbers put code (4) and name (5) ahead of the warehouse (7) and handler (8),
        // the order that DetailPanel::ItemFirst names. The first numbers seat the warehouse and
        // handler first.
        d.filters = {manage::placed(number, 0, 1), manage::placed(dates, 1, 2), manage::placed(code, row2 + 1, 4), manage::placed(name, row2 + 2, 5),
                     manage::placed(store, 3, 7), manage::placed(handler, row2, 8)};
        if (m.second.column)
            d.filters << manage::placed(second, 4, 3);
    } else if (!m.processor) {
        d.filters = {manage::placed(number, 0, 1), manage::placed(dates, 1, 2), manage::placed(store, 3, 3), manage::placed(second, 4, 4), manage::placed(handler, 5, 5),
                     manage::placed(code, 6, 6), manage::placed(name, 7, 7)};
    } else {
        // Outsourcing puts the 加工商 edit pair at slot 5, between the warehouse (4) and the person
        // (6), with second number 8, after every other pair.
        d.filters = {manage::placed(number, 0, 1), manage::placed(dates, 1, 2), manage::placed(store, 4, 3), manage::placed(second, 6, 4), manage::placed(handler, 8, 5),
                     manage::placed(code, 9, 6), manage::placed(name, 10, 7), manage::placed(lists::pair("加  工  商", lists::Input::Edit, {h + ".theJGS"}), 5, 8)};
    }
    return manage::queryWindow(std::move(d), qs(m.caption), qs(m.caption) + QStringLiteral("表"));
}

} // namespace detail
