#pragma once
// The three flow logs: material (SCL_List), product (SSP_List) and cash
// (SA_List). Each lists its log joined to the live material, product or
// partner the row concerns, newest first, with the row count and two sums
// in the totals bar, and exports the listing to Excel. A log row of a
// soft-deleted item or partner is neither listed nor summed.
//
// A log holds up to millions of rows: like every list, the grid reads its
// rows as it shows them (lists/gridmodel.h) while the totals bar counts and
// sums the whole listing; the export writes every row of the listing.
//
// An opener (the stock reports) may preset the filter of a material or
// product log to one item before calling myRef:
//
//     log->setMyWhere(reports::itemLogFilter(Log::Material, clid));
//     log->myRef();

#include "lists/listwindow.h"

#include <QPointer>

namespace reports {

enum class Log { Material, Product, Cash };

// The list, totals and filter pairs of a log window.
lists::ListDesc flowLog(Log log);
// The clause of one item's rows (one partner's in the cash log) in every
// warehouse and on every date.
lists::Where itemLogFilter(Log log, qint64 itemId);

// Alias of the hidden key column that the list is ordered by.
inline const QString kLogKey = QStringLiteral("logID");

// The log window on the list-window kit. An opener lists through myRef
// alone, so myRef enables "Excel" as well.
class LogWindow : public lists::ListWindow {
    Q_OBJECT
public:
    LogWindow(Log log, QWidget *owner);

    Log log() const { return m_log; }
    lists::GridModel *rows() const { return headerModel(); }

public slots:
    // Lists and totals with the current myWhere and enables "Excel".
    // False when a statement failed (the error box was shown).
    bool myRef() override;

private:
    Log m_log;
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
