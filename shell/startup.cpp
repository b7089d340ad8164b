#include "shell/startup.h"

#include "platform/busy.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "platform/singleinstance.h"
#include "shell/waitnotice.h"
#include "shell/datamodule/dm.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/print/dmp.h"
#include "shell/runtime.h"
#include "shell/schema/layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QProgressBar>
#include <QThread>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>
#include <optional>

// The icon's pictures are compiled into the core library; a library's
// resources are registered by name, outside any namespace.
static void registerIconResource()
{
    Q_INIT_RESOURCE(tovanel);
}

namespace app {

namespace {
std::function<void()> g_endHandler;
qint64 g_progressFrom = kConversionProgressFrom;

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
        // the notice of a long wait painted over it (waitnotice.h).
        const QFontMetrics fm(m_label->font());
        db::Waiting longest{.who = db::Holder::Copy, .converting = true, .waitedMs = 999'000};
        int room = 0;
        for (const QString &text : {kConvertingLabel.arg(9999).arg(9999), kOtherConvertingLabel, ui::waitText(longest)})
            room = qMax(room, fm.horizontalAdvance(text) + 4 * fm.height());
        setFixedSize(qMax(qMax(room, ui::titleRoom(this)), sizeHint().width()), sizeHint().height());
    }
    // Shown, and on screen once the window system says so (a second at
    // most): only a window on screen can be painted without the event loop.
    void appear()
    {
        show();
        QElapsedTimer shown;
        shown.start();
        while (!(windowHandle() && windowHandle()->isExposed()) && shown.elapsed() < 1000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        QCoreApplication::processEvents();
    }
    void step(int done, int total)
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
    const auto show = [&](const QString &label) {
        if (progress || QFileInfo(conn.path()).size() < g_progressFrom)
            return;
        progress = std::make_unique<ConversionProgress>(label);
        busy.emplace(window, progress.get());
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
    if (const QString refused = schema::layoutRefusal(file, conn.path()); !refused.isEmpty())
        throw db::Error(refused);
    if (!file.steps.isEmpty())
        show(kConvertingLabel.arg(0).arg(file.steps.size()));
    opened.from = file.layout;
    opened.converted = schema::convertLayout(
        conn,
        [&](int done, int total) {
            if (progress)
                progress->step(done, total);
        },
        [&] {
            if (progress)
                progress->repaint();
        });
    opened.waited = !opened.converted;
    return opened;
}

void setConversionProgressFrom(qint64 bytes)
{
    g_progressFrom = bytes < 0 ? kConversionProgressFrom : bytes;
}

void endProgram()
{
    if (g_endHandler)
        g_endHandler();
    else
        QCoreApplication::exit(0);
}

void setEndProgramHandler(std::function<void()> handler)
{
    g_endHandler = std::move(handler);
}

QIcon programIcon()
{
    registerIconResource();
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/tovanel-%1.png").arg(size), QSize(size, size));
    return icon;
}

void setUpApplication()
{
    QCoreApplication *application = QCoreApplication::instance();
    const QString catalogue = QStringLiteral("qtbase_zh_CN");
    if (!application || application->findChild<QTranslator *>(catalogue, Qt::FindDirectChildrenOnly))
        return;
    auto *translator = new QTranslator(application);
    translator->setObjectName(catalogue);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (translator->load(catalogue, folder))
        QCoreApplication::installTranslator(translator);
    else
        qWarning("Qt's Chinese texts (%s.qm) not found in %s: Qt's own buttons and dialogs stay English",
                 qPrintable(catalogue), qPrintable(folder));
    if (qobject_cast<QGuiApplication *>(application))
        QGuiApplication::setWindowIcon(programIcon());
    if (qobject_cast<QApplication *>(application))
        ui::installWaitNotice();
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    setUpApplication();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const std::exception_ptr fault = std::current_exception();
        ui::error(nullptr, ui::exceptionText(fault), ui::exceptionDetails(fault));
        return false;
    }
}

Shell::Shell() = default;

Shell::~Shell()
{
    m_login.reset();
    m_main.reset();
    if (frmDMP1 == m_dmp1.get())
        frmDMP1 = nullptr;
    m_dmp1.reset();
    if (frmDMP == m_dmp.get())
        frmDMP = nullptr;
    m_dmp.reset();
    m_dm.reset();
    m_guard.reset();
}

bool Shell::start()
{
    m_guard = std::make_unique<platform::SingleInstance>(kGuardName);
    if (!m_guard->acquired()) {
        m_guard.reset();
        ui::warning(nullptr, kWarningCaption, kAlreadyRunning);
        return false;
    }

    ui::setAppTitle(kTitle);

    m_dm = std::make_unique<TfrmDM>();
    frmDM = m_dm.get();
    m_dmp = std::make_unique<TfrmDMP>();
    frmDMP = m_dmp.get();
    m_dmp1 = std::make_unique<TfrmDMP1>();
    frmDMP1 = m_dmp1.get();
    m_main = std::make_unique<TfrmMain>();
    if (!m_main->myLoaded()) {
        // The database could not be read; the error box has said why. A
        // login dialog with no users would only lead to a second box.
        m_main.reset();
        return false;
    }
    m_login = std::make_unique<TfrmLogin>();
    m_login->show();
    return true;
}

} // namespace app
