#pragma once
// Management and query windows of the stock documents without a partner:
// requisitions and returns to store (CLY, CGH), product and semi-finished
// completions (SWC, CBCP), transfers (CDB, SDB), loss reports (CBS, SBS) and
// outsourcing issues and receipts (CWFO, CWFI). One description builder
// serves them all; each type is one member row of a table. The windows
// have no classes of their own: they are registered by class name
// ("TfrmCLY_M") and reached through forms::last.

#include "lists/listdesc.h"
#include "shell/schema/registry.h"

#include <span>

namespace manage {

// How a member's filter panel is laid out and in which order its clauses run.
enum class StockPanel {
    Loss,          // 单号, date; warehouse, 经手人, 备注
    Pair,          // 单号, date, warehouse; second column, 经手人, 备注
    Completion,    // 单号, date, warehouse; 完成人, 经手人, 材料仓库, 备注 (clauses: the last two pairs last)
    Outsourcing,   // 单号, date; warehouse, person, 经手人; 加工商, 付款方式, 备注
};

// A header column beside the warehouse: the destination warehouse of a
// transfer or a person; `box` is the caption of its filter pair.
struct StockColumn {
    const char *column = nullptr;
    const char *caption = nullptr;
    const char *box = nullptr;
    bool warehouse = false;   // a warehouse of the item side, else an employee
};

struct StockMember {
    reg::Doc doc;
    const char *manage;          // "材料领用管理"
    const char *query;           // "材料领用查询"
    const char *date;            // "领用日期"
    const char *warehouse;       // caption of theCK: "材料仓库", "调拨仓库"
    StockColumn second{};        // after the warehouse (outsourcing: after the fee)
    const char *fee = nullptr;   // outsourcing: the fee column, "theWLF"
    const char *feeCaption = nullptr;   // "物流费"
    bool materialStock = false;  // 材料库存 and 材料仓库 of a product completion
    int remarkWidth = 260;
    StockPanel panel = StockPanel::Pair;
    bool titleSort = false;
    const char *exportTitle;     // "材料领用表"
};

std::span<const StockMember> stockMembers();
const StockMember &stockMember(reg::Doc doc);

lists::ListDesc stockList(const StockMember &m);   // shared by both windows
lists::ListDesc stockManage(reg::Doc doc);         // popup 打印, 删除
lists::ListDesc stockQuery(reg::Doc doc);          // "Excel"

} // namespace manage
