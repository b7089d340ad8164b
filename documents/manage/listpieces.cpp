/*
 * Builds the fragments that the document list descriptions are assembled from: captions that
 * switch between the material and goods side or the customer and supplier side, SQL join and
 * column fragments for header table h and line table l, filter pairs, and the two window frames.
 * Each join string starts with a space, so a caller can append it straight after a table name, as
 * in h + partnerJoin(h). itemColumns, itemJoin and both item filters take their table from
 * itemTable, so one material flag keeps columns, joins and filters on the same table.
 */
#include "documents/manage/listpieces.h"

#include "shell/datamodule/runvalues.h"

namespace manage {

using reg::qs;

namespace {

// Shorthand for a free-text pair over `columns` with no place or box given; partnerFilters and the
// item filters build all of their pairs with it.
lists::Filter edit(const QString &caption, const QStringList &columns)
{
    return lists::pair(caption, lists::Input::Edit, columns);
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

// The attribute captions are read from the run values rt on each call, not fixed literals, so they
// follow whatever rt holds when a list is described.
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
    // Being an INNER JOIN, a header whose UID matches no SUnits row drops out of the list.
    return " INNER JOIN SUnits ON " + h + ".UID = SUnits.ID";
}

QString linesJoin(const QString &h, const QString &l)
{
    // Yields one result row per line, so the header's columns repeat on every line of the same
    // document.
    return " INNER JOIN " + l + " ON " + l + ".theNum = " + h + ".theNum";
}

QString itemJoin(const QString &l, bool material)
{
    // With line table L and material true this gives " INNER JOIN UCL ON L.theID = UCL.ID".
    const QString item = itemTable(material);
    return " INNER JOIN " + item + " ON " + l + ".theID = " + item + ".ID";
}

QVector<lists::Column> partnerColumns(reg::Partner p)
{
    return {
        lists::col("theName", "SUnits.theName", partnerCaption(p), 140),
        lists::col("thePro", "SUnits.thePro", "联系人", 80),
        lists::col("thePhone", "SUnits.thePhone", "联系电话", 100, lists::Text),
        lists::col("theAdd", "SUnits.theAdd", "联系地址", 140),
    };
}

QVector<lists::Column> itemColumns(const QString &l, bool material, int codeFlags)
{
    const QString item = itemTable(material);
    // Code, name, attributes and unit come from the item table; price, quantity and amount come
    // from the line table `l`, so `l` must be joined with itemJoin for the same side.
    return {
        lists::col("itemNum", item + ".theNum", itemCodeCaption(material), 0, codeFlags),
        lists::col("itemName", item + ".theName", itemNameCaption(material), 200),
        lists::col("theF3", item + ".theF3", attrCaption3(material)),
        lists::col("theF4", item + ".theF4", attrCaption4(material)),
        lists::col("theUnit", item + ".theUnit", "单位"),
        lists::col("thePrice", l + ".thePrice", "单价", 70),
        lists::col("theCount", l + ".theCount", "数量", 70),
        lists::col("theMoney", l + ".theMoney", "金额", 70),
        lists::col("theID", l + ".theID", "theID", 0, lists::Hidden),
    };
}

QVector<lists::Column> entryColumns(const QString &h)
{
    return {
        lists::col("theDate", h + ".theDate", "录入日期", 0, lists::Text),
        lists::col("UName", h + ".UName", "录入人"),
        lists::col("ID", h + ".ID", "ID", 0, lists::Hidden),
    };
}

void liveDocuments(lists::Select &s, const QString &h, const QString &from)
{
    s.from = from;
    // Keeps only headers whose theDel holds '否', i.e. not flagged as deleted.
    s.where = h + ".theDel = '否'";
    s.orderBy = h + ".theNum DESC";
    // Sets the key table of the select to the header table.
    s.keyTable = h;
}

QVector<lists::Filter> partnerFilters(reg::Partner p)
{
    return {
        edit(partnerBox(p), {"SUnits.theName", "SUnits.thePY"}),
        edit("联  系  人", {"SUnits.thePro"}),
        edit("联系电话", {"SUnits.thePhone"}),
        edit("联系地址", {"SUnits.theAdd"}),
    };
}

lists::Filter itemCodeFilter(bool material)
{
    return edit(itemCodeCaption(material), {itemTable(material) + ".theNum"});
}

lists::Filter itemNameFilter(bool material)
{
    const QString item = itemTable(material);
    return edit(itemNameCaption(material), {item + ".theName", item + ".thePY"});
}

lists::Column placeColumn(const QString &h, bool material, const char *dueColumn, const char *dueCaption)
{
    // A non-null `dueColumn` picks the due-date column, shown as text and aliased by its own name;
    // a null one falls back to the warehouse column theCK.
    if (dueColumn)
        return lists::col(qs(dueColumn), h + "." + qs(dueColumn), qs(dueCaption), 0, lists::Text);
    return lists::col("theCK", h + ".theCK", warehouseCaption(material));
}

lists::Filter placeFilter(const QString &h, bool material, const char *dueColumn, const char *dueCaption)
{
    // Without a due column this is a lookup pair on h.theCK, drawing on the warehouse list of the
    // side, SW_CL or SW_SP.
    if (!dueColumn)
        return lists::lookupPair(warehouseCaption(material), h + ".theCK", warehouseLookup(material));
    lists::Filter f = lists::pair(qs(dueCaption), lists::Input::Date, {h + "." + qs(dueColumn)});
    f.toDays = 7;
    return f;
}

// Takes the description by value and returns it, so a freshly built list can be passed straight
// through; the popup is moved in.
lists::ListDesc manageWindow(lists::ListDesc d, const QString &caption, QVector<lists::PopupItem> popup)
{
    d.caption = caption;
    d.buttons = lists::Buttons::Manage;
    d.hint = lists::kPopupHint;
    d.popup = std::move(popup);
    return d;
}

// Sets no popup and no hint, so a query window keeps whatever the builder left in those fields.
lists::ListDesc queryWindow(lists::ListDesc d, const QString &caption, const QString &exportTitle)
{
    d.caption = caption;
    d.buttons = lists::Buttons::Query;
    d.exportDesc.title = exportTitle;
    return d;
}

// Returns a copy of `f` with place and box overwritten; settlementList uses it to move the partner
// pairs to places and boxes 3 to 6.
lists::Filter placed(lists::Filter f, int place, int box)
{
    f.place = place;
    f.box = box;
    return f;
}

reg::Side lineSide(const reg::DocType &t, int index)
{
    // The first stock move that has no condition and whose lineTable matches the name of line
    // table `index` by content decides the side; moves with a condition are skipped, and with no
    // match, or a null line table name, the type's itemSide applies.
    for (int m = 0; m < t.stockMoves; ++m)
        if (!t.stock[m].condition && t.lines[index] && qstrcmp(t.stock[m].lineTable, t.lines[index]) == 0)
            return t.stock[m].side;
    return t.itemSide;
}

lists::LineGrid itemLines(const char *lineTable, reg::Side side, bool lineKey)
{
    const QString l = qs(lineTable);
    const bool material = side == reg::Side::Material;
    lists::LineGrid g;
    // The document number comes first, then the item columns with no extra flags on the code
    // column.
    g.select.columns << lists::col("theNum", l + ".theNum", "单号") << itemColumns(l, material);
    if (lineKey)
        g.select.columns << lists::col("ID", l + ".ID", "ID", 0, lists::Hidden);
    g.select.from = l + itemJoin(l, material);
    // The placeholder is bound to the theNum of the header row, so the grid shows the lines of one
    // document.
    g.select.where = l + ".theNum = ?";
    // Lines are ordered by theBH, with ID breaking ties.
    g.select.orderBy = l + ".theBH, " + l + ".ID";
    return g;
}

} // namespace manage
