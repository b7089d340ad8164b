#pragma once
// Line-detail windows (`_MX`) of the documents with a partner: the lines of
// the live documents of one type, each joined to its header, partner and
// item, with seven filter pairs, the totals 数量 and 金额 and the Excel
// export. Each member gives only its words; tables and item side come from
// the document registry.

#include "lists/listdesc.h"

namespace lists {

struct DetailMember {
    const char *code;            // registry code, "CG"
    const char *caption;         // "材料采购明细"
    const char *dateCaption;     // "采购日期"
    const char *partnerCaption;  // "供应商"
    const char *partnerBox;      // "供  应  商"
    bool titleSort;
    const char *exportTitle;     // "材料采购明细表"
};

ListDesc partnerDetail(const DetailMember &m);

} // namespace lists
