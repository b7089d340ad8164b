#include "reports/periodwindow.h"

#include "platform/busy.h"
#include "platform/fitfigures.h"
#include "platform/msgbox.h"
#include "shell/datamodule/dm.h"
#include "shell/datamodule/lookups.h"
#include "shell/datamodule/runvalues.h"
#include "shell/forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

QPointer<TfrmBB_D> frmBB_D;
QPointer<TfrmBB_M> frmBB_M;
QPointer<TfrmBB_Y> frmBB_Y;

namespace period {

namespace {

QDateEdit *datePicker(QWidget *parent, const QString &name, const QDate &d)
{
    // Documents are dated within the program's window of dates; a wider
    // range would only make empty periods (a picker's full range would be
    // millions of daily rows held in the report table).
    QDateEdit *e = forms::datePicker(parent, d);
    e->setObjectName(name);
    e->setMinimumWidth(100);
    return e;
}

QDate workDate()
{
    const QDate d = QDate::fromString(rt.theWorkDate, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? d : QDate::currentDate();
}

// The widest text each measure column shows for the values of a run, in
// measureColumns() order ("0" for a column of zeros): the longest, and of
// texts as long the one `fm` draws widest.
QStringList widestTexts(const Sums &sums, const QFontMetrics &fm)
{
    const int n = int(measureColumns().size());
    QStringList widest(n, QStringLiteral("0"));
    QVector<int> advance(n, fm.horizontalAdvance(QStringLiteral("0")));
    for (const auto &[period, values] : sums.rows) {
        for (int i = 0; i < n && i < int(values.size()); ++i) {
            if (values[i] == 0)
                continue;
            const QString text = db::valueToText(Sums::value(i, values[i]));
            if (text.size() < widest[i].size())
                continue;
            const int w = fm.horizontalAdvance(text);
            if (text.size() > widest[i].size() || w > advance[i]) {
                widest[i] = text;
                advance[i] = w;
            }
        }
    }
    return widest;
}

} // namespace

ReportWindow::ReportWindow(Kind kind, QWidget *owner) : QWidget(owner), m_kind(kind)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromUtf8(info(kind).caption));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    setFont(f);

    // 统计条件: dates and handler, then the thirteen groups.
    auto *box = new QGroupBox(QStringLiteral("统计条件"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(box);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    auto *first = new QHBoxLayout;
    CheckBox1 = new QCheckBox(QStringLiteral("日        期"), box);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    const QDate work = workDate();
    DateTimePicker1 = datePicker(box, QStringLiteral("DateTimePicker1"), defaultFrom(kind, work));
    DateTimePicker2 = datePicker(box, QStringLiteral("DateTimePicker2"), defaultTo(kind, work));
    CheckBox2 = new QCheckBox(QStringLiteral("经  手  人"), box);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    DBLookupComboBox1 = new QComboBox(box);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->setMinimumWidth(100);
    first->addWidget(CheckBox1);
    first->addWidget(DateTimePicker1);
    first->addWidget(new QLabel(QStringLiteral("至："), box));
    first->addWidget(DateTimePicker2);
    first->addSpacing(12);
    first->addWidget(CheckBox2);
    first->addWidget(DBLookupComboBox1);
    first->addStretch();
    grid->addLayout(first, 0, 0, 1, kGroups);
    for (int g = 0; g < kGroups; ++g) {
        const ReportGroup &rg = groups()[g];
        auto *b = new QCheckBox(QString::fromUtf8(rg.caption), box);
        b->setObjectName(QStringLiteral("CheckBox%1").arg(rg.box));
        b->setChecked(rg.box == 7);   // 销售
        grid->addWidget(b, 1, g);
        m_groups << b;
    }

    BitBtn1 = new QPushButton(QStringLiteral("统计"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn3 = new QPushButton(QStringLiteral("Excel"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {BitBtn1, BitBtn3, BitBtn2}) {
        b->setFixedSize(75, 25);
        buttons->addWidget(b);
    }
    auto *buttonCol = new QVBoxLayout;
    buttonCol->addStretch();
    buttonCol->addLayout(buttons);

    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    auto *band = new QHBoxLayout(panel1);
    band->setContentsMargins(0, 0, 0, 0);
    band->addWidget(box, 0, Qt::AlignTop | Qt::AlignLeft);
    band->addLayout(buttonCol);
    band->addStretch();

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedHeight(8);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    m_rows = new RunRows(this);
    connect(m_rows, &RunRows::readFailed, this, [this](const QString &text) { ui::error(this, text); });
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_rows);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setSortingEnabled(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setSectionsClickable(false);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(panel1);
    main->addWidget(ProgressBar1);
    main->addWidget(DBGrid1, 1);

    connect(DateTimePicker1, &QDateEdit::dateChanged, CheckBox1, [this] { CheckBox1->setChecked(true); });
    connect(DateTimePicker2, &QDateEdit::dateChanged, CheckBox1, [this] { CheckBox1->setChecked(true); });
    connect(DBLookupComboBox1, &QComboBox::activated, CheckBox2, [this] { CheckBox2->setChecked(true); });
    connect(BitBtn1, &QPushButton::clicked, this, &ReportWindow::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &ReportWindow::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &ReportWindow::closeWindow);

    ui::guarded(this, [this] { dm::DBComWorker(DBLookupComboBox1); });
}

ReportWindow::~ReportWindow()
{
    // The rows of the run shown go once the window is gone.
    const qint64 run = m_run.key();
    m_run = RunHold();
    if (frmDM && run != 0)
        RunCleaner::of(*frmDM).ask(nullptr, run);
}

Criteria ReportWindow::criteria() const
{
    Criteria c;
    c.from = DateTimePicker1->date();
    c.to = DateTimePicker2->date();
    c.handlerTicked = CheckBox2->isChecked();
    c.handler = dm::lookupValue(DBLookupComboBox1);
    for (int g = 0; g < kGroups; ++g)
        c.ticked[g] = m_groups.at(g)->isChecked();
    return c;
}

void ReportWindow::BitBtn1Click()
{
    const Criteria c = criteria();
    if (c.from > c.to) {
        ui::info(this, QStringLiteral("日期 选择错误，请重新选择！"));
        DateTimePicker1->setFocus();
        return;
    }
    // The run lets events through: a close that comes meanwhile (of this
    // window or of its subwindow) waits for its end.
    const ui::Busy busy(this);
    ProgressBar1->setRange(0, progressMaximum(c));
    ProgressBar1->setValue(0);
    db::Connection &conn = frmDM->ADOConnection1;
    // The run is many short statements and transactions: once it has
    // waited for another copy's save, one turn serves several of them.
    // The reads come first, outside any transaction, so that the window
    // may repaint between them; the rows then go in under a key of their
    // own, and the grid changes to them once they are all in.
    Sums sums;
    RunHold run;
    {
        db::TurnScope turns(conn);
        // A repaint between the reads is no work on the file: a save of
        // another copy that waits goes first.
        if (!ui::guarded(this, [&] { sums = collect(conn, m_kind, c, [&] { turns.pause(); advance(); }); }))
            return;
        // Held before its first row goes in, so that no copy takes its rows
        // for left over.
        run = RunHold(conn);
        if (!ui::guarded(this, [&] { write(conn, sums, run.key()); }))
            return;
    }   // the widths and exact figures worked out below keep no save waiting
    ProgressBar1->setValue(ProgressBar1->maximum());
    m_widest = widestTexts(sums, DBGrid1->fontMetrics());
    m_totals = sums.totals();
    m_exact = sums.exactCells();
    sums = Sums();
    RunHold before = std::exchange(m_run, std::move(run));
    showRun();
    // The run shown before is let go; its rows go once this one shows.
    const qint64 last = before.key();
    before = RunHold();
    RunCleaner::of(*frmDM).ask(this, last);
}

// One statement of a run done: the bar moves and the window repaints.
// What the user types or clicks meanwhile waits for the end of the run, and
// so does a close from elsewhere (BitBtn1Click holds it).
void ReportWindow::advance()
{
    ProgressBar1->setValue(ProgressBar1->value() + 1);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The rows of the run just made.
void ReportWindow::showRun()
{
    ui::guarded(this, [&] {
        m_rows->setRun(frmDM->ADOConnection1, m_kind, m_run.key(), m_exact);
        const QVector<MeasureColumn> &cols = measureColumns();
        DBGrid1->setColumnHidden(0, false);
        // A column is as wide as its widest figure needs, and no narrower
        // than its set width.
        for (int i = 0; i < cols.size(); ++i) {
            const int at = m_rows->columnIndex(cols.at(i).alias);
            const int needed = ui::columnWidthFor(DBGrid1, DBGrid1->font(), m_widest.value(i));
            DBGrid1->setColumnWidth(at, std::max(cols.at(i).width, needed));
            DBGrid1->setColumnHidden(at, !m_groups.at(cols.at(i).group)->isChecked());
        }
        BitBtn3->setEnabled(true);
    });
}

void ReportWindow::BitBtn3Click()
{
    myExcel(QString());
}

lists::ExportResult ReportWindow::myExcel(const QString &path)
{
    if (!rt.mayExport())
        return lists::ExportResult::Denied;
    std::array<bool, kGroups> ticked{};
    for (int g = 0; g < kGroups; ++g)
        ticked[g] = m_groups.at(g)->isChecked();
    // Every row of the last run, read again as the sheet is written: the
    // grid holds only the blocks shown. A run whose rows are not all there
    // (taken out by another program) is said to be so before a file is
    // asked for, and a row gone while the sheet is written leaves no file.
    db::Connection &conn = frmDM->ADOConnection1;
    const qint64 rows = m_rows->rowCount();
    qint64 there = 0;
    // A file moved or replaced since the window's run was made is said to
    // be so, and nothing is written: its rows are not the run shown.
    if (!ui::guarded(this, [&] {
            conn.checkFile();
            there = runRowCount(conn, m_run.key());
        }))
        return lists::ExportResult::Failed;
    if (there != rows) {
        ui::error(this, kRowsGone);
        return lists::ExportResult::Failed;
    }
    const RunSheet all(conn, m_run.key(), m_exact, rows);
    return lists::myExcel(this, sheetOf(m_kind, all, m_totals, ticked), path);
}

void ReportWindow::closeWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

RunCleaner::RunCleaner(TfrmDM &dm) : QObject(&dm), m_dm(dm)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RunCleaner::work);
}

RunCleaner &RunCleaner::of(TfrmDM &dm)
{
    if (auto *c = dm.findChild<RunCleaner *>(QString(), Qt::FindDirectChildrenOnly))
        return *c;
    return *new RunCleaner(dm);
}

void RunCleaner::ask(QWidget *window, qint64 run)
{
    if (window)
        m_window = window;
    if (run != 0 && !m_runs.contains(run))
        m_runs << run;
    m_pauseMs = kPauseFirstMs;
    m_timer.start(0);
}

// One part of one run's rows, or the look for runs left over.
void RunCleaner::work()
{
    db::Connection &conn = m_dm.ADOConnection1;
    // The event loop of another action's transaction, or of a long action
    // that keeps its turn (a report's run repainting): after it. A part
    // taken out there would keep another copy's save waiting for the
    // action's turn and for this part's write too.
    if (conn.transactionDepth() > 0 || conn.longActionUnderWay()) {
        m_timer.start(m_pauseMs);
        return;
    }
    bool more = false;
    std::exception_ptr failed;
    try {
        const int wait = conn.busyTimeout();
        conn.setBusyTimeout(kWaitMs);
        const auto restored = qScopeGuard([&] { conn.setBusyTimeout(wait); });
        if (m_runs.isEmpty())
            m_runs = leftOverRuns(conn, 8);
        if (m_runs.isEmpty())
            return;   // nothing left to take out
        more = clearPart(conn, m_runs.first());
    } catch (const db::Error &e) {
        if (e.busy()) {
            // The file kept by another copy or program: again later.
            m_timer.start(m_pauseMs);
            m_pauseMs = qMin(2 * m_pauseMs, kPauseMostMs);
            return;
        }
        failed = std::current_exception();
    } catch (const std::exception &) {
        failed = std::current_exception();
    }
    if (failed) {
        if (m_window)
            ui::error(m_window, QStringLiteral("旧的报表数据没有清除：%1").arg(ui::exceptionText(failed)),
                      ui::exceptionDetails(failed));
        return;
    }
    if (!more)
        m_runs.removeFirst();
    m_pauseMs = kPauseFirstMs;
    m_timer.start(0);
}

lists::SheetSource sheetOf(Kind kind, const db::QueryModel &rows, const QVariantList &totals,
                           const std::array<bool, kGroups> &ticked)
{
    lists::SheetSource s;
    s.title = rt.theCompany + QString::fromUtf8(info(kind).caption);
    // The key stays text ("2024-05" is no date, "2024" no number).
    s.columns << lists::col(QStringLiteral("myDate"), QString(), QString::fromUtf8(info(kind).keyCaption), 0,
                            lists::Text);
    const QVector<MeasureColumn> &cols = measureColumns();
    for (int i = 0; i < cols.size(); ++i) {
        lists::Column c = lists::col(cols.at(i).alias, QString(), cols.at(i).caption);
        c.sheetWidth = ticked[cols.at(i).group] ? -1 : 0;   // unticked groups: filled, 0 wide
        s.columns << c;
        s.totals.insert(c.alias, totals.value(i));
    }
    s.rows = &rows;
    return s;
}

} // namespace period
