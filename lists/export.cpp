#include "lists/export.h"
#include "lists/sum.h"

#include "platform/busy.h"
#include "platform/decimal.h"
#include "platform/msgbox.h"
#include "platform/xlsx.h"
#include "shell/datamodule/runvalues.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStyle>

#include <cerrno>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lists {

namespace {

FileOpener g_opener;
ProgressPace g_pace;

// The progress of one export: a window-modal progress dialog over the
// window, shown once the export has run for a moment and brought up to date
// now and then, letting events through (the window is held meanwhile).
//
// Its 取消 (the button, Esc or closing the dialog) is taken whenever it
// comes and kept: the export stops at its next report of progress, a row, a moment of
// the packing or the moment before the complete file replaces the old one,
// so a 取消 while the dialog shows always keeps the old file. The dialog
// says at once that the export is being cancelled, its 取消 disabled, and
// goes when the export has stopped. It takes its full size before it is
// first shown (its whole title, its longest label) and keeps it: the 取消
// under the pointer never moves.
class ExportProgress : public SheetProgress {
public:
    ExportProgress(QWidget *parent, int total) : m_parent(parent), m_total(total) { m_clock.start(); }
    ~ExportProgress() override { delete m_dialog.data(); }
    ExportProgress(const ExportProgress &) = delete;
    ExportProgress &operator=(const ExportProgress &) = delete;

    void row(qint64 written) override
    {
        stopIfCancelled();
        const qint64 now = m_clock.elapsed();
        if (!m_shown) {
            if (now < g_pace.showAfterMs)
                return;
            show();
        } else if (now - m_updatedAt < g_pace.everyMs) {
            return;
        }
        m_updatedAt = now;
        m_dialog->setLabelText(label(written));
        if (m_total > 0)
            m_dialog->setValue(int(qMin<qint64>(written, m_total)));
        QCoreApplication::processEvents();
        stopIfCancelled();
    }

    void packing() override
    {
        // Shown once the export has run for a moment, also when it is the
        // packing that takes long.
        stopIfCancelled();
        if (!m_shown) {
            if (m_clock.elapsed() < g_pace.showAfterMs)
                return;
            show();
        }
        if (!std::exchange(m_packing, true)) {
            m_dialog->setLabelText(kPackingLabel);
            if (m_total > 0)
                m_dialog->setValue(m_total);
        }
        QCoreApplication::processEvents();
        stopIfCancelled();
    }

    void packed() override
    {
        stopIfCancelled();
        if (!m_shown)
            return;
        // What the user did while the file was completed; a 取消 pressed
        // and not yet released is decided by its release.
        QCoreApplication::processEvents();
        while (!cancelled() && m_cancel && m_cancel->isDown())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        stopIfCancelled();
    }

private:
    QString label(qint64 written) const
    {
        return m_total > 0 ? kProgressLabel.arg(written).arg(m_total) : kProgressLabelOpen.arg(written);
    }

    // Esc hides the dialog; a dialog gone (with a window freed under the
    // export) stops it too.
    bool cancelled() const { return m_cancelled || (m_shown && (!m_dialog || !m_dialog->isVisible())); }

    void stopIfCancelled() const
    {
        if (cancelled())
            throw ExportCancelled();
    }

    void show()
    {
        m_shown = true;
        m_dialog = new QProgressDialog(m_parent);
        m_dialog->setWindowTitle(ui::appTitle());
        m_dialog->setWindowModality(Qt::WindowModal);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        // Shown here, not by the dialog's own timer.
        m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
        m_dialog->setCancelButtonText(QStringLiteral("取消"));
        m_cancel = m_dialog->findChild<QPushButton *>();
        // The dialog stays until the export has stopped (it would hide
        // itself at once), saying what happens.
        QObject::disconnect(m_dialog, &QProgressDialog::canceled, m_dialog, nullptr);
        QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog, [this] {
            m_cancelled = true;
            if (m_cancel)
                m_cancel->setEnabled(false);
            m_dialog->setLabelText(kCancellingLabel);
            m_dialog->repaint();
        });
        // A list that does not know its rows beforehand shows a busy bar.
        m_dialog->setRange(0, qMax(m_total, 0));

        // As wide as its title and its longest label need, from the start:
        // the count as long as it gets (the whole list), the packing label.
        auto *text = m_dialog->findChild<QLabel *>();
        const QFontMetrics fm(text ? text->font() : m_dialog->font());
        int longest = 0;
        for (const QString &t : {m_total > 0 ? label(m_total) : kProgressLabelOpen.arg(999999999), kPackingLabel,
                                 kCancellingLabel})
            longest = qMax(longest, fm.horizontalAdvance(t));
        const QStyle *style = m_dialog->style();
        const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, m_dialog)
                            + style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, m_dialog);
        int width = qMax(longest + margins + fm.averageCharWidth(), ui::titleRoom(m_dialog));
        if (const QScreen *screen = (m_parent ? m_parent->screen() : QGuiApplication::primaryScreen()))
            width = qMin(width, screen->availableGeometry().width());
        m_dialog->setLabelText(label(0));
        m_dialog->setFixedSize(qMax(width, m_dialog->sizeHint().width()), m_dialog->sizeHint().height());
        m_dialog->show();
    }

    QWidget *m_parent;
    int m_total;
    QElapsedTimer m_clock;
    qint64 m_updatedAt = 0;
    bool m_shown = false;
    bool m_packing = false;
    bool m_cancelled = false;
    QPointer<QProgressDialog> m_dialog;
    QPointer<QPushButton> m_cancel;
};

} // namespace

void setFileOpener(FileOpener opener)
{
    g_opener = std::move(opener);
}

// The desktop's opener (xdg-open) runs outside the program's own children:
// a child of the program starts a watcher and ends at once (it is reaped
// at once), and the watcher, which the system takes over, runs the opener
// and tells its end through a pipe. It fails after it has started when no
// program opens the type, and that failure must reach the user
// (QDesktopServices only tells whether it started). The program never
// waits for it, and never holds a child of it: an opener that stays while
// the spreadsheet it started runs, or ends at a moment the program is busy,
// leaves no child and no zombie of the program. It shares the program's
// output channels and is never stopped by the program: a spreadsheet it
// starts may outlive the program. Between the fork and the opener's start
// the children call the system only.
void openOnDesktop(const QString &path, const std::function<void()> &failed)
{
    const QByteArray opener = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("xdg-open")));
    const QByteArray file = QFile::encodeName(path);
    int said[2];
    if (opener.isEmpty() || ::pipe2(said, O_CLOEXEC) != 0) {
        failed();
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() == 0) {
            // The watcher.
            const pid_t run = ::fork();
            if (run == 0) {
                const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (nothing >= 0)
                    ::dup2(nothing, STDIN_FILENO);
                char *const args[] = {const_cast<char *>("xdg-open"), const_cast<char *>(file.constData()), nullptr};
                ::execv(opener.constData(), args);
                ::_exit(127);
            }
            int status = 0;
            while (run > 0 && ::waitpid(run, &status, 0) < 0 && errno == EINTR) {
            }
            const char opened = run > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            ::_exit(::write(said[1], &opened, 1) == 1 ? 0 : 1);
        }
        ::_exit(0);
    }
    ::close(said[1]);
    if (child < 0) {
        ::close(said[0]);
        failed();
        return;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The watcher's word, whenever it comes; none (an end without one) is
    // a failure too.
    auto *answer = new QSocketNotifier(said[0], QSocketNotifier::Read);
    QObject::connect(answer, &QSocketNotifier::activated, answer, [answer, failed] {
        char opened = 0;
        ssize_t n;
        do
            n = ::read(int(answer->socket()), &opened, 1);
        while (n < 0 && errno == EINTR);
        answer->setEnabled(false);
        ::close(int(answer->socket()));
        answer->deleteLater();
        if (n != 1 || !opened)
            failed();
    });
}

void setProgressPace(const ProgressPace &pace)
{
    g_pace = pace;
}

QString pageFooter()
{
    return QStringLiteral("&C") + dm::kTitle + QLatin1Char(' ') + kWebAddress + QStringLiteral(" 共&N页，第&P页");
}

// The significant digits a spreadsheet keeps and shows of a number (a
// double): a figure of more is written as its digits.
constexpr int kSheetDigits = 15;

namespace {

// The decimals a figure's text shows (at most four).
int decimalsOf(const QString &figure)
{
    const qsizetype point = figure.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(qMin<qsizetype>(figure.size() - point - 1, 4));
}

// The number format that shows a figure of `decimals` decimals with every
// digit it has, whatever its size, and no point without decimals: "0",
// "0.0" … "0.0000". Under General a spreadsheet shows a number of more
// than 11 digits in scientific notation (1.08E+16).
QString figureFormat(int decimals)
{
    return decimals > 0 ? QStringLiteral("0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral("0");
}

} // namespace

qint64 sheetRows(const SheetSource &src)
{
    return 2 + (src.rows ? src.rows->rowCount() : 0) + (src.totalsRow ? 1 : 0);
}

namespace {

QString tooManyRowsText(const SheetSource &src)
{
    const qint64 rows = src.rows ? src.rows->rowCount() : 0;
    return kTooManyRows.arg(rows).arg(kSheetRows - (sheetRows(src) - rows));
}

} // namespace

bool writeSheet(const QString &path, const SheetSource &src, QString *error, SheetProgress *progress)
{
    if (sheetRows(src) > kSheetRows) {
        if (error)
            *error = tooManyRowsText(src);
        return false;
    }
    QVector<Column> cols;
    for (const Column &c : src.columns)
        if (!(c.flags & (Hidden | NoExport)))
            cols << c;
    const int last = cols.size();   // sheet column of the last exported column (A is 0)

    xlsx::Writer w(path);
    // A target that cannot be written is told before a row is read.
    const auto failed = [&] {
        if (error)
            *error = failureText(path, w.failure());
        return false;
    };
    if (!w.ready())
        return failed();
    xlsx::Format title;
    title.fontName = QStringLiteral("宋体");
    title.fontSize = 16;
    title.bold = title.hCenter = title.vCenter = true;
    xlsx::Format head;
    head.fontSize = 9;
    head.bold = head.hCenter = head.vCenter = head.border = true;
    xlsx::Format cell;
    cell.fontSize = 9;
    cell.border = true;
    xlsx::Format number = cell;
    number.hCenter = true;
    number.numberFormat = figureFormat(0);
    xlsx::Format digits = cell;
    digits.hRight = true;
    const int fTitle = w.addFormat(title), fHead = w.addFormat(head), fCell = w.addFormat(cell),
              fNo = w.addFormat(number), fDigits = w.addFormat(digits);
    // A figure's cell by its decimals.
    int fFigure[5];
    for (int d = 0; d < 5; ++d) {
        xlsx::Format figure = cell;
        figure.numberFormat = figureFormat(d);
        fFigure[d] = w.addFormat(figure);
    }

    w.setColumnWidth(0, 0, 4);
    for (int i = 0; i < cols.size(); ++i)
        if (cols.at(i).sheetWidth >= 0)
            w.setColumnWidth(i + 1, i + 1, cols.at(i).sheetWidth);

    w.mergeRange(0, 0, 0, last, src.title, fTitle);
    w.writeText(1, 0, QStringLiteral("序号"), fHead);
    for (int i = 0; i < cols.size(); ++i)
        w.writeText(1, i + 1, cols.at(i).caption, fHead);

    // A figure as the grid shows it.
    auto put = [&](int r, int c, const Column &col, const QVariant &v) {
        const QString text = db::valueToText(v);
        if (v.isNull() || !v.isValid())
            w.writeBlank(r, c, fCell);
        else if ((col.flags & Text) || !db::isNumber(v))
            w.writeText(r, c, text, fCell);
        else if (db::significantDigits(text) > kSheetDigits)
            w.writeText(r, c, text, fDigits);   // a number would show other digits
        else
            w.writeNumber(r, c, text.toDouble(), fFigure[decimalsOf(text)]);
    };

    // The columns whose 合计 adds up the rows written.
    QVector<Sum> sums(cols.size());
    QVector<bool> summed(cols.size());
    for (int i = 0; i < cols.size(); ++i)
        summed[i] = src.summed.contains(cols.at(i).alias, Qt::CaseInsensitive);

    int r = 2;
    if (src.rows) {
        QVector<int> at;
        for (const Column &c : cols)
            at << src.rows->columnIndex(c.alias);
        src.rows->forEachRow([&](const QVariantList &row) {
            w.writeNumber(r, 0, r - 1, fNo);
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = row.value(at.at(i));
                put(r, i + 1, cols.at(i), v);
                if (summed.at(i) && db::isNumber(v) && !(cols.at(i).flags & Text))
                    sums[i].add(v);   // exactly, whole numbers of 64 bits too
            }
            ++r;
            if (progress)
                progress->row(r - 2);   // may throw ExportCancelled: the writer then leaves the file as it was
        });
    }
    if (src.totalsRow) {
        w.writeText(r, 0, QStringLiteral("合计"), fNo);
        for (int i = 0; i < cols.size(); ++i)
            put(r, i + 1, cols.at(i), summed.at(i) ? sums.at(i).value() : src.totals.value(cols.at(i).alias));
    }

    w.setLandscape();
    w.setFooter(pageFooter());
    if (progress ? !w.finish([progress] { progress->packing(); }) : !w.finish())
        return failed();
    if (progress)
        progress->packed();   // may throw ExportCancelled: the new file is dropped unseen
    if (!w.commit())
        return failed();
    return true;
}

QString failureText(const QString &path, const xlsx::Failure &failure)
{
    using xlsx::Cause;
    QString why;
    switch (failure.cause) {
    case Cause::ReadOnly:
        why = kReadOnlyDisk;
        break;
    case Cause::Denied:
        why = kNoWriteRight;
        break;
    case Cause::DiskFull:
        why = kDiskFull;
        break;
    case Cause::TempFull:
        why = kTempFull.arg(failure.detail);
        break;
    case Cause::NameTooLong:
        why = kNameTooLong;
        break;
    case Cause::NoFolder:
        why = kNoFolder;
        break;
    case Cause::IsFolder:
        why = kIsFolder;
        break;
    case Cause::Other:
        why = failure.detail;
        break;
    case Cause::None:
    case Cause::NoWriter:
        break;
    }
    // Without the writer, or without a word of what failed, the program
    // cannot say more than that no workbook could be made.
    if (why.isEmpty())
        return kNoWriter;
    const QFileInfo file(path);
    if (failure.cause != Cause::IsFolder && file.isFile())
        why += kOldFileKept;
    return kCannotSave.arg(QDir::toNativeSeparators(file.absoluteFilePath()), why);
}

QString defaultExportPath(const QString &title)
{
    QString name = title;
    for (QChar &ch : name)
        if (QStringLiteral("/\\:*?\"<>|").contains(ch))
            ch = QLatin1Char('_');
    return rt.theAppPath + QStringLiteral("Export/") + name + QStringLiteral(".xlsx");
}

ExportResult myExcel(QWidget *parent, const SheetSource &src, const QString &path)
{
    if (src.needsRight && !rt.mayExport())
        return ExportResult::Denied;
    // Told before a file is asked for.
    if (sheetRows(src) > kSheetRows) {
        ui::error(parent, tooManyRowsText(src));
        return ExportResult::Failed;
    }
    QString file = path;
    if (file.isEmpty()) {
        const QString def = defaultExportPath(src.title);
        QDir().mkpath(QFileInfo(def).absolutePath());
        file = ui::saveFileName(parent, QStringLiteral("Excel"), def, QStringLiteral("Excel (*.xlsx)"),
                                QStringLiteral("xlsx"));
        if (file.isEmpty())
            return ExportResult::Cancelled;
    }
    // The window stays while the progress lets events through; a close that
    // comes meanwhile happens once the export is over.
    const ui::Busy busy(parent);
    QString why;
    bool written = false, cancelled = false;
    // Reading the rows of a long list may fail like any statement.
    if (!ui::guarded(parent, [&] {
            ExportProgress progress(parent, src.rows ? src.rows->rowCount() : 0);
            try {
                written = writeSheet(file, src, &why, &progress);
            } catch (const ExportCancelled &) {
                cancelled = true;
            }
        }))
        return ExportResult::Failed;
    if (cancelled)
        return ExportResult::Cancelled;
    if (!written) {
        ui::error(parent, why);
        return ExportResult::Failed;
    }
    QPointer<QWidget> owner(parent);
    const QString shown = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    const auto failed = [owner, shown] { ui::info(owner, kNotOpened.arg(shown)); };
    if (g_opener)
        g_opener(file, failed);
    else if (QGuiApplication::platformName() != QLatin1String("offscreen")
             && QGuiApplication::platformName() != QLatin1String("minimal"))
        openOnDesktop(file, failed);
    return ExportResult::Written;
}

SheetSource sheetOf(const ListDesc &desc, const db::QueryModel &rows, const QVariantList &totals)
{
    SheetSource s;
    s.title = rt.theCompany + desc.exportDesc.title;
    s.columns = desc.list.columns;
    s.rows = &rows;
    s.totalsRow = desc.exportDesc.totalsRow;
    s.needsRight = desc.exportDesc.needsRight;
    for (int i = 0; i < desc.totals.size(); ++i) {
        const Total &t = desc.totals.at(i);
        if (t.expr.isEmpty())
            s.summed << t.column;
        else
            s.totals.insert(t.column, totals.value(i));
    }
    return s;
}

} // namespace lists
