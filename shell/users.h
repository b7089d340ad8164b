#pragma once
// Users, their rights and the password, without any window: the rules and
// statements of the user list, the rights form and the password form. Each
// runs on the connection the form hands it; an action runs inside the
// caller's transaction (dm::runAction) and writes nothing when it is
// refused or denied; the caller shows the refusal after the rollback, so no
// box ever waits while the database is locked.

#include "platform/db.h"

#include <QString>
#include <QStringList>

namespace users {

// First password of a new user: TOVANEL_INITIAL_PASSWORD when set, else key
// "InitialPassword" of section "Users" in "tovanel.ini" in the program
// folder, else "480917".
QString initialPassword();

// Menu code of 用户设置: only a user holding it may change users and rights.
inline const QString kAdminMNum = QStringLiteral("0006");
// True when the logged-in user holds, right now in the database, the menu
// right of 用户设置.
bool mayAdminister(db::Connection &conn);

// The field a refusal concerns (the form puts the focus there).
enum class Field { None, Name, OldPassword, NewPassword, Confirmation };

struct Outcome {
    enum Kind { Done, Denied, Refused };
    Kind kind = Done;
    Field field = Field::None;
    QString text;   // the message of a refusal

    bool done() const { return kind == Done; }
    static Outcome denied() { return {Denied, Field::None, QString()}; }
    static Outcome refused(Field f, const QString &text) { return {Refused, f, text}; }
};

// A new user with the initial password, the four rights "否" and no menu
// rights. Refused: an empty name ("用户名 不能为空！"), a name another user
// has ("用户名 已存在，请重新录入！"). Denied without 用户设置.
Outcome addUser(db::Connection &conn, const QString &name, const QString &remark);

// "用户名 张三 已删除！" when user `id`, named `name` as the user list
// showed him, has been deleted by another copy since; "" while he exists.
QString goneText(db::Connection &conn, qint64 id, const QString &name);

// Checks made before asking whether to delete, and again by the delete: a
// user deleted meanwhile is refused (goneText), so is the logged-in user
// (by key or name: "不能删除当前登录的用户！"); denied without the delete
// right or without 用户设置.
Outcome checkRemoveUser(db::Connection &conn, qint64 id, const QString &name);
// Deletes the user and his menu rights (denied without 用户设置).
Outcome removeUser(db::Connection &conn, qint64 id, const QString &name);

struct Rights {
    QStringList menus;   // menu codes MNum granted
    bool modify = false, remove = false, exportExcel = false, print = false;
};
// The menu rights and the four rights of a user, as stored.
Rights readRights(db::Connection &conn, qint64 id);
// The entries the rights form offers: every menu item of SMenu, in code
// order, as "MNum&MName" (the code is the first four characters).
QStringList menuEntries(db::Connection &conn);
// Replaces the user's menu rights and sets his four rights. Refused when
// the user (`name` as the list showed him) has been deleted meanwhile
// (goneText), and when no user would hold 用户设置 afterwards
// ("至少需要保留一个拥有 用户设置 权限的用户！"); denied without 用户设置.
Outcome saveRights(db::Connection &conn, qint64 id, const QString &name, const Rights &rights);
inline const QString kLastAdminText = QStringLiteral("至少需要保留一个拥有 用户设置 权限的用户！");

// The logged-in user's password change, with the three checks in order:
// the old password ("原密码 错误，请重新录入！"), a new one equal to the old
// ("新密码 不能和 原密码 一致，请重新录入！"), a confirmation that differs
// ("新密码 和 确认密码 不一致，请重新录入！").
Outcome changePassword(db::Connection &conn, const QString &oldPassword, const QString &newPassword,
                       const QString &confirmation);

} // namespace users
