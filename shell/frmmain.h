#pragma once
// The main window: MDI frame with the main menu, the toolbar of shortcuts
// and the status bar. It is created hidden at start; the login makes the
// granted menu items visible and shows it.

#include <QMainWindow>
#include <QString>

class QLabel;
class QMdiArea;
class QMenu;
class QAction;
class QToolBar;
class QToolButton;

namespace menu { struct Item; }

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QMdiArea *Image1 = nullptr;        // client area with the background picture
    QToolBar *ToolBar1 = nullptr;
    QLabel *StatusPanels[5] = {};

    // Placement: a screen wider than 1366 pixels gets the designed size,
    // centred and in the normal state; a smaller one a maximized window.
    static bool myMaximizedFor(int screenWidth);
    // Shows the window in the state the placement rule chose.
    void myShow();

    // Company row, captions and entry defaults into the run-time values.
    void myDept();
    void myMRX();
    // False when they could not be read at creation (the database cannot be
    // opened): the error was shown and the program must not go on.
    bool myLoaded() const { return m_loaded; }

    // Top menu by index (0..12) and its item by index, separators counted.
    QMenu *topMenu(int index) const;
    QAction *menuItem(int top, int index) const;
    // Menu item by its name ("N19", "E1").
    QAction *menuItem(const QString &name) const;
    QToolButton *toolButton(const QString &name) const;   // "SpeedButton1"
    // Makes the item of a menu code ("0200") and its top menu visible.
    // Throws when the code is not four digits or names no item.
    void myShowItem(const QString &mnum);

    // Handler of every menu item and toolbar button (N19Click, D1Click, ...).
    void myItemClick(const menu::Item &item);
    void E1Click();

protected:
    void changeEvent(QEvent *event) override;       // a new font or style: the toolbar fits again
    void closeEvent(QCloseEvent *event) override;   // FormCloseQuery
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;     // FormShow

private:
    void FormCreate();
    void buildMenu();
    void buildToolBar();
    void fitToolBar();
    void buildStatusBar();

    bool m_maximized = true;
    bool m_loaded = false;
};

extern TfrmMain *frmMain;

namespace shell {
inline const QString kExitCaption = QStringLiteral("确认退出");
inline const QString kExitQuestion = QStringLiteral("确认要退出 Tovanel生产管理软件 吗？  ^_^  ");
} // namespace shell
