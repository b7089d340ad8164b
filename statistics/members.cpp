/*
 * Holds the statistics windows as one static table in menu order and answers lookups over it. Each
 * row names a window class, its document type, its captions, the filter pairs in the order their
 * clauses are appended (with check-box numbers and panel slots), the grouping combo's items and
 * its initial and fallback item. Most rows share one of four criteria layouts and its group list;
 * the production and expense rows spell out their own. A compile-time check rejects any row whose
 * initial or fallback item is not offered, or whose person and due-date items lack their caption
 * and column.
 */
#include "statistics/members.h"

namespace stats {

namespace {

using C = Crit;
using G = Group;

// clang-format off

// Documents with a partner and a warehouse: the warehouse and handler pairs
// stand above the item code and name on screen but their clauses come last.
constexpr std::array<Pair, 8> kTrade{{
    {.crit = C::Number, .box = 1, .place = 0}, {.crit = C::Dates, .box = 2, .place = 1},
    {.crit = C::Partner, .box = 3, .place = 3}, {.crit = C::ItemCode, .box = 4, .place = 6},
    {.crit = C::ItemName, .box = 5, .place = 7}, {.crit = C::Warehouse, .box = 7, .place = 4},
    {.crit = C::Handler, .box = 8, .place = 5},
}};
// Slots run four to a row: number, dates, an empty slot 2 and the partner fill row 0, and
// warehouse, handler, item code and item name fill row 1. The rows using this put the grouping
// pair at slot 8 with box 6, the number left free between 5 and 7. The eighth Pair stays at
// Crit::None and is skipped.
constexpr std::array<Group, 10> kTradeGroups{
    G::Number, G::Date, G::Month, G::Year, G::Partner, G::Warehouse, G::Handler, G::ItemCode, G::ItemName, G::Unit};

// Orders: a delivery or receipt date in the warehouse's place.
constexpr std::array<Pair, 8> kOrder{{
    {.crit = C::Number, .box = 1, .place = 0}, {.crit = C::Dates, .box = 2, .place = 1},
    {.crit = C::Partner, .box = 3, .place = 3}, {.crit = C::ItemCode, .box = 4, .place = 6},
    {.crit = C::ItemName, .box = 5, .place = 7}, {.crit = C::DueDate, .box = 7, .place = 4},
    {.crit = C::Handler, .box = 8, .place = 5},
}};
// Same slots and boxes as kTrade. DueDate in this list is what makes wellFormed require .due and
// .dueColumn on the two order rows.
constexpr std::array<Group, 10> kOrderGroups{
    G::Number, G::Date, G::Month, G::Year, G::Partner, G::DueDate, G::Handler, G::ItemCode, G::ItemName, G::Unit};

// Losses and completions: no partner; two rows (number, dates, warehouse /
// handler, item code, item name, grouping).
constexpr std::array<Pair, 8> kStock{{
    {.crit = C::Number, .box = 1, .place = 0}, {.crit = C::Dates, .box = 2, .place = 1},
    {.crit = C::ItemCode, .box = 4, .place = 5}, {.crit = C::ItemName, .box = 5, .place = 6},
    {.crit = C::Warehouse, .box = 7, .place = 3}, {.crit = C::Handler, .box = 8, .place = 4},
}};
// Nine items: the tenth element value-initializes to Group::None, which the combo and groupFor
// skip. The criteria leave box 3 and slot 2 unused, and the rows using this put the grouping pair
// at box 6, slot 7, the end of the second row.
constexpr std::array<Group, 10> kStockGroups{
    G::Number, G::Date, G::Month, G::Year, G::Warehouse, G::Handler, G::ItemCode, G::ItemName, G::Unit};

// Requisitions and returns: a second person besides the handler; three rows
// (number, dates / warehouse, person, handler / item code, item name, grouping).
constexpr std::array<Pair, 8> kIssue{{
    {.crit = C::Number, .box = 1, .place = 0}, {.crit = C::Dates, .box = 2, .place = 1},
    {.crit = C::Warehouse, .box = 3, .place = 4}, {.crit = C::Person, .box = 4, .place = 5},
    {.crit = C::Handler, .box = 5, .place = 6}, {.crit = C::ItemCode, .box = 6, .place = 8},
    {.crit = C::ItemName, .box = 7, .place = 9},
}};
// Slots 2, 3 and 7 stay empty, so the warehouse starts the second row and the item code the third.
// The two rows using this put the grouping at box 8, slot 10, and offering Person here requires
// .person and .personColumn on both.
constexpr std::array<Group, 10> kIssueGroups{
    G::Number, G::Date, G::Month, G::Year, G::Warehouse, G::Person, G::Handler, G::ItemCode, G::ItemName, G::Unit};

// The menu's order.
constexpr Member kMembers[] = {
    {.form = "TfrmTJ_DD", .doc = reg::Doc::DD, .caption = "商品订单统计", .word = "订单", .exportTitle = "商品订单统计表",
     .criteria = kOrder, .groupBox = 6, .groupPlace = 8, .groups = kOrderGroups, .initial = G::Partner,
     .due = "交货日期", .dueColumn = "JHDate"},
    {.form = "TfrmTJ_CDD", .doc = reg::Doc::CDD, .caption = "材料订单统计", .word = "订单", .exportTitle = "材料订单统计表",
     .criteria = kOrder, .groupBox = 6, .groupPlace = 8, .groups = kOrderGroups, .initial = G::Partner,
     .due = "收货日期", .dueColumn = "SHDate"},
    {.form = "TfrmTJ_CG", .doc = reg::Doc::CG, .caption = "材料采购统计", .word = "采购", .exportTitle = "材料采购统计表",
     .criteria = kTrade, .groupBox = 6, .groupPlace = 8, .groups = kTradeGroups, .initial = G::Partner},
    // The caption as its menu item reads it, like every other member.
    {.form = "TfrmTJ_CT", .doc = reg::Doc::CT, .caption = "材料采购退货统计", .word = "退货", .exportTitle = "材料采购退货统计表",
     .criteria = kTrade, .groupBox = 6, .groupPlace = 8, .groups = kTradeGroups, .initial = G::Partner},
    {.form = "TfrmTJ_SCG", .doc = reg::Doc::SCG, .caption = "商品采购统计", .word = "采购", .exportTitle = "商品采购统计表",
     .criteria = kTrade, .groupBox = 6, .groupPlace = 8, .groups = kTradeGroups, .initial = G::Partner},
    {.form = "TfrmTJ_SCT", .doc = reg::Doc::SCT, .caption = "商品采购退货统计", .word = "退货", .exportTitle = "商品采购退货统计表",
     .criteria = kTrade, .groupBox = 6, .groupPlace = 8, .groups = kTradeGroups, .initial = G::Partner},
    {.form = "TfrmTJ_SC", .doc = reg::Doc::SC, .caption = "生产统计", .word = "生产", .exportTitle = "生产统计表",
     .measures = Measures::Production,
     .criteria = {{{.crit = C::Number, .box = 1, .place = 0}, {.crit = C::Dates, .box = 2, .place = 1},
                   {.crit = C::MaterialWarehouse, .box = 3, .place = 3}, {.crit = C::ProductWarehouse, .box = 4, .place = 4},
                   {.crit = C::Handler, .box = 5, .place = 5}, {.crit = C::Remark, .box = 6, .place = 6}}},
     .groupBox = 7, .groupPlace = 7,
     .groups = {G::Number, G::Date, G::Month, G::Year, G::MaterialWarehouse, G::ProductWarehouse, G::Handler},
     .initial = G::Date},
    {.form = "TfrmTJ_LY", .doc = reg::Doc::CLY, .caption = "材料领用统计", .word = "领用", .exportTitle = "材料领用统计表",
     .criteria = kIssue, .groupBox = 8, .groupPlace = 10, .groups = kIssueGroups, .initial = G::Date,
     .person = "领用人", .personColumn = "theLYR"},
    {.form = "TfrmTJ_WC", .doc = reg::Doc::SWC, .caption = "商品完成统计", .word = "完成", .exportTitle = "商品完成统计表",
     .criteria = kStock, .groupBox = 6, .groupPlace = 7, .groups = kStockGroups, .initial = G::Date},
    {.form = "TfrmTJ_GH", .doc = reg::Doc::CGH, .caption = "材料归还统计", .word = "归还", .exportTitle = "材料归还统计表",
     .criteria = kIssue, .groupBox = 8, .groupPlace = 10, .groups = kIssueGroups, .initial = G::Date,
     .person = "归还人", .personColumn = "theGHR"},
    {.form = "TfrmTJ_XS", .doc = reg::Doc::XS, .caption = "商品销售统计", .word = "销售", .exportTitle = "商品销售统计表",
     .criteria = kTrade, .groupBox = 6, .groupPlace = 8, .groups = kTradeGroups, .initial = G::Partner},
    {.form = "TfrmTJ_XT", .doc = reg::Doc::XT, .caption = "商品销售退货统计", .word = "退货", .exportTitle = "商品销售退货统计表",
     .criteria = kTrade, .groupBox = 6, .groupPlace = 8, .groups = kTradeGroups, .initial = G::Partner},
    {.form = "TfrmTJ_CXS", .doc = reg::Doc::CXS, .caption = "材料销售统计", .word = "销售", .exportTitle = "材料销售统计表",
     .criteria = kTrade, .groupBox = 6, .groupPlace = 8, .groups = kTradeGroups, .initial = G::Partner},
    {.form = "TfrmTJ_CXT", .doc = reg::Doc::CXT, .caption = "材料销售退货统计", .word = "退货", .exportTitle = "材料销售退货统计表",
     .criteria = kTrade, .groupBox = 6, .groupPlace = 8, .groups = kTradeGroups, .initial = G::Partner},
    {.form = "TfrmTJ_CBS", .doc = reg::Doc::CBS, .caption = "材料报损统计", .word = "报损", .exportTitle = "材料报损统计表",
     .criteria = kStock, .groupBox = 6, .groupPlace = 7, .groups = kStockGroups, .initial = G::Date},
    {.form = "TfrmTJ_SBS", .doc = reg::Doc::SBS, .caption = "商品报损统计", .word = "报损", .exportTitle = "商品报损统计表",
     .criteria = kStock, .groupBox = 6, .groupPlace = 7, .groups = kStockGroups, .initial = G::Date},
    {.form = "TfrmTJ_FY", .doc = reg::Doc::FY, .caption = "费用统计", .word = "费用", .exportTitle = "费用统计表",
     .measures = Measures::Expense,
     .criteria = {{{.crit = C::Number, .box = 1, .place = 0}, {.crit = C::Dates, .box = 2, .place = 1},
                   {.crit = C::ExpenseName, .box = 3, .place = 4}, {.crit = C::ExpenseNote, .box = 4, .place = 5},
                   {.crit = C::Payer, .box = 5, .place = 6}, {.crit = C::PayMethod, .box = 6, .place = 8},
                   {.crit = C::Handler, .box = 7, .place = 9}}},
     .groupBox = 8, .groupPlace = 10,
     .groups = {G::Number, G::Date, G::Month, G::Year, G::ExpenseName, G::ExpenseNote, G::Payer, G::PayMethod, G::Handler},
     .initial = G::Date},
};

// clang-format on

// Every member opens on one of its own items, falls back to one of them,
// and names the columns of the person and due-date items it offers.
constexpr bool offers(const Member &m, Group g)
{
    // Group::None is never offered, even where trailing unused elements hold it, so a row left
    // with its default initial of None fails the check below.
    for (Group item : m.groups)
        if (item == g && g != Group::None)
            return true;
    return false;
}

// Evaluated only by the static_assert: a false result stops the build.
constexpr bool wellFormed()
{
    for (const Member &m : kMembers) {
        // No row sets fallback, so it stays Group::Number, and every groups list begins with
        // Number; in practice only initial can fail here.
        if (!offers(m, m.initial) || !offers(m, m.fallback))
            return false;
        // A row offering Person must set both strings, and a row that sets both without offering
        // Person fails as well; setting just one of them without the item still passes.
        if (offers(m, Group::Person) != (m.person && m.personColumn))
            return false;
        // The same rule for the due date: the two order rows offer DueDate and set 交货日期/JHDate and
        // 收货日期/SHDate.
        if (offers(m, Group::DueDate) != (m.due && m.dueColumn))
            return false;
    }
    return true;
}
static_assert(wellFormed(), "a statistics member row is incomplete");

} // namespace

std::span<const Member> members()
{
    // The span views the static array itself, so it stays valid for the whole program and keeps
    // menu order.
    return kMembers;
}

// Linear search by exact window-class name. The first matching row wins; an unknown or differently
// cased name gives nullptr. For example, "TfrmTJ_XS" finds the sales row, and the pointer refers
// into the static table.
const Member *member(const QString &form)
{
    for (const Member &m : kMembers)
        if (form == QLatin1String(m.form))
            return &m;
    return nullptr;
}

} // namespace stats
