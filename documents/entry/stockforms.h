#pragma once
// The stock documents without a partner: material requisition (TfrmCLY_In)
// and return to store (TfrmCGH_In), product completion (TfrmSWC_In) and
// semi-finished completion (TfrmCBCP_In), material and product transfers
// (TfrmCDB_In, TfrmSDB_In), material and product loss reports (TfrmCBS_In,
// TfrmSBS_In), outsourcing issue and receipt (TfrmCWFO_In, TfrmCWFI_In).
// Each is its row of the entry descriptions and nothing more: a person
// lookup in place of the partner box, no payment box, one warehouse or two,
// the charge of the outsourcing documents, the completion's check box
// 减少商品材料库存 with its material warehouse.
//
// A product order window opens the requisition, the completion and the
// outsourcing issue made from an order through TEntryForm::fromOrder
// (entryform.h), before showing the form:
//     auto *f = new TfrmSWC_In(this);
//     frmSWC_In = f;
//     f->fromOrder(orderNumber, orderLines);   // lines: the completion only
//     f->exec();

#include "documents/entry/entryform.h"

class TfrmCLY_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCLY_In(QWidget *owner) : TEntryForm(reg::Doc::CLY, owner) {}
};

class TfrmCGH_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCGH_In(QWidget *owner) : TEntryForm(reg::Doc::CGH, owner) {}
};

class TfrmSWC_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmSWC_In(QWidget *owner) : TEntryForm(reg::Doc::SWC, owner) {}
};

class TfrmCBCP_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCBCP_In(QWidget *owner) : TEntryForm(reg::Doc::CBCP, owner) {}
};

class TfrmCDB_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCDB_In(QWidget *owner) : TEntryForm(reg::Doc::CDB, owner) {}
};

class TfrmSDB_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmSDB_In(QWidget *owner) : TEntryForm(reg::Doc::SDB, owner) {}
};

class TfrmCBS_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCBS_In(QWidget *owner) : TEntryForm(reg::Doc::CBS, owner) {}
};

class TfrmSBS_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmSBS_In(QWidget *owner) : TEntryForm(reg::Doc::SBS, owner) {}
};

class TfrmCWFO_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCWFO_In(QWidget *owner) : TEntryForm(reg::Doc::CWFO, owner) {}
};

class TfrmCWFI_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCWFI_In(QWidget *owner) : TEntryForm(reg::Doc::CWFI, owner) {}
};

extern QPointer<TfrmCLY_In> frmCLY_In;
extern QPointer<TfrmCGH_In> frmCGH_In;
extern QPointer<TfrmSWC_In> frmSWC_In;
extern QPointer<TfrmCBCP_In> frmCBCP_In;
extern QPointer<TfrmCDB_In> frmCDB_In;
extern QPointer<TfrmSDB_In> frmSDB_In;
extern QPointer<TfrmCBS_In> frmCBS_In;
extern QPointer<TfrmSBS_In> frmSBS_In;
extern QPointer<TfrmCWFO_In> frmCWFO_In;
extern QPointer<TfrmCWFI_In> frmCWFI_In;
