/*
 * Holds the two fixed item sides and the helpers that build item searches, read a result row and
 * write a picked item into a caller's grid. itemSide returns one of two function-local statics,
 * built on first call, so the references it hands out stay valid. A search is itemSelect's column
 * list plus the caller's FROM and matchClause's filter, which binds its text into params. pickItem
 * reads a result row by alias into a PickedItem, and writeItemLine or fillLines writes items into
 * a LineGridTarget before sumGrid or picked recompute its totals.
 */
#include "masterdata/itemside.h"

#include "platform/msgbox.h"
#include "platform/tablemodel.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

#include <cmath>

namespace md {

const ItemSide &itemSide(ItemKind kind)
{
    static const ItemSide material{ItemKind::Material,      QStringLiteral("UCL"),    QStringLiteral("CL"),
                                   QStringLiteral("材料"),   QStringLiteral("材料录入"), dm::Lookup::ST_CL,
                                   dm::Lookup::SU_CL,       &RunTime::theCLF3,        &RunTime::theCLF4,
                                   &RunTime::theDefCLT,     &RunTime::theDefCLU,      "TfrmST_CL",
                                   "TfrmSU_CL"};
    static const ItemSide product{ItemKind::Product,        QStringLiteral("USP"),    QStringLiteral("SP"),
                                  QStringLiteral("商品"),    QStringLiteral("商品录入"), dm::Lookup::ST_SP,
                                  dm::Lookup::SU_SP,        &RunTime::theSPF3,        &RunTime::theSPF4,
                                  &RunTime::theDefSPT,      &RunTime::theDefSPU,      "TfrmST_SP",
                                  "TfrmSU_SP"};
    // Any kind other than Material yields the product side.
    return kind == ItemKind::Material ? material : product;
}

QString ItemSide::f3Caption() const
{
    // Reads through the member pointer on the global rt, so the caption reflects the run values at
    // each call.
    return rt.*f3;
}

QString ItemSide::f4Caption() const
{
    return rt.*f4;
}

QString itemSelect(const ItemSide &side, bool withStock)
{
    // Only constants of this file and the side's table name reach the text.
    QString s = QStringLiteral("SELECT theNum AS %1, theName AS %2, theF3 AS theF3, theF4 AS theF4, "
                               "theUnit AS 单位, thePrice AS 单价, ")
                    .arg(side.codeAlias(), side.nameAlias());
    if (withStock)
        s += QStringLiteral("IFNULL(theCount, 0) AS 库存数量, ");   // 0 where the item has no stock row
    // The ID is qualified with the side's table so it stays the item's key when a stock table is
    // joined; the text ends before FROM, which callers append.
    s += QStringLiteral("Remark AS 备注, %1.ID AS ID ").arg(side.table);
    return s;
}

QString matchClause(const QString &text, bool fiveFields, db::Params &params)
{
    QStringList fields{QStringLiteral("theName"), QStringLiteral("thePY"), QStringLiteral("theNum")};
    if (fiveFields)
        fields << QStringLiteral("theF3") << QStringLiteral("theF4");
    QStringList parts;
    for (const QString &f : fields) {
        parts << f + QStringLiteral(" LIKE '%' || ? || '%'");
        // Each field has its own placeholder, so the text is appended once per field in the same
        // order: 3 values, or 5 with fiveFields.
        params << text;
    }
    return QStringLiteral(" AND ((") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(")) ");
}

double cellNum(const QString &text)
{
    double v = 0;
    if (!dm::parseNum(text, &v))
        throw ui::Refusal(dm::notNumberTyped(text));
    return v;
}

PickedItem pickItem(const ItemSide &side, const QStringList &columns,
                    const std::function<QString(const QString &alias)> &field)
{
    auto has = [&](const QString &alias) {
        for (const QString &c : columns)
            if (c.compare(alias, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    PickedItem it;
    it.code = field(side.codeAlias());
    it.name = field(side.nameAlias());
    // A result with theF3 gives the attribute under that alias; otherwise it is read from the
    // column titled with the side's current caption.
    it.f3 = field(has(kAliasF3) ? kAliasF3 : side.f3Caption());
    it.f4 = field(has(kAliasF4) ? kAliasF4 : side.f4Caption());
    it.unit = field(kAliasUnit);
    it.price = field(kAliasPrice);
    it.stock = field(kAliasStock);
    it.id = field(kAliasID);
    return it;
}

PickedItem pickItem(const ItemSide &side, const db::Query &q)
{
    // Reads the query's current row.
    return pickItem(side, q.columns(), [&q](const QString &a) { return q.field(a); });
}

PickedItem pickItem(const ItemSide &side, const db::QueryModel &m, int row)
{
    return pickItem(side, m.columns(), [&m, row](const QString &a) { return m.text(row, a); });
}

void writeItemLine(LineGridTarget &target, Grid grid, int row, const PickedItem &item, bool withStock)
{
    // With quantity "1", the amount equals the price, so the price text fills both cells without
    // any arithmetic.
    writeLine(target, grid, row, {item.code, item.name, item.f3, item.f4, item.unit, item.price, QStringLiteral("1"),
                                  item.price, item.id});
    if (withStock)
        target.setCell(grid, col::Stock, row, item.stock);
}

void writeLine(LineGridTarget &target, Grid grid, int row, const FilledLine &l)
{
    const QString cells[] = {l.code, l.name, l.f3, l.f4, l.unit, l.price, l.count, l.money, l.id};
    // cells[c - col::Code] assumes the array follows the grid's column order from col::Code to
    // col::ID.
    for (int c = col::Code; c <= col::ID; ++c)
        target.setCell(grid, c, row, cells[c - col::Code]);
}

void fillLines(LineGridTarget &target, Grid grid, const QVector<FilledLine> &lines)
{
    int row = 0;
    for (const FilledLine &l : lines) {
        // Lines go to rows 1 onward; lines beyond kLines are dropped.
        if (++row > kLines)
            break;
        writeLine(target, grid, row, l);
    }
}

void sumGrid(LineGridTarget &target, Grid grid)
{
    // Any grid other than StringGrid2 uses mySum.
    if (grid == Grid::StringGrid2)
        target.mySum2();
    else
        target.mySum();
}

void picked(LineGridTarget &target, Grid grid, const QString &id)
{
    sumGrid(target, grid);
    // Totals come first; only StringGrid2 then loads the bill of materials through myZDCL.
    if (grid == Grid::StringGrid2)
        target.myZDCL(id);
}

} // namespace md
