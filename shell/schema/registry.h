#pragma once
// The 24 document types and everything that differs between them. Entry,
// list, detail, statistics, print and delete code read this table; nothing
// else knows per-type facts.

#include <QString>
#include <array>
#include <span>

namespace reg {

enum class Side { None, Material, Product };
enum class Partner { None, Supplier, Customer };

// Header shapes of the document tables.
enum class Shape {
    Trade = 1,      // partner, warehouse, lines
    Order = 2,      // partner, delivery/receipt date, lines
    Stock = 3,      // warehouse, no partner, lines
    Production = 4, // material and product lines
    Settlement = 5, // receipts and payments, no lines
    Expense = 6,    // expenses, no lines
};

// One stock movement of a save: each line of `lineTable` moves `side` stock
// in (+1) or out (-1) of the warehouse named by header column `warehouse`.
// `condition`, when set, is a header column that must be "是" for the move
// (its lines then come from the product's bill of materials).
struct StockMove {
    Side side;
    int sign;
    const char *warehouse;
    const char *lineTable;
    const char *condition = nullptr;
};

struct DocType {
    int id;                   // SDJ.theID, report id
    const char *code;         // "CG"
    const char *name;         // "材料采购单": SDJ, messages, log theType
    const char *menuName;     // caption of its menu item
    const char *prefix;       // number prefix
    const char *entryForm;    // "TfrmCG_In"
    const char *header;       // "UCG"
    std::array<const char *, 2> lines; // line tables; nullptr when none
    const char *printModule;  // "TfrmDMP" or "TfrmDMP1"
    Shape shape;
    Side itemSide;            // items on the (first) line table
    Partner partner;
    const char *balanceColumn; // SUnits column changed by theYE, or nullptr
    int balanceSign;           // +1 raises, -1 lowers
    bool balanceOnNewOnly;     // orders: only the first save moves balance and cash
    std::array<StockMove, 2> stock;
    int stockMoves;           // how many entries of `stock` apply
    Side stockCheck;          // side whose issues are tested against stock
    const char *priceTable;   // "UCL"/"USP": item price overwritten, or nullptr
    const char *cashColumn;   // "IMoney"/"OMoney" of SA_List, or nullptr
    const char *progressWord; // UDD_P.theType when made from a product order
    const char *progressColumns; // "CL", "SP" or "ALL"
    const char *deleteText;   // log theType of the reversal, nullptr: no log rows
    const char *settleWord;   // DT word when a receipt/payment settles it
};

std::span<const DocType> docTypes();
const DocType *byCode(const QString &code);
const DocType *byId(int id);
const DocType *byHeader(const QString &headerTable);

inline QString qs(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

} // namespace reg
