#pragma once
// The management and query windows of the purchase-side documents with a
// supplier: material purchase (CG), material purchase return (CT), product
// purchase (SCG) and product purchase return (SCT).

#include "documents/manage/actions.h"
#include "documents/manage/tradelists.h"

#include <QPointer>

class TfrmCG_M : public manage::DocListWindow {
    Q_OBJECT
public:
    explicit TfrmCG_M(QWidget *owner = nullptr);
};

class TfrmCG_Q : public manage::DocListWindow {
    Q_OBJECT
public:
    explicit TfrmCG_Q(QWidget *owner = nullptr);
};

class TfrmCT_M : public manage::DocListWindow {
    Q_OBJECT
public:
    explicit TfrmCT_M(QWidget *owner = nullptr);
};

class TfrmCT_Q : public manage::DocListWindow {
    Q_OBJECT
public:
    explicit TfrmCT_Q(QWidget *owner = nullptr);
};

class TfrmSCG_M : public manage::DocListWindow {
    Q_OBJECT
public:
    explicit TfrmSCG_M(QWidget *owner = nullptr);
};

class TfrmSCG_Q : public manage::DocListWindow {
    Q_OBJECT
public:
    explicit TfrmSCG_Q(QWidget *owner = nullptr);
};

class TfrmSCT_M : public manage::DocListWindow {
    Q_OBJECT
public:
    explicit TfrmSCT_M(QWidget *owner = nullptr);
};

class TfrmSCT_Q : public manage::DocListWindow {
    Q_OBJECT
public:
    explicit TfrmSCT_Q(QWidget *owner = nullptr);
};

// Form variables: the window of each class created last, null once closed.
extern QPointer<TfrmCG_M> frmCG_M;
extern QPointer<TfrmCG_Q> frmCG_Q;
extern QPointer<TfrmCT_M> frmCT_M;
extern QPointer<TfrmCT_Q> frmCT_Q;
extern QPointer<TfrmSCG_M> frmSCG_M;
extern QPointer<TfrmSCG_Q> frmSCG_Q;
extern QPointer<TfrmSCT_M> frmSCT_M;
extern QPointer<TfrmSCT_Q> frmSCT_Q;
