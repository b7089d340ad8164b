#pragma once
// The purchase side's entry forms: material purchase (TfrmCG_In), its
// return (TfrmCT_In), product purchase (TfrmSCG_In), its return
// (TfrmSCT_In) and the material order (TfrmCDD_In). Each is its row of the
// entry descriptions and nothing more.

#include "documents/entry/entryform.h"

class TfrmCG_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCG_In(QWidget *owner) : TEntryForm(reg::Doc::CG, owner) {}
};

class TfrmCT_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCT_In(QWidget *owner) : TEntryForm(reg::Doc::CT, owner) {}
};

class TfrmSCG_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmSCG_In(QWidget *owner) : TEntryForm(reg::Doc::SCG, owner) {}
};

class TfrmSCT_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmSCT_In(QWidget *owner) : TEntryForm(reg::Doc::SCT, owner) {}
};

class TfrmCDD_In : public entry::TEntryForm {
    Q_OBJECT
public:
    explicit TfrmCDD_In(QWidget *owner) : TEntryForm(reg::Doc::CDD, owner) {}
};

extern QPointer<TfrmCG_In> frmCG_In;
extern QPointer<TfrmCT_In> frmCT_In;
extern QPointer<TfrmSCG_In> frmSCG_In;
extern QPointer<TfrmSCT_In> frmSCT_In;
extern QPointer<TfrmCDD_In> frmCDD_In;
