/*
 * Manages users on the caller's connection: adding and deleting SUser rows together with their
 * menu rights in SLevel, reading and saving those rights, and changing the logged-in user's
 * password. Each action runs its checks first (the administration right of menu code kAdminMNum
 * for rt.theUserID, whether the target user still exists, the rule that one administrator must
 * remain) and returns an Outcome before writing anything. Passwords are stored as pw::hash results
 * and compared with pw::verify.
 */
#include "shell/users.h"

#include "platform/password.h"
#include "shell/datamodule/runvalues.h"
#include "shell/datamodule/statements.h"

#include <QDir>
#include <QFile>
#include <QSettings>

namespace users {

namespace {

const QString kYes = QStringLiteral("是");
const QString kNo = QStringLiteral("否");

QString flag(bool on) { return on ? kYes : kNo; }

} // namespace

QString initialPassword()
{
    // A set variable wins even when it is empty.
    if (qEnvironmentVariableIsSet("TOVANEL_INITIAL_PASSWORD"))
        return qEnvironmentVariable("TOVANEL_INITIAL_PASSWORD");
    const QString ini = QDir(dm::programFolder()).filePath(QStringLiteral("tovanel.ini"));
    if (QFile::exists(ini)) {
        QSettings s(ini, QSettings::IniFormat);
        const QVariant v = s.value(QStringLiteral("Users/InitialPassword"));
        // A missing key falls through to the built-in default.
        if (v.isValid())
            return v.toString();
    }
    return QStringLiteral("480917");
}

bool mayAdminister(db::Connection &conn)
{
    const QString sql = QStringLiteral("SELECT ID FROM SLevel WHERE (UID = ?) AND (MNum = ?)");
    return dm::myRetC(conn, sql, {rt.theUserID, kAdminMNum}) > 0;
}

Outcome addUser(db::Connection &conn, const QString &name, const QString &remark)
{
    // The empty name is tested before the right, so it is refused even for a user without the
    // administration right.
    if (name.isEmpty())
        return Outcome::refused(Field::Name, QStringLiteral("用户名 不能为空！"));
    if (!mayAdminister(conn))
        return Outcome::denied();
    const QString taken = QStringLiteral("SELECT ID FROM SUser WHERE (theName = ?)");
    if (dm::myRetC(conn, taken, {name}) > 0)
        return Outcome::refused(Field::Name, QStringLiteral("用户名 已存在，请重新录入！"));
    const QString insert = QStringLiteral("INSERT INTO SUser (theName, thePass, Remark, theM, theD, theE, theP) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?)");
    // All four rights are "否", and no SLevel row is written, so the new user starts with no menu
    // rights.
    dm::myESQL(conn, insert, {name, pw::hash(initialPassword()), remark, kNo, kNo, kNo, kNo});
    return {};
}

QString goneText(db::Connection &conn, qint64 id, const QString &name)
{
    const QString sql = QStringLiteral("SELECT ID FROM SUser WHERE (ID = ?)");
    // Existence is decided by the key alone; the name only fills the message.
    if (dm::myRetC(conn, sql, {id}) > 0)
        return QString();
    return QStringLiteral("用户名 ") + name + QStringLiteral(" 已删除！");
}

Outcome checkRemoveUser(db::Connection &conn, qint64 id, const QString &name)
{
    // The delete right comes from the run values and needs no query, so it is tested first.
    if (!rt.mayDelete())
        return Outcome::denied();
    if (const QString gone = goneText(conn, id, name); !gone.isEmpty())
        return Outcome::refused(Field::None, gone);
    // The logged-in user is recognised by his key, not only by his name.
    if (QString::number(id) == rt.theUserID || name == rt.theUserName)
        return Outcome::refused(Field::None, QStringLiteral("不能删除当前登录的用户！"));
    if (!mayAdminister(conn))
        return Outcome::denied();
    return {};
}

Outcome removeUser(db::Connection &conn, qint64 id, const QString &name)
{
    const Outcome check = checkRemoveUser(conn, id, name);
    // The checks run again inside the delete, so a user removed or given the administration right
    // since the question was asked is caught here.
    if (!check.done())
        return check;
    // The rights go first, then the user row.
    const QString levels = QStringLiteral("DELETE FROM SLevel WHERE (UID = ?)");
    dm::myESQL(conn, levels, {id});
    const QString user = QStringLiteral("DELETE FROM SUser WHERE (ID = ?)");
    dm::myESQL(conn, user, {id});
    return {};
}

Rights readRights(db::Connection &conn, qint64 id)
{
    Rights r;
    // The codes come back sorted by MNum.
    const QString levelSql = QStringLiteral("SELECT MNum FROM SLevel WHERE (UID = ?) ORDER BY MNum");
    db::Query level(conn);
    level.open(levelSql, {id});
    for (level.first(); !level.eof(); level.next())
        r.menus << level.field(QStringLiteral("MNum"));
    const QString userSql = QStringLiteral("SELECT theM, theD, theE, theP FROM SUser WHERE (ID = ?)");
    db::Query user(conn);
    user.open(userSql, {id});
    r.modify = user.field(QStringLiteral("theM")) == kYes;
    r.remove = user.field(QStringLiteral("theD")) == kYes;
    r.exportExcel = user.field(QStringLiteral("theE")) == kYes;
    r.print = user.field(QStringLiteral("theP")) == kYes;
    return r;
}

QStringList menuEntries(db::Connection &conn)
{
    const QString sql = QStringLiteral("SELECT MNum, MName FROM SMenu ORDER BY MNum");
    db::Query q(conn);
    q.open(sql);
    QStringList entries;
    for (q.first(); !q.eof(); q.next())
        entries << q.field(QStringLiteral("MNum")) + QLatin1Char('&') + q.field(QStringLiteral("MName"));
    return entries;
}

Outcome saveRights(db::Connection &conn, qint64 id, const QString &name, const Rights &rights)
{
    if (!mayAdminister(conn))
        return Outcome::denied();
    if (const QString gone = goneText(conn, id, name); !gone.isEmpty())
        return Outcome::refused(Field::None, gone);
    // Somebody must keep the right to change users and rights: checked
    // before anything is written.
    if (!rights.menus.contains(kAdminMNum)) {
        const QString others = QStringLiteral("SELECT SLevel.ID FROM SLevel INNER JOIN SUser ON SUser.ID = SLevel.UID "
                                              "WHERE (SLevel.MNum = ?) AND (SLevel.UID <> ?)");
        if (dm::myRetC(conn, others, {kAdminMNum, id}) == 0)
            return Outcome::refused(Field::None, kLastAdminText);
    }
    const QString flags = QStringLiteral("UPDATE SUser SET theM = ?, theD = ?, theE = ?, theP = ? WHERE (ID = ?)");
    conn.exec(flags, {flag(rights.modify), flag(rights.remove), flag(rights.exportExcel), flag(rights.print), id});
    // The rights are replaced as a whole: all of the user's rows are deleted, then one row is
    // inserted for each code in rights.menus.
    const QString clear = QStringLiteral("DELETE FROM SLevel WHERE (UID = ?)");
    dm::myESQL(conn, clear, {id});
    const QString grant = QStringLiteral("INSERT INTO SLevel (UID, MNum) VALUES (?, ?)");
    for (const QString &mnum : rights.menus)
        dm::myESQL(conn, grant, {id, mnum});
    return {};
}

Outcome changePassword(db::Connection &conn, const QString &oldPassword, const QString &newPassword,
                       const QString &confirmation)
{
    const QString read = QStringLiteral("SELECT thePass FROM SUser WHERE (theName = ?)");
    db::Query q(conn);
    q.open(read, {rt.theUserName});
    bool oldOk = false;
    // The loop stops at the first stored hash that verifies for any row with the logged-in name.
    for (q.first(); !q.eof() && !oldOk; q.next())
        oldOk = pw::verify(q.field(QStringLiteral("thePass")), oldPassword);
    if (!oldOk)
        return Outcome::refused(Field::OldPassword, QStringLiteral("原密码 错误，请重新录入！"));
    // The plain texts are compared, before any hashing.
    if (newPassword == oldPassword)
        return Outcome::refused(Field::NewPassword, QStringLiteral("新密码 不能和 原密码 一致，请重新录入！"));
    if (newPassword != confirmation)
        return Outcome::refused(Field::Confirmation, QStringLiteral("新密码 和 确认密码 不一致，请重新录入！"));
    const QString update = QStringLiteral("UPDATE SUser SET thePass = ? WHERE (theName = ?)");
    // By this point confirmation equals newPassword, so the hash is of the new password.
    dm::myESQL(conn, update, {pw::hash(confirmation), rt.theUserName});
    return {};
}

} // namespace users
