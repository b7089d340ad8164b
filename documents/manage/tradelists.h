#pragma once
// List descriptions of the documents with a partner and lines: purchases,
// sales, their returns and the two orders. They share nineteen header
// columns, ten line columns, eleven filter pairs and four totals; each
// member gives only its words (one row of the member table, tradelists.cpp).
// Tables, item side and partner side come from the document registry.

#include "lists/listdesc.h"
#include "shell/schema/registry.h"

namespace manage {

// Which way a document's money goes: a purchase, a sales return or a
// material order pays (付款金额, 应付金额, 付款人, 付款方式; settled through
// the payment entry), a sale, a purchase return or a product order receives
// (收款…; settled through the receipt entry).
enum class Money { Pay, Receive };

struct MoneyWords {
    QString settled;        // "付款金额"
    QString outstanding;    // "应付金额"
    QString person;         // "付款人"
    QString personBox;      // "付  款  人"
    QString method;         // "付款方式"
    QString date;           // "付款日期" (receipts and payments)
    QString handover;       // popup caption "付款 &F"
    QString entryForm;      // "TfrmFK_In"
    QString partnerGroup;   // the entry form's partner box "供应商信息"
    QString refusalTail;    // " 应付金额为零，不能付款！"
};
MoneyWords moneyWords(Money m);

struct TradeMember {
    reg::Doc doc = reg::Doc::CG;
    const char *manageCaption = nullptr;      // "材料采购管理"
    const char *queryCaption = nullptr;       // "材料采购查询"
    const char *dateCaption = nullptr;        // column 1 and its filter box: "采购日期"
    const char *manageDateCaption = nullptr;  // column 1 of the management window, where it differs
    Money money = Money::Pay;
    bool titleSort = false;
    const char *exportTitle = nullptr;        // "材料采购表"
    // Orders list their due date in the place of the warehouse, with a
    // one-day filter preset to the work date plus seven days.
    const char *dueColumn = nullptr;          // "JHDate"
    const char *dueCaption = nullptr;         // "交货日期"
    // The settlement hand-over of the management window (its myDT is the
    // type's settlement word in the registry).
    const char *handoverName = nullptr;       // popup item "F1" or "S1"
    const char *from = nullptr;               // myFrom "CG_M"
    const char *refusalHead = nullptr;        // "采购单 "
    const char *remarkPrefix = nullptr;       // "材料采购单号："
    // The management popup, when it is more than 打印, the hand-over and 删除.
    QVector<lists::PopupItem> (*popup)(const lists::PopupItem &handover) = nullptr;
};

// The member of a document type (CG, CT, SCG, SCT, XS, XT, CXS, CXT, DD, CDD).
const TradeMember &tradeMember(reg::Doc doc);

// Header list, totals, filters and line grid shared by both windows.
lists::ListDesc tradeList(const TradeMember &m);
// The management window: popup 打印, hand-over, 删除.
lists::ListDesc tradeManage(reg::Doc doc);
// The query window: "Excel" with the member's export title.
lists::ListDesc tradeQuery(reg::Doc doc);

lists::Settlement tradeSettlement(const TradeMember &m);

} // namespace manage
