/*
 * Holds one read-only table of entry-form descriptions, with 24 rows, one per document type, each
 * giving the partner box, the item grids and their rules, the header fields with the control and
 * label of each, and the checks run before a save. A row's fields and checks sit in fixed-size
 * arrays that the row fills only in part: fieldList and checkList cut each one at its first None
 * entry, and fieldAt and the form code read only that live part. desc finds a type's row through
 * docs::typeRow. columnOf maps a field to its header column, and partnerCaller and itemCaller turn
 * a row into what md's partner and item lookups take. Nothing here changes at run time.
 */
#include "documents/entry/entrydesc.h"

#include "documents/typerow.h"

namespace entry {

namespace {

using reg::Doc;
using reg::Side;
using md::ItemKind;
using md::NotFound;

// Controls every form labels the same way.
constexpr FieldDesc handler(Ctl at)
{
    // Leaves .column unset, so columnOf stores the handler in theJSR. Every row except CWFO's and
    // CWFI's uses this helper; those two also call handler(), placing it after their person field.
    // The label's inner spaces pad it to the width of the four-character labels, as in the other
    // padded labels in the table.
    return {.field = Field::Handler, .at = at, .label = "经  手  人："};
}
// Gives the total count in theCount (columnOf's default). Production does not use this helper: it
// lists its own Count fields with columns CLCount and SPCount, the second with .grid = 1 so that
// it totals the products grid.
constexpr FieldDesc count(Ctl at)
{
    return {.field = Field::Count, .at = at, .label = "合计数量："};
}
// Gives the total money in theMoney, the same column that an Amount field uses in receipts,
// payments and expenses. Production writes its two totals to CLMoney and SPMoney instead.
constexpr FieldDesc money(Ctl at)
{
    return {.field = Field::Money, .at = at, .label = "合计金额："};
}
// Gives the remark in Remark. Every row ends with a remark except CWFO and CWFI, where the remark
// follows the handler on the second field row, and SWC, where the material-warehouse box tied to
// the option comes after it.
constexpr FieldDesc remark(Ctl at)
{
    return {.field = Field::Remark, .at = at, .label = "备        注："};
}
// Names the control that a Filled check looks at. The rows list these checks in the same order as
// their fields, so the order of the checks decides which missing value is reported first.
constexpr SaveCheck filled(Ctl at)
{
    return {.check = Check::Filled, .at = at};
}
// Has no control: it checks the partner box. Only the rows that have a partner caption list it
// (purchases, returns, orders, sales, receipts and payments); expenses, production, requisitions,
// completions, transfers, loss reports and outsourcing have no partner.
constexpr SaveCheck partner{.check = Check::Partner};
// Names no grid. Production, the only row with two grids, adds a second Lines check with .grid = 1
// so that its products grid is checked as well as its materials grid.
constexpr SaveCheck lines{.check = Check::Lines};
// Appears only in the rows whose save takes stock out of a warehouse: XS, CXS, SC, CLY, CBS and
// SBS. Returns to suppliers (CT, SCT), transfers and outsourcing out (CWFO) do not list it,
// although their grids also list stock.
constexpr SaveCheck stock{.check = Check::Stock};
// Receipts, payments and expenses: what their amount may be (the amount "0"
// of a receipt or payment, an amount that is not a number) is the rule of
// their service (documents/moneydocs.h), asked by the form's customCheck.
constexpr SaveCheck amountRule{.check = Check::Custom};

// clang-format off
constexpr EntryDesc kDescs[] = {
    // ---- purchases and their returns ----
    // The material purchase lists every live material with its stock in the
    // warehouse (0 where it has none yet): a new material can be bought.
    {.doc = Doc::CG,
     .partner = {.caption = "供应商信息", .allEditsSearch = true},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .listsStock = true, .everyItem = true,
                           .needsWarehouse = true, .fiveFields = false, .stockFigure = true}}}},
     .docBox = "采购信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "采购日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "付款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "付  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "付款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4)}},
     .orderLink = true},
    {.doc = Doc::CT,
     .partner = {.caption = "供应商信息", .allEditsSearch = true},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                           .stockFigure = true}}}},
     .docBox = "退货信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "退货日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "收款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "收  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "收款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4)}}},
    {.doc = Doc::SCG,
     .partner = {.caption = "供应商信息"},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Product}}}},
     .docBox = "采购信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "采购日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "商品仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "付款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "付  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "付款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4)}}},
    {.doc = Doc::SCT,
     .partner = {.caption = "供应商信息"},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Product, .listsStock = true, .needsWarehouse = true}}}},
     .docBox = "退货信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "退货日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "商品仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "收款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "收  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "收款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4)}}},
    // ---- orders: a due date in the warehouse's place ----
    {.doc = Doc::CDD,
     .partner = {.caption = "供应商信息"},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material}}}},
     .docBox = "订单信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "订单日期："},
                 {.field = Field::DueDate, .at = Ctl::DateTimePicker2, .label = "收货日期：", .column = "SHDate",
                  .tabLast = true},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "付款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "付  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "付款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, filled(Ctl::DBLookupComboBox2), filled(Ctl::DBLookupComboBox3),
                 filled(Ctl::DBLookupComboBox4)}}},
    {.doc = Doc::DD,
     .partner = {.caption = "客户信息"},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Product}}}},
     .docBox = "订单信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "订单日期："},
                 {.field = Field::DueDate, .at = Ctl::DateTimePicker2, .label = "交货日期：", .column = "JHDate",
                  .tabLast = true},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "收款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "收  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "收款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, filled(Ctl::DBLookupComboBox2), filled(Ctl::DBLookupComboBox3),
                 filled(Ctl::DBLookupComboBox4)}}},
    // ---- sales and their returns: the sales test stock before the warehouse ----
    {.doc = Doc::XS,
     .partner = {.caption = "客户信息", .allEditsSearch = true},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Product, .listsStock = true, .needsWarehouse = true,
                           .stockFigure = true}}}},
     .docBox = "销售信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "销售日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "商品仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "收款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "收  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "收款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, stock, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4)}},
     .orderLink = true},
    {.doc = Doc::XT,
     .partner = {.caption = "客户信息", .allEditsSearch = true},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Product, .listsStock = true, .needsWarehouse = true}}}},
     .docBox = "退货信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "退货日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "商品仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "付款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "付  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "付款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4)}}},
    {.doc = Doc::CXS,
     .partner = {.caption = "客户信息"},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                           .stockFigure = true, .notFound = NotFound::Message}}}},
     .docBox = "销售信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "销售日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "收款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "收  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "收款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, stock, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4)}}},
    {.doc = Doc::CXT,
     .partner = {.caption = "客户信息"},
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                           .notFound = NotFound::Message}}}},
     .docBox = "退货信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "退货日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Paid, .at = Ctl::Edit7, .label = "付款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "付  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "付款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4)}},
     .gridTabLast = true},
    // ---- receipts, payments and expenses: no grid ----
    {.doc = Doc::SK,
     .partner = {.caption = "客户信息", .allEditsSearch = true, .amountBox = true},
     .docBox = "收款信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "收款日期："},
                 {.field = Field::Amount, .at = Ctl::Edit7, .label = "收款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "收  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "收款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, filled(Ctl::Edit7), filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4), amountRule}}},
    {.doc = Doc::FK,
     .partner = {.caption = "供应商信息", .allEditsSearch = true, .amountBox = true},
     .docBox = "付款信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "付款日期："},
                 {.field = Field::Amount, .at = Ctl::Edit7, .label = "付款金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "付  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "付款方式："},
                 remark(Ctl::Edit8)}},
     .checks = {{partner, filled(Ctl::Edit7), filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox4), amountRule}}},
    {.doc = Doc::FY,
     .docBox = "费用信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "费用日期："},
                 {.field = Field::ExpenseName, .at = Ctl::DBLookupComboBox1, .label = "费用名称："},
                 {.field = Field::Text, .at = Ctl::Edit1, .label = "费用说明：", .column = "theOMemo", .maxBytes = 50, .wide = true},
                 {.field = Field::Amount, .at = Ctl::Edit2, .label = "费用金额："},
                 {.field = Field::Payer, .at = Ctl::DBLookupComboBox3, .label = "付  款  人："},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox2, .label = "付款方式："},
                 handler(Ctl::DBLookupComboBox4), remark(Ctl::Edit3)}},
     .checks = {{filled(Ctl::DBLookupComboBox1), filled(Ctl::Edit1), filled(Ctl::Edit2),
                 filled(Ctl::DBLookupComboBox3), filled(Ctl::DBLookupComboBox2), filled(Ctl::DBLookupComboBox4),
                 amountRule}},
     .focusAfterNew = Ctl::Edit1},
    // ---- production: two grids, two warehouses ----
    {.doc = Doc::SC,
     .gridCount = 2,
     .grids = {{{.rules = {.items = ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                           .stockFigure = true}},
                {.rules = {.items = ItemKind::Product, .needsWarehouse = true},
                 .warehouse = Ctl::DBLookupComboBox2}}},
     .docBox = "生产信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "生产日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库：", .column = "CLCK",
                  .side = Side::Material},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox2, .label = "商品仓库：", .column = "SPCK",
                  .side = Side::Product},
                 handler(Ctl::DBLookupComboBox3),
                 {.field = Field::Count, .at = Ctl::Edit1, .label = "材料数量：", .column = "CLCount"},
                 {.field = Field::Money, .at = Ctl::Edit2, .label = "材料金额：", .column = "CLMoney"},
                 {.field = Field::Count, .at = Ctl::Edit3, .label = "商品数量：", .column = "SPCount", .grid = 1},
                 {.field = Field::Money, .at = Ctl::Edit4, .label = "商品金额：", .column = "SPMoney", .grid = 1},
                 remark(Ctl::Edit5)}},
     .checks = {{lines, stock, {.check = Check::Lines, .grid = 1}, filled(Ctl::DBLookupComboBox1),
                 filled(Ctl::DBLookupComboBox2), filled(Ctl::DBLookupComboBox3)}},
     .option = {.label = "选商品自动加载材料", .checked = true},
     .orderLink = true},
    // ---- requisitions and returns to store: a person in place of the partner ----
    {.doc = Doc::CLY,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                           .stockFigure = true, .notFound = NotFound::Message}}}},
     .docBox = "领用信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "领用日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 {.field = Field::Person, .at = Ctl::DBLookupComboBox2, .label = "领  用  人：", .column = "theLYR"},
                 handler(Ctl::DBLookupComboBox3), count(Ctl::Edit5), money(Ctl::Edit6), remark(Ctl::Edit8)}},
     .checks = {{lines, stock, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3)}},
     .orderLink = true},
    {.doc = Doc::CGH,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .needsWarehouse = true, .notFound = NotFound::Message}}}},
     .docBox = "归还信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "归还日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 {.field = Field::Person, .at = Ctl::DBLookupComboBox2, .label = "归  还  人：", .column = "theGHR"},
                 handler(Ctl::DBLookupComboBox3), count(Ctl::Edit5), money(Ctl::Edit6), remark(Ctl::Edit8)}},
     .checks = {{lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3)}}},
    // ---- completions: the product completion's box deducts the bills' materials ----
    {.doc = Doc::SWC,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Product}}}},
     .docBox = "完成信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "完成日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "商品仓库："},
                 {.field = Field::Person, .at = Ctl::DBLookupComboBox4, .label = "完  成  人：", .column = "theWCR"},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6), remark(Ctl::Edit8),
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox3, .label = "材料仓库：", .column = "theCLCK",
                  .side = Side::Material, .besideOption = true, .withOption = true}}},
     .checks = {{lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox4),
                 filled(Ctl::DBLookupComboBox2),
                 {.check = Check::Filled, .at = Ctl::DBLookupComboBox3, .withOption = true}}},
     .option = {.label = "减少商品材料库存", .column = "theCL"},
     .orderLink = true},
    {.doc = Doc::CBCP,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .needsWarehouse = true, .notFound = NotFound::Message}}}},
     .docBox = "完成信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "完成日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 {.field = Field::Person, .at = Ctl::DBLookupComboBox2, .label = "完  成  人：", .column = "theWCR"},
                 handler(Ctl::DBLookupComboBox3), count(Ctl::Edit5), money(Ctl::Edit6), remark(Ctl::Edit8)}},
     .checks = {{lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 filled(Ctl::DBLookupComboBox3)}}},
    // ---- transfers: two warehouses ----
    {.doc = Doc::CDB,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                           .warehouseMessage = "请选择 调拨仓库！", .notFound = NotFound::Message}}}},
     .docBox = "调拨信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "调拨日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "调拨仓库："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox2, .label = "入库仓库：", .column = "theRK",
                  .preset = false},
                 handler(Ctl::DBLookupComboBox3), count(Ctl::Edit5), money(Ctl::Edit6), remark(Ctl::Edit8)}},
     .checks = {{lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 {.check = Check::Differs, .at = Ctl::DBLookupComboBox2, .other = Ctl::DBLookupComboBox1,
                  .text = "调拨仓库 和 入库仓库 相同，请选择 入库仓库！"},
                 filled(Ctl::DBLookupComboBox3)}}},
    {.doc = Doc::SDB,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Product, .listsStock = true, .needsWarehouse = true,
                           .notFound = NotFound::Message}}}},
     .docBox = "调拨信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "调拨日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "调拨仓库："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox2, .label = "入库仓库：", .column = "theRK",
                  .preset = false},
                 handler(Ctl::DBLookupComboBox3), count(Ctl::Edit5), money(Ctl::Edit6), remark(Ctl::Edit8)}},
     .checks = {{lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2),
                 {.check = Check::Differs, .at = Ctl::DBLookupComboBox2, .other = Ctl::DBLookupComboBox1,
                  .text = "调拨仓库 和 入库仓库 相同，请选择 入库仓库！"},
                 filled(Ctl::DBLookupComboBox3)}}},
    // ---- loss reports: stock before the warehouse ----
    {.doc = Doc::CBS,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                           .stockFigure = true, .notFound = NotFound::Message}}}},
     .docBox = "报损信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "报损日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6), remark(Ctl::Edit8)}},
     .checks = {{lines, stock, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2)}}},
    {.doc = Doc::SBS,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Product, .listsStock = true, .needsWarehouse = true,
                           .stockFigure = true, .notFound = NotFound::Message}}}},
     .docBox = "报损信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "报损日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "商品仓库："},
                 handler(Ctl::DBLookupComboBox2), count(Ctl::Edit5), money(Ctl::Edit6), remark(Ctl::Edit8)}},
     .checks = {{lines, stock, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox2)}}},
    // ---- outsourcing: processor and charge ----
    {.doc = Doc::CWFO,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .listsStock = true, .needsWarehouse = true,
                           .notFound = NotFound::Message}}}},
     .gridBoxHeight = 239,   // three rows of fields below: 900 by 460
     .docBox = "外发出库信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "出库日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Text, .at = Ctl::Edit1, .label = "加  工  商：", .column = "theJGS", .maxBytes = 50},
                 {.field = Field::Charge, .at = Ctl::Edit2, .label = "物  流  费：", .column = "theWLF"},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "付款方式："},
                 {.field = Field::Person, .at = Ctl::DBLookupComboBox2, .label = "出  库  人：", .column = "theCKR",
                  .newRow = true},
                 handler(Ctl::DBLookupComboBox3), remark(Ctl::Edit8)}},
     .checks = {{lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox4),
                 filled(Ctl::DBLookupComboBox2), filled(Ctl::DBLookupComboBox3)}},
     .orderLink = true},
    {.doc = Doc::CWFI,
     .gridCount = 1,
     .grids = {{{.rules = {.items = ItemKind::Material, .needsWarehouse = true, .notFound = NotFound::Message}}}},
     .gridBoxHeight = 239,   // three rows of fields below: 900 by 460
     .docBox = "外发入库信息",
     .fields = {{{.field = Field::Date, .at = Ctl::DateTimePicker1, .label = "入库日期："},
                 {.field = Field::Warehouse, .at = Ctl::DBLookupComboBox1, .label = "材料仓库："},
                 count(Ctl::Edit5), money(Ctl::Edit6),
                 {.field = Field::Text, .at = Ctl::Edit1, .label = "加  工  商：", .column = "theJGS", .maxBytes = 50},
                 {.field = Field::Charge, .at = Ctl::Edit2, .label = "加  工  费：", .column = "theJGF"},
                 {.field = Field::Method, .at = Ctl::DBLookupComboBox4, .label = "付款方式："},
                 {.field = Field::Person, .at = Ctl::DBLookupComboBox2, .label = "入  库  人：", .column = "theRKR",
                  .newRow = true},
                 handler(Ctl::DBLookupComboBox3), remark(Ctl::Edit8)}},
     .checks = {{lines, filled(Ctl::DBLookupComboBox1), filled(Ctl::DBLookupComboBox4),
                 filled(Ctl::DBLookupComboBox2), filled(Ctl::DBLookupComboBox3)}}},
};
// clang-format on

} // namespace

// Returns the fields that the row actually uses, in table order: counting stops at the first entry
// whose field is None, or at the end of the array if none is. For example, the CG row fills nine
// entries, so the span has nine entries when the tenth holds None. The span points into this row's
// own array, which for rows from desc or descs lives as long as the program.
std::span<const FieldDesc> EntryDesc::fieldList() const
{
    // Counts the live prefix; the entries after it are never read, so a row may leave them at
    // whatever the array's default gives.
    std::size_t n = 0;
    while (n < fields.size() && fields[n].field != Field::None)
        ++n;
    // Builds a view of the first n entries and copies nothing, so callers see the table's own
    // FieldDesc objects, and fieldAt can hand out pointers to them.
    return {fields.data(), n};
}

// Cuts the checks the same way fieldList cuts the fields: at the first Check::None, or at the
// array's end. Callers run the checks in this order. For example, the CG row yields partner, lines
// and then the four Filled checks.
std::span<const SaveCheck> EntryDesc::checkList() const
{
    std::size_t n = 0;
    // Stops on Check::None rather than on an empty control, because the partner, lines and stock
    // checks name no control and still count.
    while (n < checks.size() && checks[n].check != Check::None)
        ++n;
    // Returns a view of the row's own array, like fieldList.
    return {checks.data(), n};
}

// Returns the first live field placed at `at`, or nullptr when the row puts no field there. For
// example, CG's Ctl::Edit7 gives its Paid field, while in the FY row Edit7 gives nullptr because
// expenses put their amount at Edit2. The same control can stand for different fields in different
// rows, so a caller must ask the row of the document it is showing.
const FieldDesc *EntryDesc::fieldAt(Ctl at) const
{
    // Walks only fieldList's prefix, so an unused trailing entry can never match, even if its
    // control value happens to equal `at`.
    for (const FieldDesc &f : fieldList())
        if (f.at == at)
            return &f;
    // nullptr tells the caller that the control carries no header field in this type's form.
    return nullptr;
}

// Exposes the whole table in declaration order (purchases first, outsourcing last), not in
// reg::Doc order. The view stays valid for the whole program because kDescs is a static constant.
std::span<const EntryDesc> descs()
{
    return kDescs;
}

// Finds the row whose .doc is `doc` through docs::typeRow. The two strings name this lookup and
// the rule it depends on, that kDescs keeps a row for every document type. Adding a reg::Doc value
// therefore needs a row here too. The reference points into the static table.
const EntryDesc &desc(reg::Doc doc)
{
    return docs::typeRow(kDescs, doc, "entry::desc", "every document type has a row");
}

// Returns the header column a field is read from and written to. A row's explicit .column always
// wins: SC's first Count field gives "CLCount", while CG's count(Ctl::Edit5) falls through to
// "theCount". Returns nullptr for None and for the field kinds that have no shared column.
const char *columnOf(const FieldDesc &f)
{
    // The per-row override is what lets one field kind land in different columns: the DueDate
    // field uses SHDate for CDD and JHDate for DD, and a Warehouse field uses CLCK/SPCK in
    // production, theRK for the receiving warehouse of a transfer, and theCLCK in SWC.
    if (f.column)
        return f.column;
    // The switch lists every Field value and has no default, so the compiler can flag a new Field
    // value that is left out here.
    switch (f.field) {
    case Field::Date: return "myDate";
    case Field::Warehouse: return "theCK";
    case Field::Handler: return "theJSR";
    case Field::Payer: return "theMW";
    case Field::Method: return "theMT";
    case Field::ExpenseName: return "theOType";
    case Field::Count: return "theCount";
    case Field::Money: return "theMoney";
    // The amount paid or received when the document is entered goes to theSJ. An order's modify in
    // effects.h reads this column as the money received so far and keeps it.
    case Field::Paid: return "theSJ";
    // A receipt's, payment's or expense's amount shares theMoney with the goods documents' total
    // money, so the same column is that document's total.
    case Field::Amount: return "theMoney";
    case Field::Remark: return "Remark";
    // DueDate, Person, Charge and Text have no default column. Every row in kDescs that uses them
    // gives one: SHDate/JHDate, theLYR/theGHR/theWCR/theCKR/theRKR, theWLF/theJGF, and
    // theOMemo/theJGS. A new field of these kinds without .column would get nullptr.
    case Field::None:
    case Field::DueDate:
    case Field::Person:
    case Field::Charge:
    case Field::Text: break;
    }
    // Also reached for Field::None, the marker that ends a row's field list, which has no column.
    return nullptr;
}

// Builds what md's partner lookup needs from the type's row: the type's code as the caller, the
// type's partner side, and whether the partner box also shows an amount. Only the SK and FK rows
// set amountBox. The row is looked up again on every call, so this result follows any later change
// to the table.
md::PartnerCaller partnerCaller(reg::Doc doc)
{
    const EntryDesc &d = desc(doc);
    // The code and the partner side come from the row's document type, not from the row itself;
    // only amountBox is a field of the row's partner box.
    return {.from = d.type().code, .side = d.type().partner, .amountBox = d.partner.amountBox};
}

// Builds what md's item lookup needs for one grid of a type's form. `grid` picks the rules from
// grids[grid] without a range check, so callers pass 0, or 1 only for SC, the one row with
// gridCount 2. Rows with no grid (SK, FK, FY) are not meant to be asked.
md::ItemCaller itemCaller(reg::Doc doc, int grid)
{
    const md::GridRules &r = desc(doc).grids[grid].rules;
    // Grid 0 maps to StringGrid1 and any other value to StringGrid2. Only listsStock and
    // stockFigure are passed on; the row's other grid rules, such as the item kind, everyItem,
    // needsWarehouse and notFound, do not reach the lookup through this call.
    return {.from = reg::get(doc).code,
            .grid = grid == 0 ? md::Grid::StringGrid1 : md::Grid::StringGrid2,
            .listsStock = r.listsStock,
            .stockFigure = r.stockFigure};
}

} // namespace entry
