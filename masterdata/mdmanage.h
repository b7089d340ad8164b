#pragma once
// The master-data list windows:
//
//  - TfrmCL_M "材料管理", TfrmSP_M "商品管理": the live items of a filter,
//    popup 修改 / 条码 / the three picture commands / (products) 材料明细 /
//    删除, and the "条码" button that prints the labels of the whole filter;
//  - TfrmUnits_M "往来单位管理": the live partners with their balances,
//    popup 付款 / 收款 / 修改 / 删除;
//  - TfrmCL_Q "材料查询", TfrmSP_Q "商品查询", TfrmUnits_Q "往来单位查询":
//    the same lists read-only, with the Excel export.
//
// Each is a description (mdlists.h) on the list-window kit plus its
// commands. A command on an empty list does nothing; 修改, 材料明细 and 删除
// need the modify or delete right, the label commands the print right, and
// without it they do nothing and say nothing. A form opened by 修改 or
// 材料明细 refreshes the window that opened it after saving. A command on
// a record that another copy deleted since the 查询 names it in a plain
// message ("材料 CL000001 钢板 已删除！", "往来单位 宏达五金 已删除！") and
// does nothing else: no question, no form, no preview.

#include "lists/listwindow.h"
#include "masterdata/itemside.h"
#include "masterdata/records.h"

#include <QPointer>
#include <functional>

class QPushButton;

class TfrmItem_M : public lists::ListWindow {
    Q_OBJECT
public:
    TfrmItem_M(const md::ItemSide &side, QWidget *owner);

    const md::ItemSide &side() const { return m_side; }
    QPushButton *labelButton() const { return m_label; }   // BitBtn3 "条码"

public slots:
    void M1Click();        // 修改: the item in its entry form
    void D1Click() override;        // 删除: asks, then marks the item deleted
    void T1Click();        // 条码 of the current row
    void BitBtn3Click();   // 条码 of every live item of the last 查询's filter
    void myPicManage();    // 图片管理
    void myPicView();      // 图片查看
    void myPicList();      // 图片列表 of the last 查询's filter
    void myBill();         // 材料明细 (products): the bill of materials editor

private:
    QString goneText() const;   // the current item, deleted
    bool stillLive();           // the current item as stored now; a deleted one is named
    void printLabels(const QString &condition, const QVariantList &params);

    const md::ItemSide &m_side;
    QPushButton *m_label = nullptr;
};

class TfrmCL_M : public TfrmItem_M {
    Q_OBJECT
public:
    explicit TfrmCL_M(QWidget *owner = nullptr) : TfrmItem_M(md::materialSide(), owner) {}
};

class TfrmSP_M : public TfrmItem_M {
    Q_OBJECT
public:
    explicit TfrmSP_M(QWidget *owner = nullptr) : TfrmItem_M(md::productSide(), owner) {}
};

namespace md {

// What 付款 and 收款 of the partner management window hand to the payment
// (TfrmFK_In) or receipt (TfrmSK_In) entry form. The handler, installed
// where the program is put together (app/formlist.cpp), opens that form:
// creates it owned by `window`, sets myUnitID, Edit1 to Edit4, the amount
// Edit7 and myFrom "U", unticks and hides 连续新增 (CheckBox1), touches
// nothing else, shows it modally and, after a save, has the partner's
// balance lowered by the amount saved and calls window->myRef() while the
// window exists. Until a handler is installed the commands stop after
// their own checks.
struct PartnerSettlement {
    QPointer<lists::ListWindow> window;
    bool payment = true;           // 付款 (payable theYF) or 收款 (receivable theYS)
    QString entryForm;             // "TfrmFK_In" / "TfrmSK_In"
    QString from = QStringLiteral("U");   // myFrom
    QString unitId;                // myUnitID
    QString partner, contact, phone, address;   // Edit1 to Edit4
    QString amount;                // Edit7: the balance as the list shows it
};
using PartnerSettlementHandler = std::function<void(const PartnerSettlement &)>;
void setPartnerSettlementHandler(PartnerSettlementHandler handler);

} // namespace md

class TfrmUnits_M : public lists::ListWindow {
    Q_OBJECT
public:
    explicit TfrmUnits_M(QWidget *owner = nullptr);

public slots:
    void N1Click() override;   // 付款 of the whole payable
    void S1Click();   // 收款 of the whole receivable
    void M1Click();   // 修改: the partner in its entry form
    void D1Click() override;   // 删除: asks, then marks the partner deleted

private:
    QString goneText() const;   // the current partner, deleted
    bool stillLive();           // the current partner as stored now; a deleted one is named
    void settle(bool payment);
};

class TfrmCL_Q : public lists::ListWindow {
    Q_OBJECT
public:
    explicit TfrmCL_Q(QWidget *owner = nullptr);
};

class TfrmSP_Q : public lists::ListWindow {
    Q_OBJECT
public:
    explicit TfrmSP_Q(QWidget *owner = nullptr);
};

class TfrmUnits_Q : public lists::ListWindow {
    Q_OBJECT
public:
    explicit TfrmUnits_Q(QWidget *owner = nullptr);
};

// Form variables: the window of each class created last, null once closed.
extern QPointer<TfrmCL_M> frmCL_M;
extern QPointer<TfrmSP_M> frmSP_M;
extern QPointer<TfrmUnits_M> frmUnits_M;
extern QPointer<TfrmCL_Q> frmCL_Q;
extern QPointer<TfrmSP_Q> frmSP_Q;
extern QPointer<TfrmUnits_Q> frmUnits_Q;
