#pragma once
// The sales side's entry forms: product sale (TfrmXS_In), its return
// (TfrmXT_In), material sale (TfrmCXS_In) and its return (TfrmCXT_In). Each
// is its row of the entry descriptions; the product sale also takes a sale
// made from a product order (the order window's 销售).

#include "documents/entry/entryform.h"
#include "documents/entry/orderfill.h"

class TfrmXS_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmXS_In(QWidget *owner) : TEntryForm(reg::Doc::XS, owner) {}

    // A sale made from a product order, set before the form is shown:
    // myDDNum := the order number, the remark "订单：" + the number, the
    // customer, the order's lines (columns 1 to 9, no stock figure: the
    // save tests the stock of the chosen warehouse), the order's totals
    // and the received amount = its total amount. The warehouse, date,
    // handler, payee and method keep their defaults; 连续新增 stays ticked,
    // and every sale saved in the form writes its "销售" progress row.
    void takeOrder(const entry::StoredOrder &order);
    // The same from the order's number; false (the form unchanged) when no
    // live order has it.
    bool takeOrder(const QString &number);

protected:
    // FormShow: a sale made from an order starts in the grid.
    void showEvent(QShowEvent *event) override;
};

class TfrmXT_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmXT_In(QWidget *owner) : TEntryForm(reg::Doc::XT, owner) {}
};

class TfrmCXS_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCXS_In(QWidget *owner) : TEntryForm(reg::Doc::CXS, owner) {}
};

class TfrmCXT_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCXT_In(QWidget *owner) : TEntryForm(reg::Doc::CXT, owner) {}
};

extern QPointer<TfrmXS_In> frmXS_In;
extern QPointer<TfrmXT_In> frmXT_In;
extern QPointer<TfrmCXS_In> frmCXS_In;
extern QPointer<TfrmCXT_In> frmCXT_In;
