/*
 * Builds the list descriptions of the material, product and cash logs, and the windows that show
 * them. flowLog picks itemLog or cashLog; each one fills in columns, join, filter clause, order,
 * key and part tables, totals and filter pairs for the lists kit. LogWindow passes that
 * description to ListWindow, and its myRef also enables the Excel button. The three form classes
 * each fix one Log, and the global QPointers hold the last window of each class.
 */
#include "reports/flowlogs.h"

#include "shell/datamodule/runvalues.h"

#include <QPushButton>

// QPointer becomes null by itself when its window is destroyed.
QPointer<TfrmCL_List> frmCL_List;
QPointer<TfrmSP_List> frmSP_List;
QPointer<TfrmA_List> frmA_List;

namespace reports {

namespace {

using lists::Column;
using lists::Filter;
using lists::Input;

using lists::col;

Filter edit(const QString &caption, const QStringList &columns, int place)
{
    // An edit-box filter pair searching the given columns, laid out at `place`.
    return lists::pair(caption, Input::Edit, columns, place);
}

Filter lookup(const QString &caption, const QString &column, dm::Lookup list, int place, int box = 0)
{
    return lists::lookupPair(caption, column, list, place, box);
}

Filter dates(const QString &column, int place)
{
    Filter f = lists::pair(QStringLiteral("操作日期"), Input::DateRange, {column}, place, 10);
    f.fromMonths = -1;   // the work date one calendar month back
    f.toMonths = 0;
    return f;
}

// The log columns every window shows after the item or partner columns.
QVector<Column> moveColumns(const QString &log, bool items)
{
    // Aliases are fixed while the SQL column takes the log's name, e.g. "SCL_List.theDate".
    QVector<Column> c{
        col("theDate", log + ".theDate", "操作日期", 0, lists::Text),
        col("theType", log + ".theType", "操作名称"),
        col("theNum", log + ".theNum", "单号", 0, lists::Text),
    };
    // Item logs show quantities, price and stock; the cash log shows only money in and out.
    if (items)
        c << col("ICount", log + ".ICount", "入库数量", 80) << col("OCount", log + ".OCount", "出库数量", 80)
          << col("thePrice", log + ".thePrice", "单价", 80) << col("WCount", log + ".WCount", "库存数量", 80);
    else
        c << col("IMoney", log + ".IMoney", "收入金额", 80) << col("OMoney", log + ".OMoney", "支出金额", 80);
    // The log's ID is shown under the alias kLogKey but kept hidden.
    c << col("UName", log + ".UName", "用户名") << col(kLogKey, log + ".ID", "ID", 0, lists::Hidden);
    return c;
}

lists::ListDesc itemLog(bool material)
{
    // material selects SCL_List, UCL and CLID; otherwise SSP_List, USP and SPID.
    const QString log = material ? QStringLiteral("SCL_List") : QStringLiteral("SSP_List");
    const QString item = material ? QStringLiteral("UCL") : QStringLiteral("USP");
    const QString key = material ? QStringLiteral("CLID") : QStringLiteral("SPID");
    const QString word = material ? QStringLiteral("材料") : QStringLiteral("商品");
    // The captions of the third and fourth attribute columns come from the run values, so they
    // differ between material and product.
    const QString f3 = material ? rt.theCLF3 : rt.theSPF3;
    const QString f4 = material ? rt.theCLF4 : rt.theSPF4;

    lists::ListDesc d;
    d.caption = word + QStringLiteral("流动日志");
    d.buttons = lists::Buttons::Query;
    d.exportDesc.title = d.caption;
    d.list.columns = {
        col("theCK", log + ".theCK", word + "仓库"),
        col("itemType", item + ".theType", word + "分类"),
        col("itemNum", item + ".theNum", word + "编号", 0, lists::Text),
        col("itemName", item + ".theName", word + "名称", 200),
        col("theF3", item + ".theF3", f3),
        col("theF4", item + ".theF4", f4),
        col("theUnit", item + ".theUnit", "单位", 80),
        col("Remark", item + ".Remark", "备注", 100),
    };
    d.list.columns += moveColumns(log, true);
    // Read in ranges of the items, each item's rows from the log's index of
    // items (which holds the keys and the two quantities) where the 查询
    // names no other column of the log; else in ranges of the log's keys.
    d.list.from = item + " INNER JOIN " + log + " ON " + log + "." + key + " = " + item + ".ID";
    d.list.where = item + ".theDel = '否'";
    // Highest log ID first, i.e. the newest rows at the top.
    d.list.orderBy = log + ".ID DESC";
    d.list.keyTable = log;
    d.list.partTable = item;
    d.list.partsOfItems = true;
    // Totals are keyed by column alias, so they must match the aliases given in moveColumns.
    d.totals = {{"ICount", {}}, {"OCount", {}}};
    // In the order of their clauses; `place` lays them out in three rows:
    // warehouse, category, code, name / attributes, unit, remark /
    // operation, dates, user.
    d.filters = {
        lookup(word + "分类", item + ".theType", material ? dm::Lookup::ST_CL : dm::Lookup::ST_SP, 1),
        edit(word + "编号", {item + ".theNum"}, 2),
        edit(word + "名称", {item + ".theName", item + ".thePY"}, 3),
        edit(f3, {item + ".theF3"}, 4),
        edit(f4, {item + ".theF4"}, 5),
        lookup("单        位", item + ".theUnit", material ? dm::Lookup::SU_CL : dm::Lookup::SU_SP, 6),
        edit("备        注", {item + ".Remark"}, 7),
        lookup(word + "仓库", log + ".theCK", material ? dm::Lookup::SW_CL : dm::Lookup::SW_SP, 0),
        lookup("操作名称", log + ".theType", material ? dm::Lookup::CLType : dm::Lookup::SPType, 8),
        dates(log + ".theDate", 9),
        lookup("用  户  名", log + ".UName", dm::Lookup::User, 11),
    };
    return d;
}

lists::ListDesc cashLog()
{
    const QString log = QStringLiteral("SA_List");
    lists::ListDesc d;
    d.caption = QStringLiteral("资金流动日志");
    d.buttons = lists::Buttons::Query;
    d.exportDesc.title = d.caption;
    d.list.columns = {
        col("unitType", "SUnits.theType", "单位类型"),
        col("theName", "SUnits.theName", "单位名称", 140),
        col("thePro", "SUnits.thePro", "联系人", 80),
        col("thePhone", "SUnits.thePhone", "联系电话", 100, lists::Text),
        col("theAdd", "SUnits.theAdd", "联系地址", 120),
    };
    d.list.columns += moveColumns(log, false);
    // A partner's log rows join on SA_List.UID rather than on an item key.
    d.list.from = QStringLiteral("SUnits INNER JOIN SA_List ON SA_List.UID = SUnits.ID");
    d.list.where = QStringLiteral("SUnits.theDel = '否'");
    d.list.orderBy = QStringLiteral("SA_List.ID DESC");
    d.list.keyTable = QStringLiteral("SA_List");
    d.list.partTable = QStringLiteral("SUnits");
    d.list.partsOfItems = true;
    d.totals = {{"IMoney", {}}, {"OMoney", {}}};
    d.filters = {
        lookup("单位类型", "SUnits.theType", dm::Lookup::SUType, 0),
        edit("单位名称", {"SUnits.theName", "SUnits.thePY"}, 1),
        edit("联  系  人", {"SUnits.thePro"}, 2),
        edit("联系电话", {"SUnits.thePhone"}, 4),
        edit("联系地址", {"SUnits.theAdd"}, 5),
        lookup("操作名称", "SA_List.theType", dm::Lookup::AType, 6, 9),
        dates("SA_List.theDate", 8),
        lookup("用  户  名", "SA_List.UName", dm::Lookup::User, 10, 11),
    };
    return d;
}

} // namespace

lists::ListDesc flowLog(Log log)
{
    // Cash breaks out to the call after the switch, so any value not handled above also yields the
    // cash log.
    switch (log) {
    case Log::Material:
        return itemLog(true);
    case Log::Product:
        return itemLog(false);
    case Log::Cash:
        break;
    }
    return cashLog();
}

lists::Where itemLogFilter(Log log, qint64 itemId)
{
    // By the item's own key, as a clause of the filter panel would name
    // it: the 查询 then finds the item first and its rows of the log group
    // by group.
    const QString table = log == Log::Product ? QStringLiteral("USP")
                          : log == Log::Cash  ? QStringLiteral("SUnits")
                                              : QStringLiteral("UCL");
    // For example, Log::Product with id 42 gives " AND (USP.ID = ?) " bound to 42.
    const QString clause = QStringLiteral(" AND (%1.ID = ?) ").arg(table);
    return lists::Where{clause, {itemId}, {clause}};
}

// The description is built before the base class is constructed and is handed to it whole.
LogWindow::LogWindow(Log log, QWidget *owner) : ListWindow(flowLog(log), owner), m_log(log) {}

bool LogWindow::myRef()
{
    // When the base listing fails, the Excel button is left as it was.
    if (!ListWindow::myRef())
        return false;
    excelButton()->setEnabled(true);
    return true;
}

} // namespace reports

// Each form class only fixes which log its window shows.
TfrmCL_List::TfrmCL_List(QWidget *owner) : LogWindow(reports::Log::Material, owner) {}
TfrmSP_List::TfrmSP_List(QWidget *owner) : LogWindow(reports::Log::Product, owner) {}
TfrmA_List::TfrmA_List(QWidget *owner) : LogWindow(reports::Log::Cash, owner) {}
