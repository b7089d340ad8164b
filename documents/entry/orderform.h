#pragma once
// The product order form TfrmDD_In: a new order (menu 商品订单), or the
// modify of a saved one (the product order window's 修改).
//
// Modify mode is chosen by the opener before the form is shown and lasts as
// long as the form:
//
//     auto *f = new TfrmDD_In(this);
//     if (f->myEdit(number)) {
//         connect(f, &entry::TEntryForm::saved, this, &TfrmDD_M::myRef);
//         f->exec();
//     }
//
// The form then shows the order as stored: its customer, lines, order and
// delivery dates, handler, payee, method, remark and the money received so
// far (which a modify does not change: the amount box is disabled). Saving
// rewrites the order through docs::modify in one transaction: same number,
// entry date and user, lines numbered 1..n, what is still owed recomputed
// and the customer's receivable moved by its change; no cash-log row and no
// preview. 连续新增 is unticked and disabled, so the form closes after the
// save.

#include "documents/entry/entryform.h"
#include "documents/entry/orderfill.h"

class TfrmDD_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmDD_In(QWidget *owner) : TEntryForm(reg::Doc::DD, owner) {}

    // The number of the order being modified; empty for a new order.
    const QString &myEditNum() const { return m_editNum; }

    // Modify mode for the stored order `number`. When no live order has
    // that number it shows "商品订单 <number> 已删除，不能修改！" and returns
    // false, the form left a new order.
    bool myEdit(const QString &number);
    void myEdit(const entry::StoredOrder &order);

    // In modify mode the received amount keeps the stored one.
    void mySum() override;

protected:
    QString write(db::Connection &conn, docs::NewDocument &doc) override;
    void finishSave(const QString &number) override;

private:
    QString m_editNum;
};

extern QPointer<TfrmDD_In> frmDD_In;
