#pragma once
// Line-detail windows (`_MX`) of the documents with a partner: the lines of
// the live documents of one type, each joined to its header, partner and
// item, with seven filter pairs, the totals 数量 and 金额 and the Excel
// export. Each member gives only its words (one row of the member table,
// linedetail.cpp); tables, item side and partner side come from the
// document registry.

#include "lists/listdesc.h"
#include "shell/schema/registry.h"

namespace detail {

struct DetailMember {
    reg::Doc doc = reg::Doc::CG;
    const char *caption = nullptr;       // "材料采购明细"
    const char *dateCaption = nullptr;   // "采购日期"
    bool titleSort = false;
    const char *exportTitle = nullptr;   // "材料采购明细表"
    // Orders list their due date in the place of the warehouse, with a
    // one-day filter preset to the work date plus seven days.
    const char *dueColumn = nullptr;     // "JHDate"
    const char *dueCaption = nullptr;    // "交货日期"
};

// The member of CG, CT, SCG, SCT, XS, XT, CXS, CXT, DD or CDD.
const DetailMember &detailMember(reg::Doc doc);

lists::ListDesc partnerDetail(reg::Doc doc);

} // namespace detail
