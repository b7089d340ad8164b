#pragma once
// The material and product summaries (TfrmBB_CL 材料汇总统计, TfrmBB_SP
// 商品汇总统计): per live item that passes the criteria, four quantities
// from the document lines of the period and the stock over all
// warehouses, written straight into a workbook (columns A to N) with a
// 合计 row.
//
// The items are one statement, the stock the stock rows grouped by item
// (one per warehouse and item: few) another; each quantity is the lines of
// one document kind grouped by item, read in short parts by ranges of the
// documents' keys, each planned from that range (lists/groupread.h):
// another copy's save waits for one part at most. Every quantity and the
// 合计 row add whole ten-thousandths, exact as every other total of the
// same lines. The 营业日期 box limits the four line quantities to the
// documents dated in the range, never the stock.

#include "lists/export.h"
#include "lists/listdesc.h"
#include "lists/listquery.h"
#include "reports/stockcorrection.h"
#include "shell/forms.h"
#include "shell/schema/registry.h"

#include <QPointer>
#include <array>

class QPushButton;

namespace lists { class FilterPanel; }

namespace summary {

using Side = stock::Side;

// A quantity column from the lines of one document kind.
struct LineQuantity {
    const char *caption;     // "采购数量"
    reg::Doc doc;
    int lineTable;           // index into the type's line tables
    bool partnerJoin;        // counted only while the partner row exists
};

struct SideInfo {
    const char *form;        // "TfrmBB_CL"
    const char *caption;     // "材料汇总统计"
    const char *title;       // "材料汇总表", after the company name
    std::array<LineQuantity, 4> quantities;   // J to M; N is the stock
};
const SideInfo &info(Side side);

// The criteria pairs: 营业日期 (index 0, no clause of its own), category,
// code, name or input code, the two attributes, unit, remark.
QVector<lists::Filter> filters(Side side);
constexpr int kPeriod = 0;

// Sheet columns B to N under their aliases (the five quantities Q1..Q5).
QVector<lists::Column> columns(Side side);

// The quantity per item of one line table over the live documents, read in
// parts by the documents' keys (lists/groupread.h), under the 营业日期
// clause of `period` (none when it is not ticked).
lists::Select lineSum(const LineQuantity &q);
lists::Where periodWhere(const LineQuantity &q, const lists::FilterValue &period);

// Lists the live items that pass `values` with their five quantities,
// newest item first, into `model`.
void run(db::Connection &conn, Side side, const QVector<lists::FilterValue> &values, db::QueryModel &model);

// The workbook of a run: the 合计 row sums the quantities as written.
lists::SheetSource sheet(Side side, const db::QueryModel &rows);

// The dialog of a side.
class SummaryDialog : public forms::TDialog {
    Q_OBJECT
public:
    SummaryDialog(Side side, QWidget *owner);

    Side side() const { return m_side; }
    lists::FilterPanel *panel() const { return m_panel; }
    const db::QueryModel *items() const { return m_items; }
    QPushButton *BitBtn1 = nullptr;   // 统计
    QPushButton *BitBtn2 = nullptr;   // 退出

public slots:
    // "统计": the item list, then (with the export right) the workbook,
    // asking for its file.
    void BitBtn1Click();
    // The same with the file given; Denied without the export right.
    lists::ExportResult myRun(const QString &path);

private:
    Side m_side;
    lists::FilterPanel *m_panel = nullptr;
    db::QueryModel *m_items = nullptr;
};

} // namespace summary

class TfrmBB_CL : public summary::SummaryDialog {
    Q_OBJECT
public:
    explicit TfrmBB_CL(QWidget *owner = nullptr) : SummaryDialog(summary::Side::Material, owner) {}
};

class TfrmBB_SP : public summary::SummaryDialog {
    Q_OBJECT
public:
    explicit TfrmBB_SP(QWidget *owner = nullptr) : SummaryDialog(summary::Side::Product, owner) {}
};

extern QPointer<TfrmBB_CL> frmBB_CL;
extern QPointer<TfrmBB_SP> frmBB_SP;
