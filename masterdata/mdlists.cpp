/*
 * Builds the list descriptions of the material, product and partner windows from three small
 * helpers. itemList and unitsList fill in the columns, the table read, the live-row condition,
 * newest-first ordering, the filters and the export settings. itemQuery and unitsQuery start from
 * those descriptions and change only the caption and the buttons, so each pair stays alike.
 * markDeleted sets the flag those lists filter on instead of removing the row.
 */
#include "masterdata/mdlists.h"

#include "shell/datamodule/dm.h"
#include "shell/datamodule/statements.h"
#include "shell/schema/schema.h"

namespace md {

namespace {

// The expression is the alias itself, so each column reads the same-named column of the listed
// table as it is; flags default to 0, which sets neither lists::Text nor lists::Hidden.
lists::Column column(const QString &alias, const QString &caption, int width, double sheetWidth, int flags = 0)
{
    lists::Column c;
    c.alias = alias;
    c.expr = alias;
    c.caption = caption;
    c.width = width;
    c.flags = flags;
    c.sheetWidth = sheetWidth;
    return c;
}

// A free-text filter that may search several columns at once; place stays -1 unless the caller
// gives a position, as unitsList does.
lists::Filter edit(const QString &caption, const QStringList &columns, int place = -1)
{
    lists::Filter f;
    f.caption = caption;
    f.input = lists::Input::Edit;
    f.columns = columns;
    f.place = place;
    return f;
}

// A lookup filter always covers exactly one column, and its choices come from the given dm::Lookup
// list.
lists::Filter lookup(const QString &caption, const QString &col, dm::Lookup list, int place = -1)
{
    lists::Filter f;
    f.caption = caption;
    f.input = lists::Input::Lookup;
    f.columns = {col};
    f.lookup = list;
    f.place = place;
    return f;
}

} // namespace

lists::ListDesc itemList(const ItemSide &side)
{
    // The kind only picks the export title; every caption, alias, table and lookup list below
    // comes from the side itself.
    const bool material = side.kind == ItemKind::Material;
    const QString w = side.word;
    lists::ListDesc d;
    d.caption = w + QStringLiteral("管理");
    d.titleSort = true;
    d.list.columns = {
        column(QStringLiteral("theType"), w + QStringLiteral("分类"), 0, 10),
        column(QStringLiteral("theNum"), side.codeAlias(), 0, 10, lists::Text),
        column(QStringLiteral("theName"), side.nameAlias(), 200, 28),
        column(QStringLiteral("theF3"), side.f3Caption(), 0, 10),
        column(QStringLiteral("theF4"), side.f4Caption(), 0, 10),
        column(QStringLiteral("theUnit"), QStringLiteral("单位"), 0, 8),
        column(QStringLiteral("thePrice"), QStringLiteral("单价"), 70, 8),
        column(QStringLiteral("Remark"), QStringLiteral("备注"), 200, 10),
        column(QStringLiteral("theDate"), QStringLiteral("录入日期"), 0, 8, lists::Text),
        column(QStringLiteral("UName"), QStringLiteral("录入人"), 0, 8),
        column(QStringLiteral("ID"), QStringLiteral("ID"), 0, -1, lists::Hidden),
    };
    d.list.from = side.table;
    // Only rows whose theDel is '否' are listed; markDeleted sets it to '是', so a deleted row drops
    // out of both the management and the query list.
    d.list.where = QStringLiteral("theDel = '否'");
    // The ID is qualified with the table name, and ordering by it descending puts the most
    // recently added rows first.
    d.list.orderBy = side.table + QStringLiteral(".ID DESC");
    d.list.keyTable = side.table;
    d.filters = {
        lookup(w + QStringLiteral("分类"), QStringLiteral("theType"), side.categories),
        edit(side.codeAlias(), {QStringLiteral("theNum")}),
        edit(side.nameAlias(), {QStringLiteral("theName"), QStringLiteral("thePY")}),
        edit(side.f3Caption(), {QStringLiteral("theF3")}),
        edit(side.f4Caption(), {QStringLiteral("theF4")}),
        lookup(QStringLiteral("单        位"), QStringLiteral("theUnit"), side.units),
        edit(QStringLiteral("备        注"), {QStringLiteral("Remark")}),
        lookup(QStringLiteral("录  入  人"), QStringLiteral("UName"), dm::Lookup::User),
    };
    d.exportDesc.title = material ? QStringLiteral("材料表") : QStringLiteral("商品表");
    d.exportDesc.totalsRow = false;
    return d;
}

lists::ListDesc itemQuery(const ItemSide &side)
{
    // Columns, statement, filters and export settings are all inherited unchanged from the
    // management list.
    lists::ListDesc d = itemList(side);
    d.caption = side.word + QStringLiteral("查询");
    d.buttons = lists::Buttons::Query;
    return d;
}

lists::ListDesc unitsList()
{
    lists::ListDesc d;
    d.caption = QStringLiteral("往来单位管理");
    d.titleSort = true;
    d.list.columns = {
        column(QStringLiteral("theType"), QStringLiteral("单位类型"), 0, 8),
        column(QStringLiteral("theName"), QStringLiteral("单位名称"), 200, 20),
        column(QStringLiteral("thePro"), QStringLiteral("联系人"), 100, 12),
        column(QStringLiteral("thePhone"), QStringLiteral("联系电话"), 160, 20, lists::Text),
        column(QStringLiteral("theAdd"), QStringLiteral("联系地址"), 200, 20),
        column(QStringLiteral("Remark"), QStringLiteral("备注"), 200, 14),
        column(QStringLiteral("theYS"), QStringLiteral("应收金额"), 70, 8),
        column(QStringLiteral("theYF"), QStringLiteral("应付金额"), 70, 8),
        column(QStringLiteral("ID"), QStringLiteral("ID"), 0, -1, lists::Hidden),
    };
    d.list.from = QStringLiteral("SUnits");
    d.list.where = QStringLiteral("theDel = '否'");
    d.list.orderBy = QStringLiteral("SUnits.ID DESC");
    d.list.keyTable = QStringLiteral("SUnits");
    // The two amount columns are totalled, which is why this export, unlike the item export, asks
    // for a totals row.
    d.totals = {{QStringLiteral("theYS"), {}}, {QStringLiteral("theYF"), {}}};
    // Two rows of three pairs.
    d.filters = {
        lookup(QStringLiteral("单位类型"), QStringLiteral("theType"), dm::Lookup::SUType, 0),
        edit(QStringLiteral("单位名称"), {QStringLiteral("theName"), QStringLiteral("thePY")}, 1),
        edit(QStringLiteral("联  系  人"), {QStringLiteral("thePro")}, 2),
        edit(QStringLiteral("联系电话"), {QStringLiteral("thePhone")}, 4),
        edit(QStringLiteral("联系地址"), {QStringLiteral("theAdd")}, 5),
        edit(QStringLiteral("备        注"), {QStringLiteral("Remark")}, 6),
    };
    d.exportDesc.title = QStringLiteral("往来单位表");
    d.exportDesc.totalsRow = true;
    return d;
}

lists::ListDesc unitsQuery()
{
    lists::ListDesc d = unitsList();
    d.caption = QStringLiteral("往来单位查询");
    d.buttons = lists::Buttons::Query;
    return d;
}

void markDeleted(db::Connection &conn, const QString &table, qint64 id)
{
    // The table name is passed through schema::checkedTable before it goes into the statement
    // text, while the id is bound as a parameter.
    const QString sql = QStringLiteral("UPDATE %1 SET theDel = '是' WHERE (ID = ?)").arg(schema::checkedTable(table));
    dm::myESQL(conn, sql, {id});
}

} // namespace md
