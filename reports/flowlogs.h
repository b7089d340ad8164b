#pragma once
// The three flow logs: material (SCL_List), product (SSP_List) and cash
// (SA_List). Each lists its log joined to the live material, product or
// partner the row concerns, newest first, with the row count and two sums
// in the totals bar, and exports the listing to Excel. A log row of a
// soft-deleted item or partner is neither listed nor summed.
//
// A log holds up to millions of rows, so the grid loads its rows a page at
// a time (lists/pagedmodel.h) while the totals bar counts and sums the
// whole listing; the export writes every row of the listing.
//
// An opener (the stock reports) may preset the filter of a material or
// product log to one item before calling myRef:
//
//     log->setMyWhere(reports::itemLogFilter(Log::Material, clid));
//     log->myRef();

#include "lists/listwindow.h"
#include "lists/pagedmodel.h"

#include <QPointer>

namespace reports {

enum class Log { Material, Product, Cash };

// The list, totals and filter pairs of a log window.
lists::ListDesc flowLog(Log log);
// The clause of one item's rows in every warehouse and on every date.
lists::Where itemLogFilter(Log log, qint64 itemId);

// Alias of the hidden key column that the list is ordered by.
inline const QString kLogKey = QStringLiteral("logID");

// The log window on the list-window kit, with a grid that loads its rows
// page by page. "查询", myRef and "Excel" are this class's own.
class LogWindow : public lists::ListWindow {
    Q_OBJECT
public:
    LogWindow(Log log, QWidget *owner);

    Log log() const { return m_log; }
    lists::PagedModel *rows() const { return m_rows; }
    // Rows of the listing (the count in "记录：").
    qint64 recordCount() const { return m_count; }

public slots:
    // "查询": builds myWhere from the ticked pairs and runs myRef.
    void BitBtn1Click() override;
    // Lists and totals with the current myWhere and enables "Excel".
    // False when a statement failed (the error box was shown).
    bool myRef() override;
    lists::ExportResult myExcel(const QString &path) override;

private:
    Log m_log;
    lists::PagedModel *m_rows = nullptr;
    qint64 m_count = 0;
    QVariantList m_sums;
};

} // namespace reports

class TfrmCL_List : public reports::LogWindow {
    Q_OBJECT
public:
    explicit TfrmCL_List(QWidget *owner = nullptr);
};

class TfrmSP_List : public reports::LogWindow {
    Q_OBJECT
public:
    explicit TfrmSP_List(QWidget *owner = nullptr);
};

class TfrmA_List : public reports::LogWindow {
    Q_OBJECT
public:
    explicit TfrmA_List(QWidget *owner = nullptr);
};

// Form variables: the window of each class created last, null once closed.
extern QPointer<TfrmCL_List> frmCL_List;
extern QPointer<TfrmSP_List> frmSP_List;
extern QPointer<TfrmA_List> frmA_List;
