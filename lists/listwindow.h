#pragma once
// The list window: filter panel, header grid, line grids, totals bar, title
// sorting, popup menu and Excel button, all from one description
// (listdesc.h). A named window is a description plus the hooks that truly
// differ:
//
//     class TfrmCG_M : public lists::ListWindow {
//     public:
//         explicit TfrmCG_M(QWidget *owner = nullptr);   // : ListWindow(cgManage(), owner)
//     };
//
// Lifecycle: created with the default dates, nothing ticked, grids and
// totals bar empty, no popup and "Excel" disabled. "查询" builds `myWhere`
// from the ticked pairs, runs `myRef` and from then on attaches the popup
// (management windows) or enables "Excel" (query windows). `myRef` re-runs
// the filter of the last "查询". The rows, "记录：" and the totals bar are
// what that run found (gridmodel.h: the keyed cursor of a list with a
// `keyTable`, else rows read at once); the export writes the grid's rows.
// A block of rows the grid cannot read while it paints is told in the
// standard error box once the painting is over. No figure is drawn cut: a
// column of numbers of every grid widens to the widest figure it has shown
// (platform/fitfigures.h), from its described width, which each 查询 gives
// back; a label of the totals bar widens to its text. The window frees
// itself when closed.

#include "lists/export.h"
#include "lists/filterpanel.h"
#include "lists/gridmodel.h"
#include "lists/listcursor.h"
#include "lists/listdesc.h"
#include "lists/listquery.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace lists {

class ListWindow : public QWidget {
    Q_OBJECT
public:
    explicit ListWindow(ListDesc desc, QWidget *owner = nullptr);
    ~ListWindow() override;

    const ListDesc &desc() const { return m_desc; }
    FilterPanel *panel() const { return m_panel; }
    QTableView *headerGrid() const { return m_grid; }
    QTableView *lineGrid(int i = 0) const;
    GridModel *headerModel() const { return m_model; }
    LoadedRows *lineModel(int i = 0) const;
    QLabel *totalLabel(int i) const;   // 0 is Label1 ("记录：")
    QStringList totalTexts() const;
    QPushButton *runButton() const { return m_run; }
    QPushButton *excelButton() const { return m_excel; }
    QMenu *popupMenu() const { return m_popup; }
    bool popupAttached() const { return m_popupAttached; }
    QAction *popupAction(const QString &name) const;
    const Where &myWhere() const { return m_where; }
    // An opener may preset the filter before calling myRef (a flow log
    // opened for one item); the next "查询" rebuilds it from the panel.
    void setMyWhere(const Where &where) { m_where = where; }
    const QVariantList &totals() const { return m_totals; }

    // Rows of the last listing (the count in "记录："): the header grid
    // holds the rows it has read lately (gridmodel.h).
    qint64 recordCount() const { return m_count; }

    // The current row of the header grid and its values by alias. hasRows:
    // there is a current row to act on (one gone since the 查询 is not).
    bool hasRows() const;
    int currentRow() const;
    QString current(const QString &alias) const;

public slots:
    // "查询": builds myWhere from the filter panel and runs myRef.
    virtual void BitBtn1Click();
    // Header list, totals and lines with the last filter. False when a
    // statement failed (the error box was shown).
    virtual bool myRef();
    // Lines of the current header row.
    void myList();
    void DBGrid1CellClick(const QModelIndex &index);
    void DBGrid1TitleClick(int column);
    // "Excel": asks for the file, then myExcel.
    void BitBtn3Click();
    virtual ExportResult myExcel(const QString &path);

    // Popup actions "N1" and "D1"; a plain list has none. The document
    // lists print and delete with reversal (documents/manage/actions.h).
    virtual void N1Click() {}
    virtual void D1Click() {}

signals:
    void refreshed();   // after every successful myRef

protected:
    // Runs first in "查询", before the filter is read (a window that
    // changes its statement per run, such as a grouping, does it here).
    virtual void prepareQuery() {}
    ListDesc &mutableDesc() { return m_desc; }
    // Empties the totals bar, "记录：" included, and the totals the export
    // writes (a window whose failed run left no rows).
    void clearTotals();

private:
    // Width of a label of the totals bar: a text wider widens it.
    static constexpr int kTotalWidth = 200;
    void showTotal(int i, const QString &text);
    void applyColumns(QTableView *view, const Select &s);
    void attachPopups();
    void closeWindow();

    ListDesc m_desc;
    Where m_where;
    QVariantList m_totals;
    qint64 m_count = 0;
    FilterPanel *m_panel = nullptr;
    QTableView *m_grid = nullptr;
    GridModel *m_model = nullptr;
    QVector<QTableView *> m_lineGrids;
    QVector<LoadedRows *> m_lineModels;
    QVector<QMenu *> m_linePopups;
    QVector<QLabel *> m_labels;
    QPushButton *m_run = nullptr, *m_excel = nullptr, *m_close = nullptr;
    QMenu *m_popup = nullptr;
    bool m_popupAttached = false;
    int m_sortCol = -1;
    bool m_sortAsc = false;
};

} // namespace lists
