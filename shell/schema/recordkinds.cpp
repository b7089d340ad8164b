#include "shell/schema/recordkinds.h"

#include "shell/schema/registry.h"

namespace schema {

namespace {

// The tables that are no document's, named as their windows and lists
// name what they show.
struct Kind {
    const char *table;
    const char *name;
};
const Kind kKinds[] = {
    {"UCL", "材料"},
    {"USP", "商品"},
    {"USP_CL", "商品材料明细"},
    {"SUnits", "往来单位"},
    {"UCL_KC", "材料库存"},
    {"USP_KC", "商品库存"},
    {"SCL_List", "材料流动日志"},
    {"SSP_List", "商品流动日志"},
    {"SA_List", "资金流动日志"},
    {"UDD_P", "订单进度"},
    {"SNum", "单据编号"},
    {"UBB", "报表数据"},
    {"SUser", "用户"},
    {"SLevel", "用户权限"},
    {"SDept", "单位信息"},
    {"SCS", "参数设置"},
    {"SMRX", "默认项设置"},
    {"SDJ", "单据类型"},
    {"SMenu", "菜单项"},
    {"SWorker", "员工"},
    {"SMType", "收付款方式"},
    {"SOType", "费用名称"},
    {"SUType", "单位类型"},
    {"SW_CL", "材料仓库"},
    {"ST_CL", "材料分类"},
    {"SU_CL", "材料单位"},
    {"SW_SP", "商品仓库"},
    {"ST_SP", "商品分类"},
    {"SU_SP", "商品单位"},
};

bool is(const QString &table, const char *name)
{
    return name && table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

QString recordKind(const QString &table)
{
    for (const Kind &k : kKinds)
        if (is(table, k.table))
            return QString::fromUtf8(k.name);
    // A document's tables by its type's name: its header, its lines (the
    // production's two, of materials and of products), and what a move of
    // its took (the materials a completion used).
    for (const reg::DocType &d : reg::docTypes()) {
        const QString name = reg::qs(d.name);
        if (is(table, d.header))
            return name;
        if (is(table, d.lines[0]) || is(table, d.lines[1])) {
            // Of two line tables, each by the side its stock moves.
            if (d.lines[1])
                for (const reg::StockMove &m : d.stock)
                    if (is(table, m.lineTable))
                        return name + (m.side == reg::Side::Material ? QStringLiteral("材料明细") : QStringLiteral("商品明细"));
            return name + QStringLiteral("明细");
        }
        for (const reg::StockMove &m : d.stock)
            if (is(table, m.kept))
                return name + QStringLiteral("用料");
    }
    return QString();
}

} // namespace schema
