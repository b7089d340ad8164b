#pragma once
// Materials and products: the two item sides, the shape of an item search
// result, and the writing of a picked item into a caller's line.

#include "masterdata/callers.h"
#include "platform/db.h"
#include "shell/datamodule/lookups.h"

#include <QString>
#include <functional>

struct RunTime;
namespace db { class QueryModel; }

namespace md {

enum class ItemKind { Material, Product };

// Everything that differs between the material and the product side.
struct ItemSide {
    ItemKind kind;
    QString table;       // "UCL" / "USP"
    QString prefix;      // code prefix "CL" / "SP"
    QString word;        // "材料" / "商品"
    QString caption;     // entry form caption "材料录入" / "商品录入"
    dm::Lookup categories;
    dm::Lookup units;
    QString RunTime::*f3;        // attribute captions theCLF3 / theSPF3
    QString RunTime::*f4;
    QString RunTime::*defType;   // entry defaults theDefCLT / theDefSPT
    QString RunTime::*defUnit;
    const char *categoryForm;    // where categories and units are added: "TfrmST_CL" / "TfrmST_SP"
    const char *unitForm;        // "TfrmSU_CL" / "TfrmSU_SP"

    QString codeAlias() const { return word + QStringLiteral("编号"); }   // 材料编号
    QString nameAlias() const { return word + QStringLiteral("名称"); }   // 材料名称
    QString f3Caption() const;
    QString f4Caption() const;
};

const ItemSide &itemSide(ItemKind kind);
inline const ItemSide &materialSide() { return itemSide(ItemKind::Material); }
inline const ItemSide &productSide() { return itemSide(ItemKind::Product); }

// Aliases of an item search result (besides the side's code and name aliases).
inline const QString kAliasF3 = QStringLiteral("theF3");
inline const QString kAliasF4 = QStringLiteral("theF4");
inline const QString kAliasUnit = QStringLiteral("单位");
inline const QString kAliasPrice = QStringLiteral("单价");
inline const QString kAliasStock = QStringLiteral("库存数量");
inline const QString kAliasRemark = QStringLiteral("备注");
inline const QString kAliasID = QStringLiteral("ID");

// Select list of an item search, in the order the lookup dialogs expect:
// code, name, theF3, theF4, 单位, 单价, [库存数量,] 备注, ID. The attribute
// columns keep the aliases theF3/theF4 (the dialogs title them with the
// current captions). With stock, 库存数量 is theCount of the joined stock
// table, 0 where an outer join found no stock row. Example:
//   itemSelect(side, false) + "FROM UCL WHERE (theDel = '否') " + ...
QString itemSelect(const ItemSide &side, bool withStock);

// " AND ((theName LIKE '%' || ? || '%' OR thePY LIKE ... OR theNum LIKE ...)) "
// with the text bound once per field; fiveFields adds theF3 and theF4.
QString matchClause(const QString &text, bool fiveFields, db::Params &params);

// Reads a number typed into a cell or a field: "" (and "-") count 0; a text
// the number rule refuses throws a ui::Refusal quoting it
// ("“1.2.” 不是有效的数字！").
double cellNum(const QString &text);

// One picked item, as texts.
struct PickedItem {
    QString code, name, f3, f4, unit, price, stock, id;
};
// Reads an item from a result row through `field(alias)`; the attributes are
// read from theF3/theF4 or, when absent, from the fields named by the
// current captions.
PickedItem pickItem(const ItemSide &side, const QStringList &columns,
                    const std::function<QString(const QString &alias)> &field);
PickedItem pickItem(const ItemSide &side, const db::Query &q);   // current row
PickedItem pickItem(const ItemSide &side, const db::QueryModel &m, int row);

// Writes a picked item into a line: columns 1 to 6, quantity "1", amount =
// price, the key; the stock into column 10 when withStock.
void writeItemLine(LineGridTarget &target, Grid grid, int row, const PickedItem &item, bool withStock);

// The totals of the grid a line was written into: mySum (StringGrid1) or
// mySum2 (StringGrid2).
void sumGrid(LineGridTarget &target, Grid grid);
// After an item was picked from a lookup dialog or taken as the single hit
// of a search: the grid's totals, and for a product picked into
// StringGrid2 (production) the loading of its bill of materials, myZDCL.
void picked(LineGridTarget &target, Grid grid, const QString &id);

} // namespace md
