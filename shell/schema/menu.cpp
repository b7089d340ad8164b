/*
 * Holds the main menu as fixed tables. There are thirteen top menus, each with its number,
 * caption, a second string, a rights flag and its item list. Each item has a four-digit number, a
 * caption, another string, the form it opens (null for separators and the exit entry), its kind
 * and a flag. Every lookup walks the tops in order and then each top's items, so the first match
 * in menu order wins. Every pointer or span returned points into these static arrays and stays
 * valid for the whole run.
 */
#include "shell/schema/menu.h"

namespace menu {

namespace {

// clang-format off
const Item kMenu00[] = {
    {"0000", "单位信息", "D1", "TfrmDept", Kind::Dialog, false},
    {"0001", "收付款方式设置", "N63", "TfrmMType", Kind::Dialog, false},
    {"0002", "-", "N39", nullptr, Kind::Separator, false},
    {"0003", "参数设置", "N64", "TfrmCS", Kind::Dialog, false},
    {"0004", "默认项设置", "N38", "TfrmMRX", Kind::Dialog, false},
    {"0005", "-", "N2", nullptr, Kind::Separator, false},
    {"0006", "用户设置", "N3", "TfrmUser", Kind::Dialog, false},
    {"0007", "员工设置", "W1", "TfrmWorker", Kind::Dialog, false},
    {"0008", "-", "N4", nullptr, Kind::Separator, false},
    {"0009", "修改密码", "N18", "TfrmCPass", Kind::Dialog, false},
    {"0010", "-", "N73", nullptr, Kind::Separator, false},
    {"0011", "数据清空", "N74", "TfrmClean", Kind::Dialog, false},
    {"0012", "-", "N16", nullptr, Kind::Separator, false},
    {"0013", "退出", "E1", nullptr, Kind::Exit, false},
};
// Every list is numbered as kMenu00 is: the first two digits of mnum are the top's number and the
// last two are the entry's zero-based place, so 0104 is the fifth entry of top 1. Separators have
// the caption "-" and no form but still carry an mnum, so findItem finds them and rightsItemCount
// counts them. This list has two groups: the goods orders, with an extra progress window, and the
// material orders. Only the first entry dialog has its flag set.
const Item kMenu01[] = {
    {"0100", "商品订单", "N138", "TfrmDD_In", Kind::Dialog, true},
    {"0101", "商品订单管理", "N139", "TfrmDD_M", Kind::Window, false},
    {"0102", "商品订单查询", "N140", "TfrmDD_Q", Kind::Window, false},
    {"0103", "商品订单明细", "N141", "TfrmDD_MX", Kind::Window, false},
    {"0104", "商品订单进度", "N142", "TfrmDD_JD", Kind::Window, false},
    {"0105", "-", "N173", nullptr, Kind::Separator, false},
    {"0106", "材料订单", "N174", "TfrmCDD_In", Kind::Dialog, false},
    {"0107", "材料订单管理", "N175", "TfrmCDD_M", Kind::Window, false},
    {"0108", "材料订单查询", "N176", "TfrmCDD_Q", Kind::Window, false},
    {"0109", "材料订单明细", "N177", "TfrmCDD_MX", Kind::Window, false},
};
// Four groups, each an entry dialog followed by management, query and detail windows, with
// separators between; the flag is set only on the two material entry dialogs (0200, 0205).
const Item kMenu02[] = {
    {"0200", "材料采购单", "N19", "TfrmCG_In", Kind::Dialog, true},
    {"0201", "材料采购管理", "N35", "TfrmCG_M", Kind::Window, false},
    {"0202", "材料采购查询", "N36", "TfrmCG_Q", Kind::Window, false},
    {"0203", "材料采购明细", "N37", "TfrmCG_MX", Kind::Window, false},
    {"0204", "-", "N40", nullptr, Kind::Separator, false},
    {"0205", "材料采购退货单", "N41", "TfrmCT_In", Kind::Dialog, true},
    {"0206", "材料采购退货管理", "N42", "TfrmCT_M", Kind::Window, false},
    {"0207", "材料采购退货查询", "N49", "TfrmCT_Q", Kind::Window, false},
    {"0208", "材料采购退货明细", "N50", "TfrmCT_MX", Kind::Window, false},
    {"0209", "-", "N158", nullptr, Kind::Separator, false},
    {"0210", "商品采购单", "N159", "TfrmSCG_In", Kind::Dialog, false},
    {"0211", "商品采购管理", "N160", "TfrmSCG_M", Kind::Window, false},
    {"0212", "商品采购查询", "N161", "TfrmSCG_Q", Kind::Window, false},
    {"0213", "商品采购明细", "N162", "TfrmSCG_MX", Kind::Window, false},
    {"0214", "-", "N163", nullptr, Kind::Separator, false},
    {"0215", "商品采购退货单", "N164", "TfrmSCT_In", Kind::Dialog, false},
    {"0216", "商品采购退货管理", "N165", "TfrmSCT_M", Kind::Window, false},
    {"0217", "商品采购退货查询", "N166", "TfrmSCT_Q", Kind::Window, false},
    {"0218", "商品采购退货明细", "N167", "TfrmSCT_MX", Kind::Window, false},
};
// Five groups; the first has two detail windows (0303, 0304) where the others have one, and the
// flag is set on the first three entry dialogs only.
const Item kMenu03[] = {
    {"0300", "生产单", "N21", "TfrmSC_In", Kind::Dialog, true},
    {"0301", "生产管理", "N43", "TfrmSC_M", Kind::Window, false},
    {"0302", "生产查询", "N44", "TfrmSC_Q", Kind::Window, false},
    {"0303", "生产材料明细", "N45", "TfrmSC_CL", Kind::Window, false},
    {"0304", "生产商品明细", "N72", "TfrmSC_SP", Kind::Window, false},
    {"0305", "-", "N113", nullptr, Kind::Separator, false},
    {"0306", "材料领用单", "N114", "TfrmCLY_In", Kind::Dialog, true},
    {"0307", "材料领用管理", "N115", "TfrmCLY_M", Kind::Window, false},
    {"0308", "材料领用查询", "N116", "TfrmCLY_Q", Kind::Window, false},
    {"0309", "材料领用明细", "N117", "TfrmCLY_MX", Kind::Window, false},
    {"0310", "-", "N118", nullptr, Kind::Separator, false},
    {"0311", "商品完成单", "N119", "TfrmSWC_In", Kind::Dialog, true},
    {"0312", "商品完成管理", "N120", "TfrmSWC_M", Kind::Window, false},
    {"0313", "商品完成查询", "N121", "TfrmSWC_Q", Kind::Window, false},
    {"0314", "商品完成明细", "N122", "TfrmSWC_MX", Kind::Window, false},
    {"0315", "-", "N133", nullptr, Kind::Separator, false},
    {"0316", "材料归还单", "N134", "TfrmCGH_In", Kind::Dialog, false},
    {"0317", "材料归还管理", "N135", "TfrmCGH_M", Kind::Window, false},
    {"0318", "材料归还查询", "N136", "TfrmCGH_Q", Kind::Window, false},
    {"0319", "材料归还明细", "N137", "TfrmCGH_MX", Kind::Window, false},
    {"0320", "-", "N180", nullptr, Kind::Separator, false},
    {"0321", "半成品完成单", "N181", "TfrmCBCP_In", Kind::Dialog, false},
    {"0322", "半成品完成管理", "N182", "TfrmCBCP_M", Kind::Window, false},
    {"0323", "半成品完成查询", "N183", "TfrmCBCP_Q", Kind::Window, false},
    {"0324", "半成品完成明细", "N184", "TfrmCBCP_MX", Kind::Window, false},
};
// Four groups laid out as the purchase list is, flagged on the first two entry dialogs (0400,
// 0405).
const Item kMenu04[] = {
    {"0400", "商品销售单", "N20", "TfrmXS_In", Kind::Dialog, true},
    {"0401", "商品销售管理", "N46", "TfrmXS_M", Kind::Window, false},
    {"0402", "商品销售查询", "N47", "TfrmXS_Q", Kind::Window, false},
    {"0403", "商品销售明细", "N48", "TfrmXS_MX", Kind::Window, false},
    {"0404", "-", "N51", nullptr, Kind::Separator, false},
    {"0405", "商品销售退货单", "N52", "TfrmXT_In", Kind::Dialog, true},
    {"0406", "商品销售退货管理", "N53", "TfrmXT_M", Kind::Window, false},
    {"0407", "商品销售退货查询", "N70", "TfrmXT_Q", Kind::Window, false},
    {"0408", "商品销售退货明细", "N71", "TfrmXT_MX", Kind::Window, false},
    {"0409", "-", "N146", nullptr, Kind::Separator, false},
    {"0410", "材料销售单", "N147", "TfrmCXS_In", Kind::Dialog, false},
    {"0411", "材料销售管理", "N148", "TfrmCXS_M", Kind::Window, false},
    {"0412", "材料销售查询", "N149", "TfrmCXS_Q", Kind::Window, false},
    {"0413", "材料销售明细", "N150", "TfrmCXS_MX", Kind::Window, false},
    {"0414", "-", "N152", nullptr, Kind::Separator, false},
    {"0415", "材料销售退货单", "N153", "TfrmCXT_In", Kind::Dialog, false},
    {"0416", "材料销售退货管理", "N154", "TfrmCXT_M", Kind::Window, false},
    {"0417", "材料销售退货查询", "N155", "TfrmCXT_Q", Kind::Window, false},
    {"0418", "材料销售退货明细", "N156", "TfrmCXT_MX", Kind::Window, false},
};
// The partner group has an entry and an import dialog but no detail window; the receipt and
// payment groups also end at the query window, and their entry dialogs carry the flag.
const Item kMenu05[] = {
    {"0500", "往来单位录入", "N22", "TfrmUnits_In", Kind::Dialog, false},
    {"0501", "往来单位导入", "N25", "TfrmUnits_D", Kind::Dialog, false},
    {"0502", "往来单位管理", "N23", "TfrmUnits_M", Kind::Window, false},
    {"0503", "往来单位查询", "N24", "TfrmUnits_Q", Kind::Window, false},
    {"0504", "-", "N26", nullptr, Kind::Separator, false},
    {"0505", "收款单", "N31", "TfrmSK_In", Kind::Dialog, true},
    {"0506", "收款管理", "N32", "TfrmSK_M", Kind::Window, false},
    {"0507", "收款查询", "N33", "TfrmSK_Q", Kind::Window, false},
    {"0508", "-", "N30", nullptr, Kind::Separator, false},
    {"0509", "付款单", "N27", "TfrmFK_In", Kind::Dialog, true},
    {"0510", "付款管理", "N28", "TfrmFK_M", Kind::Window, false},
    {"0511", "付款查询", "N29", "TfrmFK_Q", Kind::Window, false},
};
// Two groups, with no entry flagged.
const Item kMenu06[] = {
    {"0600", "材料调拨单", "N104", "TfrmCDB_In", Kind::Dialog, false},
    {"0601", "材料调拨管理", "N105", "TfrmCDB_M", Kind::Window, false},
    {"0602", "材料调拨查询", "N106", "TfrmCDB_Q", Kind::Window, false},
    {"0603", "材料调拨明细", "N107", "TfrmCDB_MX", Kind::Window, false},
    {"0604", "-", "N108", nullptr, Kind::Separator, false},
    {"0605", "商品调拨单", "N109", "TfrmSDB_In", Kind::Dialog, false},
    {"0606", "商品调拨管理", "N110", "TfrmSDB_M", Kind::Window, false},
    {"0607", "商品调拨查询", "N111", "TfrmSDB_Q", Kind::Window, false},
    {"0608", "商品调拨明细", "N112", "TfrmSDB_MX", Kind::Window, false},
};
// Laid out as the list above is, again with no flag.
const Item kMenu07[] = {
    {"0700", "材料报损单", "N92", "TfrmCBS_In", Kind::Dialog, false},
    {"0701", "材料报损管理", "N93", "TfrmCBS_M", Kind::Window, false},
    {"0702", "材料报损查询", "N94", "TfrmCBS_Q", Kind::Window, false},
    {"0703", "材料报损明细", "N95", "TfrmCBS_MX", Kind::Window, false},
    {"0704", "-", "N91", nullptr, Kind::Separator, false},
    {"0705", "商品报损单", "N97", "TfrmSBS_In", Kind::Dialog, false},
    {"0706", "商品报损管理", "N98", "TfrmSBS_M", Kind::Window, false},
    {"0707", "商品报损查询", "N99", "TfrmSBS_Q", Kind::Window, false},
    {"0708", "商品报损明细", "N100", "TfrmSBS_MX", Kind::Window, false},
};
// Two groups of the same shape, with no entry flagged.
const Item kMenu08[] = {
    {"0800", "外发出库单", "N187", "TfrmCWFO_In", Kind::Dialog, false},
    {"0801", "外发出库管理", "N188", "TfrmCWFO_M", Kind::Window, false},
    {"0802", "外发出库查询", "N189", "TfrmCWFO_Q", Kind::Window, false},
    {"0803", "外发出库明细", "N190", "TfrmCWFO_MX", Kind::Window, false},
    {"0804", "-", "N191", nullptr, Kind::Separator, false},
    {"0805", "外发入库单", "N192", "TfrmCWFI_In", Kind::Dialog, false},
    {"0806", "外发入库管理", "N193", "TfrmCWFI_M", Kind::Window, false},
    {"0807", "外发入库查询", "N194", "TfrmCWFI_Q", Kind::Window, false},
    {"0808", "外发入库明细", "N195", "TfrmCWFI_MX", Kind::Window, false},
};
// A settings dialog and a separator come before the only group, whose entry dialog is flagged;
// that group has no detail window.
const Item kMenu09[] = {
    {"0900", "费用设置", "N124", "TfrmSOType", Kind::Dialog, false},
    {"0901", "-", "N125", nullptr, Kind::Separator, false},
    {"0902", "费用单", "N126", "TfrmOut_In", Kind::Dialog, true},
    {"0903", "费用管理", "N127", "TfrmOut_M", Kind::Window, false},
    {"0904", "费用查询", "N128", "TfrmOut_Q", Kind::Window, false},
};
// The longest list, at 36 entries; only here is the flag set on windows (1000, 1001, 1003), and
// 1007 and 1008 are its only dialogs.
const Item kMenu10[] = {
    {"1000", "材料库存报表", "N57", "TfrmKC_CL", Kind::Window, true},
    {"1001", "商品库存报表", "N58", "TfrmKC_SP", Kind::Window, true},
    {"1002", "-", "N75", nullptr, Kind::Separator, false},
    {"1003", "日报表", "N76", "TfrmBB_D", Kind::Window, true},
    {"1004", "月报表", "N77", "TfrmBB_M", Kind::Window, false},
    {"1005", "年报表", "N78", "TfrmBB_Y", Kind::Window, false},
    {"1006", "-", "N170", nullptr, Kind::Separator, false},
    {"1007", "材料汇总统计", "N171", "TfrmBB_CL", Kind::Dialog, false},
    {"1008", "商品汇总统计", "N172", "TfrmBB_SP", Kind::Dialog, false},
    {"1009", "-", "N144", nullptr, Kind::Separator, false},
    {"1010", "商品订单统计", "N145", "TfrmTJ_DD", Kind::Window, false},
    {"1011", "材料订单统计", "N178", "TfrmTJ_CDD", Kind::Window, false},
    {"1012", "-", "N79", nullptr, Kind::Separator, false},
    {"1013", "材料采购统计", "N80", "TfrmTJ_CG", Kind::Window, false},
    {"1014", "材料采购退货统计", "N81", "TfrmTJ_CT", Kind::Window, false},
    {"1015", "商品采购统计", "N168", "TfrmTJ_SCG", Kind::Window, false},
    {"1016", "商品采购退货统计", "N169", "TfrmTJ_SCT", Kind::Window, false},
    {"1017", "-", "N85", nullptr, Kind::Separator, false},
    {"1018", "生产统计", "N82", "TfrmTJ_SC", Kind::Window, false},
    {"1019", "材料领用统计", "N129", "TfrmTJ_LY", Kind::Window, false},
    {"1020", "商品完成统计", "N130", "TfrmTJ_WC", Kind::Window, false},
    {"1021", "材料归还统计", "N143", "TfrmTJ_GH", Kind::Window, false},
    {"1022", "-", "N86", nullptr, Kind::Separator, false},
    {"1023", "商品销售统计", "N83", "TfrmTJ_XS", Kind::Window, false},
    {"1024", "商品销售退货统计", "N84", "TfrmTJ_XT", Kind::Window, false},
    {"1025", "材料销售统计", "N151", "TfrmTJ_CXS", Kind::Window, false},
    {"1026", "材料销售退货统计", "N157", "TfrmTJ_CXT", Kind::Window, false},
    {"1027", "-", "N96", nullptr, Kind::Separator, false},
    {"1028", "材料报损统计", "N102", "TfrmTJ_CBS", Kind::Window, false},
    {"1029", "商品报损统计", "N103", "TfrmTJ_SBS", Kind::Window, false},
    {"1030", "-", "N87", nullptr, Kind::Separator, false},
    {"1031", "费用统计", "N132", "TfrmTJ_FY", Kind::Window, false},
    {"1032", "-", "N131", nullptr, Kind::Separator, false},
    {"1033", "材料流动日志", "N88", "TfrmCL_List", Kind::Window, false},
    {"1034", "商品流动日志", "N89", "TfrmSP_List", Kind::Window, false},
    {"1035", "资金流动日志", "N90", "TfrmA_List", Kind::Window, false},
};
// For each half, three settings dialogs and a separator, then a flagged entry dialog, an import
// dialog and two windows.
const Item kMenu11[] = {
    {"1100", "材料仓库设置", "N14", "TfrmSW_CL", Kind::Dialog, false},
    {"1101", "材料分类设置", "N17", "TfrmST_CL", Kind::Dialog, false},
    {"1102", "材料单位设置", "N68", "TfrmSU_CL", Kind::Dialog, false},
    {"1103", "-", "N66", nullptr, Kind::Separator, false},
    {"1104", "材料录入", "N6", "TfrmCL_In", Kind::Dialog, true},
    {"1105", "材料导入", "N34", "TfrmCL_D", Kind::Dialog, false},
    {"1106", "材料管理", "N7", "TfrmCL_M", Kind::Window, false},
    {"1107", "材料查询", "N8", "TfrmCL_Q", Kind::Window, false},
    {"1108", "-", "N9", nullptr, Kind::Separator, false},
    {"1109", "商品仓库设置", "N15", "TfrmSW_SP", Kind::Dialog, false},
    {"1110", "商品分类设置", "N65", "TfrmST_SP", Kind::Dialog, false},
    {"1111", "商品单位设置", "N69", "TfrmSU_SP", Kind::Dialog, false},
    {"1112", "-", "N67", nullptr, Kind::Separator, false},
    {"1113", "商品录入", "N10", "TfrmSP_In", Kind::Dialog, true},
    {"1114", "商品导入", "N13", "TfrmSP_D", Kind::Dialog, false},
    {"1115", "商品管理", "N11", "TfrmSP_M", Kind::Window, false},
    {"1116", "商品查询", "N12", "TfrmSP_Q", Kind::Window, false},
};
// This is the only item with an empty mnum, so findItem with an empty string returns it.
const Item kMenu12[] = {
    {"", "关于", "N54", "TfrmAbout", Kind::Dialog, false},
};

// Each top's number equals its place in this array and the first two digits of its items' mnums.
// Only the last top has rightsApply false, so its item is left out of rightsItemCount.
const TopMenu kTops[] = {
    {0, "文件【&F】", "F1", true, kMenu00},
    {1, "订单【&O】", "O2", true, kMenu01},
    {2, "采购【&I】", "N1", true, kMenu02},
    {3, "生产【&P】", "P1", true, kMenu03},
    {4, "销售【&O】", "O1", true, kMenu04},
    {5, "往来【&C】", "N5", true, kMenu05},
    {6, "调拨【&A】", "D2", true, kMenu06},
    {7, "报损【&L】", "N101", true, kMenu07},
    {8, "外发【&O】", "N179", true, kMenu08},
    {9, "费用【&O】", "N123", true, kMenu09},
    {10, "报表【&R】", "R1", true, kMenu10},
    {11, "基础【&B】", "B1", true, kMenu11},
    {12, "帮助【&H】", "H1", false, kMenu12},
};
// clang-format on

} // namespace

// The span covers the static array, so a caller may keep it; the tops come in their numbered
// order.
std::span<const TopMenu> topMenus()
{
    return kTops;
}

// Counts every item of each top with rightsApply set, separators and the exit entry included:
// 14+10+19+25+19+12+9+9+9+5+36+17 = 184. Adding or removing any such entry changes the count.
int rightsItemCount()
{
    int n = 0;
    for (const auto &t : kTops)
        if (t.rightsApply)
            n += int(t.items.size());
    return n;
}

// Compares mnum exactly with each entry in menu order and returns nullptr when nothing matches;
// separators match too, since they carry numbers.
const Item *findItem(const QString &mnum)
{
    for (const auto &t : kTops)
        for (const auto &i : t.items)
            if (mnum == QLatin1String(i.mnum))
                return &i;
    return nullptr;
}

// Entries with a null form are skipped before the comparison, so separators and the exit entry
// never match; an empty string matches nothing, because every non-null form in the tables is
// non-empty.
const Item *findByForm(const QString &form)
{
    for (const auto &t : kTops)
        for (const auto &i : t.items)
            if (i.form && form == QLatin1String(i.form))
                return &i;
    return nullptr;
}

// Returns the path to the form's first entry: the top caption with every '&' removed, the arrow,
// then the item caption, both read through qs. For TfrmCL_List the top caption 报表【&R】 becomes
// 报表【R】. A form found in no entry gives an empty string.
QString pathTo(const QString &form)
{
    for (const auto &t : kTops)
        for (const auto &i : t.items)
            if (i.form && form == QLatin1String(i.form))
                return qs(t.caption).remove(QLatin1Char('&')) + QStringLiteral(" → ") + qs(i.caption);
    return QString();
}

} // namespace menu
