#pragma once
// The statistics windows (报表 menu, "…统计"): seventeen windows of one
// design, each totalling the documents of one type grouped by an item the
// user picks. A window is one row of the member table (members.cpp): its
// document type, words, criteria in clause order, grouping items and what
// it sums. Everything else (tables, item side, partner) comes from the
// document registry, and the statements from statwindow.cpp.

#include "shell/schema/registry.h"

#include <QString>
#include <array>
#include <span>

namespace stats {

// A criterion pair of the filter panel. Caption, input and compared
// columns follow from the kind and the member's tables.
enum class Crit {
    None,
    Number,             // "单        号": the line's number (header's without lines) contains the text
    Dates,              // "<word>日期": document date between the two pickers
    Partner,            // "供  应  商" / "客        户": partner name or input code contains
    ItemCode,           // "材料编号" / "商品编号" contains
    ItemName,           // "材料名称" / "商品名称": name or input code contains
    Warehouse,          // "材料仓库" / "商品仓库" of the item side: the header's warehouse
    Handler,            // "经  手  人"
    DueDate,            // the order's delivery or receipt date equals one picker
    Person,             // the requisitioner or returner
    MaterialWarehouse,  // production: the warehouse issued from
    ProductWarehouse,   // production: the warehouse received into
    Remark,             // production: "备        注" contains
    ExpenseName,        // expenses: "费用名称"
    ExpenseNote,        // expenses: "费用说明" contains
    Payer,              // expenses: "付  款  人"
    PayMethod,          // expenses: "付款方式"
};

// An item of the grouping combo.
enum class Group {
    None,
    Number,             // "单号"
    Date,               // "<word>日期": the document date
    Month,              // "<word>月份": its first seven characters
    Year,               // "<word>年份": its first four
    Partner,            // "供应商" / "客户": the partner's name
    Warehouse,          // "材料仓库" / "商品仓库"
    Handler,            // "经手人"
    ItemCode,           // "材料编号" / "商品编号"
    ItemName,           // "材料名称" / "商品名称"
    Unit,               // "单位" of the item
    DueDate,            // "交货日期" / "收货日期"
    Person,             // "领用人" / "归还人"
    MaterialWarehouse,  // production
    ProductWarehouse,   // production
    ExpenseName,        // "费用名称"
    ExpenseNote,        // "费用说明"
    Payer,              // "付款人"
    PayMethod,          // "付款方式"
};

// What a group sums.
enum class Measures {
    Lines,        // 数量, 金额: quantity and amount of the document lines
    Production,   // 材料数量, 材料金额, 商品数量, 商品金额: the production headers' totals
    Expense,      // 数量: the number of documents; 金额: their amount
};

struct Pair {
    Crit crit = Crit::None;
    int box = 0;      // number of its check box (CheckBoxN)
    int place = 0;    // slot of the filter panel, four to a row
};

struct Member {
    const char *form = nullptr;          // window class, "TfrmTJ_CG"
    reg::Doc doc = reg::Doc::CG;
    const char *caption = nullptr;       // window caption
    const char *word = nullptr;          // of the date items: "采购" gives 采购日期, 采购月份, 采购年份
    const char *exportTitle = nullptr;   // follows the company name
    Measures measures = Measures::Lines;
    std::array<Pair, 8> criteria{};      // in the order their clauses are appended
    int groupBox = 0;                    // "统计的项": its check box number …
    int groupPlace = 0;                  // … and slot
    std::array<Group, 10> groups{};      // the combo's items, in list order
    Group initial = Group::None;         // the combo's text when the window opens
    Group fallback = Group::Number;      // for a text that names no item
    const char *person = nullptr;        // Person: "领用人"
    const char *personColumn = nullptr;  // its header column, "theLYR"
    const char *due = nullptr;           // DueDate: "交货日期"
    const char *dueColumn = nullptr;     // its header column, "JHDate"
};

std::span<const Member> members();
// The member of a window class, or nullptr.
const Member *member(const QString &form);

} // namespace stats
