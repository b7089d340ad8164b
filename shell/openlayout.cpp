#include "shell/openlayout.h"

#include "platform/busy.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "shell/waitnotice.h"
#include "shell/schema/layout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>
#include <optional>

namespace shell {

namespace {

qint64 g_progressFrom = kConversionProgressFrom;

// The window system puts a window on screen within this time, or it is
// painted off screen: the conversion does not wait longer for it.
constexpr int kAppearMs = 1000;
// How often the window system is asked meanwhile.
constexpr int kAppearPollMs = 5;
// A wait of this many milliseconds is the longest notice of the wait the
// window makes room for (999 s, three digits).
constexpr qint64 kLongestWaitMs = 999'000;
// The most steps the window makes room for (four digits: a layout has a
// few hundred indexes).
constexpr int kMostSteps = 9999;

// The progress of a conversion, over the screen before any window of the
// program shows: it has no 取消 (the file is converted whole or not at all)
// and is not closed by Esc or its title bar's close. It is put on screen
// before the conversion's transaction begins, while events may still run;
// from then on no event is let through (a click, a close, a timer: none
// may run while the file is held to write), and it is only painted,
// straight away, without the event loop (QWidget::repaint).
class ConversionProgress : public QDialog {
public:
    explicit ConversionProgress(const QString &label) : m_label(new QLabel(label, this)), m_bar(new QProgressBar(this))
    {
        setWindowTitle(ui::appTitle());
        setWindowModality(Qt::ApplicationModal);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(m_label);
        layout->addWidget(m_bar);
        m_bar->setRange(0, 1);
        m_bar->setValue(0);
        m_bar->setTextVisible(false);
        // Wide enough from the start for its title, its longest label and
        // the notice of a long wait, said in its label or painted over it
        // (waitnotice.h).
        const QFontMetrics fm(m_label->font());
        db::Waiting longest{.who = db::Holder::Copy, .converting = true, .waitedMs = kLongestWaitMs};
        int room = 0;
        for (const QString &text :
             {kConvertingLabel.arg(kMostSteps).arg(kMostSteps), kOtherConvertingLabel, ui::waitText(longest)})
            room = qMax(room, fm.horizontalAdvance(text) + 4 * fm.height());
        setFixedSize(qMax(qMax(room, ui::titleRoom(this)), sizeHint().width()), sizeHint().height());
    }
    // Shown, and on screen once the window system says so (kAppearMs at
    // most): only a window on screen can be painted without the event loop.
    void appear()
    {
        show();
        QElapsedTimer shown;
        shown.start();
        while (!(windowHandle() && windowHandle()->isExposed()) && shown.elapsed() < kAppearMs) {
            QCoreApplication::processEvents();
            QThread::msleep(kAppearPollMs);
        }
        QCoreApplication::processEvents();
    }
    // The notice of a wait for another copy's conversion, said in the
    // label, in place of the sentence it held (the same, counting the
    // seconds), rather than painted over it; any other wait's notice is
    // painted over the window (the label's widget, null: not said here).
    QWidget *say(const db::Waiting &w, const QString &text)
    {
        if (!w.converting)
            return nullptr;
        m_label->setText(text);
        repaint();
        return m_label;
    }
    // The steps done of their number.
    void advance(int done, int total)
    {
        m_label->setText(kConvertingLabel.arg(done).arg(total));
        m_bar->setRange(0, total);
        m_bar->setValue(done);
        m_bar->setTextVisible(true);
        repaint();
    }

protected:
    void reject() override {}
    void closeEvent(QCloseEvent *event) override { event->ignore(); }

private:
    QLabel *m_label;
    QProgressBar *m_bar;
};

} // namespace

LayoutOpened openLayout(db::Connection &conn, QWidget *window)
{
    LayoutOpened opened;
    std::unique_ptr<ConversionProgress> progress;
    std::optional<ui::Busy> busy;
    std::optional<ui::NoticeSaidBy> said;
    const auto show = [&](const QString &label) {
        if (progress || QFileInfo(conn.path()).size() < g_progressFrom)
            return;
        progress = std::make_unique<ConversionProgress>(label);
        busy.emplace(window, progress.get());
        ConversionProgress *p = progress.get();
        said.emplace(p, [p](const db::Waiting &w, const QString &text) { return p->say(w, text); });
        progress->appear();
    };
    // Another copy converting the file: every read of it may wait for that
    // copy, the first one as this copy opens it. The window (on a file
    // large enough for one) says so before this copy reads anything, while
    // it can still be put on screen.
    const int underWay = conn.conversionUnderWay();
    if (underWay)
        show(kOtherConvertingLabel);
    const schema::FileLayout file = schema::readLayout(conn);
    if (file.version == schema::kLayout) {
        const int other = conn.conversionSeen() ? conn.conversionSeen() : underWay;
        opened.from = other ? other : file.version;
        opened.waited = other != 0;
        return opened;
    }
    if (file.refused())
        throw db::Error(layoutRefusal(file, conn.path()));
    if (!file.steps.isEmpty())
        show(kConvertingLabel.arg(0).arg(file.steps.size()));
    opened.from = file.layout;
    const schema::ConversionReport report = schema::convertLayout(
        conn,
        [&](int done, int total) {
            if (progress)
                progress->advance(done, total);
        },
        [&] {
            if (progress)
                progress->repaint();
        });
    if (report.outcome == schema::ConversionReport::Outcome::Refused)
        throw db::Error(layoutRefusal(report.file, conn.path()));
    opened.converted = report.outcome == schema::ConversionReport::Outcome::Converted;
    opened.waited = !opened.converted;
    return opened;
}

void setConversionProgressFrom(qint64 bytes)
{
    g_progressFrom = bytes < 0 ? kConversionProgressFrom : bytes;
}

QString layoutRefusal(const schema::FileLayout &file, const QString &path)
{
    const QString name = QDir::toNativeSeparators(path);
    if (file.version > schema::kLayout)
        return kLayoutLater.arg(name).arg(file.version).arg(schema::kLayout);
    if (file.version != 0)
        return kLayoutUnconvertible.arg(name).arg(file.version).arg(schema::kLayout);
    return kLayoutUnknown.arg(name).arg(schema::kLayout);
}

} // namespace shell
