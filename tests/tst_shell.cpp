// Start-up, the main window (menu, toolbar, windows it opens, exit question),
// the lookup-list fillers and the calendars of the date pickers.
#include "documents/ledger/ledger.h"
#include "tests/fakecallers.h"
#include "tests/testkit.h"

#include "app/formlist.h"
#include "platform/password.h"
#include "platform/singleinstance.h"
#include "shell/datamodule/lookups.h"
#include "shell/datamodule/runvalues.h"
#include "shell/forms.h"
#include "shell/endprogram.h"
#include "shell/frmabout.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "reports/periodwindow.h"
#include "shell/print/dmp.h"
#include "shell/schema/menu.h"
#include "shell/startup.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using testkit::Env;

namespace {

int g_dialogs = 0;

class FakeDialog : public QDialog {
public:
    explicit FakeDialog(QWidget *owner) : QDialog(owner)
    {
        ++g_dialogs;
        QTimer::singleShot(0, this, &QDialog::accept);
    }
};

class FakeWindow : public QWidget {
public:
    explicit FakeWindow(QWidget *owner) : QWidget(owner) {}
};

// A start that ends after one error box containing `text`, with no main
// window or login dialog left.
void startEndsWithError(testkit::MessageRecorder &messages, const QString &text)
{
    messages.clear();
    rt = RunTime{};
    shell::Shell shell;
    QVERIFY(!shell.start());
    QCOMPARE(messages.boxes.size(), 1);
    const ui::Box b = messages.boxes.first();
    QCOMPARE(b.kind, ui::BoxKind::Error);
    QCOMPARE(b.caption, dm::kTitle);
    QVERIFY2(b.text.contains(text), qPrintable(b.text));
    QVERIFY(!shell.mainWindow() && !shell.loginDialog());
    QVERIFY(!frmLogin && !frmMain);
}

bool logIn(const QString &name, const QString &password)
{
    dm::setLookupValue(frmLogin->DBLookupComboBox1, name);
    frmLogin->Edit1->setText(password);
    return frmLogin->BitBtn1Click();
}

// While it lives, this thread is held to the permissions of files and
// folders as a user's copy of the program is, also when the tests run as
// root: it gives up root's power to override them, and takes it back at
// the end. held() is false when that could not be done.
class HeldToPermissions {
public:
    HeldToPermissions()
    {
        if (geteuid() != 0) {
            m_held = true;
            return;
        }
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            reduced[cap / 32].effective &= ~(1u << (cap % 32));
        m_dropped = syscall(SYS_capset, &m_header, reduced) == 0;
        m_held = m_dropped;
    }
    ~HeldToPermissions()
    {
        if (m_dropped)
            syscall(SYS_capset, &m_header, m_saved);
    }
    HeldToPermissions(const HeldToPermissions &) = delete;
    HeldToPermissions &operator=(const HeldToPermissions &) = delete;
    bool held() const { return m_held; }

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_dropped = false;
    bool m_held = false;
};

struct EndCounter {
    int ended = 0;
    EndCounter() { shell::setEndProgramHandler([this] { ++ended; }); }
    ~EndCounter() { shell::setEndProgramHandler(nullptr); }
};

} // namespace

class TestShell : public QObject {
    Q_OBJECT
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        // The guard lives in the runtime folder: keep it apart from any copy
        // of the program running on this desktop.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
    }

    void startShowsOnlyTheLoginDialog()
    {
        Env env;
        env.messages.clear();
        rt = RunTime{};
        shell::Shell shell;
        QVERIFY(shell.start());
        QVERIFY(env.messages.boxes.isEmpty());
        QVERIFY(frmDM && frmDMP && frmDMP1 && frmMain && frmLogin);
        QVERIFY(frmLogin->isVisible());
        QVERIFY(!frmMain->isVisible());
        QCOMPARE(frmMain->windowTitle(), dm::kTitle);
        QCOMPARE(rt.theVersion, QStringLiteral("5.9.0.6"));
        QCOMPARE(rt.theEdition, QStringLiteral("单机版"));
        QCOMPARE(rt.theAppPath, env.home());
        QCOMPARE(rt.theCompany, QStringLiteral("Halvoric信息科技有限公司"));
        QCOMPARE(rt.theDefCLW, QStringLiteral("材料仓库"));
        QCOMPARE(frmLogin->DateTimePicker1->displayFormat(), QStringLiteral("yyyy-MM-dd"));

        QVERIFY(logIn(QStringLiteral("管理员"), QString()));
        QVERIFY(frmMain->isVisible());
        QVERIFY(!frmLogin->isVisible());
    }

    void secondCopyIsRefused()
    {
        Env env;
        {
            // Another copy in this process holds the guard.
            platform::SingleInstance first(shell::kGuardName);
            QVERIFY(first.acquired());
            env.messages.clear();
            shell::Shell shell;
            QVERIFY(!shell.start());
            QCOMPARE(env.messages.boxes.size(), 1);
            QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Warning);
            QCOMPARE(env.messages.boxes.first().caption, QStringLiteral("警告"));
            QCOMPARE(env.messages.last(), QStringLiteral("Tovanel生产管理软件 已经打开了！"));
            QVERIFY(!shell.mainWindow() && !shell.loginDialog());
            QVERIFY(!frmMain && !frmLogin);
        }

        // The real program, waiting at its login dialog, holds it too.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tovanel");
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        QProcess copy;
        copy.start(program, {});
        QVERIFY(copy.waitForStarted());
        const QString lock = platform::SingleInstance::lockPath(shell::kGuardName);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(lock), testkit::kWaitMs);
        QTest::qWait(300);
        QCOMPARE(copy.state(), QProcess::Running);
        env.messages.clear();
        {
            shell::Shell shell;
            QVERIFY(!shell.start());
            QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("Tovanel生产管理软件 已经打开了！")});
        }
        // A copy that died without releasing the guard does not block the next.
        copy.kill();
        QVERIFY(copy.waitForFinished());
        env.messages.clear();
        shell::Shell shell;
        QVERIFY(shell.start());
        QVERIFY(env.messages.boxes.isEmpty());
    }

    // A database that cannot be read ends the start after one error box:
    // the program does not run on with no company, captions or defaults.
    void unreadableDatabaseEndsTheStart_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "" << "找不到数据库文件";
        QTest::newRow("zero bytes") << "zero" << "不是本软件的数据库文件";
        QTest::newRow("foreign file") << "text" << "密码不正确或不是有效的数据库文件";
    }
    void unreadableDatabaseEndsTheStart()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        Env env;
        QTemporaryDir other;
        if (!file.isEmpty()) {
            QVERIFY(QDir().mkpath(other.filePath(QStringLiteral("Data"))));
            QFile f(other.filePath(QStringLiteral("Data/db.edb")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (file == QLatin1String("text"))
                f.write(QByteArray(4096, 'x'));
        }
        const QByteArray home = qgetenv("TOVANEL_HOME");
        qputenv("TOVANEL_HOME", other.path().toUtf8());
        startEndsWithError(env.messages, message);
        qputenv("TOVANEL_HOME", home);
        if (file.isEmpty())
            QVERIFY(!QFile::exists(other.filePath(QStringLiteral("Data/db.edb"))));   // never created
        else if (file == QLatin1String("zero"))
            QCOMPARE(QFileInfo(other.filePath(QStringLiteral("Data/db.edb"))).size(), 0);
    }

    // A copy ended inside a save leaves a journal that the next start must
    // take back, which writes into the Data folder: where that folder may
    // not be written to, the start-up box names it and says it needs write
    // access. Once it may be written to, the start takes the save back.
    void unfinishedSaveInAReadOnlyFolderNamesTheFolder()
    {
        Env env;
        QTemporaryDir other;
        const QString folder = other.filePath(QStringLiteral("Data"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = dm::databasePath(env.home());
        const QString copied = dm::databasePath(other.path());
        // A save of many rows, caught with its journal while it writes the
        // file (a small cache makes it write before the commit).
        env.conn().exec(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO SUnits (theType, theName, thePro, thePhone, theAdd, Remark, theYS, theYF, thePY, theDel) "
            "SELECT '客户', '单位' || i, '', '', '', replace(hex(zeroblob(100)), '00', '备'), 0, 0, '', '否' FROM n"));
        const int partners = env.count(QStringLiteral("SUnits"));
        env.conn().exec(QStringLiteral("PRAGMA cache_size = 4"));
        {
            db::Transaction save(env.conn());
            env.conn().exec(QStringLiteral("UPDATE SUnits SET theYS = 1, Remark = '改'"));
            env.conn().exec(QStringLiteral("DELETE FROM SUnits WHERE ID % 2 = 0"));
            for (const QString &suffix : {QString(), QStringLiteral("-journal")})
                QVERIFY(QFile::copy(path + suffix, copied + suffix));
        }
        env.conn().exec(QStringLiteral("PRAGMA cache_size = -65536"));
        QFile journal(copied + QStringLiteral("-journal"));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        QCOMPARE(journal.read(8).toHex(), QByteArray("d9d505f920a163d7"));   // a journal still to be taken back
        journal.close();

        const QByteArray home = qgetenv("TOVANEL_HOME");
        qputenv("TOVANEL_HOME", other.path().toUtf8());
        const auto homeBack = qScopeGuard([&] { qputenv("TOVANEL_HOME", home); });
        const auto writable = [&] {
            return QFile::setPermissions(folder,
                                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
        const auto writableBack = qScopeGuard(writable);
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        {
            HeldToPermissions rights;
            QFile probe(folder + QStringLiteral("/probe"));
            if (!rights.held() || probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QSKIP("this process cannot be kept from writing into a folder by its permissions");
            }
            startEndsWithError(env.messages,
                               QStringLiteral("数据库文件夹“%1”需要写入权限").arg(QDir::toNativeSeparators(folder)));
        }

        QVERIFY(writable());
        env.messages.clear();
        rt = RunTime{};
        {
            shell::Shell shell;
            QVERIFY(shell.start());
            QVERIFY(env.messages.boxes.isEmpty());
            db::Query q(frmDM->ADOConnection1);
            q.open(QStringLiteral("SELECT COUNT(*) AS n, SUM(theYS) AS ys FROM SUnits"));
            QCOMPARE(q.field("n").toInt(), partners);
            QCOMPARE(q.field("ys").toDouble(), 0.0);
        }
    }

    void placementRule_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("1024") << 1024 << true;
        QTest::newRow("1366") << 1366 << true;
        QTest::newRow("1367") << 1367 << false;
        QTest::newRow("1920") << 1920 << false;
    }
    void placementRule()
    {
        QFETCH(int, width);
        QFETCH(bool, maximized);
        QCOMPARE(TfrmMain::myMaximizedFor(width), maximized);
    }

    void menuAndToolBarFollowTheMenuTable()
    {
        Env env;
        TfrmMain main;
        const QStringList tops{"文件【&F】", "订单【&O】", "采购【&I】", "生产【&P】", "销售【&O】",
                               "往来【&C】", "调拨【&A】", "报损【&L】", "外发【&O】", "费用【&O】",
                               "报表【&R】", "基础【&B】", "帮助【&H】"};
        QStringList captions;
        for (QAction *a : main.menuBar()->actions())
            captions << a->text();
        QCOMPARE(captions, tops);
        // Every item sits at the index of its code, separators counted.
        for (const menu::TopMenu &top : menu::topMenus())
            for (const menu::Item &item : top.items) {
                if (!top.rightsApply)
                    continue;
                const QString mnum = QString::fromLatin1(item.mnum);
                QAction *a = main.menuItem(mnum.left(2).toInt(), mnum.mid(2).toInt());
                QVERIFY2(a, item.mnum);
                QCOMPARE(a->objectName(), QString::fromLatin1(item.name));
                QCOMPARE(a->isSeparator(), item.kind == menu::Kind::Separator);
                if (!a->isSeparator())
                    QCOMPARE(a->text(), QString::fromUtf8(item.caption));
            }
        QCOMPARE(main.menuItem(2, 4)->objectName(), QStringLiteral("N40"));

        QStringList buttons;
        for (QToolButton *b : main.ToolBar1->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (b->objectName().startsWith(QLatin1String("SpeedButton")))
                buttons << b->text();
        QCOMPARE(buttons, (QStringList{"订单", "采购单", "生产单", "领用单", "完成单", "销售单", "材料录入", "商品录入",
                                       "材料库存", "商品库存", "收款单", "付款单", "费用单", "日报表", "退出"}));
        QCOMPARE(main.StatusPanels[0]->text(), dm::kTitle);
    }

    // A granted separator ("0204") takes its line's height in the menu when
    // it is the first or the last item the user sees.
    void separatorsAtTheEdgeOfAMenuAreDrawn_data()
    {
        QTest::addColumn<QString>("neighbour");
        QTest::addColumn<bool>("separatorFirst");
        QTest::newRow("top edge") << "0205" << true;
        QTest::newRow("bottom edge") << "0203" << false;
    }
    void separatorsAtTheEdgeOfAMenuAreDrawn()
    {
        QFETCH(QString, neighbour);
        QFETCH(bool, separatorFirst);
        Env env;
        TfrmMain main;
        main.myShowItem(QStringLiteral("0204"));
        main.myShowItem(neighbour);
        QMenu *menu = main.topMenu(2);
        QAction *separator = main.menuItem(2, 4);
        QAction *item = main.menuItem(2, neighbour.mid(2).toInt());
        QVERIFY(separator->isSeparator());
        const QRect line = menu->actionGeometry(separator);
        const QRect other = menu->actionGeometry(item);
        QVERIFY(line.height() > 0);
        QVERIFY(other.height() > 0);
        if (separatorFirst)
            QVERIFY(line.bottom() < other.top());
        else
            QVERIFY(line.top() > other.bottom());
        // Hidden items take no room.
        QCOMPARE(menu->actionGeometry(main.menuItem(2, 0)).height(), 0);
    }

    void commandsOpenTheirWindowsOnlyWhenGranted()
    {
        Env env;
        env.conn().exec(QStringLiteral("INSERT INTO SUser (theName, thePass, Remark, theM, theD, theE, theP) "
                                       "VALUES ('clerk', ?, '', '是', '是', '是', '是')"),
                        {pw::hash(QStringLiteral("pw"))});
        const qint64 clerk = env.conn().lastInsertId();
        env.conn().exec(QStringLiteral("INSERT INTO SLevel (UID, MNum) VALUES (?, '0201')"), {clerk});
        app::registerForms();
        forms::add<FakeDialog>(QStringLiteral("TfrmCG_In"));
        forms::add<FakeWindow>(QStringLiteral("TfrmCG_M"));
        g_dialogs = 0;

        TfrmMain main;
        TfrmLogin login;
        QVERIFY(logIn(QStringLiteral("clerk"), QStringLiteral("pw")));
        // 采购单 on the toolbar: its menu item is hidden, so nothing opens.
        main.toolButton(QStringLiteral("SpeedButton1"))->click();
        QCOMPARE(g_dialogs, 0);
        QCOMPARE(main.Image1->subWindowList().size(), 0);

        // 材料采购管理 twice: two maximized windows that free themselves.
        main.menuItem(QStringLiteral("N35"))->trigger();
        main.menuItem(QStringLiteral("N35"))->trigger();
        const auto subs = main.Image1->subWindowList();
        QCOMPARE(subs.size(), 2);
        QVERIFY(subs.at(0)->isMaximized() || subs.at(1)->isMaximized());
        QPointer<QWidget> first = subs.at(0)->widget();
        subs.at(0)->close();
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), testkit::kWaitMs);
        QCOMPARE(main.Image1->subWindowList().size(), 1);

        // Once granted, the same button opens the entry dialog.
        main.menuItem(QStringLiteral("N19"))->setVisible(true);
        main.toolButton(QStringLiteral("SpeedButton1"))->click();
        QCOMPARE(g_dialogs, 1);
        // A command whose window is not wired does nothing.
        const menu::Item unwired{"0299", "未接入", "N999", "TfrmNotWired", menu::Kind::Window, false};
        main.myItemClick(unwired);
        QCOMPARE(main.Image1->subWindowList().size(), 1);
        QCOMPARE(g_dialogs, 1);
    }

    void exitQuestionNoKeepsTheWindows()
    {
        Env env;
        forms::add<FakeWindow>(QStringLiteral("TfrmCG_M"));
        EndCounter end;
        TfrmMain main;
        main.myShow();
        main.menuItem(QStringLiteral("N35"))->setVisible(true);
        main.menuItem(QStringLiteral("N35"))->trigger();
        main.menuItem(QStringLiteral("N35"))->trigger();
        env.messages.clear();
        env.messages.answers = {false};
        main.toolButton(QStringLiteral("SpeedButton12"))->click();   // 退出
        QCOMPARE(env.messages.boxes.size(), 1);
        const ui::Box box = env.messages.boxes.first();
        QCOMPARE(box.kind, ui::BoxKind::Question);
        QCOMPARE(box.caption, QStringLiteral("确认退出"));
        QCOMPARE(box.text, QStringLiteral("确认要退出 Tovanel生产管理软件 吗？  ^_^  "));
        QVERIFY(main.isVisible());
        QCOMPARE(main.Image1->subWindowList().size(), 2);
        QCOMPARE(end.ended, 0);

        env.messages.answers = {true};
        main.menuItem(QStringLiteral("E1"))->trigger();
        QVERIFY(!main.isVisible());
        QCOMPARE(end.ended, 1);
    }

    // Ctrl+F4 closes the active child window, as Ctrl+W does, whichever
    // of its controls has the focus: where the desktop's close key is
    // Ctrl+F4 too (one window closes, not two) and where it is Ctrl+W alone.
    // Plain F4 closes nothing; with no child window left the key does
    // nothing.
    void ctrlF4ClosesTheActiveWindow()
    {
        Env env;
        app::registerForms();
        TfrmMain main;
        main.myShow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        const auto open = [&] { return main.Image1->subWindowList().size(); };
        const auto openWindows = [&](int n) {
            for (int i = 0; i < n; ++i) {
                main.menuItem(QStringLiteral("N76"))->setVisible(true);
                main.menuItem(QStringLiteral("N76"))->trigger();
            }
        };
        const auto closes = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
            QMdiSubWindow *active = main.Image1->activeSubWindow();
            QVERIFY(active);
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus && active->isAncestorOf(focus));
            const QPointer<QWidget> child = active->widget();
            const qsizetype before = open();
            QTest::keyClick(focus, key, mods);
            QTRY_VERIFY_WITH_TIMEOUT(child.isNull(), testkit::kWaitMs);
            QTest::qWait(50);
            QCOMPARE(open(), before - 1);
            QVERIFY(main.isVisible());
        };
        const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);

        // The close key as this desktop has it.
        openWindows(3);
        QCOMPARE(open(), 3);
        closes(Qt::Key_F4, Qt::ControlModifier);
        closes(Qt::Key_W, Qt::ControlModifier);
        closes(Qt::Key_F4, Qt::ControlModifier);

        // A desktop whose close key is Ctrl+W alone: the child windows'
        // close command has no Ctrl+F4.
        openWindows(3);
        for (QMdiSubWindow *sub : main.Image1->subWindowList())
            for (QAction *a : sub->actions()) {
                QList<QKeySequence> keys = a->shortcuts();
                if (keys.removeAll(ctrlF4))
                    a->setShortcuts(keys);
            }
        closes(Qt::Key_F4, Qt::ControlModifier);
        closes(Qt::Key_W, Qt::ControlModifier);
        // Plain F4 leaves the window; Ctrl+F4 with the focus in a date field
        // closes it.
        auto *report = qobject_cast<period::ReportWindow *>(main.Image1->activeSubWindow()->widget());
        QVERIFY(report);
        report->DateTimePicker1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        QCOMPARE(open(), 1);
        closes(Qt::Key_F4, Qt::ControlModifier);

        QTest::keyClick(&main, Qt::Key_F4, Qt::ControlModifier);
        QCOMPARE(open(), 0);
        QVERIFY(main.isVisible());
        QVERIFY(env.messages.boxes.isEmpty());
    }

    void aboutBoxOpensFromTheHelpMenu()
    {
        Env env;
        app::registerForms();
        TfrmMain main;
        QPointer<TfrmAbout> seen;
        QStringList lines;
        QTimer::singleShot(0, [&] {
            seen = frmAbout;
            if (seen) {
                for (QLabel *l : seen->findChildren<QLabel *>())
                    lines << l->text();
                seen->accept();
            }
        });
        main.menuItem(QStringLiteral("N54"))->trigger();
        QVERIFY(seen);
        QCOMPARE(seen->windowTitle(), QStringLiteral("关于"));
        QCOMPARE(seen->parentWidget(), &main);
        QVERIFY(!seen->isVisible());
        for (const QString &t : {QStringLiteral("软件名称："), QStringLiteral("Tovanel生产管理软件"),
                                 QStringLiteral("产品版本："), QStringLiteral("5.9.0.6 单机版"),
                                 QStringLiteral("Halvoric信息科技有限公司")})
            QVERIFY2(lines.contains(t), qPrintable(t));
        // Once closed it is freed, and its form variable turns null.
        QTRY_VERIFY_WITH_TIMEOUT(seen.isNull(), testkit::kWaitMs);
        QVERIFY(frmAbout.isNull());
    }

    // Every dialog a menu click opens is freed when closed: a hundred
    // clicks leave no dialog behind in the main window.
    void closedDialogsAreFreed()
    {
        Env env;
        forms::add<FakeDialog>(QStringLiteral("TfrmCG_In"));
        TfrmMain main;
        main.menuItem(QStringLiteral("N19"))->setVisible(true);
        g_dialogs = 0;
        for (int i = 0; i < 100; ++i)
            main.menuItem(QStringLiteral("N19"))->trigger();
        QCOMPARE(g_dialogs, 100);
        QTRY_COMPARE_WITH_TIMEOUT(main.findChildren<FakeDialog *>().size(), 0, testkit::kWaitMs);
        QVERIFY(!forms::last(QStringLiteral("TfrmCG_In")));

        // A modal form that is a plain window goes the same way.
        forms::add<FakeWindow>(QStringLiteral("TfrmCG_In"));
        main.menuItem(QStringLiteral("N19"))->trigger();
        QPointer<QWidget> window = forms::last(QStringLiteral("TfrmCG_In"));
        QVERIFY(window && window->isVisible());
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), testkit::kWaitMs);
    }

    // An exception a handler lets through is shown in the standard error
    // box, and the program goes on.
    void exceptionPastAHandlerIsShownNotFatal()
    {
        Env env;
        QPushButton button;
        bool lackOfMemory = false;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            if (lackOfMemory)
                throw std::bad_alloc();
            throw std::runtime_error("读取失败");
        });
        env.messages.clear();
        {
            // The exception passes Qt's own frames, which free nothing on the
            // way: neither their events nor their references to the button.
            testkit::LeaksIgnored qtFrames;
            button.show();
            QTest::mouseClick(&button, Qt::LeftButton);
            lackOfMemory = true;
            QTest::mouseClick(&button, Qt::LeftButton);
        }
        QCOMPARE(env.messages.texts(), (QStringList{"读取失败.", "内存不足，操作没有完成."}));
        for (const ui::Box &b : env.messages.boxes)
            QCOMPARE(b.kind, ui::BoxKind::Error);
        QVERIFY(button.isVisible());
    }

    // Qt's own texts are Chinese: the buttons of the standard boxes and the
    // edit menu of a text field.
    void qtOwnTextsAreChinese()
    {
        Env env;
        ui::setMessageSink(nullptr);   // the real boxes
        QStringList buttons;
        auto read = [&](QMessageBox::StandardButton answer) {
            testkit::whenModal<QMessageBox>([&buttons, answer](QMessageBox *box) {
                for (QAbstractButton *b : box->buttons())
                    buttons << b->text();
                box->button(answer)->click();
            });
        };
        read(QMessageBox::Ok);
        ui::info(nullptr, QStringLiteral("材料采购单 保存成功！"));
        read(QMessageBox::No);
        const bool yes = ui::ask(nullptr, QStringLiteral("删除"), QStringLiteral("确认要删除吗？该删除将不可恢复！"));
        ui::setMessageSink(&env.messages);
        QVERIFY(!yes);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"否(&N)", "是(&Y)", "确定"}));

        QLineEdit field;
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList items;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                items << a->text().section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(items, (QStringList{"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"}));
    }

    // The program's own icon is the icon of every window: the application,
    // a list window in the main window's client area (its icon also stands
    // in the menu bar's corner when maximized) and a dialog.
    void everyWindowShowsTheProgramsIcon()
    {
        Env env;
        const QImage own = shell::programIcon().pixmap(32).toImage();
        QVERIFY(!own.isNull());
        QCOMPARE(QApplication::windowIcon().pixmap(32).toImage(), own);
        forms::add<FakeWindow>(QStringLiteral("TfrmCG_M"));
        TfrmMain main;
        main.menuItem(QStringLiteral("N35"))->setVisible(true);
        main.menuItem(QStringLiteral("N35"))->trigger();
        QCOMPARE(main.Image1->subWindowList().size(), 1);
        QCOMPARE(main.Image1->subWindowList().first()->windowIcon().pixmap(32).toImage(), own);
        QCOMPARE(main.windowIcon().pixmap(32).toImage(), own);
        TfrmAbout about(&main);
        QCOMPARE(about.windowIcon().pixmap(32).toImage(), own);
    }

    void lookupListsAreSharedAndKeepTheirChoice()
    {
        Env env;
        env.conn().exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('一号库', ''), ('二号库', '')"));
        QComboBox from, to, other;
        dm::DBComSW_CL(&from);
        dm::DBComSW_CL(&to);
        QCOMPARE(dm::lookupValue(&from), QString());   // starts without a choice
        QVERIFY(dm::lookupNames(dm::Lookup::SW_CL).contains(QStringLiteral("一号库")));
        dm::setLookupValue(&from, QStringLiteral("一号库"));
        dm::setLookupValue(&to, QStringLiteral("二号库"));
        QCOMPARE(dm::lookupValue(&from), QStringLiteral("一号库"));
        QCOMPARE(dm::lookupValue(&to), QStringLiteral("二号库"));
        dm::setLookupValue(&to, QStringLiteral("不存在"));
        QCOMPARE(dm::lookupValue(&to), QString());
        dm::setLookupValue(&to, QStringLiteral("二号库"));

        // A name added later shows in open lists once some form binds the list.
        env.conn().exec(QStringLiteral("INSERT INTO SW_CL (theName, Remark) VALUES ('三号库', '')"));
        QCOMPARE(from.findText(QStringLiteral("三号库")), -1);
        dm::DBComSW_CL(&other);
        QVERIFY(from.findText(QStringLiteral("三号库")) >= 0);
        QCOMPARE(dm::lookupValue(&from), QStringLiteral("一号库"));
        QCOMPARE(dm::lookupValue(&to), QStringLiteral("二号库"));

        // Operation names of a flow log, each once.
        QComboBox ops;
        dm::DBComCLType(&ops);
        QCOMPARE(ops.count(), 0);
        ledger::SCL_List(env.conn(), QStringLiteral("材料采购单"), QStringLiteral("CG1"), QStringLiteral("一号库"), 1, 1, 0, 1);
        ledger::SCL_List(env.conn(), QStringLiteral("材料采购单"), QStringLiteral("CG2"), QStringLiteral("一号库"), 1, 1, 0, 1);
        ledger::SCL_List(env.conn(), QStringLiteral("材料采购删除"), QStringLiteral("CG1"), QStringLiteral("一号库"), 1, 0, 1, 1);
        dm::DBComCLType(&ops);
        QCOMPARE(ops.count(), 2);

        // A failing statement reaches the caller; the combo box gets no list.
        env.conn().exec(QStringLiteral("DROP TABLE SOType"));
        QComboBox expense;
        QVERIFY(!ui::guarded(nullptr, [&] { dm::DBComOType(&expense); }));
        QCOMPARE(env.messages.last().isEmpty(), false);
        QCOMPARE(expense.count(), 0);
    }

    // Every calendar starts the week on Monday whatever the machine's
    // locale, here an English one, which starts it on Sunday: the calendar
    // that each date picker of an entry form, of a list's filter panel and
    // of the login pops up.
    void calendarsStartTheWeekOnMonday_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("entry form") << "TfrmCG_In";
        QTest::newRow("filter panel of a list") << "TfrmCG_M";
        QTest::newRow("login") << "TfrmLogin";
    }
    void calendarsStartTheWeekOnMonday()
    {
        QFETCH(QString, window);
        Env env;
        app::registerForms();   // the real windows, not the stand-ins of the tests above
        const QLocale before;
        const auto localeBack = qScopeGuard([&] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(QLocale().firstDayOfWeek(), Qt::Sunday);
        std::unique_ptr<QWidget> w;
        if (window == QLatin1String("TfrmLogin"))
            w = std::make_unique<TfrmLogin>();
        else
            w.reset(forms::create(window, nullptr));
        QVERIFY(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->resize(1000, 700);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QList<QDateEdit *> pickers = w->findChildren<QDateEdit *>();
        QVERIFY(!pickers.isEmpty());
        for (QDateEdit *picker : pickers) {
            const QString name = picker->objectName();
            QVERIFY2(picker->isVisible(), qPrintable(name));
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 6, picker->height() / 2));
            QCalendarWidget *calendar = picker->calendarWidget();
            QVERIFY2(calendar, qPrintable(name));
            QTRY_VERIFY2_WITH_TIMEOUT(calendar->isVisible(), qPrintable(name), testkit::kWaitMs);
            QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
            auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
            QVERIFY(days);
            const int columns = days->model()->columnCount();
            QCOMPARE(days->model()->index(0, columns - 7).data().toString(), QStringLiteral("周一"));
            QCOMPARE(days->model()->index(0, columns - 1).data().toString(), QStringLiteral("周日"));
            QTest::keyClick(days, Qt::Key_Escape);
            QTRY_VERIFY2_WITH_TIMEOUT(!calendar->isVisible(), qPrintable(name), testkit::kWaitMs);
        }
    }
};

// The program's own application object, so that what reaches it past a
// window's handler is seen as the program would see it.
int main(int argc, char *argv[])
{
    shell::Application application(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TestShell test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_shell.moc"
