#pragma once
// Line-detail windows (`_MX`) of the documents with a partner: the lines of
// the live documents of one type, each joined to its header, partner and
// item, with seven filter pairs, the totals 数量 and 金额 and the Excel
// export. Each member gives only its words (one row of the member table,
// linedetail.cpp); tables, item side and partner side come from the
// document registry.

#include "lists/listdesc.h"
#include "shell/schema/registry.h"

namespace lists {

struct DetailMember {
    reg::Doc doc = reg::Doc::CG;
    const char *caption = nullptr;       // "材料采购明细"
    const char *dateCaption = nullptr;   // "采购日期"
    bool titleSort = false;
    const char *exportTitle = nullptr;   // "材料采购明细表"
};

// The member of CG, CT, SCG, SCT, XS, XT, CXS or CXT.
const DetailMember &detailMember(reg::Doc doc);

ListDesc partnerDetail(reg::Doc doc);

} // namespace lists
