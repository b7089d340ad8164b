#pragma once
// 材料采购明细: the lines of the live material purchases.

#include "lists/listwindow.h"

#include <QPointer>

class TfrmCG_MX : public lists::ListWindow {
    Q_OBJECT
public:
    explicit TfrmCG_MX(QWidget *owner = nullptr);
};

extern QPointer<TfrmCG_MX> frmCG_MX;
