/*
 * Describes the list windows of receipts, payments and expenses. Receipts and payments share one
 * builder driven by a row of kSettlements that is looked up by document type, so the two differ
 * only in their captions, money words, title sorting and export title. Expenses have their own
 * builder over the header table alone. The public functions pick a builder and wrap its result in
 * the management or query frame from listpieces; every management frame gets the popup 打印,
 * separator, 删除.
 */
#include "documents/manage/moneylists.h"

#include "documents/manage/actions.h"
#include "documents/manage/listpieces.h"
#include "documents/manage/tradelists.h"
#include "documents/typerow.h"

namespace manage {

using reg::qs;

namespace {

using reg::Doc;

// One row per settlement type; `money` selects the MoneyWords that caption the date, amount,
// person and method columns and pairs, and only the receipt row sorts by title.
struct SettlementMember {
    Doc doc = Doc::SK;
    const char *manageCaption = nullptr;   // "收款管理"
    const char *queryCaption = nullptr;    // "收款查询"
    Money money = Money::Receive;
    bool titleSort = false;
    const char *exportTitle = nullptr;     // "收款表"
};

// clang-format off
const SettlementMember kSettlements[] = {
    {.doc = Doc::SK, .manageCaption = "收款管理", .queryCaption = "收款查询", .money = Money::Receive,
     .titleSort = true, .exportTitle = "收款表"},
    {.doc = Doc::FK, .manageCaption = "付款管理", .queryCaption = "付款查询", .money = Money::Pay,
     .exportTitle = "付款表"},
};
// clang-format on

const SettlementMember &settlementMember(Doc doc)
{
    return docs::typeRow(kSettlements, doc, "settlementMember", "not a receipt or payment");
}

// Both windows list the same columns; the management window also loads
// the settled document's kind word and number, hidden.
lists::ListDesc settlementList(const SettlementMember &m, bool manage)
{
    // The type supplies the header table, the list's document code and the partner side.
    const reg::DocType &t = reg::get(m.doc);
    const QString h = qs(t.header);
    const MoneyWords w = moneyWords(m.money);

    lists::ListDesc d;
    d.docCode = qs(t.code);
    d.titleSort = m.titleSort;
    QVector<lists::Column> &c = d.list.columns;
    c << lists::col("theNum", h + ".theNum", "单号") << lists::col("myDate", h + ".myDate", w.date, 0, lists::Text)
      << partnerColumns(t.partner) << lists::col("theMoney", h + ".theMoney", w.settled, 70)
      << lists::col("theMW", h + ".theMW", w.person) << lists::col("theMT", h + ".theMT", w.method)
      << lists::col("Remark", h + ".Remark", "备注", 120) << entryColumns(h) << lists::col("UID", h + ".UID", "UID", 0, lists::Hidden);
    // Only the management window loads the hidden DT and DNum after the hidden partner key UID.
    if (manage)
        c << lists::col("DT", h + ".DT", "DT", 0, lists::Hidden) << lists::col("DNum", h + ".DNum", "DNum", 0, lists::Hidden);
    // For header table H the source reads "H INNER JOIN SUnits ON H.UID = SUnits.ID", so a
    // settlement without a partner row is not listed.
    liveDocuments(d.list, h, h + partnerJoin(h));
    d.totals = {{"theMoney", {}}};

    // The pairs of the trade lists without the warehouse and the handler;
    // the others keep their places and boxes.
    d.filters = {
        lists::pair("单        号", lists::Input::Edit, {h + ".theNum"}, 0, 1),
        lists::pair(w.date, lists::Input::DateRange, {h + ".myDate"}, 1, 2),
    };
    const QVector<lists::Filter> partner = partnerFilters(t.partner);
    // Name goes to place and box 3 and address to 6; places 7 and 8 stay empty before the person
    // pair at 9.
    for (int i = 0; i < partner.size(); ++i)
        d.filters << placed(partner[i], 3 + i, 3 + i);
    // Person and method are lookups on the worker and payment-method lists; the remark is free
    // text at place 11.
    d.filters << lists::lookupPair(w.personBox, h + ".theMW", dm::Lookup::Worker, 9, 9)
              << lists::lookupPair(w.method, h + ".theMT", dm::Lookup::MType, 10, 10)
              << lists::pair("备        注", lists::Input::Edit, {h + ".Remark"}, 11, 11);
    return d;
}

// Expenses: over UFY alone, eight pairs in three rows of three places.
lists::ListDesc expenseList(Doc doc)
{
    const reg::DocType &t = reg::get(doc);
    // Q_ASSERT checks the shape only in debug builds; a release build goes on with whatever type
    // it was given.
    Q_ASSERT(t.shape == reg::Shape::Expense);
    const QString h = qs(t.header);

    lists::ListDesc d;
    d.docCode = qs(t.code);
    d.list.columns = {
        lists::col("theNum", h + ".theNum", "单号"),
        lists::col("myDate", h + ".myDate", "费用日期", 0, lists::Text),
        lists::col("theOType", h + ".theOType", "费用名称"),
        lists::col("theOMemo", h + ".theOMemo", "费用说明", 200),
        lists::col("theMoney", h + ".theMoney", "费用金额", 80),
        lists::col("theMW", h + ".theMW", "付款人"),
        lists::col("theMT", h + ".theMT", "付款方式"),
        lists::col("theJSR", h + ".theJSR", "经手人"),
        lists::col("Remark", h + ".Remark", "备注", 200),
    };
    d.list.columns << entryColumns(h);
    // No partner join and no hidden UID: an expense is read from its header table alone.
    liveDocuments(d.list, h, h);
    d.totals = {{"theMoney", {}}};
    // Pairs are given only a place: 0, 1, 4, 5, 6, 8, 9 and 10, leaving 2, 3 and 7 empty.
    d.filters = {
        lists::pair("单        号", lists::Input::Edit, {h + ".theNum"}, 0),
        lists::pair("费用日期", lists::Input::DateRange, {h + ".myDate"}, 1),
        lists::lookupPair("费用名称", h + ".theOType", dm::Lookup::OType, 4),
        lists::pair("费用说明", lists::Input::Edit, {h + ".theOMemo"}, 5),
        lists::lookupPair("付  款  人", h + ".theMW", dm::Lookup::Worker, 6),
        lists::lookupPair("付款方式", h + ".theMT", dm::Lookup::MType, 8),
        lists::lookupPair("经  手  人", h + ".theJSR", dm::Lookup::Worker, 9),
        lists::pair("备        注", lists::Input::Edit, {h + ".Remark"}, 10),
    };
    return d;
}

// Receipts, payments and expenses print and delete; nothing to hand over.
QVector<lists::PopupItem> printAndDelete()
{
    return {printItem(), lists::separator("N2"), deleteItem()};
}

} // namespace

lists::ListDesc settlementManage(Doc doc)
{
    const SettlementMember &m = settlementMember(doc);
    // The row is resolved first; true makes the list also carry the hidden DT and DNum.
    return manageWindow(settlementList(m, true), qs(m.manageCaption), printAndDelete());
}

lists::ListDesc settlementQuery(Doc doc)
{
    const SettlementMember &m = settlementMember(doc);
    // false leaves out DT and DNum; the query frame adds the export title from the row.
    return queryWindow(settlementList(m, false), qs(m.queryCaption), qs(m.exportTitle));
}

lists::ListDesc expenseManage(Doc doc)
{
    return manageWindow(expenseList(doc), QStringLiteral("费用管理"), printAndDelete());
}

lists::ListDesc expenseQuery(Doc doc)
{
    return queryWindow(expenseList(doc), QStringLiteral("费用查询"), QStringLiteral("费用表"));
}

} // namespace manage
