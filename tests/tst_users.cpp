// Users, their rights and the password change.
#include "tests/testkit.h"

#include "platform/password.h"
#include "platform/tablemodel.h"
#include "shell/endprogram.h"
#include "shell/frmcpass.h"
#include "shell/frmlevel.h"
#include "shell/frmuser.h"
#include "shell/users.h"

#include <sqlcipher/sqlite3.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using testkit::Env;

namespace {

// Inserts a user straight into SUser, bypassing the form, with the given password hashed and theM,
// theD, theE and theP all set to '否'. It returns the new row's id so tests can attach SLevel rows
// to it.
qint64 addUser(Env &env, const QString &name, const QString &password = QStringLiteral("pw"))
{
    env.conn().exec(QStringLiteral("INSERT INTO SUser (theName, thePass, Remark, theM, theD, theE, theP) "
                                   "VALUES (?, ?, '', '否', '否', '否', '否')"),
                    {name, pw::hash(password)});
    return env.conn().lastInsertId();
}

// Scans the user grid for the row whose 用户名 column equals name and returns -1 when there is none;
// callers pass the result straight to setCurrentRow.
int rowOf(TfrmUser &form, const QString &name)
{
    for (int r = 0; r < form.ADOQuery1->rowCount(); ++r)
        if (form.ADOQuery1->text(r, QStringLiteral("用户名")) == name)
            return r;
    return -1;
}

// Returns the MNum codes stored for uid, sorted, so comparisons with lists such as {"0200",
// "1035"} do not depend on insert order; an unknown uid gives an empty list.
QStringList levels(Env &env, qint64 uid)
{
    db::Query q(env.conn());
    q.open(QStringLiteral("SELECT MNum FROM SLevel WHERE UID = ? ORDER BY MNum"), {uid});
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field(QStringLiteral("MNum"));
    return out;
}

// Opens the rights of `name` through the user list's popup command and runs
// `body` on the open rights form.
void withRights(TfrmUser &users, const QString &name, const std::function<void(TfrmLevel &)> &body)
{
    // The row must be current before L1Click, because the rights form opens for the selected user.
    users.setCurrentRow(rowOf(users, name));
    bool ran = false;
    // L1Click shows the rights form modally and only returns once it closes, so body cannot run
    // after the call. A zero-delay timer fires inside the modal event loop instead, and capturing
    // by reference is fine because the lambda has run by the time L1Click returns.
    QTimer::singleShot(0, [&] {
        auto *level = qobject_cast<TfrmLevel *>(QApplication::activeModalWidget());
        // On failure QVERIFY returns from the lambda only, leaving ran false so the check after
        // L1Click fails too.
        QVERIFY(level);
        ran = true;
        body(*level);
        // A successful save already hides the form; a refused one leaves it open, so it is closed
        // here to end L1Click's modal loop.
        if (level->isVisible())
            level->close();
    });
    users.L1Click();
    // Catches the case where the timer never fired inside the modal loop.
    QVERIFY(ran);
}

// A message sink that, each time a box is shown, writes through a second
// connection on the same file with a short wait: the write only succeeds
// when no transaction of the program holds the file.
struct LockProbe : testkit::MessageRecorder {
    // Must be set before the probe is installed as sink, because shown dereferences it.
    Env *env = nullptr;
    // wrote and depths each get one entry per box shown, in order, so a test can compare them with
    // a one-element list.
    QList<bool> wrote;
    QList<int> depths;
    void shown(const ui::Box &box) override
    {
        MessageRecorder::shown(box);
        // Records how many transactions the program's connection holds open at the moment the box
        // appears; refusals expect 0.
        depths << env->conn().transactionDepth();
        db::Connection other;
        other.setDatabase(dm::databasePath(env->home()), dm::databaseKey(env->home()));
        try {
            // The 200 ms busy timeout makes a locked file fail quickly with db::Error instead of
            // blocking the test. Rows are named w0, w1 and so on after the number of writes so
            // far.
            sqlite3_busy_timeout(other.handle(), 200);
            other.exec(QStringLiteral("INSERT INTO SWorker (theName, Remark) VALUES (?, '')"),
                       {QStringLiteral("w%1").arg(wrote.size())});
            wrote << true;
        } catch (const db::Error &) {
            wrote << false;
        }
    }
};

// For its lifetime, replaces the program-ending handler with a counter, so a password change can
// be checked for ending the program without exiting. The destructor resets the handler to nullptr
// so later tests are not affected.
struct EndCounter {
    int ended = 0;
    EndCounter() { shell::setEndProgramHandler([this] { ++ended; }); }
    ~EndCounter() { shell::setEndProgramHandler(nullptr); }
};

} // namespace

class TestUsers : public QObject {
    Q_OBJECT
private slots:
    void addingUsers()
    {
        Env env;
        TfrmUser form;
        QCOMPARE(form.windowTitle(), QStringLiteral("用户设置"));
        QCOMPARE(form.Label3->text(), QStringLiteral("新增的用户初始密码为：480917"));
        // The list never shows a password.
        QCOMPARE(form.ADOQuery1->columns(),
                 (QStringList{"用户名", "备注", "修改", "删除", "导出", "打印", "ID"}));
        // ID is the seventh of the seven columns (index 6), kept in the model but hidden in the
        // grid.
        QVERIFY(form.DBGrid1->isColumnHidden(6));

        env.messages.clear();
        // First click with an empty name, second with the seeded 管理员. Both are refused with their
        // own message and the table keeps its single seeded row.
        form.BitBtn1Click();
        form.Edit1->setText(QStringLiteral("管理员"));
        form.BitBtn1Click();
        QCOMPARE(env.messages.texts(), (QStringList{"用户名 不能为空！", "用户名 已存在，请重新录入！"}));
        QCOMPARE(env.count(QStringLiteral("SUser")), 1);

        env.messages.clear();
        form.Edit1->setText(QStringLiteral("张三"));
        form.Edit2->setText(QStringLiteral("仓库"));
        form.BitBtn1Click();
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("用户名 保存成功！")});
        // A successful save clears both edits for the next entry.
        QVERIFY(form.Edit1->text().isEmpty() && form.Edit2->text().isEmpty());
        QVERIFY(rowOf(form, QStringLiteral("张三")) >= 0);
        db::Query q(env.conn());
        q.open(QStringLiteral("SELECT ID, thePass, Remark, theM, theD, theE, theP FROM SUser WHERE theName = '张三'"));
        QVERIFY(pw::verify(q.field(QStringLiteral("thePass")), QStringLiteral("480917")));
        // The stored value is a hash that verifies against 480917, not the plain text itself.
        QVERIFY(q.field(QStringLiteral("thePass")) != QStringLiteral("480917"));
        QCOMPARE(q.field(QStringLiteral("Remark")), QStringLiteral("仓库"));
        for (const char *f : {"theM", "theD", "theE", "theP"})
            QCOMPARE(q.field(QString::fromLatin1(f)), QStringLiteral("否"));
        // A new user starts with no SLevel rows at all.
        QVERIFY(levels(env, q.value(QStringLiteral("ID")).toLongLong()).isEmpty());
        // Names compare as the database compares them.
        form.Edit1->setText(QStringLiteral("ZHANG"));
        form.BitBtn1Click();
        // Cleared after ZHANG is saved so that last() reflects only the attempt with zhang.
        env.messages.clear();
        form.Edit1->setText(QStringLiteral("zhang"));
        form.BitBtn1Click();
        QCOMPARE(env.messages.last(), QStringLiteral("用户名 已存在，请重新录入！"));
    }

    void initialPasswordIsASetting()
    {
        Env env;
        // Set before the form is built, because the label already shows the value, and kept set
        // through the click. It is unset afterwards so other tests see the default again.
        qputenv("TOVANEL_INITIAL_PASSWORD", "135790");
        TfrmUser form;
        QCOMPARE(form.Label3->text(), QStringLiteral("新增的用户初始密码为：135790"));
        form.Edit1->setText(QStringLiteral("lisi"));
        form.BitBtn1Click();
        qunsetenv("TOVANEL_INITIAL_PASSWORD");
        QVERIFY(pw::verify(env.scalar(QStringLiteral("SELECT thePass FROM SUser WHERE theName = 'lisi'")),
                           QStringLiteral("135790")));
    }

    void deletingUsers()
    {
        Env env;
        const qint64 clerk = addUser(env, QStringLiteral("clerk"));
        // Two rights for clerk, used below to show that deleting him removes his SLevel rows as
        // well.
        env.conn().exec(QStringLiteral("INSERT INTO SLevel (UID, MNum) VALUES (?, '0200'), (?, '0201')"), {clerk, clerk});
        TfrmUser form;
        env.messages.clear();

        // Himself, whatever his rights.
        form.setCurrentRow(rowOf(form, QStringLiteral("管理员")));
        form.D1Click();
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("不能删除当前登录的用户！")});
        // Without the delete right nothing happens, without a message.
        env.messages.clear();
        rt.theUserD = QStringLiteral("否");
        form.setCurrentRow(rowOf(form, QStringLiteral("clerk")));
        form.D1Click();
        QVERIFY(env.messages.boxes.isEmpty());
        // An empty right allows it; No keeps the user.
        rt.theUserD.clear();
        // answers feeds the confirmation box in order; false stands for No.
        env.messages.answers = {false};
        form.D1Click();
        QCOMPARE(env.messages.boxes.size(), 1);
        QCOMPARE(env.messages.boxes.first().caption, QStringLiteral("删除"));
        QCOMPARE(env.messages.last(), QStringLiteral("确认要删除吗？该删除将不可恢复！"));
        QCOMPARE(env.count(QStringLiteral("SUser")), 2);
        // Yes removes him and his rights.
        env.messages.answers = {true};
        form.D1Click();
        QCOMPARE(env.count(QStringLiteral("SUser")), 1);
        QVERIFY(levels(env, clerk).isEmpty());
        // The grid is reloaded after the delete and holds only the row with ID 1.
        QCOMPARE(form.ADOQuery1->rowCount(), 1);
        QCOMPARE(env.count(QStringLiteral("SUser"), QStringLiteral("ID = 1")), 1);
    }

    void rightsRoundTrip()
    {
        Env env;
        const qint64 clerk = addUser(env, QStringLiteral("clerk"));
        // One right, 0204, so exactly one list item should start ticked.
        env.conn().exec(QStringLiteral("INSERT INTO SLevel (UID, MNum) VALUES (?, '0204')"), {clerk});
        TfrmUser users;
        env.messages.clear();

        withRights(users, QStringLiteral("clerk"), [&](TfrmLevel &level) {
            QCOMPARE(level.windowTitle(), QStringLiteral("clerk 的权限设置"));
            QCOMPARE(level.GroupBox1->title(), QStringLiteral("clerk 的权限设置"));
            // The list has 184 items, labelled as a code, then &, then a title.
            QCOMPARE(level.CheckListBox1->count(), 184);
            QCOMPARE(level.CheckListBox1->item(0)->text(), QStringLiteral("0000&单位信息"));
            QList<int> ticked;
            for (int i = 0; i < level.CheckListBox1->count(); ++i)
                if (level.CheckListBox1->item(i)->checkState() == Qt::Checked)
                    ticked << i;
            QCOMPARE(ticked.size(), 1);
            QCOMPARE(level.CheckListBox1->item(ticked.first())->text(), QStringLiteral("0204&-"));
            // CheckBox2 and CheckBox5 start unchecked because all four flag columns of clerk are
            // 否.
            QVERIFY(!level.CheckBox2->isChecked() && !level.CheckBox5->isChecked());

            level.CheckListBox1->item(ticked.first())->setCheckState(Qt::Unchecked);
            for (int i = 0; i < level.CheckListBox1->count(); ++i)
                if (level.CheckListBox1->item(i)->text().startsWith(QLatin1String("0200")) ||
                    level.CheckListBox1->item(i)->text().startsWith(QLatin1String("1035")))
                    level.CheckListBox1->item(i)->setCheckState(Qt::Checked);
            level.CheckBox3->setChecked(true);
            level.CheckBox5->setChecked(true);
            // BitBtn1Click returns true on a successful save and hides the form.
            QVERIFY(level.BitBtn1Click());
            QVERIFY(!level.isVisible());
        });
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("clerk 的权限设置 保存成功！")});
        QCOMPARE(levels(env, clerk), (QStringList{"0200", "1035"}));
        // The four flags are concatenated in column order. Ticking only CheckBox3 and CheckBox5
        // yields 否是否是, which ties CheckBox2 to CheckBox5 to theM, theD, theE and theP in turn.
        QCOMPARE(env.scalar(QStringLiteral("SELECT theM || theD || theE || theP FROM SUser WHERE ID = ?"), {clerk}),
                 QStringLiteral("否是否是"));
        // The user list shows the new rights at once.
        QCOMPARE(users.ADOQuery1->text(rowOf(users, QStringLiteral("clerk")), QStringLiteral("删除")),
                 QStringLiteral("是"));

        // Reopened, the form shows what was saved; 全选 ticks and clears all.
        withRights(users, QStringLiteral("clerk"), [&](TfrmLevel &level) {
            int ticked = 0;
            for (int i = 0; i < level.CheckListBox1->count(); ++i)
                ticked += level.CheckListBox1->item(i)->checkState() == Qt::Checked;
            QCOMPARE(ticked, 2);
            QVERIFY(level.CheckBox3->isChecked() && level.CheckBox5->isChecked() && !level.CheckBox2->isChecked());
            // CheckBox1 (全选) ticks or clears all list items together with CheckBox2 to CheckBox5.
            // The third click leaves everything ticked, so all 184 codes are saved.
            level.CheckBox1->click();
            for (int i = 0; i < level.CheckListBox1->count(); ++i)
                QCOMPARE(level.CheckListBox1->item(i)->checkState(), Qt::Checked);
            QVERIFY(level.CheckBox2->isChecked() && level.CheckBox4->isChecked());
            level.CheckBox1->click();
            for (int i = 0; i < level.CheckListBox1->count(); ++i)
                QCOMPARE(level.CheckListBox1->item(i)->checkState(), Qt::Unchecked);
            QVERIFY(!level.CheckBox3->isChecked() && !level.CheckBox5->isChecked());
            level.CheckBox1->click();
            QVERIFY(level.BitBtn1Click());
        });
        // Each ticked list item becomes one SLevel row.
        QCOMPARE(levels(env, clerk).size(), 184);
    }

    void rightsSaveIsAllOrNothing()
    {
        Env env;
        const qint64 clerk = addUser(env, QStringLiteral("clerk"));
        env.conn().exec(QStringLiteral("INSERT INTO SLevel (UID, MNum) VALUES (?, '0200')"), {clerk});
        TfrmUser users;
        withRights(users, QStringLiteral("clerk"), [&](TfrmLevel &level) {
            // Everything is ticked before the user disappears, so any partial save would show up
            // as extra rows.
            level.CheckBox1->click();
            // The user is removed meanwhile: he is named, and nothing of
            // the save may stay.
            env.conn().exec(QStringLiteral("DELETE FROM SUser WHERE ID = ?"), {clerk});
            env.messages.clear();
            // The save is refused and returns false. The form stays open and the message is an
            // Information box.
            QVERIFY(!level.BitBtn1Click());
            QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("用户名 clerk 已删除！")});
            QCOMPARE(env.messages.boxes.first().kind, ui::BoxKind::Information);
            QVERIFY(level.isVisible());
        });
        // Only the old 0200 row remains: the old rights were not removed and none of the new ones
        // were added.
        QCOMPARE(levels(env, clerk), QStringList{QStringLiteral("0200")});
    }

    void onlyAUserWithTheUserSettingsRightChangesUsers()
    {
        Env env;
        const qint64 clerk = addUser(env, QStringLiteral("clerk"));
        TfrmUser users;
        // The logged-in administrator lost 用户设置 since his login.
        env.conn().exec(QStringLiteral("DELETE FROM SLevel WHERE UID = 1 AND MNum = '0006'"));
        env.messages.clear();
        users.Edit1->setText(QStringLiteral("wangwu"));
        users.BitBtn1Click();
        QCOMPARE(env.count(QStringLiteral("SUser"), QStringLiteral("theName = 'wangwu'")), 0);
        users.setCurrentRow(rowOf(users, QStringLiteral("clerk")));
        users.D1Click();
        QCOMPARE(env.count(QStringLiteral("SUser"), QStringLiteral("ID = ?"), {clerk}), 1);
        withRights(users, QStringLiteral("clerk"), [&](TfrmLevel &level) {
            level.CheckBox1->click();
            QVERIFY(!level.BitBtn1Click());
        });
        QVERIFY(levels(env, clerk).isEmpty());
        QVERIFY(env.messages.boxes.isEmpty());
    }

    // Every refusal of the user, rights and password forms is shown with no
    // transaction open: another copy of the program on the same file can
    // write meanwhile instead of waiting and failing.
    void refusalsLeaveTheFileFree_data()
    {
        // form picks the scenario. For the password cases it also carries the input: x as a wrong
        // old password, old as an unchanged one, n1 as an unconfirmed new one.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("message");
        QTest::newRow("duplicate user") << "user" << "用户名 已存在，请重新录入！";
        QTest::newRow("wrong old password") << "x" << "原密码 错误，请重新录入！";
        QTest::newRow("same password") << "old" << "新密码 不能和 原密码 一致，请重新录入！";
        QTest::newRow("not confirmed") << "n1" << "新密码 和 确认密码 不一致，请重新录入！";
        QTest::newRow("last user settings right") << "rights" << "至少需要保留一个拥有 用户设置 权限的用户！";
    }
    void refusalsLeaveTheFileFree()
    {
        QFETCH(QString, form);
        QFETCH(QString, message);
        Env env;
        LockProbe probe;
        probe.env = &env;
        ui::setMessageSink(&probe);
        if (form == QLatin1String("user")) {
            TfrmUser users;
            users.Edit1->setText(QStringLiteral("管理员"));
            users.BitBtn1Click();
        } else if (form == QLatin1String("rights")) {
            TfrmUser users;
            withRights(users, QStringLiteral("管理员"), [&](TfrmLevel &level) {
                level.CheckBox1->click();   // 全选 on, then off: himself without any right
                level.CheckBox1->click();
                QVERIFY(!level.BitBtn1Click());
                QVERIFY(level.isVisible());
            });
        } else {
            addUser(env, QStringLiteral("clerk"), QStringLiteral("old"));
            rt.theUserName = QStringLiteral("clerk");
            EndCounter end;
            TfrmCPass cpass;
            // Worked inputs: x gives old x, new n, confirm n (wrong old password); old gives old,
            // old, old (same password); n1 gives old, n1, n2 (not confirmed).
            cpass.Edit1->setText(form == QLatin1String("x") ? form : QStringLiteral("old"));
            cpass.Edit2->setText(form == QLatin1String("n1") ? form : form == QLatin1String("x") ? "n" : "old");
            cpass.Edit3->setText(form == QLatin1String("n1") ? QStringLiteral("n2") : cpass.Edit2->text());
            QVERIFY(!cpass.BitBtn1Click());
            QCOMPARE(end.ended, 0);
        }
        // The original sink is restored before comparing, so a failing check does not route later
        // messages through the probe.
        ui::setMessageSink(&env.messages);
        QCOMPARE(probe.texts(), QStringList{message});
        QCOMPARE(probe.depths, QList<int>{0});
        QCOMPARE(probe.wrote, QList<bool>{true});
        QCOMPARE(env.count(QStringLiteral("SWorker"), QStringLiteral("theName = 'w0'")), 1);
    }

    // The only holder of 用户设置 cannot take it from himself; with another
    // holder he can. The rule lives in the service, without a window.
    void someoneKeepsTheUserSettingsRight()
    {
        Env env;
        const qint64 clerk = addUser(env, QStringLiteral("clerk"));
        const QStringList adminBefore = levels(env, 1);
        // The administrator's current rights include kAdminMNum. Removing it, and clearing print,
        // builds a save that would leave nobody holding that right.
        users::Rights rights = users::readRights(frmDM->ADOConnection1, 1);
        QVERIFY(rights.menus.contains(users::kAdminMNum));
        rights.menus.removeAll(users::kAdminMNum);
        rights.print = false;
        users::Outcome out;
        // runAction returns false when its body throws. Throwing Refusal with out.text makes that
        // text the single message recorded.
        QVERIFY(!dm::runAction(nullptr, [&] {
            out = users::saveRights(frmDM->ADOConnection1, 1, QStringLiteral("admin"), rights);
            if (!out.done())
                throw ui::Refusal(out.text);
        }));
        QCOMPARE(out.kind, users::Outcome::Refused);
        QCOMPARE(env.messages.texts(), QStringList{users::kLastAdminText});
        env.messages.clear();
        QCOMPARE(levels(env, 1), adminBefore);
        // theP is still 是 although print was cleared, so the refused save changed no flag either.
        QCOMPARE(env.scalar(QStringLiteral("SELECT theP FROM SUser WHERE ID = 1")), QStringLiteral("是"));
        // A user that no longer exists does not count as a holder.
        env.conn().exec(QStringLiteral("INSERT INTO SLevel (UID, MNum) VALUES (999, ?)"), {users::kAdminMNum});
        // Passes if the action either fails or ends with an outcome that is not done.
        QVERIFY(!dm::runAction(nullptr, [&] { out = users::saveRights(frmDM->ADOConnection1, 1, QStringLiteral("admin"), rights); }) || !out.done());
        QCOMPARE(levels(env, 1), adminBefore);

        // Once the clerk holds it too, the administrator may give it up.
        QVERIFY(dm::runAction(nullptr, [&] { out = users::saveRights(frmDM->ADOConnection1, clerk, QStringLiteral("clerk"), {{users::kAdminMNum}}); }));
        QVERIFY(out.done());
        QVERIFY(dm::runAction(nullptr, [&] { out = users::saveRights(frmDM->ADOConnection1, 1, QStringLiteral("admin"), rights); }));
        QVERIFY(out.done());
        QVERIFY(!levels(env, 1).contains(users::kAdminMNum));
        // Now he may change rights no more: denied, without a message.
        QVERIFY(dm::runAction(nullptr, [&] { out = users::saveRights(frmDM->ADOConnection1, clerk, QStringLiteral("clerk"), {}); }));
        // The logged-in administrator gave up kAdminMNum, so the save is Denied. Clerk's rights
        // stay unchanged and no box is shown.
        QCOMPARE(out.kind, users::Outcome::Denied);
        QCOMPARE(levels(env, clerk), QStringList{users::kAdminMNum});
        QVERIFY(env.messages.boxes.isEmpty());
    }

    void changingThePassword_data()
    {
        QTest::addColumn<QString>("oldPass");
        QTest::addColumn<QString>("newPass");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        // One character per edit, '1' meaning the edit ends empty: 100 clears only the old
        // password, 011 the new and the confirmation.
        QTest::addColumn<QString>("cleared");   // which of the three fields end empty
        QTest::newRow("wrong old") << "x" << "n" << "n" << "原密码 错误，请重新录入！" << "100";
        QTest::newRow("same as old") << "old" << "old" << "old" << "新密码 不能和 原密码 一致，请重新录入！" << "010";
        QTest::newRow("not confirmed") << "old" << "n1" << "n2" << "新密码 和 确认密码 不一致，请重新录入！" << "011";
    }
    void changingThePassword()
    {
        QFETCH(QString, oldPass);
        QFETCH(QString, newPass);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QFETCH(QString, cleared);
        Env env;
        addUser(env, QStringLiteral("clerk"), QStringLiteral("old"));
        rt.theUserName = QStringLiteral("clerk");
        const QString before = env.scalar(QStringLiteral("SELECT thePass FROM SUser WHERE theName = 'clerk'"));
        EndCounter end;
        TfrmCPass form;
        form.Edit1->setText(oldPass);
        form.Edit2->setText(newPass);
        form.Edit3->setText(confirm);
        env.messages.clear();
        QVERIFY(!form.BitBtn1Click());
        QCOMPARE(env.messages.texts(), QStringList{message});
        const QLineEdit *edits[3] = {form.Edit1, form.Edit2, form.Edit3};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(edits[i]->text().isEmpty(), cleared.at(i) == QLatin1Char('1'));
        QCOMPARE(env.scalar(QStringLiteral("SELECT thePass FROM SUser WHERE theName = 'clerk'")), before);
        QCOMPARE(end.ended, 0);
    }

    void changedPasswordEndsTheProgram()
    {
        Env env;
        addUser(env, QStringLiteral("clerk"), QStringLiteral("old"));
        rt.theUserName = QStringLiteral("clerk");
        EndCounter end;
        TfrmCPass form;
        QCOMPARE(form.windowTitle(), QStringLiteral("修改密码"));
        // Edit2 and Edit3 stay empty, so the new password and its confirmation match as empty
        // strings.
        form.Edit1->setText(QStringLiteral("old"));
        // An empty new password is allowed when confirmed.
        env.messages.clear();
        QVERIFY(form.BitBtn1Click());
        QCOMPARE(env.messages.texts(), QStringList{QStringLiteral("密码修改成功，请重新打开软件！")});
        // A successful change calls the program-ending handler exactly once.
        QCOMPARE(end.ended, 1);
        const QString stored = env.scalar(QStringLiteral("SELECT thePass FROM SUser WHERE theName = 'clerk'"));
        QVERIFY(pw::verify(stored, QString()));
        QVERIFY(!pw::verify(stored, QStringLiteral("old")));
        QVERIFY(pw::verify(env.scalar(QStringLiteral("SELECT thePass FROM SUser WHERE ID = 1")), QString()));
    }
};

// QTEST_MAIN builds the QApplication that the modal forms and the zero-delay timers in withRights
// depend on.
QTEST_MAIN(TestUsers)
#include "tst_users.moc"
