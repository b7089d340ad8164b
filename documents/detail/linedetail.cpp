#include "documents/detail/linedetail.h"

#include "documents/manage/tradelists.h"
#include "shell/schema/registry.h"

namespace lists {

namespace {

QString s(const char *t)
{
    return QString::fromUtf8(t);
}

} // namespace

ListDesc partnerDetail(const DetailMember &m)
{
    const reg::DocType *t = reg::byCode(s(m.code));
    Q_ASSERT(t && t->lines[0] && t->partner != reg::Partner::None);
    const QString h = s(t->header), l = s(t->lines[0]);
    const bool material = t->itemSide == reg::Side::Material;
    const QString item = material ? QStringLiteral("UCL") : QStringLiteral("USP");

    ListDesc d;
    d.caption = s(m.caption);
    d.buttons = Buttons::Query;
    d.titleSort = m.titleSort;
    d.hint = kPopupHint;
    d.exportDesc.title = s(m.exportTitle);
    d.list.columns = {
        col("theNum", l + ".theNum", "单号"),
        col("myDate", h + ".myDate", s(m.dateCaption), 0, Text),
        col("theName", "SUnits.theName", s(m.partnerCaption), 140),
        col("theCK", h + ".theCK", warehouseCaption(material)),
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
    d.list.from = l + " INNER JOIN " + h + " ON " + l + ".theNum = " + h + ".theNum INNER JOIN SUnits ON " + h
                  + ".UID = SUnits.ID INNER JOIN " + item + " ON " + l + ".theID = " + item + ".ID";
    d.list.where = h + ".theDel = '否'";
    d.list.orderBy = l + ".theNum DESC, " + l + ".theBH";
    d.totals = {{"theCount", {}}, {"theMoney", {}}};

    // Clauses in this order; on screen the warehouse and handler stand
    // before the item code and name, in the second row.
    d.filters = {
        pair("单        号", Input::Edit, {l + ".theNum"}, 0, 1),
        pair(s(m.dateCaption), Input::DateRange, {h + ".myDate"}, 1, 2),
        pair(s(m.partnerBox), Input::Edit, {"SUnits.theName", "SUnits.thePY"}, 3, 3),
        pair(itemCodeCaption(material), Input::Edit, {item + ".theNum"}, 6, 4),
        pair(itemNameCaption(material), Input::Edit, {item + ".theName", item + ".thePY"}, 7, 5),
        pair(warehouseCaption(material), Input::Lookup, {h + ".theCK"}, 4, 7),
        pair("经  手  人", Input::Lookup, {h + ".theJSR"}, 5, 8),
    };
    d.filters[5].lookup = material ? dm::Lookup::SW_CL : dm::Lookup::SW_SP;
    d.filters[6].lookup = dm::Lookup::Worker;
    return d;
}

} // namespace lists
