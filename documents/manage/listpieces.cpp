#include "documents/manage/listpieces.h"

#include "shell/datamodule/runvalues.h"

namespace lists {

using reg::qs;

namespace {

Filter edit(const QString &caption, const QStringList &columns)
{
    return pair(caption, Input::Edit, columns);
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

QString partnerCaption(reg::Partner p)
{
    return p == reg::Partner::Customer ? QStringLiteral("客户") : QStringLiteral("供应商");
}

QString partnerBox(reg::Partner p)
{
    return p == reg::Partner::Customer ? QStringLiteral("客        户") : QStringLiteral("供  应  商");
}

dm::Lookup warehouseLookup(bool material)
{
    return material ? dm::Lookup::SW_CL : dm::Lookup::SW_SP;
}

QString itemTable(bool material)
{
    return material ? QStringLiteral("UCL") : QStringLiteral("USP");
}

QString partnerJoin(const QString &h)
{
    return " INNER JOIN SUnits ON " + h + ".UID = SUnits.ID";
}

QString linesJoin(const QString &h, const QString &l)
{
    return " INNER JOIN " + l + " ON " + l + ".theNum = " + h + ".theNum";
}

QString itemJoin(const QString &l, bool material)
{
    const QString item = itemTable(material);
    return " INNER JOIN " + item + " ON " + l + ".theID = " + item + ".ID";
}

QVector<Column> partnerColumns(reg::Partner p)
{
    return {
        col("theName", "SUnits.theName", partnerCaption(p), 140),
        col("thePro", "SUnits.thePro", "联系人", 80),
        col("thePhone", "SUnits.thePhone", "联系电话", 100, Text),
        col("theAdd", "SUnits.theAdd", "联系地址", 140),
    };
}

QVector<Column> itemColumns(const QString &l, bool material, int codeFlags)
{
    const QString item = itemTable(material);
    return {
        col("itemNum", item + ".theNum", itemCodeCaption(material), 0, codeFlags),
        col("itemName", item + ".theName", itemNameCaption(material), 200),
        col("theF3", item + ".theF3", attrCaption3(material)),
        col("theF4", item + ".theF4", attrCaption4(material)),
        col("theUnit", item + ".theUnit", "单位"),
        col("thePrice", l + ".thePrice", "单价", 70),
        col("theCount", l + ".theCount", "数量", 70),
        col("theMoney", l + ".theMoney", "金额", 70),
        col("theID", l + ".theID", "theID", 0, Hidden),
    };
}

QVector<Column> entryColumns(const QString &h)
{
    return {
        col("theDate", h + ".theDate", "录入日期", 0, Text),
        col("UName", h + ".UName", "录入人"),
        col("ID", h + ".ID", "ID", 0, Hidden),
    };
}

void liveDocuments(Select &s, const QString &h, const QString &from)
{
    s.from = from;
    s.where = h + ".theDel = '否'";
    s.orderBy = h + ".theNum DESC";
    s.keyTable = h;
}

QVector<Filter> partnerFilters(reg::Partner p)
{
    return {
        edit(partnerBox(p), {"SUnits.theName", "SUnits.thePY"}),
        edit("联  系  人", {"SUnits.thePro"}),
        edit("联系电话", {"SUnits.thePhone"}),
        edit("联系地址", {"SUnits.theAdd"}),
    };
}

Filter itemCodeFilter(bool material)
{
    return edit(itemCodeCaption(material), {itemTable(material) + ".theNum"});
}

Filter itemNameFilter(bool material)
{
    const QString item = itemTable(material);
    return edit(itemNameCaption(material), {item + ".theName", item + ".thePY"});
}

Column placeColumn(const QString &h, bool material, const char *dueColumn, const char *dueCaption)
{
    if (dueColumn)
        return col(qs(dueColumn), h + "." + qs(dueColumn), qs(dueCaption), 0, Text);
    return col("theCK", h + ".theCK", warehouseCaption(material));
}

Filter placeFilter(const QString &h, bool material, const char *dueColumn, const char *dueCaption)
{
    if (!dueColumn)
        return lookupPair(warehouseCaption(material), h + ".theCK", warehouseLookup(material));
    Filter f = pair(qs(dueCaption), Input::Date, {h + "." + qs(dueColumn)});
    f.toDays = 7;
    return f;
}

ListDesc manageWindow(ListDesc d, const QString &caption, QVector<PopupItem> popup)
{
    d.caption = caption;
    d.buttons = Buttons::Manage;
    d.hint = kPopupHint;
    d.popup = std::move(popup);
    return d;
}

ListDesc queryWindow(ListDesc d, const QString &caption, const QString &exportTitle)
{
    d.caption = caption;
    d.buttons = Buttons::Query;
    d.exportDesc.title = exportTitle;
    return d;
}

Filter placed(Filter f, int place, int box)
{
    f.place = place;
    f.box = box;
    return f;
}

reg::Side lineSide(const reg::DocType &t, int index)
{
    for (int m = 0; m < t.stockMoves; ++m)
        if (!t.stock[m].condition && t.lines[index] && qstrcmp(t.stock[m].lineTable, t.lines[index]) == 0)
            return t.stock[m].side;
    return t.itemSide;
}

LineGrid itemLines(const char *lineTable, reg::Side side, bool lineKey)
{
    const QString l = qs(lineTable);
    const bool material = side == reg::Side::Material;
    LineGrid g;
    g.select.columns << col("theNum", l + ".theNum", "单号") << itemColumns(l, material);
    if (lineKey)
        g.select.columns << col("ID", l + ".ID", "ID", 0, Hidden);
    g.select.from = l + itemJoin(l, material);
    g.select.where = l + ".theNum = ?";
    g.select.orderBy = l + ".theBH, " + l + ".ID";
    return g;
}

} // namespace lists
