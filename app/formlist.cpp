// The windows the main menu opens, by form class name. Each window is wired
// by one line here (see shell/forms.h); a menu command whose window is not
// listed does nothing.
#include "shell/forms.h"

#include "documents/detail/cg_mx.h"
#include "documents/detail/dd_jd.h"
#include "documents/detail/linedetail.h"
#include "documents/detail/stockdetail.h"
#include "documents/entry/moneyforms.h"
#include "documents/entry/orderform.h"
#include "documents/entry/productionform.h"
#include "documents/entry/purchaseforms.h"
#include "documents/entry/salesforms.h"
#include "documents/entry/stockforms.h"
#include "documents/manage/actions.h"
#include "documents/manage/moneylists.h"
#include "documents/manage/productionlists.h"
#include "documents/manage/purchaselists.h"
#include "documents/manage/stocklists.h"
#include "documents/manage/tradelists.h"
#include "masterdata/frmimport.h"
#include "masterdata/frmitem_in.h"
#include "masterdata/frmunits_in.h"
#include "masterdata/mdmanage.h"
#include "reports/flowlogs.h"
#include "reports/periodwindow.h"
#include "reports/stockreport.h"
#include "reports/summary.h"
#include "shell/frmabout.h"
#include "shell/frmclean.h"
#include "shell/frmcpass.h"
#include "shell/frmcs.h"
#include "shell/frmdept.h"
#include "shell/frmmrx.h"
#include "shell/frmuser.h"
#include "shell/namelists.h"
#include "statistics/statwindow.h"

namespace forms {

namespace {

// The list windows that are only a description of a document type: form
// class name → its description. forms::last("TfrmXS_M") reaches the window
// of a class created last.
struct DescribedList {
    const char *form = nullptr;
    lists::ListDesc (*describe)(reg::Doc) = nullptr;
    reg::Doc doc = reg::Doc::CG;
};

using reg::Doc;

// clang-format off
const DescribedList kLists[] = {
    // 订单
    {.form = "TfrmDD_M", .describe = lists::tradeManage, .doc = Doc::DD},
    {.form = "TfrmDD_Q", .describe = lists::tradeQuery, .doc = Doc::DD},
    {.form = "TfrmCDD_M", .describe = lists::tradeManage, .doc = Doc::CDD},
    {.form = "TfrmCDD_Q", .describe = lists::tradeQuery, .doc = Doc::CDD},
    // 采购
    {.form = "TfrmCT_MX", .describe = lists::partnerDetail, .doc = Doc::CT},
    {.form = "TfrmSCG_MX", .describe = lists::partnerDetail, .doc = Doc::SCG},
    {.form = "TfrmSCT_MX", .describe = lists::partnerDetail, .doc = Doc::SCT},
    // 销售
    {.form = "TfrmXS_M", .describe = lists::tradeManage, .doc = Doc::XS},
    {.form = "TfrmXS_Q", .describe = lists::tradeQuery, .doc = Doc::XS},
    {.form = "TfrmXS_MX", .describe = lists::partnerDetail, .doc = Doc::XS},
    {.form = "TfrmXT_M", .describe = lists::tradeManage, .doc = Doc::XT},
    {.form = "TfrmXT_Q", .describe = lists::tradeQuery, .doc = Doc::XT},
    {.form = "TfrmXT_MX", .describe = lists::partnerDetail, .doc = Doc::XT},
    {.form = "TfrmCXS_M", .describe = lists::tradeManage, .doc = Doc::CXS},
    {.form = "TfrmCXS_Q", .describe = lists::tradeQuery, .doc = Doc::CXS},
    {.form = "TfrmCXS_MX", .describe = lists::partnerDetail, .doc = Doc::CXS},
    {.form = "TfrmCXT_M", .describe = lists::tradeManage, .doc = Doc::CXT},
    {.form = "TfrmCXT_Q", .describe = lists::tradeQuery, .doc = Doc::CXT},
    {.form = "TfrmCXT_MX", .describe = lists::partnerDetail, .doc = Doc::CXT},
    // 往来
    {.form = "TfrmSK_M", .describe = lists::settlementManage, .doc = Doc::SK},
    {.form = "TfrmSK_Q", .describe = lists::settlementQuery, .doc = Doc::SK},
    {.form = "TfrmFK_M", .describe = lists::settlementManage, .doc = Doc::FK},
    {.form = "TfrmFK_Q", .describe = lists::settlementQuery, .doc = Doc::FK},
    // 费用
    {.form = "TfrmOut_M", .describe = lists::expenseManage, .doc = Doc::FY},
    {.form = "TfrmOut_Q", .describe = lists::expenseQuery, .doc = Doc::FY},
    // 订单
    {.form = "TfrmDD_MX", .describe = lists::partnerDetail, .doc = Doc::DD},
    {.form = "TfrmCDD_MX", .describe = lists::partnerDetail, .doc = Doc::CDD},
    // 生产
    {.form = "TfrmSC_CL", .describe = lists::stockDetail, .doc = Doc::SC},
    {.form = "TfrmCLY_M", .describe = lists::stockManage, .doc = Doc::CLY},
    {.form = "TfrmCLY_Q", .describe = lists::stockQuery, .doc = Doc::CLY},
    {.form = "TfrmCLY_MX", .describe = lists::stockDetail, .doc = Doc::CLY},
    {.form = "TfrmSWC_M", .describe = lists::stockManage, .doc = Doc::SWC},
    {.form = "TfrmSWC_Q", .describe = lists::stockQuery, .doc = Doc::SWC},
    {.form = "TfrmSWC_MX", .describe = lists::stockDetail, .doc = Doc::SWC},
    {.form = "TfrmCGH_M", .describe = lists::stockManage, .doc = Doc::CGH},
    {.form = "TfrmCGH_Q", .describe = lists::stockQuery, .doc = Doc::CGH},
    {.form = "TfrmCGH_MX", .describe = lists::stockDetail, .doc = Doc::CGH},
    {.form = "TfrmCBCP_M", .describe = lists::stockManage, .doc = Doc::CBCP},
    {.form = "TfrmCBCP_Q", .describe = lists::stockQuery, .doc = Doc::CBCP},
    {.form = "TfrmCBCP_MX", .describe = lists::stockDetail, .doc = Doc::CBCP},
    // 调拨
    {.form = "TfrmCDB_M", .describe = lists::stockManage, .doc = Doc::CDB},
    {.form = "TfrmCDB_Q", .describe = lists::stockQuery, .doc = Doc::CDB},
    {.form = "TfrmCDB_MX", .describe = lists::stockDetail, .doc = Doc::CDB},
    {.form = "TfrmSDB_M", .describe = lists::stockManage, .doc = Doc::SDB},
    {.form = "TfrmSDB_Q", .describe = lists::stockQuery, .doc = Doc::SDB},
    {.form = "TfrmSDB_MX", .describe = lists::stockDetail, .doc = Doc::SDB},
    // 报损
    {.form = "TfrmCBS_M", .describe = lists::stockManage, .doc = Doc::CBS},
    {.form = "TfrmCBS_Q", .describe = lists::stockQuery, .doc = Doc::CBS},
    {.form = "TfrmCBS_MX", .describe = lists::stockDetail, .doc = Doc::CBS},
    {.form = "TfrmSBS_M", .describe = lists::stockManage, .doc = Doc::SBS},
    {.form = "TfrmSBS_Q", .describe = lists::stockQuery, .doc = Doc::SBS},
    {.form = "TfrmSBS_MX", .describe = lists::stockDetail, .doc = Doc::SBS},
    // 外发
    {.form = "TfrmCWFO_M", .describe = lists::stockManage, .doc = Doc::CWFO},
    {.form = "TfrmCWFO_Q", .describe = lists::stockQuery, .doc = Doc::CWFO},
    {.form = "TfrmCWFO_MX", .describe = lists::stockDetail, .doc = Doc::CWFO},
    {.form = "TfrmCWFI_M", .describe = lists::stockManage, .doc = Doc::CWFI},
    {.form = "TfrmCWFI_Q", .describe = lists::stockQuery, .doc = Doc::CWFI},
    {.form = "TfrmCWFI_MX", .describe = lists::stockDetail, .doc = Doc::CWFI},
};
// clang-format on

} // namespace

void registerAll()
{
    for (const DescribedList &l : kLists)
        registerForm(QString::fromLatin1(l.form), [l](QWidget *owner) -> QWidget * {
            return lists::newListWindow(l.describe(l.doc), owner);
        });

    // 文件
    add<TfrmUser>("TfrmUser", &frmUser);
    add<TfrmCPass>("TfrmCPass", &frmCPass);
    add<TfrmDept>("TfrmDept");
    add<TfrmMType>("TfrmMType");
    add<TfrmCS>("TfrmCS");
    add<TfrmMRX>("TfrmMRX");
    add<TfrmWorker>("TfrmWorker");
    add<TfrmClean>("TfrmClean");
    // 费用
    add<TfrmSOType>("TfrmSOType");
    add<TfrmOut_In>("TfrmOut_In", &frmOut_In);
    // 往来
    add<TfrmUnits_In>("TfrmUnits_In");
    add<TfrmUnits_D>("TfrmUnits_D");
    add<TfrmUnits_M>("TfrmUnits_M", &frmUnits_M);
    add<TfrmUnits_Q>("TfrmUnits_Q", &frmUnits_Q);
    add<TfrmSK_In>("TfrmSK_In", &frmSK_In);
    add<TfrmFK_In>("TfrmFK_In", &frmFK_In);
    // 收款 / 付款 of the partner management and of the document lists open
    // the receipt or payment form, which refreshes the window after its save.
    lists::setHandoverHandler([](const lists::Handover &h) {
        const reg::DocType &t = reg::get(h.doc);
        if (!t.settledBy)
            return;
        const QPointer<lists::ListWindow> window = h.window;
        entry::openSettlement({.window = h.window,
                               .refresh = [window] { if (window) window->myRef(); },
                               .form = *t.settledBy,
                               .from = h.settlement.from,
                               .unitId = h.unitId,
                               .partner = h.partner,
                               .contact = h.contact,
                               .phone = h.phone,
                               .address = h.address,
                               .amount = h.amount,
                               .settles = &t,
                               .kind = h.settlement.kind,
                               .number = h.number,
                               .remark = h.remark});
    });
    md::setPartnerSettlementHandler([](const md::PartnerSettlement &p) {
        const QPointer<lists::ListWindow> window = p.window;
        entry::openSettlement({.window = p.window,
                               .refresh = [window] { if (window) window->myRef(); },
                               .form = p.payment ? reg::Doc::FK : reg::Doc::SK,
                               .from = p.from,
                               .unitId = p.unitId,
                               .partner = p.partner,
                               .contact = p.contact,
                               .phone = p.phone,
                               .address = p.address,
                               .amount = p.amount});
    });
    // 基础
    add<TfrmCL_In>("TfrmCL_In");
    add<TfrmSP_In>("TfrmSP_In");
    add<TfrmCL_D>("TfrmCL_D");
    add<TfrmCL_M>("TfrmCL_M", &frmCL_M);
    add<TfrmCL_Q>("TfrmCL_Q", &frmCL_Q);
    add<TfrmSP_D>("TfrmSP_D");
    add<TfrmSP_M>("TfrmSP_M", &frmSP_M);
    add<TfrmSP_Q>("TfrmSP_Q", &frmSP_Q);
    add<TfrmSW_CL>("TfrmSW_CL");
    add<TfrmST_CL>("TfrmST_CL");
    add<TfrmSU_CL>("TfrmSU_CL");
    add<TfrmSW_SP>("TfrmSW_SP");
    add<TfrmST_SP>("TfrmST_SP");
    add<TfrmSU_SP>("TfrmSU_SP");
    // 订单
    add<TfrmDD_In>("TfrmDD_In", &frmDD_In);
    // 采购
    add<TfrmCDD_In>("TfrmCDD_In", &frmCDD_In);
    add<TfrmCG_In>("TfrmCG_In", &frmCG_In);
    add<TfrmCT_In>("TfrmCT_In", &frmCT_In);
    add<TfrmSCG_In>("TfrmSCG_In", &frmSCG_In);
    add<TfrmSCT_In>("TfrmSCT_In", &frmSCT_In);
    add<TfrmCG_M>("TfrmCG_M", &frmCG_M);
    add<TfrmCG_Q>("TfrmCG_Q", &frmCG_Q);
    add<TfrmCG_MX>("TfrmCG_MX", &frmCG_MX);
    add<TfrmCT_M>("TfrmCT_M", &frmCT_M);
    add<TfrmCT_Q>("TfrmCT_Q", &frmCT_Q);
    add<TfrmSCG_M>("TfrmSCG_M", &frmSCG_M);
    add<TfrmSCG_Q>("TfrmSCG_Q", &frmSCG_Q);
    add<TfrmSCT_M>("TfrmSCT_M", &frmSCT_M);
    add<TfrmSCT_Q>("TfrmSCT_Q", &frmSCT_Q);
    // 销售
    add<TfrmXS_In>("TfrmXS_In", &frmXS_In);
    add<TfrmXT_In>("TfrmXT_In", &frmXT_In);
    add<TfrmCXS_In>("TfrmCXS_In", &frmCXS_In);
    add<TfrmCXT_In>("TfrmCXT_In", &frmCXT_In);
    // 生产
    add<TfrmSC_In>("TfrmSC_In", &frmSC_In);
    // 复制 of the production management: a new production with the shown
    // lines, owned by the window, which refreshes once it closes.
    lists::setCopyOpener([](const lists::ProductionCopy &c) {
        auto *f = new TfrmSC_In(c.window);
        frmSC_In = f;
        f->copyFrom(c.materials, c.products);
        showDialog(f);
    });
    add<TfrmCLY_In>("TfrmCLY_In", &frmCLY_In);
    add<TfrmSWC_In>("TfrmSWC_In", &frmSWC_In);
    add<TfrmCGH_In>("TfrmCGH_In", &frmCGH_In);
    add<TfrmCBCP_In>("TfrmCBCP_In", &frmCBCP_In);
    // 调拨
    add<TfrmCDB_In>("TfrmCDB_In", &frmCDB_In);
    add<TfrmSDB_In>("TfrmSDB_In", &frmSDB_In);
    // 报损
    add<TfrmCBS_In>("TfrmCBS_In", &frmCBS_In);
    add<TfrmSBS_In>("TfrmSBS_In", &frmSBS_In);
    // 外发
    add<TfrmCWFO_In>("TfrmCWFO_In", &frmCWFO_In);
    add<TfrmCWFI_In>("TfrmCWFI_In", &frmCWFI_In);
    // 订单: the order progress
    add<TfrmDD_JD>("TfrmDD_JD", &frmDD_JD);
    // 生产: the production lists and its product details
    add<TfrmSC_M>("TfrmSC_M", &frmSC_M);
    registerForm("TfrmSC_Q", [](QWidget *owner) -> QWidget * {
        return lists::newListWindow(lists::productionQuery(), owner);
    });
    registerForm("TfrmSC_SP", [](QWidget *owner) -> QWidget * {
        return lists::newListWindow(lists::lineDetail(lists::stockDetailMember(reg::Doc::SC, 1)), owner);
    });
    // 报表
    add<TfrmKC_CL>("TfrmKC_CL", &frmKC_CL);
    add<TfrmKC_SP>("TfrmKC_SP", &frmKC_SP);
    add<TfrmBB_D>("TfrmBB_D", &frmBB_D);
    add<TfrmBB_M>("TfrmBB_M", &frmBB_M);
    add<TfrmBB_Y>("TfrmBB_Y", &frmBB_Y);
    add<TfrmBB_CL>("TfrmBB_CL", &frmBB_CL);
    add<TfrmBB_SP>("TfrmBB_SP", &frmBB_SP);
    add<TfrmCL_List>("TfrmCL_List", &frmCL_List);
    add<TfrmSP_List>("TfrmSP_List", &frmSP_List);
    add<TfrmA_List>("TfrmA_List", &frmA_List);
    // The statistics: one window class, a member row per menu item.
    for (const stats::Member &m : stats::members())
        registerForm(QString::fromLatin1(m.form), [&m](QWidget *owner) -> QWidget * { return new stats::StatWindow(m, owner); });
    // 帮助
    add<TfrmAbout>("TfrmAbout", &frmAbout);
}

} // namespace forms
