/*
 * Builds the line-detail list of a partner document type from its row in kDetails and from the
 * document registry. partnerDetail finds the row by type and reads the header, the first line
 * table and the item side from reg::get. It then assembles the columns, joins, ordering, totals
 * and seven placed filter pairs into a lists::ListDesc. manage::queryWindow wraps that description
 * with the row's caption and export title. Only the ten types listed in kDetails have a row.
 */
#include "documents/detail/linedetail.h"

#include "documents/manage/listpieces.h"
#include "documents/typerow.h"
#include "shell/schema/registry.h"

namespace detail {

using reg::qs;

namespace {

using reg::Doc;

// clang-format off
const DetailMember kDetails[] = {
    {.doc = Doc::CG, .caption = "材料采购明细", .dateCaption = "采购日期", .titleSort = true, .exportTitle = "材料采购明细表"},
    {.doc = Doc::CT, .caption = "材料采购退货明细", .dateCaption = "退货日期", .exportTitle = "材料采购退货明细表"},
    {.doc = Doc::SCG, .caption = "商品采购明细", .dateCaption = "采购日期", .exportTitle = "商品采购明细表"},
    {.doc = Doc::SCT, .caption = "商品采购退货明细", .dateCaption = "退货日期", .exportTitle = "商品采购退货明细表"},
    {.doc = Doc::XS, .caption = "商品销售明细查询", .dateCaption = "销售日期", .titleSort = true, .exportTitle = "商品销售明细表"},
    {.doc = Doc::XT, .caption = "商品销售退货明细", .dateCaption = "退货日期", .exportTitle = "商品退货明细表"},
    {.doc = Doc::CXS, .caption = "材料销售明细", .dateCaption = "销售日期", .exportTitle = "材料销售明细表"},
    {.doc = Doc::CXT, .caption = "材料销售退货明细", .dateCaption = "退货日期", .exportTitle = "材料销售退货明细表"},
    {.doc = Doc::DD, .caption = "商品订单明细", .dateCaption = "订单日期", .titleSort = true, .exportTitle = "商品订单明细表",
     .dueColumn = "JHDate", .dueCaption = "交货日期"},
    {.doc = Doc::CDD, .caption = "材料订单明细", .dateCaption = "订单日期", .exportTitle = "材料订单明细表",
     .dueColumn = "SHDate", .dueCaption = "收货日期"},
};
// clang-format on

} // namespace

const DetailMember &detailMember(reg::Doc doc)
{
    // The row whose doc matches, found through docs::typeRow, which is given this function's name
    // and the message for a type with no row.
    return docs::typeRow(kDetails, doc, "detailMember", "no line details of a partner document");
}

lists::ListDesc partnerDetail(reg::Doc doc)
{
    const DetailMember &m = detailMember(doc);
    const reg::DocType *t = &reg::get(doc);
    // The joins, the partner column and the partner filter below need a first line table and a
    // partner side on the type.
    Q_ASSERT(t->lines[0] && t->partner != reg::Partner::None);
    const QString h = qs(t->header), l = qs(t->lines[0]);
    // The item side chooses between the material and product forms of the item columns, item join,
    // code and name filters and the place column.
    const bool material = t->itemSide == reg::Side::Material;

    lists::ListDesc d;
    // Only the CG, XS and DD rows set titleSort; every other row keeps false.
    d.titleSort = m.titleSort;
    d.hint = lists::kPopupHint;
    // Column 3 and the sixth filter pair: the warehouse, or an order's due date.
    QVector<lists::Column> &c = d.list.columns;
    c << lists::col("theNum", l + ".theNum", "单号") << lists::col("myDate", h + ".myDate", qs(m.dateCaption), 0, lists::Text)
      << lists::col("theName", "SUnits.theName", manage::partnerCaption(t->partner), 140)
      << manage::placeColumn(h, material, m.dueColumn, m.dueCaption) << lists::col("theJSR", h + ".theJSR", "经手人")
      << manage::itemColumns(l, material, lists::Text);
    // The from clause starts at the header and adds the partner, line and item joins that manage
    // builds for these table names.
    d.list.from = h + manage::partnerJoin(h) + manage::linesJoin(h, l) + manage::itemJoin(l, material);
    // A delete marks the header theDel = '是' and keeps its rows, so only headers still marked '否'
    // list their lines.
    d.list.where = h + ".theDel = '否'";
    // Newest document first, each document's lines in their order. A row is
    // a line; the 查询 reads the documents in parts by the headers' keys.
    d.list.orderBy = h + ".theNum DESC, " + l + ".theBH";
    d.list.keyTable = l;
    d.list.partTable = h;
    d.totals = {{"theCount", {}}, {"theMoney", {}}};

    // Clauses in this order; on screen the warehouse and handler stand
    // before the item code and name, in the second row.
    d.filters = {
        lists::pair("单        号", lists::Input::Edit, {h + ".theNum"}, 0, 1),
        lists::pair(qs(m.dateCaption), lists::Input::DateRange, {h + ".myDate"}, 1, 2),
        lists::pair(manage::partnerBox(t->partner), lists::Input::Edit, {"SUnits.theName", "SUnits.thePY"}, 3, 3),
        manage::placed(manage::itemCodeFilter(material), 6, 4),
        manage::placed(manage::itemNameFilter(material), 7, 5),
        manage::placed(manage::placeFilter(h, material, m.dueColumn, m.dueCaption), 4, 7),
        lists::lookupPair("经  手  人", h + ".theJSR", dm::Lookup::Worker, 5, 8),
    };
    // The window title is the row's caption, and the Excel export uses exportTitle; for DD these
    // are 商品订单明细 and 商品订单明细表.
    return manage::queryWindow(std::move(d), qs(m.caption), qs(m.exportTitle));
}

} // namespace detail
