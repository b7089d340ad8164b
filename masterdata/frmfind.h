#pragma once
// Lookup dialogs: TfrmFindCL (materials), TfrmFindSP (products) and
// TfrmFindUnits (partners).
//
// The opener creates a dialog owned by itself, calls prepare(caller, this)
// with what the dialog must know of it (md::ItemCaller, md::PartnerCaller),
// opens its search on ADOQuery1 and shows the dialog modally when the result
// has more than one row, through ui::exec, which holds the opener and the
// dialog until the dialog's loop returns:
//
//     auto d = std::make_unique<TfrmFindCL>(this);
//     d->prepare({.from = "SP", .grid = md::Grid::StringGrid1}, this);
//     d->ADOQuery1.open(sql, params);
//     if (d->ADOQuery1.recordCount() > 1)
//         ui::exec(*d);
//
// Enter or a double click writes the current row into the opener (by the
// result's aliases, see md::itemSelect) and closes the dialog; Esc closes it
// and writes nothing. A click on a column title sorts the loaded rows.

#include "shell/forms.h"
#include "masterdata/callers.h"
#include "masterdata/itemside.h"
#include "platform/db.h"

#include <QDialog>
#include <QString>

class QTableView;
class QIdentityProxyModel;
namespace db { class QueryModel; }

class TfrmFindBase : public forms::TDialog {
    Q_OBJECT
public:
    explicit TfrmFindBase(QWidget *owner);

    QString myFrom;           // code of the opener
    db::Query ADOQuery1;      // the result, filled by the opener
    QTableView *DBGrid1 = nullptr;
    db::QueryModel *DataSource1 = nullptr;   // the rows shown

    void FormShow() override;                    // takes the result and applies the layout
    virtual void myLoad() = 0;          // writes the current row into the opener, closes
    void DBGrid1DblClick() { myLoad(); }
    void DBGrid1TitleClick(int column); // ascending (red, bold), then descending (blue, bold)

    // Row of the grid under the cursor (-1 when the result is empty).
    int currentRow() const;
    void setCurrentRow(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void applyLayout() = 0;
    void setWidths(const QList<int> &widths, int hiddenFrom, int hiddenTo);

private:
    QIdentityProxyModel *m_titles = nullptr;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
};

class TfrmFindItem : public TfrmFindBase {
    Q_OBJECT
public:
    TfrmFindItem(const md::ItemSide &side, QWidget *owner);

    // Caption "查找 材料" / "查找 商品", myFrom := the opener's code, the
    // column layout (with or without 库存数量) and the opener written to.
    void prepare(const md::ItemCaller &caller, md::LineGridTarget *opener);

    void myLoad() override;
    const md::ItemSide &side() const { return m_side; }
    const md::ItemCaller &caller() const { return m_caller; }
    // The layout of a result with the stock column.
    bool withStock() const { return m_caller.listsStock; }

protected:
    void applyLayout() override;

private:
    const md::ItemSide &m_side;
    md::ItemCaller m_caller;
    md::CallerRef<md::LineGridTarget> m_opener;
};

class TfrmFindCL : public TfrmFindItem {
    Q_OBJECT
public:
    explicit TfrmFindCL(QWidget *owner = nullptr) : TfrmFindItem(md::materialSide(), owner) {}
};

class TfrmFindSP : public TfrmFindItem {
    Q_OBJECT
public:
    explicit TfrmFindSP(QWidget *owner = nullptr) : TfrmFindItem(md::productSide(), owner) {}
};

// Partner result: 单位名称, 联系人, 联系电话, 联系地址, 备注, ID, theYS, theYF.
class TfrmFindUnits : public TfrmFindBase {
    Q_OBJECT
public:
    explicit TfrmFindUnits(QWidget *owner = nullptr);

    // Caption "供应商 查找" / "客户 查找" by the opener's side, myFrom := code.
    void prepare(const md::PartnerCaller &caller, md::PartnerTarget *opener);

    void myLoad() override;

protected:
    void applyLayout() override;

private:
    md::PartnerCaller m_caller;
    md::CallerRef<md::PartnerTarget> m_opener;
};
