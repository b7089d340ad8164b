#pragma once
// The production lists: 生产管理 (TfrmSC_M) and 生产查询 (TfrmSC_Q). A
// production has two line grids, materials used and products made, and
// four totals. The management window prints, fills a new production entry
// with the shown lines (复制), deletes a production with reversal, and
// deletes single lines from either line grid.

#include "documents/lineverbs.h"
#include "documents/manage/actions.h"
#include "lists/listdesc.h"
#include "masterdata/callers.h"

#include <QPointer>
#include <functional>

namespace manage {

lists::ListDesc productionManage();
lists::ListDesc productionQuery();


// "生产单 SC2401050001 的材料 CL000001 钢板 已删除！": a line of a
// production that another copy deleted since the 查询, named by its item.
QString deletedLineText(docs::ProductionSide side, const QString &number, const QString &code, const QString &name);

// Whether line `lineId` of production `number` may be deleted on its own, as
// stored now: a production no longer live is refused (ui::Refusal,
// "生产单 SC2401050001 已删除！"), a line no longer there with `lineGone`;
// false when it is the production's last line of its kind.
bool lineDeletable(db::Connection &conn, docs::ProductionSide side, qint64 lineId, const QString &number,
                   const QString &lineGone);

// What "复制" hands to the production entry form, which a new production is
// filled from: the lines of the production shown in the window's line grids.
struct ProductionFill {
    QPointer<QWidget> window;   // the management window, owner of the entry form
    QVector<md::FilledLine> materials, products;
};

// The production entry form installs the opener: create the form owned by
// `fill.window`, fill its two grids from row 1 down, total both grids, untick
// "连续新增", show it modally; it writes nothing until saved. Until one is
// installed "复制" does nothing.
using FillOpener = std::function<void(const ProductionFill &fill)>;
void setFillOpener(FillOpener opener);

} // namespace manage

class TfrmSC_M : public manage::DocListWindow {
    Q_OBJECT
public:
    explicit TfrmSC_M(QWidget *owner = nullptr);

    QTableView *materialGrid() const { return lineGrid(0); }

public slots:
    void C1Click();   // 复制
    void D2Click();   // 删除 of the material grid
    void D3Click();   // 删除 of the product grid

private:
    void deleteLine(int grid);
};

extern QPointer<TfrmSC_M> frmSC_M;
