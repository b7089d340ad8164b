/*
 * Describes the windows of the documents with a partner and lines, using one member table plus the
 * registry. tradeMember finds a row, moneyWords gives the pay or receive wording for its Money
 * side, and tradeList builds the shared columns, totals, filters and line grid. tradeManage adds
 * the management date caption and a popup whose settlement hand-over item carries the Settlement
 * built by tradeSettlement; tradeQuery adds the export title. Rows supply words only, while the
 * tables and the partner columns come from the registry type.
 */
#include "documents/manage/tradelists.h"

#include "documents/manage/actions.h"
#include "documents/manage/listpieces.h"
#include "documents/manage/orderlists.h"
#include "documents/typerow.h"
#include "shell/schema/registry.h"

namespace manage {

using reg::qs;

namespace {

// Shorthands for the two kinds of filter pair that tradeList uses: a free-text edit over columns
// and a lookup over one column.
lists::Filter edit(const QString &caption, const QStringList &columns)
{
    return lists::pair(caption, lists::Input::Edit, columns);
}

lists::Filter lookup(const QString &caption, const QString &column, dm::Lookup list)
{
    return lists::lookupPair(caption, column, list);
}

const reg::DocType &typeOf(const TradeMember &m)
{
    const reg::DocType &t = reg::get(m.doc);
    // Every member must name a type with a first line table and a partner, because tradeList reads
    // lines[0] and builds the partner columns and filters; Q_ASSERT checks this in debug builds
    // only.
    Q_ASSERT(t.lines[0] && t.partner != reg::Partner::None);
    return t;
}

using reg::Doc;

// clang-format off
const TradeMember kMembers[] = {
    // Purchases and their returns: the supplier side.
    {.doc = Doc::CG, .manageCaption = "材料采购管理", .queryCaption = "材料采购查询", .dateCaption = "采购日期",
     .money = Money::Pay, .titleSort = true, .exportTitle = "材料采购表",
     .handoverName = "F1", .from = "CG_M", .refusalHead = "采购单 ", .remarkPrefix = "材料采购单号："},
    {.doc = Doc::CT, .manageCaption = "材料采购退货管理", .queryCaption = "材料采购退货查询", .dateCaption = "退货日期",
     .money = Money::Receive, .exportTitle = "材料采购退货表",
     .handoverName = "S1", .from = "CT_M", .refusalHead = "材料采购退货单 ", .remarkPrefix = "材料采购退货单号："},
    {.doc = Doc::SCG, .manageCaption = "商品采购管理", .queryCaption = "商品采购查询", .dateCaption = "采购日期",
     .money = Money::Pay, .exportTitle = "商品采购表",
     .handoverName = "F1", .from = "SCG_M", .refusalHead = "商品采购单 ", .remarkPrefix = "商品采购单号："},
    {.doc = Doc::SCT, .manageCaption = "商品采购退货管理", .queryCaption = "商品采购退货查询", .dateCaption = "退货日期",
     .money = Money::Receive, .exportTitle = "商品采购退货表",
     .handoverName = "S1", .from = "SCT_M", .refusalHead = "商品采购退货单 ", .remarkPrefix = "商品采购退货单号："},
    // Sales and their returns: the customer side.
    {.doc = Doc::XS, .manageCaption = "商品销售管理", .queryCaption = "商品销售查询", .dateCaption = "销售日期",
     .money = Money::Receive, .titleSort = true, .exportTitle = "商品销售表",
     .handoverName = "S1", .from = "XS_M", .refusalHead = "销售单 ", .remarkPrefix = "商品销售单号："},
    {.doc = Doc::XT, .manageCaption = "商品销售退货管理", .queryCaption = "商品销售退货查询", .dateCaption = "退货日期",
     .money = Money::Pay, .exportTitle = "商品退货表",
     .handoverName = "F1", .from = "XT_M", .refusalHead = "销售退货单 ", .remarkPrefix = "销售退货单号："},
    {.doc = Doc::CXS, .manageCaption = "材料销售管理", .queryCaption = "材料销售查询", .dateCaption = "销售日期",
     .money = Money::Receive, .exportTitle = "材料销售表",
     .handoverName = "S1", .from = "CXS_M", .refusalHead = "材料销售单 ", .remarkPrefix = "材料销售单号："},
    // Its refund item pays, under the name S1.
    {.doc = Doc::CXT, .manageCaption = "材料销售退货管理", .queryCaption = "材料销售退货查询", .dateCaption = "退货日期",
     .money = Money::Pay, .exportTitle = "材料销售退货表",
     .handoverName = "S1", .from = "CXT_M", .refusalHead = "材料销售退货单 ", .remarkPrefix = "材料销售退货单号："},
    // Orders: the due date in the place of the warehouse.
    {.doc = Doc::DD, .manageCaption = "商品订单管理", .queryCaption = "商品订单查询", .dateCaption = "订单日期",
     .money = Money::Receive, .titleSort = true, .exportTitle = "商品订单表",
     .dueColumn = "JHDate", .dueCaption = "交货日期",
     .handoverName = "S1", .from = "DD_M", .refusalHead = "商品订单 ", .remarkPrefix = "商品订单号：",
     .popup = orderPopup},
    {.doc = Doc::CDD, .manageCaption = "材料订单管理", .queryCaption = "材料订单查询", .dateCaption = "订单日期",
     .manageDateCaption = "采购日期", .money = Money::Pay, .exportTitle = "材料订单表",
     .dueColumn = "SHDate", .dueCaption = "收货日期",
     .handoverName = "F1", .from = "CDD_M", .refusalHead = "材料订单 ", .remarkPrefix = "材料订单单号："},
};
// clang-format on

} // namespace

const TradeMember &tradeMember(reg::Doc doc)
{
    // Finds the row of doc through docs::typeRow; the strings are the name and the message passed
    // for a type with no row in kMembers.
    return docs::typeRow(kMembers, doc, "tradeMember", "not a document with a partner and lines");
}

MoneyWords moneyWords(Money m)
{
    // Pay gives the payment words and TfrmFK_In; the other side gives the receipt words and
    // TfrmSK_In. The order follows MoneyWords: settled, outstanding, person, person box, method,
    // date, hand-over caption, entry form, partner group, refusal tail.
    if (m == Money::Pay)
        return {"付款金额", "应付金额", "付款人", "付  款  人", "付款方式", "付款日期", "付款 &F", "TfrmFK_In",
                "供应商信息", " 应付金额为零，不能付款！"};
    return {"收款金额", "应收金额", "收款人", "收  款  人", "收款方式", "收款日期", "收款 &S", "TfrmSK_In",
            "客户信息", " 应收金额为零，不能收款！"};
}

lists::ListDesc tradeList(const TradeMember &m)
{
    const reg::DocType &t = typeOf(m);
    const QString h = qs(t.header);
    // Chooses the warehouse kind for placeColumn and placeFilter; a member with dueColumn gets its
    // due date there instead.
    const bool material = t.itemSide == reg::Side::Material;
    const MoneyWords w = moneyWords(m.money);

    lists::ListDesc d;
    d.docCode = qs(t.code);
    d.titleSort = m.titleSort;
    // Column 6 and filter pair 7: the warehouse, or an order's due date.
    QVector<lists::Column> &c = d.list.columns;
    // theSJ, theYE, theMW and theMT take the Money side's captions, so a purchase shows 付款金额 and
    // 应付金额 where a sale shows 收款金额 and 应收金额. The header's UID column is kept hidden.
    c << lists::col("theNum", h + ".theNum", "单号") << lists::col("myDate", h + ".myDate", qs(m.dateCaption), 0, lists::Text)
      << partnerColumns(t.partner) << placeColumn(h, material, m.dueColumn, m.dueCaption)
      << lists::col("theJSR", h + ".theJSR", "经手人") << lists::col("theCount", h + ".theCount", "合计数量", 70)
      << lists::col("theMoney", h + ".theMoney", "合计金额", 70) << lists::col("theSJ", h + ".theSJ", w.settled, 70)
      << lists::col("theYE", h + ".theYE", w.outstanding, 70) << lists::col("theMW", h + ".theMW", w.person)
      << lists::col("theMT", h + ".theMT", w.method) << lists::col("Remark", h + ".Remark", "备注", 120) << entryColumns(h)
      << lists::col("UID", h + ".UID", "UID", 0, lists::Hidden);
    // The second argument is the header table followed by partnerJoin's text, whereas the stock
    // lists pass the header alone.
    liveDocuments(d.list, h, h + partnerJoin(h));
    // The four totals sum the quantity, the amount, the settled money and the outstanding money.
    d.totals = {{"theCount", {}}, {"theMoney", {}}, {"theSJ", {}}, {"theYE", {}}};

    // Pair order follows the columns: number, date range, partner, place, handler, then the payee
    // or payer lookup and the method lookup with the Money side's captions, and 备注 last.
    d.filters << edit("单        号", {h + ".theNum"}) << lists::pair(qs(m.dateCaption), lists::Input::DateRange, {h + ".myDate"})
              << partnerFilters(t.partner) << placeFilter(h, material, m.dueColumn, m.dueCaption)
              << lookup("经  手  人", h + ".theJSR", dm::Lookup::Worker)
              << lookup(w.personBox, h + ".theMW", dm::Lookup::Worker)
              << lookup(w.method, h + ".theMT", dm::Lookup::MType) << edit("备        注", {h + ".Remark"});

    d.lines = {itemLines(t.lines[0], t.itemSide)};
    return d;
}

lists::Settlement tradeSettlement(const TradeMember &m)
{
    // Holds everything the hand-over item needs to open the entry form. For CG that is TfrmFK_In,
    // myFrom "CG_M", the registry's settlement word, theYE as the outstanding column, the refusal
    // pieces "采购单 " and " 应付金额为零，不能付款！", the remark prefix and 供应商信息 as the partner box.
    const MoneyWords w = moneyWords(m.money);
    lists::Settlement st;
    st.entryForm = w.entryForm;
    st.from = qs(m.from);
    st.kind = qs(reg::get(m.doc).settleWord);
    st.outstanding = QStringLiteral("theYE");
    st.refusalHead = qs(m.refusalHead);
    st.refusalTail = w.refusalTail;
    st.remarkPrefix = qs(m.remarkPrefix);
    st.partnerBox = w.partnerGroup;
    return st;
}

lists::ListDesc tradeManage(reg::Doc doc)
{
    const TradeMember &m = tradeMember(doc);
    lists::ListDesc d = tradeList(m);
    // Only CDD sets this, so its management window shows 采购日期 over myDate while its query window
    // keeps 订单日期. Index 1 is myDate because tradeList puts theNum first and myDate second.
    if (m.manageDateCaption)
        d.list.columns[1].caption = qs(m.manageDateCaption);
    // The item's name comes from the row and its caption from the Money side; CT receives, so its
    // item is S1 with 收款 &S, and the settlement travels with the item.
    const lists::PopupItem handover = settleItem(qs(m.handoverName), moneyWords(m.money).handover, tradeSettlement(m));
    // A row's popup function, set only by DD (orderPopup), builds the whole popup around the
    // hand-over. All other rows get print, separator N3, the hand-over, separator N2 and delete.
    return manageWindow(std::move(d), qs(m.manageCaption),
                        m.popup ? m.popup(handover)
                                : QVector<lists::PopupItem>{printItem(), lists::separator("N3"), handover, lists::separator("N2"), deleteItem()});
}

lists::ListDesc tradeQuery(reg::Doc doc)
{
    const TradeMember &m = tradeMember(doc);
    // Uses the same description as the management window, but without the date caption override or
    // the popup.
    return queryWindow(tradeList(m), qs(m.queryCaption), qs(m.exportTitle));
}

} // namespace manage
