#pragma once
// Start of the program: the single-instance guard, the application-wide
// objects in their fixed order, and the hand-over to the login dialog.

#include <QApplication>
#include <QIcon>
#include <QString>
#include <memory>

class QObject;
class TfrmDM;
class TfrmDMP;
class TfrmDMP1;
class TfrmMain;
class TfrmLogin;

namespace platform { class SingleInstance; }

namespace shell {

inline const QString kGuardName = QStringLiteral("Kaldrum");
inline const QString kAlreadyRunning = QStringLiteral("Tovanel生产管理软件 已经打开了！");
inline const QString kWarningCaption = QStringLiteral("警告");

// What the windows of every run need once the application object exists:
// Qt's own texts (message-box buttons, the file dialog, the edit menus of
// text fields, the print preview) in Chinese, from Qt's translations
// (qtbase_zh_CN in Qt's translations folder), and the program's icon as the
// icon of every window, and the clerk's words of the database's refusals
// for every error box (ui::setErrorWords). The program, every
// test program and the benchmark call it; a second call for the same
// application object does nothing.
void setUpApplication();
// The program's own icon (the picture in every title bar).
QIcon programIcon();

// The application object of the program. A window's handler shows its own
// errors (ui::guarded, dm::runAction); should an exception still get past
// one, it is shown here in the standard error box, and the program keeps
// running instead of ending with the work open in its other windows.
class Application : public QApplication {
public:
    // Sets the application up (setUpApplication) before the first window.
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// The application-wide objects of one run, created in this order: data
// module, print modules, main window (hidden), login dialog. Destroyed in
// the reverse order; the guard is released last.
class Shell {
public:
    Shell();
    ~Shell();
    Shell(const Shell &) = delete;
    Shell &operator=(const Shell &) = delete;

    // Takes the guard; when another copy holds it, shows the warning and
    // returns false without creating anything. Otherwise creates the
    // objects and shows the login dialog. When the main window cannot read
    // the database, its one error box is all that is shown and the result
    // is false: the program ends.
    bool start();

    TfrmMain *mainWindow() const { return m_main.get(); }
    TfrmLogin *loginDialog() const { return m_login.get(); }

private:
    std::unique_ptr<platform::SingleInstance> m_guard;
    std::unique_ptr<TfrmDM> m_dm;
    std::unique_ptr<TfrmDMP> m_dmp;
    std::unique_ptr<TfrmDMP1> m_dmp1;
    std::unique_ptr<TfrmMain> m_main;
    std::unique_ptr<TfrmLogin> m_login;
};

} // namespace shell
