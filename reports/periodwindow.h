#pragma once
// The daily, monthly and yearly report windows (TfrmBB_D, TfrmBB_M,
// TfrmBB_Y): one design, three period kinds.
//
//   统计条件   日期 from 至 to, 经手人 (a staff name), the thirteen report
//              groups (only 销售 ticked at first); changing a date ticks
//              日期, choosing a name ticks 经手人
//   统计       refuses a first date after the last; otherwise reads each
//              ticked kind in parts (period::collect), moving the progress
//              bar and letting the window repaint after each kind, then
//              writes the run's rows into UBB in parts under a new key
//              (period::write), shows them, one row per period, newest
//              first, read a block at a time as the grid scrolls, with the
//              columns of the unticked groups hidden and every column at
//              least as wide as its widest figure, and lets the run shown
//              before go (RunCleaner takes its rows out); keeps the column
//              sums for the export and enables "Excel"
//   Excel      every row of the last run, columns A to CA whatever is
//              ticked; the columns of the groups unticked now are 0 wide
//              but filled; 合计 from the sums of the last run. A run whose
//              rows are not all in UBB any more (another program took them
//              out) is said to be so in a box (kRowsGone), and no file is
//              written, also when a row goes while the sheet is written
//
// The grid and the sums belong to the window: another window's run never
// changes them. The window holds the run it shows (RunHold); a window that
// closes lets it go, and its rows leave UBB as those of a run replaced; a
// close that comes while 统计 runs waits for the end of the run.

#include "lists/export.h"
#include "reports/periodholds.h"
#include "reports/periodreport.h"
#include "reports/periodrows.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TfrmDM;

namespace period {

class ReportWindow : public QWidget {
    Q_OBJECT
public:
    ReportWindow(Kind kind, QWidget *owner);
    ~ReportWindow() override;

    Kind kind() const { return m_kind; }
    // The key of the run shown; 0 before the first.
    qint64 runKey() const { return m_run.key(); }
    // The criteria as the controls hold them.
    Criteria criteria() const;
    // The check box of report group `g` (index into groups()).
    QCheckBox *groupBox(int g) const { return m_groups.at(g); }
    const RunRows *rows() const { return m_rows; }
    // The column sums of the last run, in measureColumns() order.
    const QVariantList &totals() const { return m_totals; }

    QCheckBox *CheckBox1 = nullptr;          // 日期
    QDateEdit *DateTimePicker1 = nullptr;
    QDateEdit *DateTimePicker2 = nullptr;
    QCheckBox *CheckBox2 = nullptr;          // 经手人
    QComboBox *DBLookupComboBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr;          // 统计
    QPushButton *BitBtn3 = nullptr;          // Excel
    QPushButton *BitBtn2 = nullptr;          // 退出
    QProgressBar *ProgressBar1 = nullptr;
    QTableView *DBGrid1 = nullptr;

public slots:
    void BitBtn1Click();
    // "Excel": asks for the file, then myExcel.
    void BitBtn3Click();
    lists::ExportResult myExcel(const QString &path);

private:
    void advance();
    void showRun();
    void closeWindow();

    Kind m_kind;
    RunHold m_run;   // the run shown
    QVector<QCheckBox *> m_groups;
    RunRows *m_rows = nullptr;
    QVariantList m_totals;
    ExactCells m_exact;       // the figures of the last run that UBB does not hold exactly
    QStringList m_widest;     // the widest text of each measure column of the last run
};

// Takes the rows of runs that no window shows any more out of UBB, from
// the event loop, a part at a time (clearPart), after the window that let
// them go has shown what it shows now: the runs the windows of this copy
// let go, and every run no copy of the program holds (leftOverRuns: a copy
// killed with its window open, a run replaced or closed that its own copy
// could not clear). One per data module, on its connection. A part waits
// for the file kWaitMs at most, so no window freezes whatever holds the
// file: the rows a copy or another program keeps the file from are tried
// again after a pause that doubles from kPauseFirstMs to kPauseMostMs, and
// any other failure is shown over the report window that asked last,
// after which the rows wait for the next ask.
class RunCleaner : public QObject {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 100;
    static constexpr int kPauseFirstMs = 500;
    static constexpr int kPauseMostMs = 30000;
    // The cleaner of the data module, made when first needed.
    static RunCleaner &of(TfrmDM &dm);
    // Takes out the rows of `run` (0: none), and of every run left over;
    // a failure is shown over `window` (null: over the window that asked
    // before, if it is still open).
    void ask(QWidget *window, qint64 run = 0);
    // Work is to come: rows to take out, or a look for runs left over.
    bool pending() const { return m_timer.isActive(); }

private:
    explicit RunCleaner(TfrmDM &dm);
    // One go of the timer: a part of one run's rows taken out, or a look
    // for runs left over.
    void work();

    TfrmDM &m_dm;
    QTimer m_timer;
    QVector<qint64> m_runs;   // the runs to take out, the first first
    QPointer<QWidget> m_window;
    int m_pauseMs = kPauseFirstMs;
};

// The sheet of a window's last run with the groups ticked as given.
lists::SheetSource sheetOf(Kind kind, const db::QueryModel &rows, const QVariantList &totals,
                           const std::array<bool, kGroups> &ticked);

} // namespace period

class TfrmBB_D : public period::ReportWindow {
    Q_OBJECT
public:
    explicit TfrmBB_D(QWidget *owner = nullptr) : ReportWindow(period::Kind::Day, owner) {}
};

class TfrmBB_M : public period::ReportWindow {
    Q_OBJECT
public:
    explicit TfrmBB_M(QWidget *owner = nullptr) : ReportWindow(period::Kind::Month, owner) {}
};

class TfrmBB_Y : public period::ReportWindow {
    Q_OBJECT
public:
    explicit TfrmBB_Y(QWidget *owner = nullptr) : ReportWindow(period::Kind::Year, owner) {}
};

// Form variables: the window of each kind created last, null once closed.
extern QPointer<TfrmBB_D> frmBB_D;
extern QPointer<TfrmBB_M> frmBB_M;
extern QPointer<TfrmBB_Y> frmBB_Y;
