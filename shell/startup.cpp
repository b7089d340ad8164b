#include "shell/startup.h"

#include "platform/busy.h"
#include "platform/db.h"
#include "platform/msgbox.h"
#include "platform/singleinstance.h"
#include "platform/waitnotice.h"
#include "shell/datamodule/dm.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/print/dmp.h"
#include "shell/runtime.h"
#include "shell/schema/layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QProgressDialog>
#include <QTranslator>
#include <limits>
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
// and is not closed by Esc or its title bar's close.
class ConversionProgress : public QProgressDialog {
public:
    ConversionProgress()
    {
        setWindowTitle(ui::appTitle());
        setWindowModality(Qt::ApplicationModal);
        setCancelButton(nullptr);
        setAutoClose(false);
        setAutoReset(false);
        // Shown here, not by the dialog's own timer.
        setMinimumDuration(std::numeric_limits<int>::max());
    }
    void step(int done, int total)
    {
        setRange(0, total);
        setValue(done);
        setLabelText(kConvertingLabel.arg(done).arg(total));
        if (!isVisible()) {
            // Wide enough for its title and its longest label from the start.
            const QLabel *text = findChild<QLabel *>();
            const QFontMetrics fm(text ? text->font() : font());
            const int room = fm.horizontalAdvance(kConvertingLabel.arg(total).arg(total)) + 4 * fm.height();
            setFixedSize(qMax(qMax(room, ui::titleRoom(this)), sizeHint().width()), sizeHint().height());
            show();
        }
        QCoreApplication::processEvents();
    }

protected:
    void reject() override {}
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};
} // namespace

int openLayout(db::Connection &conn, QWidget *window)
{
    const schema::FileLayout file = schema::readLayout(conn);
    if (file.version == schema::kLayout)
        return file.version;
    if (const QString refused = schema::layoutRefusal(file, conn.path()); !refused.isEmpty())
        throw db::Error(refused);
    std::unique_ptr<ConversionProgress> progress;
    std::optional<ui::Busy> busy;
    if (!file.steps.isEmpty() && QFileInfo(conn.path()).size() >= g_progressFrom) {
        progress = std::make_unique<ConversionProgress>();
        busy.emplace(window, progress.get());
    }
    schema::convertLayout(conn, [&](int done, int total) {
        if (progress)
            progress->step(done, total);
    });
    return file.layout;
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
