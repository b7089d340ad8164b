#pragma once
// The material and product stock reports: one row per warehouse and item
// of a live item, valued at the item's current price, with the count and
// value totals, export, and a popup to correct the count (TfrmKC_M),
// delete the stock row, or open the item's flow log.
//
// The 库存数量 pair follows its radio buttons: choosing 大于零 or 等于零
// ticks the box and lists at once, and so does a click on the box itself.

#include "lists/listwindow.h"
#include "reports/stockcorrection.h"

#include <QPointer>

namespace stock {

// The list, totals, filter pairs and popup of a stock report.
lists::ListDesc stockReport(Side side);

// Index of the 库存数量 pair in the filters, and of the two number pairs.
constexpr int kCountChoice = 8;
constexpr int kBelow = 9;
constexpr int kAbove = 10;

class StockReport : public lists::ListWindow {
    Q_OBJECT
public:
    StockReport(Side side, QWidget *owner);
    Side side() const { return m_side; }

public slots:
    void RadioButton1Click();   // 大于零
    void RadioButton2Click();   // 等于零
    // Popup items.
    void M1Click();   // 修改库存数量: the correction dialog for the current row
    void D1Click() override;   // 删除库存: deletes the current stock row after asking
    void L1Click();   // 查看流动日志: the item's flow log

protected:
    // A ticked 库存小于 or 库存大于 needs a number: an empty or malformed
    // one ends 查询 in the error box and leaves the list as it was.
    void prepareQuery() override;

private:
    // The current row, and requireLive shown as its plain message.
    StockRow currentStock() const;
    bool stillLive(const StockRow &row);
    void choiceClicked(int id);
    Side m_side;
    int m_choice = -1;
};

// Shows a window opened from another one: an MDI child next to its opener
// when the opener lives in the MDI area, else a window of its own; either
// way it goes when the opener goes.
void showOwned(QWidget *opener, QWidget *window);

} // namespace stock

class TfrmKC_CL : public stock::StockReport {
    Q_OBJECT
public:
    explicit TfrmKC_CL(QWidget *owner = nullptr);
};

class TfrmKC_SP : public stock::StockReport {
    Q_OBJECT
public:
    explicit TfrmKC_SP(QWidget *owner = nullptr);
};

// Form variables: the report of each kind created last, null once closed.
extern QPointer<TfrmKC_CL> frmKC_CL;
extern QPointer<TfrmKC_SP> frmKC_SP;
