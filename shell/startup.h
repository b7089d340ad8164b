#pragma once
// Start of the program: the single-instance guard, the application-wide
// objects in their fixed order, and the hand-over to the login dialog.

#include <QApplication>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

class QObject;
class QWidget;
class TfrmDM;
class TfrmDMP;
class TfrmDMP1;
class TfrmMain;
class TfrmLogin;

namespace db { class Connection; }
namespace platform { class SingleInstance; }

namespace app {

inline const QString kGuardName = QStringLiteral("Kaldrum");
inline const QString kAlreadyRunning = QStringLiteral("Tovanel生产管理软件 已经打开了！");
inline const QString kWarningCaption = QStringLiteral("警告");
// Date texts everywhere: "yyyy-MM-dd".
inline const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Ends the program: leaves the message loop. Windows that end the program
// (login closed, exit confirmed, settings saved) call this. A test may
// install its own handler to see the request.
void endProgram();
void setEndProgramHandler(std::function<void()> handler);

// What the windows of every run need once the application object exists:
// Qt's own texts (message-box buttons, the file dialog, the edit menus of
// text fields, the print preview) in Chinese, from Qt's translations
// (qtbase_zh_CN in Qt's translations folder), and the program's icon as the
// icon of every window. The program, every test program and the benchmark
// call it; a second call for the same application object does nothing.
void setUpApplication();
// The program's own icon (the picture in every title bar).
QIcon programIcon();

// Brings the database file of `conn` to the layout of this build as the
// program opens it, before anything else reads it (shell/schema/layout.h):
// a file of this layout is only looked at; a file of an earlier layout of
// this program is converted in one transaction, with a progress window on
// a file of kConversionProgressFrom bytes or more (one step an index; no
// box while it runs; `window`, when given, is held while the window is
// put on screen); any other file is refused at once. Where another copy
// converts the file, this one waits for it for as long as that copy lives
// (its window, on such a file, says so at once, and the notice of the wait
// over it how long it has lasted), and then opens the file as it is.
// Throws db::Error: the refusal naming the file's version and this one, or
// the error that ended the conversion or the wait, the file as it was.
struct LayoutOpened {
    // The layout the file had: this build's when it was opened as it was;
    // the one another copy converted it from, when this copy waited for it.
    int from = 0;
    bool converted = false;   // this copy converted the file
    bool waited = false;      // another copy converted it while this one waited
};
LayoutOpened openLayout(db::Connection &conn, QWidget *window);
inline constexpr qint64 kConversionProgressFrom = 16 * 1024 * 1024;
// Tests show the progress window on any file; -1 restores the size above.
void setConversionProgressFrom(qint64 bytes);
// The progress window's label: the steps done and their number; or, while
// another copy converts the file, that it does.
inline const QString kConvertingLabel = QStringLiteral("正在把数据库文件转换为本版本的数据格式：%1 / %2");
inline const QString kOtherConvertingLabel =
    QStringLiteral("数据库文件正由另一个运行中的本软件转换为本版本的数据格式，请稍候……");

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

} // namespace app
