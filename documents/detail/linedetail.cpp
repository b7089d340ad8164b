#include "documents/detail/linedetail.h"

#include "documents/manage/tradelists.h"
#include "shell/schema/registry.h"

namespace lists {

namespace {

QString s(const char *t)
{
    return QString::fromUtf8(t);
}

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
    for (const DetailMember &m : kDetails)
        if (m.doc == doc)
            return m;
    Q_ASSERT_X(false, "detailMember", "no line details of a partner document");
    return kDetails[0];
}

ListDesc partnerDetail(reg::Doc doc)
{
    const DetailMember &m = detailMember(doc);
    const reg::DocType *t = &reg::get(doc);
    Q_ASSERT(t->lines[0] && t->partner != reg::Partner::None);
    const QString h = s(t->header), l = s(t->lines[0]);
    const bool material = t->itemSide == reg::Side::Material;
    const QString item = material ? QStringLiteral("UCL") : QStringLiteral("USP");

    ListDesc d;
    d.caption = s(m.caption);
    d.buttons = Buttons::Query;
    d.titleSort = m.titleSort;
    d.hint = kPopupHint;
    d.exportDesc.title = s(m.exportTitle);
    // Column 3 and the sixth filter pair: the warehouse, or an order's due date.
    const Column place = m.dueColumn ? col(s(m.dueColumn), h + "." + s(m.dueColumn), s(m.dueCaption), 0, Text)
                                     : col("theCK", h + ".theCK", warehouseCaption(material));
    Filter placeFilter = pair(warehouseCaption(material), Input::Lookup, {h + ".theCK"}, 4, 7);
    placeFilter.lookup = material ? dm::Lookup::SW_CL : dm::Lookup::SW_SP;
    if (m.dueColumn) {
        placeFilter = pair(s(m.dueCaption), Input::Date, {h + "." + s(m.dueColumn)}, 4, 7);
        placeFilter.toDays = 7;
    }
    d.list.columns = {
        col("theNum", l + ".theNum", "单号"),
        col("myDate", h + ".myDate", s(m.dateCaption), 0, Text),
        col("theName", "SUnits.theName", partnerCaption(t->partner), 140),
        place,
        col("theJSR", h + ".theJSR", "经手人"),
        col("itemNum", item + ".theNum", itemCodeCaption(material), 0, Text),
        col("itemName", item + ".theName", itemNameCaption(material), 200),
        col("theF3", item + ".theF3", attrCaption3(material)),
        col("theF4", item + ".theF4", attrCaption4(material)),
        col("theUnit", item + ".theUnit", "单位"),
        col("thePrice", l + ".thePrice", "单价", 70),
        col("theCount", l + ".theCount", "数量", 70),
        col("theMoney", l + ".theMoney", "金额", 70),
        col("theID", l + ".theID", "theID", 0, Hidden),
    };
    d.list.from = h + " INNER JOIN SUnits ON " + h + ".UID = SUnits.ID INNER JOIN " + l + " ON " + l + ".theNum = " + h
                  + ".theNum INNER JOIN " + item + " ON " + l + ".theID = " + item + ".ID";
    d.list.where = h + ".theDel = '否'";
    // Newest document first, each document's lines in their order. The
    // second key matters: with the number alone the planner reads every
    // line to avoid a sort and no longer finds a month of documents through
    // the date index (300 ms instead of 50 for a month of sales); with both
    // keys a month comes through that index and the whole list costs no
    // more than before.
    d.list.orderBy = h + ".theNum DESC, " + l + ".theBH";
    d.totals = {{"theCount", {}}, {"theMoney", {}}};

    // Clauses in this order; on screen the warehouse and handler stand
    // before the item code and name, in the second row.
    d.filters = {
        pair("单        号", Input::Edit, {l + ".theNum"}, 0, 1),
        pair(s(m.dateCaption), Input::DateRange, {h + ".myDate"}, 1, 2),
        pair(partnerBox(t->partner), Input::Edit, {"SUnits.theName", "SUnits.thePY"}, 3, 3),
        pair(itemCodeCaption(material), Input::Edit, {item + ".theNum"}, 6, 4),
        pair(itemNameCaption(material), Input::Edit, {item + ".theName", item + ".thePY"}, 7, 5),
        placeFilter,
        pair("经  手  人", Input::Lookup, {h + ".theJSR"}, 5, 8),
    };
    d.filters[6].lookup = dm::Lookup::Worker;
    return d;
}

} // namespace lists
