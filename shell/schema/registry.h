#pragma once
// The 24 document types and everything that differs between them. Entry,
// list, detail, statistics, print and delete code read this table; nothing
// else knows per-type facts.

#include <QString>
#include <array>
#include <optional>
#include <span>

namespace reg {

enum class Side { None, Material, Product };

// The 24 types by their SDJ id.
enum class Doc : int {
    CG = 1, CT = 2, SC = 3, XS = 4, XT = 5, FK = 6, SK = 7, CBS = 8, SBS = 9, CDB = 10, SDB = 11, CLY = 12,
    SWC = 13, FY = 14, CGH = 15, DD = 16, CXS = 17, CXT = 18, SCG = 19, SCT = 20, CDD = 21, CWFO = 22, CWFI = 23,
    CBCP = 24,
};

// The print module that prints a type.
enum class PrintModule { DMP, DMP1 };

// The columns of an order-progress row that a document made from a product
// order fills: material count and amount, product, or all four.
enum class Progress { None, Material, Product, Both };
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
// (its lines then come from the product's bill of materials); what such a
// move took is kept in table `kept`, one row per bill material of a line,
// keyed by the header's ID, and the delete gives back exactly those rows.
struct StockMove {
    Side side = Side::None;
    int sign = 0;
    const char *warehouse = nullptr;
    const char *lineTable = nullptr;
    const char *condition = nullptr;
    const char *kept = nullptr;
};

// One document type. The table is written with designated initializers
// (registry.cpp): a field left out takes the default below.
struct DocType {
    int id = 0;                       // SDJ.theID, report id; equals Doc
    const char *code = nullptr;       // "CG"
    const char *name = nullptr;       // "材料采购单": SDJ, messages, log theType
    const char *menuName = nullptr;   // caption of its menu item
    const char *prefix = nullptr;     // number prefix
    const char *entryForm = nullptr;  // "TfrmCG_In"
    const char *header = nullptr;     // "UCG"
    std::array<const char *, 2> lines{}; // line tables; nullptr when none
    PrintModule printModule = PrintModule::DMP;
    Shape shape = Shape::Trade;
    Side itemSide = Side::None;       // items on the (first) line table
    Partner partner = Partner::None;
    const char *balanceColumn = nullptr; // SUnits column changed by theYE, or nullptr
    int balanceSign = 0;              // +1 raises, -1 lowers
    bool balanceOnNewOnly = false;    // orders: only the first save moves balance and cash
    std::array<StockMove, 2> stock{};
    int stockMoves = 0;               // how many entries of `stock` apply
    Side stockCheck = Side::None;     // side whose issues are tested against stock
    const char *priceTable = nullptr; // "UCL"/"USP": item price overwritten, or nullptr
    const char *cashColumn = nullptr; // "IMoney"/"OMoney" of SA_List, or nullptr
    const char *progressWord = nullptr; // UDD_P.theType when made from a product order
    Progress progress = Progress::None; // the UDD_P columns it fills
    const char *deleteText = nullptr; // log theType of the reversal, nullptr: no log rows
    const char *settleWord = nullptr; // DT word when a receipt/payment settles it
    std::optional<Doc> settledBy{};   // the receipt (SK) or payment (FK) that settles it

    Doc doc() const { return Doc(id); }
};

std::span<const DocType> docTypes();
const DocType *byCode(const QString &code);
const DocType *byId(int id);
const DocType &get(Doc d);
const DocType *byHeader(const QString &headerTable);

inline QString qs(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

} // namespace reg
