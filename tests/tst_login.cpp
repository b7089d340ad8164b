// Login dialog: refusals, the rights and menu items a login grants, the work
// date, the remembered user name and the end of the program.
#include "tests/testkit.h"

#include "platform/password.h"
#include "shell/datamodule/lookups.h"
#include "shell/endprogram.h"
#include "shell/frmlogin.h"
#include "shell/frmmain.h"
#include "shell/schema/menu.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using testkit::Env;

namespace {

// Inserts one SUser row whose four right columns all receive the same value, then one SLevel row
// per menu code tied to the new id, and returns that id; an empty list gives a user who holds no
// menu codes at all.
qint64 addUser(Env &env, const QString &name, const QString &password, const QStringList &mnums,
               const QString &rights = QStringLiteral("否"))
{
    env.conn().exec(QStringLiteral("INSERT INTO SUser (theName, thePass, Remark, theM, theD, theE, theP) "
                                   "VALUES (?, ?, '', ?, ?, ?, ?)"),
                    {name, pw::hash(password), rights, rights, rights, rights});
    // Read before the SLevel inserts, because each of those inserts would replace the connection's
    // last insert id.
    const qint64 id = env.conn().lastInsertId();
    for (const QString &m : mnums)
        env.conn().exec(QStringLiteral("INSERT INTO SLevel (UID, MNum) VALUES (?, ?)"), {id, m});
    return id;
}

// Visible items of a top menu, by caption ("-" for a visible separator).
QStringList visibleItems(TfrmMain &main, int top)
{
    QStringList out;
    // Hidden actions are skipped, so the list holds only what a login made visible, in menu order.
    for (QAction *a : main.topMenu(top)->actions())
        if (a->isVisible())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

// Scans the thirteen top menus, indices 0 to 12; every login in these tests leaves at least 0 and
// 12 visible.
QList<int> visibleTops(TfrmMain &main)
{
    QList<int> out;
    for (int i = 0; i < 13; ++i)
        if (main.topMenu(i)->menuAction()->isVisible())
            out << i;
    return out;
}

// Members are built in order, main before login, and destroyed in reverse; ended counts calls to
// the end-program handler.
struct Windows {
    TfrmMain main;
    TfrmLogin login;
    int ended = 0;
    Windows()
    {
        // Replaces the real end of the program with a counter, so a test can see the call without
        // the process quitting.
        shell::setEndProgramHandler([this] { ++ended; });
        login.show();
    }
    // Cleared so that nothing later calls a lambda that captured this destroyed object.
    ~Windows() { shell::setEndProgramHandler(nullptr); }
    // Fills the three inputs and calls the OK handler directly, returning its result; the default
    // date 2024-01-05 lies inside the accepted 2000 to 2099 range.
    bool logIn(const QString &name, const QString &password, const QDate &date = QDate(2024, 1, 5))
    {
        dm::setLookupValue(login.DBLookupComboBox1, name);
        login.Edit1->setText(password);
        login.DateTimePicker1->setDate(date);
        return login.BitBtn1Click();
    }
};

} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void adminSeesEveryItemAndGetsHisRightsAndDate()
    {
        Env env;
        env.messages.clear();
        Windows w;
        QVERIFY(!w.main.isVisible());
        QCOMPARE(w.login.windowTitle(), QStringLiteral("软件登录"));
        // A fresh Env lists exactly one user in the lookup.
        QCOMPARE(dm::lookupNames(dm::Lookup::User), QStringList{QStringLiteral("管理员")});

        // The built-in user logs in with an empty password.
        QVERIFY(w.logIn(QStringLiteral("管理员"), QString(), QDate(2023, 12, 31)));
        QVERIFY(env.messages.boxes.isEmpty());
        QVERIFY(w.main.isVisible());
        QVERIFY(!w.login.isVisible());
        QCOMPARE(rt.theUserName, QStringLiteral("管理员"));
        QCOMPARE(rt.theUserID, QStringLiteral("1"));
        // The work date is kept as text in yyyy-MM-dd form, here from the date picked, not from
        // today.
        QCOMPARE(rt.theWorkDate, QStringLiteral("2023-12-31"));
        QCOMPARE(rt.theUserP, QStringLiteral("是"));
        QVERIFY(rt.mayModify() && rt.mayDelete() && rt.mayExport() && rt.mayPrint());
        QCOMPARE(w.main.StatusPanels[1]->text(), QStringLiteral("营业日期："));
        QCOMPARE(w.main.StatusPanels[2]->text(), QStringLiteral("2023-12-31"));
        QCOMPARE(w.main.StatusPanels[3]->text(), QStringLiteral("当前登录用户："));
        QCOMPARE(w.main.StatusPanels[4]->text(), QStringLiteral("管理员"));

        // Counts over tops 0 to 11 only; top 12 is checked apart at 115. 184 visible actions with
        // 34 separators means 150 real items.
        int items = 0, separators = 0;
        for (int top = 0; top < 12; ++top)
            for (QAction *a : w.main.topMenu(top)->actions())
                if (a->isVisible()) {
                    ++items;
                    separators += a->isSeparator();
                }
        QCOMPARE(items, 184);
        QCOMPARE(separators, 34);
        QCOMPARE(visibleTops(w.main).size(), 13);
        QCOMPARE(visibleItems(w.main, 12), QStringList{QStringLiteral("关于")});
        // The offscreen screen is narrower than 1367 pixels.
        QVERIFY(w.main.isMaximized());
    }

    // Each row gives the granted codes, the top indices expected visible, which top to inspect and
    // that top's visible captions.
    void menuItemsFollowTheGrantedCodes_data()
    {
        QTest::addColumn<QStringList>("granted");
        QTest::addColumn<QList<int>>("tops");
        QTest::addColumn<int>("top");
        QTest::addColumn<QStringList>("items");
        // With no codes, tops 0 and 12 still show, and top 0 shows one item only.
        QTest::newRow("nothing") << QStringList{} << QList<int>{0, 12} << 0 << QStringList{QStringLiteral("退出")};
        QTest::newRow("0200") << QStringList{QStringLiteral("0200")} << QList<int>{0, 2, 12} << 2
                              << QStringList{QStringLiteral("材料采购单")};
        // Granting 0203 and 0204 makes a separator visible after the item in top 2.
        QTest::newRow("separator") << QStringList{QStringLiteral("0203"), QStringLiteral("0204")}
                                   << QList<int>{0, 2, 12} << 2
                                   << QStringList{QStringLiteral("材料采购明细"), QStringLiteral("-")};
        // Code 0009 adds an item to top 0 ahead of the one always shown, while no other top opens.
        QTest::newRow("file") << QStringList{QStringLiteral("0009")} << QList<int>{0, 12} << 0
                              << QStringList{QStringLiteral("修改密码"), QStringLiteral("退出")};
    }
    void menuItemsFollowTheGrantedCodes()
    {
        QFETCH(QStringList, granted);
        QFETCH(QList<int>, tops);
        QFETCH(int, top);
        QFETCH(QStringList, items);
        Env env;
        addUser(env, QStringLiteral("clerk"), QStringLiteral("pw"), granted);
        Windows w;
        QVERIFY(w.logIn(QStringLiteral("clerk"), QStringLiteral("pw")));
        QCOMPARE(visibleTops(w.main), tops);
        QCOMPARE(visibleItems(w.main, top), items);
        // The clerk carries addUser's default rights, so print and delete stay refused.
        QCOMPARE(rt.theUserP, QStringLiteral("否"));
        QVERIFY(!rt.mayPrint() && !rt.mayDelete());
    }

    void refusedLogins_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no name") << QString() << QString() << QStringLiteral("用户名 不能为空！")
                                 << QStringLiteral("DBLookupComboBox1");
        QTest::newRow("wrong password") << QStringLiteral("管理员") << QStringLiteral("x")
                                        << QStringLiteral("密码错误，请重新录入！") << QStringLiteral("Edit1");
        // An empty password fails for clerk while it passes for the built-in user, so the check
        // uses the chosen user's own hash.
        QTest::newRow("other user's password") << QStringLiteral("clerk") << QString()
                                               << QStringLiteral("密码错误，请重新录入！") << QStringLiteral("Edit1");
    }
    void refusedLogins()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Env env;
        addUser(env, QStringLiteral("clerk"), QStringLiteral("secret"), {QStringLiteral("0200")});
        // Cleared so that 182 proves the refused login left no user name behind.
        rt.theUserName.clear();
        env.messages.clear();
        Windows w;
        // Activating the dialog lets focusWidget report where the refusal sent focus.
        QApplication::setActiveWindow(&w.login);
        QVERIFY(!w.logIn(name, password));
        QCOMPARE(env.messages.texts(), QStringList{message});
        QCOMPARE(env.messages.boxes.first().caption, dm::kTitle);
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), focus);
        QVERIFY(w.login.isVisible());
        QVERIFY(!w.main.isVisible());
        QVERIFY(rt.theUserName.isEmpty());
        // The menus stay at the state a login with no codes would give.
        QCOMPARE(visibleTops(w.main), (QList<int>{0, 12}));
        // A refused login writes no remembered-user file.
        QVERIFY(!QFile::exists(TfrmLogin::iniPath()));
    }

    // Document numbers carry the year in two digits: a work date of another
    // century would take the numbers of this one's documents.
    void workDateOfAnotherCenturyIsRefused_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("accepted");
        // 1999-12-31 and 2100-01-01 sit one day outside each bound; 2000-01-01 and 2099-12-31 are
        // the bounds themselves and pass.
        QTest::newRow("a hundred years on") << QDate(2124, 1, 5) << false;
        QTest::newRow("1999-12-31") << QDate(1999, 12, 31) << false;
        QTest::newRow("2000-01-01") << QDate(2000, 1, 1) << true;
        QTest::newRow("2099-12-31") << QDate(2099, 12, 31) << true;
        QTest::newRow("2100-01-01") << QDate(2100, 1, 1) << false;
    }
    void workDateOfAnotherCenturyIsRefused()
    {
        QFETCH(QDate, date);
        QFETCH(bool, accepted);
        Env env;
        rt.theWorkDate.clear();
        env.messages.clear();
        Windows w;
        QApplication::setActiveWindow(&w.login);
        QCOMPARE(w.logIn(QStringLiteral("管理员"), QString(), date), accepted);
        if (accepted) {
            QVERIFY(env.messages.boxes.isEmpty());
            QCOMPARE(rt.theWorkDate, date.toString(QStringLiteral("yyyy-MM-dd")));
            return;
        }
        QCOMPARE(env.messages.texts(),
                 QStringList{QStringLiteral("营业日期 必须在 2000-01-01 至 2099-12-31 之间，请重新选择！")});
        // A date refusal is an Information box, unlike the Error box at 278.
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Information);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.login.DateTimePicker1));
        // Cleared at 204, so an empty value shows the refused date was never stored.
        QVERIFY(rt.theWorkDate.isEmpty());
        QVERIFY(w.login.isVisible() && !w.main.isVisible());
    }

    // Thirteen ASCII letters keep twelve; seven CJK characters keep six, so each of those counts
    // as two toward the limit of twelve.
    void passwordTakesTwelveBytes()
    {
        Env env;
        Windows w;
        QTest::keyClicks(w.login.Edit1, QStringLiteral("abcdefghijklm"));
        QCOMPARE(w.login.Edit1->text(), QStringLiteral("abcdefghijkl"));
        w.login.Edit1->clear();
        // Each character is sent as a key event carrying its text, since these characters have no
        // key code of their own.
        for (QChar c : QStringLiteral("密码密码密码密"))
            QTest::sendKeyEvent(QTest::Click, w.login.Edit1, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCOMPARE(w.login.Edit1->text(), QStringLiteral("密码密码密码"));
        QCOMPARE(w.login.Edit1->echoMode(), QLineEdit::Password);
    }

    void rememberedUserIsPreselected()
    {
        Env env;
        addUser(env, QStringLiteral("clerk"), QStringLiteral("pw"), {});
        {
            // The inner scope destroys the windows before the file is read back.
            Windows w;
            QVERIFY(w.logIn(QStringLiteral("clerk"), QStringLiteral("pw")));
        }
        // After a successful login the user name is stored under Default/Text in the file at
        // iniPath.
        QSettings ini(TfrmLogin::iniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Default/Text")).toString(), QStringLiteral("clerk"));
        {
            Windows w;
            QCOMPARE(dm::lookupValue(w.login.DBLookupComboBox1), QStringLiteral("clerk"));
            QApplication::setActiveWindow(&w.login);
            QVERIFY(QTest::qWaitForWindowActive(&w.login));
            // With a user already chosen, focus starts in the password field.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.login.Edit1));
            // The picker starts at today, not at the 2024-01-05 used by the earlier login.
            QCOMPARE(w.login.DateTimePicker1->date(), QDate::currentDate());
        }
        // Once the remembered name matches no user, the combo starts empty instead of failing.
        env.conn().exec(QStringLiteral("DELETE FROM SUser WHERE theName = 'clerk'"));
        Windows w;
        QVERIFY(dm::lookupValue(w.login.DBLookupComboBox1).isEmpty());
    }

    void unwritableIniDoesNotFailTheLogin()
    {
        Env env;
        // A folder at the file's path makes writing the file impossible.
        QVERIFY(QDir().mkpath(TfrmLogin::iniPath()));   // a folder where the file should be
        env.messages.clear();
        Windows w;
        QVERIFY(w.logIn(QStringLiteral("管理员"), QString()));
        QVERIFY(env.messages.boxes.isEmpty());
        QVERIFY(w.main.isVisible());
        // Removes the folder again, so the path is left as it was before this test.
        QVERIFY(QDir(TfrmLogin::iniPath()).removeRecursively());
    }

    void badMenuCodeStopsTheLogin()
    {
        Env env;
        // 0299 is granted next to a valid 0200; the whole login is refused with one Error box
        // naming 0299, and the main window stays hidden.
        addUser(env, QStringLiteral("clerk"), QStringLiteral("pw"), {QStringLiteral("0200"), QStringLiteral("0299")});
        env.messages.clear();
        Windows w;
        QVERIFY(!w.logIn(QStringLiteral("clerk"), QStringLiteral("pw")));
        QCOMPARE(env.messages.boxes.size(), 1);
        QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Error);
        QVERIFY(env.messages.last().contains(QStringLiteral("0299")));
        QVERIFY(w.login.isVisible());
        QVERIFY(!w.main.isVisible());
    }

    void closingTheLoginEndsTheProgram()
    {
        Env env;
        {
            Windows w;
            // The cancel button counts one end of the program and hides the dialog.
            QTest::mouseClick(w.login.BitBtn2, Qt::LeftButton);
            QCOMPARE(w.ended, 1);
            QVERIFY(!w.login.isVisible());
        }
        {
            Windows w;   // Escape closes it the same way
            // A fresh Windows resets the count, so 1 here comes from Escape alone.
            QTest::keyClick(&w.login, Qt::Key_Escape);
            QCOMPARE(w.ended, 1);
        }
        // A successful login hides the dialog without calling the end handler.
        Windows w;   // a successful login hides it without ending anything
        QVERIFY(w.logIn(QStringLiteral("管理员"), QString()));
        QCOMPARE(w.ended, 0);
    }
};

// QTEST_MAIN creates the application and runs each private slot, feeding each _data row to its
// test; the moc include is needed because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
