/*
 * Brings the program up: setUpApplication gives an application object its error wording, Qt's
 * Chinese texts, the window icon and the wait notice. Application catches exceptions that escape
 * event handling. Shell::start takes the single-instance guard, then builds the data module, the
 * two print modules, the main window and the login dialog, publishing the first three through
 * global pointers. ~Shell takes them down in reverse order.
 */
#include "shell/startup.h"

#include "platform/db.h"
#include "platform/msgbox.h"
#include "platform/singleinstance.h"
#include "shell/datamodule/runvalues.h"
#include "shell/dbmessages.h"
#include "shell/waitnotice.h"
#include "shell/datamodule/dm.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/print/dmp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

// The icon's pictures are compiled into the core library; a library's
// resources are registered by name, outside any namespace.
static void registerIconResource()
{
    Q_INIT_RESOURCE(tovanel);
}

namespace shell {

QIcon programIcon()
{
    // The resource must be registered before the ":/icons/…" paths below can be found.
    registerIconResource();
    QIcon icon;
    for (const int size : {16, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/tovanel-%1.png").arg(size), QSize(size, size));
    return icon;
}

void setUpApplication()
{
    // A database error shows in the clerk's words.
    ui::setErrorWords(errorText);
    // The error words are set before the early return, so they are set again on every call.
    QCoreApplication *application = QCoreApplication::instance();
    const QString catalogue = QStringLiteral("qtbase_zh_CN");
    // A translator with this object name among the application's direct children marks an earlier
    // call. It is named even when loading fails, so a second call returns here in either case.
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
    // A plain QCoreApplication gets only the translation; the icon needs a GUI application and the
    // wait notice a widget application.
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
        // Any exception, of whatever type, ends in the standard error box, and the event counts as
        // not handled.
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
    // The global is cleared only while it still points at this Shell's own object.
    if (frmDMP1 == m_dmp1.get())
        frmDMP1 = nullptr;
    m_dmp1.reset();
    if (frmDMP == m_dmp.get())
        frmDMP = nullptr;
    m_dmp.reset();
    m_dm.reset();
    // The guard goes last, after every object of this run is gone.
    m_guard.reset();
}

bool Shell::start()
{
    m_guard = std::make_unique<platform::SingleInstance>(kGuardName);
    if (!m_guard->acquired()) {
        // Nothing has been created yet, so returning here leaves no objects behind.
        m_guard.reset();
        ui::warning(nullptr, kWarningCaption, kAlreadyRunning);
        return false;
    }

    ui::setAppTitle(dm::kTitle);

    // Each global is set right after its object is made and before the next object is constructed.
    m_dm = std::make_unique<TfrmDM>();
    frmDM = m_dm.get();
    m_dmp = std::make_unique<TfrmDMP>();
    frmDMP = m_dmp.get();
    m_dmp1 = std::make_unique<TfrmDMP1>();
    frmDMP1 = m_dmp1.get();
    m_main = std::make_unique<TfrmMain>();
    // The data and print modules stay alive here; the destructor frees them.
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

} // namespace shell
