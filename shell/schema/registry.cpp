#include "shell/schema/registry.h"

namespace reg {

namespace {

using S = Side;
using P = Partner;
constexpr StockMove none{S::None, 0, nullptr, nullptr, nullptr};

// clang-format off
const DocType kTypes[] = {
 { 1, "CG",  "材料采购单",     "材料采购单",     "CG", "TfrmCG_In",  "UCG",  {"UCG_List", nullptr}, "TfrmDMP", Shape::Trade, S::Material, P::Supplier, "theYF", +1, false,
   {{{S::Material, +1, "theCK", "UCG_List"}, none}}, 1, S::None, "UCL", "OMoney", "采购", "CL", "材料采购删除", "采购" },
 { 2, "CT",  "材料采购退货单", "材料采购退货单", "CT", "TfrmCT_In",  "UCT",  {"UCT_List", nullptr}, "TfrmDMP", Shape::Trade, S::Material, P::Supplier, "theYF", -1, false,
   {{{S::Material, -1, "theCK", "UCT_List"}, none}}, 1, S::None, nullptr, "IMoney", nullptr, nullptr, "材料采购退货删除", "采退" },
 { 3, "SC",  "生产单",         "生产单",         "SC", "TfrmSC_In",  "USC",  {"USC_CL", "USC_SP"}, "TfrmDMP", Shape::Production, S::Material, P::None, nullptr, 0, false,
   {{{S::Material, -1, "CLCK", "USC_CL"}, {S::Product, +1, "SPCK", "USC_SP"}}}, 2, S::Material, nullptr, nullptr, "生产", "ALL", "生产删除", nullptr },
 { 4, "XS",  "商品销售单",     "商品销售单",     "XS", "TfrmXS_In",  "UXS",  {"UXS_List", nullptr}, "TfrmDMP", Shape::Trade, S::Product, P::Customer, "theYS", +1, false,
   {{{S::Product, -1, "theCK", "UXS_List"}, none}}, 1, S::Product, "USP", "IMoney", "销售", "SP", "商品销售删除", "销售" },
 { 5, "XT",  "商品销售退货单", "商品销售退货单", "XT", "TfrmXT_In",  "UXT",  {"UXT_List", nullptr}, "TfrmDMP", Shape::Trade, S::Product, P::Customer, "theYS", -1, false,
   {{{S::Product, +1, "theCK", "UXT_List"}, none}}, 1, S::None, nullptr, "OMoney", nullptr, nullptr, "销售退货删除", "销退" },
 { 6, "FK",  "付款单",         "付款单",         "FK", "TfrmFK_In",  "UFK",  {nullptr, nullptr}, "TfrmDMP", Shape::Settlement, S::None, P::Supplier, "theYF", -1, false,
   {{none, none}}, 0, S::None, nullptr, "OMoney", nullptr, nullptr, "付款删除", nullptr },
 { 7, "SK",  "收款单",         "收款单",         "SK", "TfrmSK_In",  "USK",  {nullptr, nullptr}, "TfrmDMP", Shape::Settlement, S::None, P::Customer, "theYS", -1, false,
   {{none, none}}, 0, S::None, nullptr, "IMoney", nullptr, nullptr, "收款删除", nullptr },
 { 8, "CBS", "材料报损单",     "材料报损单",     "BS", "TfrmCBS_In", "UCBS", {"UCBS_List", nullptr}, "TfrmDMP", Shape::Stock, S::Material, P::None, nullptr, 0, false,
   {{{S::Material, -1, "theCK", "UCBS_List"}, none}}, 1, S::Material, nullptr, nullptr, nullptr, nullptr, "材料报损删除", nullptr },
 { 9, "SBS", "商品报损单",     "商品报损单",     "BS", "TfrmSBS_In", "USBS", {"USBS_List", nullptr}, "TfrmDMP", Shape::Stock, S::Product, P::None, nullptr, 0, false,
   {{{S::Product, -1, "theCK", "USBS_List"}, none}}, 1, S::Product, nullptr, nullptr, nullptr, nullptr, "商品报损删除", nullptr },
 {10, "CDB", "材料调拨单",     "材料调拨单",     "DB", "TfrmCDB_In", "UCDB", {"UCDB_List", nullptr}, "TfrmDMP", Shape::Stock, S::Material, P::None, nullptr, 0, false,
   {{{S::Material, -1, "theCK", "UCDB_List"}, {S::Material, +1, "theRK", "UCDB_List"}}}, 2, S::None, nullptr, nullptr, nullptr, nullptr, "材料调拨删除", nullptr },
 {11, "SDB", "商品调拨单",     "商品调拨单",     "DB", "TfrmSDB_In", "USDB", {"USDB_List", nullptr}, "TfrmDMP", Shape::Stock, S::Product, P::None, nullptr, 0, false,
   {{{S::Product, -1, "theCK", "USDB_List"}, {S::Product, +1, "theRK", "USDB_List"}}}, 2, S::None, nullptr, nullptr, nullptr, nullptr, "商品调拨删除", nullptr },
 {12, "CLY", "材料领用单",     "材料领用单",     "LY", "TfrmCLY_In", "UCLY", {"UCLY_List", nullptr}, "TfrmDMP", Shape::Stock, S::Material, P::None, nullptr, 0, false,
   {{{S::Material, -1, "theCK", "UCLY_List"}, none}}, 1, S::Material, nullptr, nullptr, "领用", "CL", "材料领用删除", nullptr },
 {13, "SWC", "商品完成单",     "商品完成单",     "WC", "TfrmSWC_In", "USWC", {"USWC_List", nullptr}, "TfrmDMP", Shape::Stock, S::Product, P::None, nullptr, 0, false,
   {{{S::Product, +1, "theCK", "USWC_List"}, {S::Material, -1, "theCLCK", "USWC_List", "theCL"}}}, 2, S::None, nullptr, nullptr, "完成", "SP", "商品完成删除", nullptr },
 {14, "FY",  "费用单",         "费用单",         "FY", "TfrmOut_In", "UFY",  {nullptr, nullptr}, "TfrmDMP", Shape::Expense, S::None, P::None, nullptr, 0, false,
   {{none, none}}, 0, S::None, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
 {15, "CGH", "材料归还单",     "材料归还单",     "GH", "TfrmCGH_In", "UCGH", {"UCGH_List", nullptr}, "TfrmDMP", Shape::Stock, S::Material, P::None, nullptr, 0, false,
   {{{S::Material, +1, "theCK", "UCGH_List"}, none}}, 1, S::None, nullptr, nullptr, nullptr, nullptr, "材料归还删除", nullptr },
 {16, "DD",  "商品订单",       "商品订单",       "DD", "TfrmDD_In",  "UDD",  {"UDD_List", nullptr}, "TfrmDMP", Shape::Order, S::Product, P::Customer, "theYS", +1, true,
   {{none, none}}, 0, S::None, nullptr, "IMoney", nullptr, nullptr, "订单删除", "订单" },
 {17, "CXS", "材料销售单",     "材料销售单",     "XS", "TfrmCXS_In", "UCXS", {"UCXS_List", nullptr}, "TfrmDMP", Shape::Trade, S::Material, P::Customer, "theYS", +1, false,
   {{{S::Material, -1, "theCK", "UCXS_List"}, none}}, 1, S::Material, nullptr, "IMoney", nullptr, nullptr, "材料销售删除", "销售" },
 {18, "CXT", "材料销售退货单", "材料销售退货单", "XT", "TfrmCXT_In", "UCXT", {"UCXT_List", nullptr}, "TfrmDMP", Shape::Trade, S::Material, P::Customer, "theYS", -1, false,
   {{{S::Material, +1, "theCK", "UCXT_List"}, none}}, 1, S::None, nullptr, "OMoney", nullptr, nullptr, "材料销售退货删除", "材料销售退货" },
 {19, "SCG", "商品采购单",     "商品采购单",     "CG", "TfrmSCG_In", "USCG", {"USCG_List", nullptr}, "TfrmDMP", Shape::Trade, S::Product, P::Supplier, "theYF", +1, false,
   {{{S::Product, +1, "theCK", "USCG_List"}, none}}, 1, S::None, "USP", "OMoney", nullptr, nullptr, "商品采购删除", "采购" },
 {20, "SCT", "商品采购退货单", "商品采购退货单", "CT", "TfrmSCT_In", "USCT", {"USCT_List", nullptr}, "TfrmDMP", Shape::Trade, S::Product, P::Supplier, "theYF", -1, false,
   {{{S::Product, -1, "theCK", "USCT_List"}, none}}, 1, S::None, nullptr, "IMoney", nullptr, nullptr, "商品采购退货删除", "采退" },
 {21, "CDD", "材料订单",       "材料订单",       "DD", "TfrmCDD_In", "UCDD", {"UCDD_List", nullptr}, "TfrmDMP", Shape::Order, S::Material, P::Supplier, "theYF", +1, false,
   {{none, none}}, 0, S::None, nullptr, "OMoney", nullptr, nullptr, "材料订单删除", "采购" },
 {22, "CWFO","材料外发出库单", "外发出库单",     "WO", "TfrmCWFO_In","UCWFO",{"UCWFO_List", nullptr}, "TfrmDMP1", Shape::Stock, S::Material, P::None, nullptr, 0, false,
   {{{S::Material, -1, "theCK", "UCWFO_List"}, none}}, 1, S::None, nullptr, nullptr, "外发", "CL", "材料外发出库删除", nullptr },
 {23, "CWFI","材料外发入库单", "外发入库单",     "WI", "TfrmCWFI_In","UCWFI",{"UCWFI_List", nullptr}, "TfrmDMP1", Shape::Stock, S::Material, P::None, nullptr, 0, false,
   {{{S::Material, +1, "theCK", "UCWFI_List"}, none}}, 1, S::None, nullptr, nullptr, nullptr, nullptr, "材料外发入库删除", nullptr },
 {24, "CBCP","半成品完成单",   "半成品完成单",   "BC", "TfrmCBCP_In","UCBCP",{"UCBCP_List", nullptr}, "TfrmDMP1", Shape::Stock, S::Material, P::None, nullptr, 0, false,
   {{{S::Material, +1, "theCK", "UCBCP_List"}, none}}, 1, S::None, nullptr, nullptr, nullptr, nullptr, "半成品完成删除", nullptr },
};
// clang-format on

} // namespace

std::span<const DocType> docTypes()
{
    return kTypes;
}

const DocType *byCode(const QString &code)
{
    for (const auto &t : kTypes)
        if (code == QLatin1String(t.code))
            return &t;
    return nullptr;
}

const DocType *byId(int id)
{
    for (const auto &t : kTypes)
        if (t.id == id)
            return &t;
    return nullptr;
}

const DocType *byHeader(const QString &headerTable)
{
    for (const auto &t : kTypes)
        if (headerTable.compare(QLatin1String(t.header), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

} // namespace reg
