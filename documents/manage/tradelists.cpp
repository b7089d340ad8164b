#include "documents/manage/tradelists.h"

#include "documents/manage/actions.h"
#include "shell/runtime.h"
#include "shell/schema/registry.h"

namespace lists {

namespace {

QString s(const char *t)
{
    return QString::fromUtf8(t);
}

Filter edit(const QString &caption, const QStringList &columns)
{
    return pair(caption, Input::Edit, columns);
}

Filter lookup(const QString &caption, const QString &column, dm::Lookup list)
{
    return lookupPair(caption, column, list);
}

const reg::DocType &typeOf(const TradeMember &m)
{
    const reg::DocType *t = reg::byCode(s(m.code));
    Q_ASSERT(t && t->lines[0]);
    return *t;
}

} // namespace

QString warehouseCaption(bool material)
{
    return material ? QStringLiteral("材料仓库") : QStringLiteral("商品仓库");
}

QString itemCodeCaption(bool material)
{
    return material ? QStringLiteral("材料编号") : QStringLiteral("商品编号");
}

QString itemNameCaption(bool material)
{
    return material ? QStringLiteral("材料名称") : QStringLiteral("商品名称");
}

QString attrCaption3(bool material)
{
    return material ? rt.theCLF3 : rt.theSPF3;
}

QString attrCaption4(bool material)
{
    return material ? rt.theCLF4 : rt.theSPF4;
}

ListDesc tradeList(const TradeMember &m)
{
    const reg::DocType &t = typeOf(m);
    const QString h = s(t.header), l = s(t.lines[0]);
    const bool material = t.itemSide == reg::Side::Material;
    const QString item = material ? QStringLiteral("UCL") : QStringLiteral("USP");

    ListDesc d;
    d.docCode = s(m.code);
    d.titleSort = m.titleSort;
    d.list.columns = {
        col("theNum", h + ".theNum", "单号"),
        col("myDate", h + ".myDate", s(m.dateCaption), 0, Text),
        col("theName", "SUnits.theName", s(m.partnerCaption), 140),
        col("thePro", "SUnits.thePro", "联系人", 80),
        col("thePhone", "SUnits.thePhone", "联系电话", 100, Text),
        col("theAdd", "SUnits.theAdd", "联系地址", 140),
        col("theCK", h + ".theCK", warehouseCaption(material)),
        col("theJSR", h + ".theJSR", "经手人"),
        col("theCount", h + ".theCount", "合计数量", 70),
        col("theMoney", h + ".theMoney", "合计金额", 70),
        col("theSJ", h + ".theSJ", s(m.settled), 70),
        col("theYE", h + ".theYE", s(m.outstanding), 70),
        col("theMW", h + ".theMW", s(m.person)),
        col("theMT", h + ".theMT", s(m.method)),
        col("Remark", h + ".Remark", "备注", 120),
        col("theDate", h + ".theDate", "录入日期", 0, Text),
        col("UName", h + ".UName", "录入人"),
        col("ID", h + ".ID", "ID", 0, Hidden),
        col("UID", h + ".UID", "UID", 0, Hidden),
    };
    d.list.from = h + " INNER JOIN SUnits ON " + h + ".UID = SUnits.ID";
    d.list.where = h + ".theDel = '否'";
    d.list.orderBy = h + ".theNum DESC";
    d.totals = {{"theCount", {}}, {"theMoney", {}}, {"theSJ", {}}, {"theYE", {}}};

    Filter dates;
    dates.caption = s(m.dateCaption);
    dates.input = Input::DateRange;
    dates.columns = {h + ".myDate"};
    d.filters = {
        edit("单        号", {h + ".theNum"}),
        dates,
        edit(s(m.partnerBox), {"SUnits.theName", "SUnits.thePY"}),
        edit("联  系  人", {"SUnits.thePro"}),
        edit("联系电话", {"SUnits.thePhone"}),
        edit("联系地址", {"SUnits.theAdd"}),
        lookup(warehouseCaption(material), h + ".theCK", material ? dm::Lookup::SW_CL : dm::Lookup::SW_SP),
        lookup("经  手  人", h + ".theJSR", dm::Lookup::Worker),
        lookup(s(m.personBox), h + ".theMW", dm::Lookup::Worker),
        lookup(s(m.method), h + ".theMT", dm::Lookup::MType),
        edit("备        注", {h + ".Remark"}),
    };

    LineGrid lines;
    lines.select.columns = {
        col("theNum", l + ".theNum", "单号"),
        col("itemNum", item + ".theNum", itemCodeCaption(material)),
        col("itemName", item + ".theName", itemNameCaption(material), 200),
        col("theF3", item + ".theF3", attrCaption3(material)),
        col("theF4", item + ".theF4", attrCaption4(material)),
        col("theUnit", item + ".theUnit", "单位"),
        col("thePrice", l + ".thePrice", "单价", 70),
        col("theCount", l + ".theCount", "数量", 70),
        col("theMoney", l + ".theMoney", "金额", 70),
        col("theID", l + ".theID", "theID", 0, Hidden),
    };
    lines.select.from = l + " INNER JOIN " + item + " ON " + l + ".theID = " + item + ".ID";
    lines.select.where = l + ".theNum = ?";
    lines.select.orderBy = l + ".theBH, " + l + ".ID";
    d.lines = {lines};
    return d;
}

Settlement tradeSettlement(const TradeMember &m)
{
    Settlement st;
    st.entryForm = s(m.entryForm);
    st.from = s(m.from);
    st.kind = s(m.kind);
    st.outstanding = QStringLiteral("theYE");
    st.refusalHead = s(m.refusalHead);
    st.refusalTail = s(m.refusalTail);
    st.remarkPrefix = s(m.remarkPrefix);
    st.partnerBox = s(m.partnerGroup);
    return st;
}

ListDesc tradeManage(const TradeMember &m)
{
    ListDesc d = tradeList(m);
    d.caption = s(m.manageCaption);
    d.buttons = Buttons::Manage;
    d.hint = kPopupHint;
    d.popup = {printItem(), separator("N3"), settleItem(s(m.handoverName), s(m.handoverCaption), tradeSettlement(m)),
               separator("N2"), deleteItem()};
    return d;
}

ListDesc tradeQuery(const TradeMember &m)
{
    ListDesc d = tradeList(m);
    d.caption = s(m.queryCaption);
    d.buttons = Buttons::Query;
    d.exportDesc.title = s(m.exportTitle);
    return d;
}

} // namespace lists
