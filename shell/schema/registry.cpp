/*
 * Holds the one constant table of the 24 document types, one DocType each in
 * designated-initializer form, and the lookups that reach it. docTypes hands out the whole table.
 * byCode, byId and byHeader each scan it from the front and return a pointer to the first match,
 * or nullptr. get wraps byId for a Doc value. The table has static storage, so the pointers and
 * references these return stay valid for the whole run. Entries run in id order 1 to 24, and each
 * id equals its Doc enumerator; get relies on that when it casts the enum to int.
 */
#include "shell/schema/registry.h"

namespace reg {

namespace {

// clang-format off
const DocType kTypes[] = {
    {.id = 1, .code = "CG", .name = "材料采购单", .menuName = "材料采购单", .prefix = "CG",
     .entryForm = "TfrmCG_In", .header = "UCG", .lines = {"UCG_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Trade, .itemSide = Side::Material, .partner = Partner::Supplier,
     .balanceColumn = "theYF", .balanceSign = +1,
     .stock = {{{.side = Side::Material, .sign = +1, .warehouse = "theCK", .lineTable = "UCG_List"}}}, .stockMoves = 1,
     .priceTable = "UCL", .cashColumn = "OMoney", .progressWord = "采购", .progress = Progress::Material, .deleteText = "材料采购删除", .settleWord = "采购", .settledBy = Doc::FK},
    {.id = 2, .code = "CT", .name = "材料采购退货单", .menuName = "材料采购退货单", .prefix = "CT",
     .entryForm = "TfrmCT_In", .header = "UCT", .lines = {"UCT_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Trade, .itemSide = Side::Material, .partner = Partner::Supplier,
     .balanceColumn = "theYF", .balanceSign = -1,
     .stock = {{{.side = Side::Material, .sign = -1, .warehouse = "theCK", .lineTable = "UCT_List"}}}, .stockMoves = 1,
     .cashColumn = "IMoney", .deleteText = "材料采购退货删除", .settleWord = "采退", .settledBy = Doc::SK},
    {.id = 3, .code = "SC", .name = "生产单", .menuName = "生产单", .prefix = "SC",
     .entryForm = "TfrmSC_In", .header = "USC", .lines = {"USC_CL", "USC_SP"},
     .printModule = PrintModule::DMP, .shape = Shape::Production, .itemSide = Side::Material, .partner = Partner::None,
     .stock = {{{.side = Side::Material, .sign = -1, .warehouse = "CLCK", .lineTable = "USC_CL"}, {.side = Side::Product, .sign = +1, .warehouse = "SPCK", .lineTable = "USC_SP"}}}, .stockMoves = 2,
     .stockCheck = Side::Material,
     .progressWord = "生产", .progress = Progress::Both, .deleteText = "生产删除"},
    {.id = 4, .code = "XS", .name = "商品销售单", .menuName = "商品销售单", .prefix = "XS",
     .entryForm = "TfrmXS_In", .header = "UXS", .lines = {"UXS_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Trade, .itemSide = Side::Product, .partner = Partner::Customer,
     .balanceColumn = "theYS", .balanceSign = +1,
     .stock = {{{.side = Side::Product, .sign = -1, .warehouse = "theCK", .lineTable = "UXS_List"}}}, .stockMoves = 1,
     .stockCheck = Side::Product,
     .priceTable = "USP", .cashColumn = "IMoney", .progressWord = "销售", .progress = Progress::Product, .deleteText = "商品销售删除", .settleWord = "销售", .settledBy = Doc::SK},
    {.id = 5, .code = "XT", .name = "商品销售退货单", .menuName = "商品销售退货单", .prefix = "XT",
     .entryForm = "TfrmXT_In", .header = "UXT", .lines = {"UXT_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Trade, .itemSide = Side::Product, .partner = Partner::Customer,
     .balanceColumn = "theYS", .balanceSign = -1,
     .stock = {{{.side = Side::Product, .sign = +1, .warehouse = "theCK", .lineTable = "UXT_List"}}}, .stockMoves = 1,
     .cashColumn = "OMoney", .deleteText = "销售退货删除", .settleWord = "销退", .settledBy = Doc::FK},
    {.id = 6, .code = "FK", .name = "付款单", .menuName = "付款单", .prefix = "FK",
     .entryForm = "TfrmFK_In", .header = "UFK", .lines = {nullptr, nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Settlement, .itemSide = Side::None, .partner = Partner::Supplier,
     .balanceColumn = "theYF", .balanceSign = -1,
     .cashColumn = "OMoney", .deleteText = "付款删除"},
    {.id = 7, .code = "SK", .name = "收款单", .menuName = "收款单", .prefix = "SK",
     .entryForm = "TfrmSK_In", .header = "USK", .lines = {nullptr, nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Settlement, .itemSide = Side::None, .partner = Partner::Customer,
     .balanceColumn = "theYS", .balanceSign = -1,
     .cashColumn = "IMoney", .deleteText = "收款删除"},
    {.id = 8, .code = "CBS", .name = "材料报损单", .menuName = "材料报损单", .prefix = "BS",
     .entryForm = "TfrmCBS_In", .header = "UCBS", .lines = {"UCBS_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Stock, .itemSide = Side::Material, .partner = Partner::None,
     .stock = {{{.side = Side::Material, .sign = -1, .warehouse = "theCK", .lineTable = "UCBS_List"}}}, .stockMoves = 1,
     .stockCheck = Side::Material,
     .deleteText = "材料报损删除"},
    {.id = 9, .code = "SBS", .name = "商品报损单", .menuName = "商品报损单", .prefix = "BS",
     .entryForm = "TfrmSBS_In", .header = "USBS", .lines = {"USBS_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Stock, .itemSide = Side::Product, .partner = Partner::None,
     .stock = {{{.side = Side::Product, .sign = -1, .warehouse = "theCK", .lineTable = "USBS_List"}}}, .stockMoves = 1,
     .stockCheck = Side::Product,
     .deleteText = "商品报损删除"},
    {.id = 10, .code = "CDB", .name = "材料调拨单", .menuName = "材料调拨单", .prefix = "DB",
     .entryForm = "TfrmCDB_In", .header = "UCDB", .lines = {"UCDB_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Stock, .itemSide = Side::Material, .partner = Partner::None,
     .stock = {{{.side = Side::Material, .sign = -1, .warehouse = "theCK", .lineTable = "UCDB_List"}, {.side = Side::Material, .sign = +1, .warehouse = "theRK", .lineTable = "UCDB_List"}}}, .stockMoves = 2,
     .deleteText = "材料调拨删除"},
    {.id = 11, .code = "SDB", .name = "商品调拨单", .menuName = "商品调拨单", .prefix = "DB",
     .entryForm = "TfrmSDB_In", .header = "USDB", .lines = {"USDB_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Stock, .itemSide = Side::Product, .partner = Partner::None,
     .stock = {{{.side = Side::Product, .sign = -1, .warehouse = "theCK", .lineTable = "USDB_List"}, {.side = Side::Product, .sign = +1, .warehouse = "theRK", .lineTable = "USDB_List"}}}, .stockMoves = 2,
     .deleteText = "商品调拨删除"},
    {.id = 12, .code = "CLY", .name = "材料领用单", .menuName = "材料领用单", .prefix = "LY",
     .entryForm = "TfrmCLY_In", .header = "UCLY", .lines = {"UCLY_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Stock, .itemSide = Side::Material, .partner = Partner::None,
     .stock = {{{.side = Side::Material, .sign = -1, .warehouse = "theCK", .lineTable = "UCLY_List"}}}, .stockMoves = 1,
     .stockCheck = Side::Material,
     .progressWord = "领用", .progress = Progress::Material, .deleteText = "材料领用删除"},
    {.id = 13, .code = "SWC", .name = "商品完成单", .menuName = "商品完成单", .prefix = "WC",
     .entryForm = "TfrmSWC_In", .header = "USWC", .lines = {"USWC_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Stock, .itemSide = Side::Product, .partner = Partner::None,
     .stock = {{{.side = Side::Product, .sign = +1, .warehouse = "theCK", .lineTable = "USWC_List"}, {.side = Side::Material, .sign = -1, .warehouse = "theCLCK", .lineTable = "USWC_List", .condition = "theCL", .kept = "USWC_CL"}}}, .stockMoves = 2,
     .progressWord = "完成", .progress = Progress::Product, .deleteText = "商品完成删除"},
    {.id = 14, .code = "FY", .name = "费用单", .menuName = "费用单", .prefix = "FY",
     .entryForm = "TfrmOut_In", .header = "UFY", .lines = {nullptr, nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Expense, .itemSide = Side::None, .partner = Partner::None},
    {.id = 15, .code = "CGH", .name = "材料归还单", .menuName = "材料归还单", .prefix = "GH",
     .entryForm = "TfrmCGH_In", .header = "UCGH", .lines = {"UCGH_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Stock, .itemSide = Side::Material, .partner = Partner::None,
     .stock = {{{.side = Side::Material, .sign = +1, .warehouse = "theCK", .lineTable = "UCGH_List"}}}, .stockMoves = 1,
     .deleteText = "材料归还删除"},
    {.id = 16, .code = "DD", .name = "商品订单", .menuName = "商品订单", .prefix = "DD",
     .entryForm = "TfrmDD_In", .header = "UDD", .lines = {"UDD_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Order, .itemSide = Side::Product, .partner = Partner::Customer,
     .balanceColumn = "theYS", .balanceSign = +1, .balanceOnNewOnly = true,
     .cashColumn = "IMoney", .deleteText = "订单删除", .settleWord = "订单", .settledBy = Doc::SK},
    {.id = 17, .code = "CXS", .name = "材料销售单", .menuName = "材料销售单", .prefix = "XS",
     .entryForm = "TfrmCXS_In", .header = "UCXS", .lines = {"UCXS_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Trade, .itemSide = Side::Material, .partner = Partner::Customer,
     .balanceColumn = "theYS", .balanceSign = +1,
     .stock = {{{.side = Side::Material, .sign = -1, .warehouse = "theCK", .lineTable = "UCXS_List"}}}, .stockMoves = 1,
     .stockCheck = Side::Material,
     .cashColumn = "IMoney", .deleteText = "材料销售删除", .settleWord = "销售", .settledBy = Doc::SK},
    {.id = 18, .code = "CXT", .name = "材料销售退货单", .menuName = "材料销售退货单", .prefix = "XT",
     .entryForm = "TfrmCXT_In", .header = "UCXT", .lines = {"UCXT_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Trade, .itemSide = Side::Material, .partner = Partner::Customer,
     .balanceColumn = "theYS", .balanceSign = -1,
     .stock = {{{.side = Side::Material, .sign = +1, .warehouse = "theCK", .lineTable = "UCXT_List"}}}, .stockMoves = 1,
     .cashColumn = "OMoney", .deleteText = "材料销售退货删除", .settleWord = "材料销售退货", .settledBy = Doc::FK},
    {.id = 19, .code = "SCG", .name = "商品采购单", .menuName = "商品采购单", .prefix = "CG",
     .entryForm = "TfrmSCG_In", .header = "USCG", .lines = {"USCG_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Trade, .itemSide = Side::Product, .partner = Partner::Supplier,
     .balanceColumn = "theYF", .balanceSign = +1,
     .stock = {{{.side = Side::Product, .sign = +1, .warehouse = "theCK", .lineTable = "USCG_List"}}}, .stockMoves = 1,
     .priceTable = "USP", .cashColumn = "OMoney", .deleteText = "商品采购删除", .settleWord = "采购", .settledBy = Doc::FK},
    {.id = 20, .code = "SCT", .name = "商品采购退货单", .menuName = "商品采购退货单", .prefix = "CT",
     .entryForm = "TfrmSCT_In", .header = "USCT", .lines = {"USCT_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Trade, .itemSide = Side::Product, .partner = Partner::Supplier,
     .balanceColumn = "theYF", .balanceSign = -1,
     .stock = {{{.side = Side::Product, .sign = -1, .warehouse = "theCK", .lineTable = "USCT_List"}}}, .stockMoves = 1,
     .cashColumn = "IMoney", .deleteText = "商品采购退货删除", .settleWord = "采退", .settledBy = Doc::SK},
    {.id = 21, .code = "CDD", .name = "材料订单", .menuName = "材料订单", .prefix = "DD",
     .entryForm = "TfrmCDD_In", .header = "UCDD", .lines = {"UCDD_List", nullptr},
     .printModule = PrintModule::DMP, .shape = Shape::Order, .itemSide = Side::Material, .partner = Partner::Supplier,
     .balanceColumn = "theYF", .balanceSign = +1,
     .cashColumn = "OMoney", .deleteText = "材料订单删除", .settleWord = "采购", .settledBy = Doc::FK},
    {.id = 22, .code = "CWFO", .name = "材料外发出库单", .menuName = "外发出库单", .prefix = "WO",
     .entryForm = "TfrmCWFO_In", .header = "UCWFO", .lines = {"UCWFO_List", nullptr},
     .printModule = PrintModule::DMP1, .shape = Shape::Stock, .itemSide = Side::Material, .partner = Partner::None,
     .stock = {{{.side = Side::Material, .sign = -1, .warehouse = "theCK", .lineTable = "UCWFO_List"}}}, .stockMoves = 1,
     .progressWord = "外发", .progress = Progress::Material, .deleteText = "材料外发出库删除"},
    {.id = 23, .code = "CWFI", .name = "材料外发入库单", .menuName = "外发入库单", .prefix = "WI",
     .entryForm = "TfrmCWFI_In", .header = "UCWFI", .lines = {"UCWFI_List", nullptr},
     .printModule = PrintModule::DMP1, .shape = Shape::Stock, .itemSide = Side::Material, .partner = Partner::None,
     .stock = {{{.side = Side::Material, .sign = +1, .warehouse = "theCK", .lineTable = "UCWFI_List"}}}, .stockMoves = 1,
     .deleteText = "材料外发入库删除"},
    {.id = 24, .code = "CBCP", .name = "半成品完成单", .menuName = "半成品完成单", .prefix = "BC",
     .entryForm = "TfrmCBCP_In", .header = "UCBCP", .lines = {"UCBCP_List", nullptr},
     .printModule = PrintModule::DMP1, .shape = Shape::Stock, .itemSide = Side::Material, .partner = Partner::None,
     .stock = {{{.side = Side::Material, .sign = +1, .warehouse = "theCK", .lineTable = "UCBCP_List"}}}, .stockMoves = 1,
     .deleteText = "半成品完成删除"},
};
// clang-format on
} // namespace

// The span covers all 24 entries in table order, so a caller that keeps the first match, as
// recordKind does, sees the lower id first. An example is 材料采购单 (1) before 商品采购单 (19).
std::span<const DocType> docTypes()
{
    // The built-in array converts to a span of fixed length 24 that points into kTypes. Callers
    // read the static entries themselves, not copies.
    return kTypes;
}

// Matches the type code, not the number prefix. Prefixes repeat across types: "CG" is the prefix
// of both 材料采购单 and 商品采购单, and "BS" of both 报损单 types. The codes shown are distinct, so at most
// one entry matches.
const DocType *byCode(const QString &code)
{
    // The comparison is exact and case-sensitive: "CG" finds id 1 while "cg" finds nothing.
    // Wrapping t.code in QLatin1String suits the codes because they are all plain ASCII letters.
    for (const auto &t : kTypes)
        if (code == QLatin1String(t.code))
            return &t;
    // Reached for an empty, unknown or differently cased code. Callers must test the result before
    // use.
    return nullptr;
}

// Precondition: d is one of the 24 Doc enumerators, each of which has an entry, so the lookup
// finds one. Q_ASSERT checks this only in debug builds. The reference points into the static table
// and never outlives it.
const DocType &get(Doc d)
{
    // int(d) is the SDJ id because the enumerators carry the ids. For example, Doc::SWC is 13 and
    // yields 商品完成单, and Doc::CBCP is 24 and yields 半成品完成单.
    const DocType *t = byId(int(d));
    // Stops a debug build at once if a Doc value made from an out-of-range int, such as Doc(0) or
    // Doc(25), reaches here.
    Q_ASSERT(t);
    return *t;
}

// Does a linear search rather than indexing by id, so the result depends only on each entry's id
// field and not on where the entry sits. Ids outside 1..24, such as 0 or a negative report id,
// give nullptr.
const DocType *byId(int id)
{
    // The ids shown are distinct, so the first match is the only one.
    for (const auto &t : kTypes)
        if (t.id == id)
            return &t;
    // nullptr means the id names no document type. get asserts against this, but direct callers
    // must check it themselves.
    return nullptr;
}

// Only header tables match: "UCG" and "ucg" both give 材料采购单. A line table such as "UCG_List" or
// "USC_CL", or a kept table such as "USWC_CL", gives nullptr. recordKind resolves those by walking
// docTypes itself.
const DocType *byHeader(const QString &headerTable)
{
    // Unlike byCode, this comparison ignores case, as recordKind does. Every entry shown sets a
    // header, so the Latin-1 view is never built from a null name. compare returns 0 only when the
    // two names are equal apart from case.
    for (const auto &t : kTypes)
        if (headerTable.compare(QLatin1String(t.header), Qt::CaseInsensitive) == 0)
            return &t;
    // Reached for any table that is not a document header, which includes the non-document tables
    // such as UCL, SUnits or SA_List.
    return nullptr;
}

} // namespace reg
