// The windows the main menu opens, by form class name. Each window is wired
// by one line here (see shell/forms.h); a menu command whose window is not
// listed does nothing.
#include "app/formlist.h"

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

namespace app {

namespace {

// The list windows that are only a description of a document type: form
// class name → its description. forms::last("TfrmXS_M") reaches the window
// of a class created last.
struct DescribedList {
    // This is the class name the window is registered under. It goes through QString::fromLatin1,
    // so it must be plain Latin-1 text, as every name in kLists is.
    const char *form = nullptr;
    // This builds the list's description from a document type. Each row uses a Manage or Query
    // builder from manage, or detail::partnerDetail, or detail::stockDetail. Many forms share one
    // builder and differ only in `doc`.
    lists::ListDesc (*describe)(reg::Doc) = nullptr;
    // This is the type passed to `describe`. Every row of kLists sets it, so the CG default is
    // never used by this table.
    reg::Doc doc = reg::Doc::CG;
};

using reg::Doc;

// clang-format off
const DescribedList kLists[] = {
    // 订单
    {.form = "TfrmDD_M", .describe = manage::tradeManage, .doc = Doc::DD},
    {.form = "TfrmDD_Q", .describe = manage::tradeQuery, .doc = Doc::DD},
    {.form = "TfrmCDD_M", .describe = manage::tradeManage, .doc = Doc::CDD},
    {.form = "TfrmCDD_Q", .describe = manage::tradeQuery, .doc = Doc::CDD},
    // 采购
    {.form = "TfrmCT_MX", .describe = detail::partnerDetail, .doc = Doc::CT},
    {.form = "TfrmSCG_MX", .describe = detail::partnerDetail, .doc = Doc::SCG},
    {.form = "TfrmSCT_MX", .describe = detail::partnerDetail, .doc = Doc::SCT},
    // 销售
    {.form = "TfrmXS_M", .describe = manage::tradeManage, .doc = Doc::XS},
    {.form = "TfrmXS_Q", .describe = manage::tradeQuery, .doc = Doc::XS},
    {.form = "TfrmXS_MX", .describe = detail::partnerDetail, .doc = Doc::XS},
    {.form = "TfrmXT_M", .describe = manage::tradeManage, .doc = Doc::XT},
    {.form = "TfrmXT_Q", .describe = manage::tradeQuery, .doc = Doc::XT},
    {.form = "TfrmXT_MX", .describe = detail::partnerDetail, .doc = Doc::XT},
    {.form = "TfrmCXS_M", .describe = manage::tradeManage, .doc = Doc::CXS},
    {.form = "TfrmCXS_Q", .describe = manage::tradeQuery, .doc = Doc::CXS},
    {.form = "TfrmCXS_MX", .describe = detail::partnerDetail, .doc = Doc::CXS},
    {.form = "TfrmCXT_M", .describe = manage::tradeManage, .doc = Doc::CXT},
    {.form = "TfrmCXT_Q", .describe = manage::tradeQuery, .doc = Doc::CXT},
    {.form = "TfrmCXT_MX", .describe = detail::partnerDetail, .doc = Doc::CXT},
    // 往来
    {.form = "TfrmSK_M", .describe = manage::settlementManage, .doc = Doc::SK},
    {.form = "TfrmSK_Q", .describe = manage::settlementQuery, .doc = Doc::SK},
    {.form = "TfrmFK_M", .describe = manage::settlementManage, .doc = Doc::FK},
    {.form = "TfrmFK_Q", .describe = manage::settlementQuery, .doc = Doc::FK},
    // 费用
    {.form = "TfrmOut_M", .describe = manage::expenseManage, .doc = Doc::FY},
    {.form = "TfrmOut_Q", .describe = manage::expenseQuery, .doc = Doc::FY},
    // 订单
    {.form = "TfrmDD_MX", .describe = detail::partnerDetail, .doc = Doc::DD},
    {.form = "TfrmCDD_MX", .describe = detail::partnerDetail, .doc = Doc::CDD},
    // 生产
    {.form = "TfrmSC_CL", .describe = detail::stockDetail, .doc = Doc::SC},
    {.form = "TfrmCLY_M", .describe = manage::stockManage, .doc = Doc::CLY},
    {.form = "TfrmCLY_Q", .describe = manage::stockQuery, .doc = Doc::CLY},
    {.form = "TfrmCLY_MX", .describe = detail::stockDetail, .doc = Doc::CLY},
    {.form = "TfrmSWC_M", .describe = manage::stockManage, .doc = Doc::SWC},
    {.form = "TfrmSWC_Q", .describe = manage::stockQuery, .doc = Doc::SWC},
    {.form = "TfrmSWC_MX", .describe = detail::stockDetail, .doc = Doc::SWC},
    {.form = "TfrmCGH_M", .describe = manage::stockManage, .doc = Doc::CGH},
    {.form = "TfrmCGH_Q", .describe = manage::stockQuery, .doc = Doc::CGH},
    {.form = "TfrmCGH_MX", .describe = detail::stockDetail, .doc = Doc::CGH},
    {.form = "TfrmCBCP_M", .describe = manage::stockManage, .doc = Doc::CBCP},
    {.form = "TfrmCBCP_Q", .describe = manage::stockQuery, .doc = Doc::CBCP},
    {.form = "TfrmCBCP_MX", .describe = detail::stockDetail, .doc = Doc::CBCP},
    // 调拨
    {.form = "TfrmCDB_M", .describe = manage::stockManage, .doc = Doc::CDB},
    {.form = "TfrmCDB_Q", .describe = manage::stockQuery, .doc = Doc::CDB},
    {.form = "TfrmCDB_MX", .describe = detail::stockDetail, .doc = Doc::CDB},
    {.form = "TfrmSDB_M", .describe = manage::stockManage, .doc = Doc::SDB},
    {.form = "TfrmSDB_Q", .describe = manage::stockQuery, .doc = Doc::SDB},
    {.form = "TfrmSDB_MX", .describe = detail::stockDetail, .doc = Doc::SDB},
    // 报损
    {.form = "TfrmCBS_M", .describe = manage::stockManage, .doc = Doc::CBS},
    {.form = "TfrmCBS_Q", .describe = manage::stockQuery, .doc = Doc::CBS},
    {.form = "TfrmCBS_MX", .describe = detail::stockDetail, .doc = Doc::CBS},
    {.form = "TfrmSBS_M", .describe = manage::stockManage, .doc = Doc::SBS},
    {.form = "TfrmSBS_Q", .describe = manage::stockQuery, .doc = Doc::SBS},
    {.form = "TfrmSBS_MX", .describe = detail::stockDetail, .doc = Doc::SBS},
    // 外发
    {.form = "TfrmCWFO_M", .describe = manage::stockManage, .doc = Doc::CWFO},
    {.form = "TfrmCWFO_Q", .describe = manage::stockQuery, .doc = Doc::CWFO},
    {.form = "TfrmCWFO_MX", .describe = detail::stockDetail, .doc = Doc::CWFO},
    {.form = "TfrmCWFI_M", .describe = manage::stockManage, .doc = Doc::CWFI},
    {.form = "TfrmCWFI_Q", .describe = manage::stockQuery, .doc = Doc::CWFI},
    {.form = "TfrmCWFI_MX", .describe = detail::stockDetail, .doc = Doc::CWFI},
};
// clang-format on

} // namespace

// Nothing is created here. Each registration stores a factory that is given the owner widget, and
// the hand-over handlers installed in between run only when a list or partner window asks for a
// settlement or a production copy.
void registerForms()
{
    // The lambda copies the row `l`, which has three plain fields, so it does not depend on the
    // loop variable. The description is built anew each time the window is opened; for example,
    // TfrmXS_Q calls manage::tradeQuery(Doc::XS) on every open.
    for (const DescribedList &l : kLists)
        forms::registerForm(QString::fromLatin1(l.form), [l](QWidget *owner) -> QWidget * {
            return manage::newListWindow(l.describe(l.doc), owner);
        });

    // 文件
    forms::add<TfrmUser>("TfrmUser", &frmUser);
    // Where there is a second argument, it is the address of the class's global window pointer
    // (here frmCPass). Lines such as TfrmDept's below pass only the class and the name.
    forms::add<TfrmCPass>("TfrmCPass", &frmCPass);
    forms::add<TfrmDept>("TfrmDept");
    forms::add<TfrmMType>("TfrmMType");
    forms::add<TfrmCS>("TfrmCS");
    forms::add<TfrmMRX>("TfrmMRX");
    forms::add<TfrmWorker>("TfrmWorker");
    forms::add<TfrmClean>("TfrmClean");
    // 费用
    forms::add<TfrmSOType>("TfrmSOType");
    forms::add<TfrmOut_In>("TfrmOut_In", &frmOut_In);
    // 往来
    forms::add<TfrmUnits_In>("TfrmUnits_In");
    forms::add<TfrmUnits_D>("TfrmUnits_D");
    forms::add<TfrmUnits_M>("TfrmUnits_M", &frmUnits_M);
    forms::add<TfrmUnits_Q>("TfrmUnits_Q", &frmUnits_Q);
    forms::add<TfrmSK_In>("TfrmSK_In", &frmSK_In);
    forms::add<TfrmFK_In>("TfrmFK_In", &frmFK_In);
    // 收款 / 付款 of the partner management and of the document lists open
    // the receipt or payment form, which refreshes the window after its save.
    manage::setHandoverHandler([](const manage::Handover &h) {
        // The document type of the list row decides which form opens. A type whose settledBy is
        // empty has no receipt or payment form, and the command then does nothing.
        const reg::DocType &t = reg::get(h.doc);
        if (!t.settledBy)
            return;
        // A QPointer is captured for the refresh because the list window can be closed while the
        // form is still open. The pointer then reads null and the refresh is skipped.
        const QPointer<lists::ListWindow> window = h.window;
        // Only this path passes the settled type (`settles`), the settlement kind, and the
        // document's number and remark. The partner path below leaves these fields at their
        // defaults.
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
    // This call comes from the partner management. `payment` picks FK and otherwise SK, so this
    // path never looks at settledBy.
    md::setPartnerSettlementHandler([](const md::PartnerSettlement &p) {
        // The refresh rule is the same as above: the partner window is refreshed after the save
        // only if it still exists.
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
    forms::add<TfrmCL_In>("TfrmCL_In");
    forms::add<TfrmSP_In>("TfrmSP_In");
    forms::add<TfrmCL_D>("TfrmCL_D");
    forms::add<TfrmCL_M>("TfrmCL_M", &frmCL_M);
    forms::add<TfrmCL_Q>("TfrmCL_Q", &frmCL_Q);
    forms::add<TfrmSP_D>("TfrmSP_D");
    forms::add<TfrmSP_M>("TfrmSP_M", &frmSP_M);
    forms::add<TfrmSP_Q>("TfrmSP_Q", &frmSP_Q);
    forms::add<TfrmSW_CL>("TfrmSW_CL");
    forms::add<TfrmST_CL>("TfrmST_CL");
    forms::add<TfrmSU_CL>("TfrmSU_CL");
    forms::add<TfrmSW_SP>("TfrmSW_SP");
    forms::add<TfrmST_SP>("TfrmST_SP");
    forms::add<TfrmSU_SP>("TfrmSU_SP");
    // 订单
    forms::add<TfrmDD_In>("TfrmDD_In", &frmDD_In);
    // 采购
    forms::add<TfrmCDD_In>("TfrmCDD_In", &frmCDD_In);
    forms::add<TfrmCG_In>("TfrmCG_In", &frmCG_In);
    forms::add<TfrmCT_In>("TfrmCT_In", &frmCT_In);
    forms::add<TfrmSCG_In>("TfrmSCG_In", &frmSCG_In);
    forms::add<TfrmSCT_In>("TfrmSCT_In", &frmSCT_In);
    // The purchase and purchase-return lists (_M, _Q, TfrmCG_MX) are classes of their own and are
    // added here. TfrmCT_MX, TfrmSCG_MX and TfrmSCT_MX come from kLists, and every sales _M, _Q
    // and _MX window also comes from kLists.
    forms::add<TfrmCG_M>("TfrmCG_M", &frmCG_M);
    forms::add<TfrmCG_Q>("TfrmCG_Q", &frmCG_Q);
    forms::add<TfrmCG_MX>("TfrmCG_MX", &frmCG_MX);
    forms::add<TfrmCT_M>("TfrmCT_M", &frmCT_M);
    forms::add<TfrmCT_Q>("TfrmCT_Q", &frmCT_Q);
    forms::add<TfrmSCG_M>("TfrmSCG_M", &frmSCG_M);
    forms::add<TfrmSCG_Q>("TfrmSCG_Q", &frmSCG_Q);
    forms::add<TfrmSCT_M>("TfrmSCT_M", &frmSCT_M);
    forms::add<TfrmSCT_Q>("TfrmSCT_Q", &frmSCT_Q);
    // 销售
    forms::add<TfrmXS_In>("TfrmXS_In", &frmXS_In);
    forms::add<TfrmXT_In>("TfrmXT_In", &frmXT_In);
    forms::add<TfrmCXS_In>("TfrmCXS_In", &frmCXS_In);
    forms::add<TfrmCXT_In>("TfrmCXT_In", &frmCXT_In);
    // 生产
    forms::add<TfrmSC_In>("TfrmSC_In", &frmSC_In);
    // 复制 of the production management: a new production with the shown
    // lines, owned by the window, which refreshes once it closes.
    manage::setFillOpener([](const manage::ProductionFill &fill) {
        // The form gets fill.window as its Qt parent, so that window owns it and deletes it with
        // itself. The form is created here, not through a registered factory, so that it can be
        // filled before it is shown.
        auto *f = new TfrmSC_In(fill.window);
        // Setting the global means code that reads frmSC_In reaches this new form.
        frmSC_In = f;
        // The materials and products come from the copied production's shown lines. This must
        // happen before showDialog, so the dialog opens already filled.
        f->fillFrom(fill.materials, fill.products);
        forms::showDialog(f);
    });
    // The _M, _Q and _MX list windows for requisitions, completions, returns, transfers, losses
    // and outsourcing are all kLists rows (stockManage, stockQuery, stockDetail). Only their _In
    // entry forms are added here.
    forms::add<TfrmCLY_In>("TfrmCLY_In", &frmCLY_In);
    forms::add<TfrmSWC_In>("TfrmSWC_In", &frmSWC_In);
    forms::add<TfrmCGH_In>("TfrmCGH_In", &frmCGH_In);
    forms::add<TfrmCBCP_In>("TfrmCBCP_In", &frmCBCP_In);
    // 调拨
    forms::add<TfrmCDB_In>("TfrmCDB_In", &frmCDB_In);
    forms::add<TfrmSDB_In>("TfrmSDB_In", &frmSDB_In);
    // 报损
    forms::add<TfrmCBS_In>("TfrmCBS_In", &frmCBS_In);
    forms::add<TfrmSBS_In>("TfrmSBS_In", &frmSBS_In);
    // 外发
    forms::add<TfrmCWFO_In>("TfrmCWFO_In", &frmCWFO_In);
    forms::add<TfrmCWFI_In>("TfrmCWFI_In", &frmCWFI_In);
    // 订单: the order progress
    forms::add<TfrmDD_JD>("TfrmDD_JD", &frmDD_JD);
    // 生产: the production lists and its product details
    forms::add<TfrmSC_M>("TfrmSC_M", &frmSC_M);
    // TfrmSC_Q uses its own description builder, which takes no document type, so it is registered
    // by hand and not as a kLists row.
    forms::registerForm("TfrmSC_Q", [](QWidget *owner) -> QWidget * {
        return manage::newListWindow(manage::productionQuery(), owner);
    });
    forms::registerForm("TfrmSC_SP", [](QWidget *owner) -> QWidget * {
        // This is a line detail over member 1 of the production's stock detail. Per the comment
        // above it, that is the products, not the materials.
        return manage::newListWindow(detail::lineDetail(detail::stockDetailMember(reg::Doc::SC, 1)), owner);
    });
    // 报表
    forms::add<TfrmKC_CL>("TfrmKC_CL", &frmKC_CL);
    forms::add<TfrmKC_SP>("TfrmKC_SP", &frmKC_SP);
    forms::add<TfrmBB_D>("TfrmBB_D", &frmBB_D);
    forms::add<TfrmBB_M>("TfrmBB_M", &frmBB_M);
    forms::add<TfrmBB_Y>("TfrmBB_Y", &frmBB_Y);
    forms::add<TfrmBB_CL>("TfrmBB_CL", &frmBB_CL);
    forms::add<TfrmBB_SP>("TfrmBB_SP", &frmBB_SP);
    forms::add<TfrmCL_List>("TfrmCL_List", &frmCL_List);
    forms::add<TfrmSP_List>("TfrmSP_List", &frmSP_List);
    forms::add<TfrmA_List>("TfrmA_List", &frmA_List);
    // The statistics: one window class, a member row per menu item.
    for (const stats::Member &m : stats::members())
        forms::registerForm(QString::fromLatin1(m.form), [&m](QWidget *owner) -> QWidget * { return new stats::StatWindow(m, owner); });
    // 帮助
    forms::add<TfrmAbout>("TfrmAbout", &frmAbout);
}

} // namespace app
