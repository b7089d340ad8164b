#pragma once
// Line-detail windows (`_MX`) of the documents without a partner, and the
// production material and product details (TfrmSC_CL, TfrmSC_SP): the lines
// of the live documents of one type, each joined to its header and item,
// with their filter pairs, the totals 数量 and 金额 and the Excel export.
// One builder serves them all; each window is one member row.

#include "documents/manage/stocklists.h"

namespace detail {

// How the filter pairs run: the item code and name before the warehouse
// and the handler (loss reports, production, product completion), or
// after them.
enum class DetailPanel { ItemFirst, WarehouseFirst };

struct StockDetailMember {
    const char *cls;                 // "TfrmCLY_MX"
    reg::Doc doc;
    int lineTable = 0;               // production: 0 materials, 1 products
    const char *caption;             // "材料领用明细"; the export title adds "表"
    const char *date;                // "领用日期"
    const char *warehouseColumn = "theCK";
    const char *warehouse;           // "材料仓库", "调拨仓库"
    manage::StockColumn second{};            // destination warehouse or person
    bool processor = false;          // outsourcing: 加工商 before the person
    DetailPanel panel = DetailPanel::WarehouseFirst;
    bool titleSort = false;
    lists::DateBase dateBase = lists::DateBase::WorkDate;
};

std::span<const StockDetailMember> stockDetailMembers();
// The member of a type's line table (production: 0 materials, 1 products).
const StockDetailMember &stockDetailMember(reg::Doc doc, int lineTable = 0);
lists::ListDesc lineDetail(const StockDetailMember &m);
// The detail of a type's (first) line table: "TfrmCLY_MX", … "TfrmSC_CL".
lists::ListDesc stockDetail(reg::Doc doc);

} // namespace detail
