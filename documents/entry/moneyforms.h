#pragma once
// The entry forms of the money documents without lines: the receipt
// (TfrmSK_In "收款单"), the payment (TfrmFK_In "付款单") and the expense
// (TfrmOut_In "费用单"). Each is its row of the entry descriptions (no grid);
// what their amount may be and what a save writes are the services of
// documents/moneydocs.h, which the forms call.
//
// A receipt or payment is opened three ways:
//  - from the menu: empty, with its own partner search, 连续新增 ticked;
//  - from 收款 / 付款 of the partner management window (openSettlement):
//    the partner and its whole balance, myFrom "U"; a partner that another
//    copy deletes while the form is open is named at 保存 and nothing is
//    saved;
//  - from 收款 / 付款 of a document list (openSettlement with the document):
//    the document's partner (the partner box disabled), its outstanding
//    amount, the remark naming it, myFrom the list's code; saving settles
//    that document.
// Opened by a window, it saves once, closes and refreshes that window. The
// windows above hand over through hooks of their own, wired where the
// program is put together (app/formlist.cpp); these forms know none of them.

#include "documents/entry/entryform.h"
#include "documents/moneydocs.h"

#include <QPointer>
#include <functional>

class TSettleForm : public entry::TEntryForm {
    Q_OBJECT
public:
    TSettleForm(reg::Doc doc, QWidget *owner);

    // Set by the opener before the form is shown; myNew keeps them.
    QString myFrom;                   // "" menu, "U" partner management, "XS_M", "CG_M", ... a document list
    QString myDT;                     // kind word of the document to settle
    QString myDNum;                   // its number
    const reg::DocType *myDType = nullptr;   // its exact type
    std::function<void()> myRefresh;         // the opener's refresh, after a save that closes the form

    // The receipt or payment as the form shows it.
    docs::SettlementInput input() const;

protected:
    std::optional<Refusal> customCheck(int tag) override;
    QString write(db::Connection &conn, docs::NewDocument &doc) override;
    void finishSave(const QString &number) override;
    void showEvent(QShowEvent *event) override;   // FormShow
};

class TfrmSK_In : public TSettleForm {
    Q_OBJECT
public:
    explicit TfrmSK_In(QWidget *owner) : TSettleForm(reg::Doc::SK, owner) {}
};

class TfrmFK_In : public TSettleForm {
    Q_OBJECT
public:
    explicit TfrmFK_In(QWidget *owner) : TSettleForm(reg::Doc::FK, owner) {}
};

class TfrmOut_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmOut_In(QWidget *owner) : TEntryForm(reg::Doc::FY, owner) {}

    docs::ExpenseInput input() const;

protected:
    std::optional<Refusal> customCheck(int tag) override;
    QString write(db::Connection &conn, docs::NewDocument &doc) override;
};

extern QPointer<TfrmSK_In> frmSK_In;
extern QPointer<TfrmFK_In> frmFK_In;
extern QPointer<TfrmOut_In> frmOut_In;

namespace entry {

// What a window's 收款 / 付款 hands to the receipt or payment form.
struct SettlementStart {
    QWidget *window = nullptr;                // owns the form
    std::function<void()> refresh;            // runs after the save that closes the form
    reg::Doc form = reg::Doc::SK;             // SK: TfrmSK_In, FK: TfrmFK_In
    QString from = {};                        // myFrom
    QString unitId = {};                      // myUnitID
    QString partner = {}, contact = {}, phone = {}, address = {};   // Edit1 to Edit4
    QString amount = {};                      // Edit7
    // Settling one document: its exact type (myDType), kind word (myDT),
    // number (myDNum) and the remark naming it (Edit8); the partner box is
    // then the document's and disabled.
    const reg::DocType *settles = nullptr;
    QString kind = {};
    QString number = {};
    QString remark = {};
};

// Creates the receipt or payment form owned by `s.window` (held in
// frmSK_In / frmFK_In), presets it, unticks and hides 连续新增 and shows it
// modally; returns once it is closed. Nothing without a window.
void openSettlement(const SettlementStart &s);

} // namespace entry
