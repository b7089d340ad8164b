#pragma once
// 商品订单进度: the order progress rows, one per document made from a live
// product order, with the order's date, customer, due date and handler.
// Its popup opens the material or product lines of the linked document in a
// modal list (TfrmDD_JD_CL, TfrmDD_JD_SP; a new one each time, freed once
// closed, as every modal form) and removes a single progress row.

#include "lists/listwindow.h"
#include "platform/db.h"
#include "shell/forms.h"
#include "shell/schema/registry.h"

#include <QPointer>

class QTableView;

namespace detail {
lists::ListDesc orderProgress();
}

// One order progress row as the window lists it.
struct ProgressRow {
    qint64 id = 0;
    QString order;   // the product order's number
    QString type;    // the progress type ("生产")
    QString tnum;    // the linked document's number
    // "商品订单 DD2401050001 的生产进度 SC2401050001 已删除！"
    QString goneText() const;
    // The row as stored now: its order and its linked document still live
    // ("商品订单 DD2401050001 已删除！", "生产单 SC2401050001 已删除！") and
    // the row itself still there (goneText); otherwise ui::Refusal.
    void requireLive(db::Connection &conn) const;
};

class TfrmDD_JD : public lists::ListWindow {
    Q_OBJECT
public:
    explicit TfrmDD_JD(QWidget *owner = nullptr);

public slots:
    void N2Click();   // 材料明细
    void S1Click();   // 商品明细
    void D1Click() override;   // removes the current progress row

private:
    ProgressRow currentProgress() const;
    // requireLive shown as its plain message; false when refused.
    bool stillLive(const ProgressRow &r);
    void openLines(reg::Side side);
};

// The lines of the document a progress row links, on one item side.
class TfrmDD_JD_Lines : public forms::TDialog {
    Q_OBJECT
public:
    TfrmDD_JD_Lines(reg::Side side, QWidget *owner);

    QString myType;   // progress type of the row that opened the list
    QString myTNum;   // the linked document's number

    QTableView *grid() const { return DBGrid1; }
    lists::GridModel *model() const { return m_model; }
    void FormShow() override;
    void DBGrid1TitleClick(int column);

private:
    reg::Side m_side;
    QTableView *DBGrid1 = nullptr;
    lists::GridModel *m_model = nullptr;
    int m_sortCol = -1;
    bool m_sortAsc = false;
};

class TfrmDD_JD_CL : public TfrmDD_JD_Lines {
    Q_OBJECT
public:
    explicit TfrmDD_JD_CL(QWidget *owner) : TfrmDD_JD_Lines(reg::Side::Material, owner) {}
};

class TfrmDD_JD_SP : public TfrmDD_JD_Lines {
    Q_OBJECT
public:
    explicit TfrmDD_JD_SP(QWidget *owner) : TfrmDD_JD_Lines(reg::Side::Product, owner) {}
};

// Line table of a progress type on one item side; nullptr when the type
// has no lines there (a 完成 or 销售 row has no materials) or is unknown.
const char *progressLines(const QString &type, reg::Side side);
// The document type of a progress type ("材料采购" reads as "采购"); nullptr
// for a word no type writes.
const reg::DocType *progressDoc(const QString &type);

extern QPointer<TfrmDD_JD> frmDD_JD;
extern QPointer<TfrmDD_JD_CL> frmDD_JD_CL;
extern QPointer<TfrmDD_JD_SP> frmDD_JD_SP;
