#pragma once
// List descriptions of the documents with a partner, a warehouse and lines
// (purchases, sales and their returns): the same nineteen header columns,
// ten line columns, eleven filter pairs and four totals; each member gives
// only its words. Tables, item side and print module come from the
// document registry.

#include "lists/listdesc.h"

namespace lists {

struct TradeMember {
    const char *code;            // registry code, "CG"
    const char *manageCaption;   // "材料采购管理"
    const char *queryCaption;    // "材料采购查询"
    const char *dateCaption;     // "采购日期"
    const char *partnerCaption;  // "供应商"
    const char *partnerBox;      // "供  应  商"
    const char *settled;         // "付款金额"
    const char *outstanding;     // "应付金额"
    const char *person;          // "付款人"
    const char *personBox;       // "付  款  人"
    const char *method;          // "付款方式"
    bool titleSort;
    const char *exportTitle;     // "材料采购表"
    // Settlement hand-over of the management window.
    const char *handoverName;    // "F1"
    const char *handoverCaption; // "付款 &F"
    const char *entryForm;       // "TfrmFK_In"
    const char *from;            // "CG_M"
    const char *kind;            // "采购"
    const char *refusalHead;     // "采购单 "
    const char *refusalTail;     // " 应付金额为零，不能付款！"
    const char *remarkPrefix;    // "材料采购单号："
    const char *partnerGroup;    // "供应商信息"
};

// Header list, totals, filters and line grid shared by both windows.
ListDesc tradeList(const TradeMember &m);
// The management window: popup 打印, hand-over, 删除.
ListDesc tradeManage(const TradeMember &m);
// The query window: "Excel" with the member's export title.
ListDesc tradeQuery(const TradeMember &m);

Settlement tradeSettlement(const TradeMember &m);

// Captions by item side.
QString warehouseCaption(bool material);   // "材料仓库" / "商品仓库"
QString itemCodeCaption(bool material);    // "材料编号" / "商品编号"
QString itemNameCaption(bool material);    // "材料名称" / "商品名称"
QString attrCaption3(bool material);       // rt.theCLF3 / rt.theSPF3
QString attrCaption4(bool material);

} // namespace lists
