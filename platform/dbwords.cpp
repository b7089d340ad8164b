#include "platform/dbimpl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The words of the checks of the connection: what they found wrong with
// the database file as it opened or was made, with its names or with the
// turn file beside it, as a user reads it in the box of a refused open or
// save.

namespace db {

QString openRefusal(const QString &path, OpenFault fault, const QString &detail)
{
    switch (fault) {
    case OpenFault::NotSet: return QStringLiteral("数据库连接未设置");
    case OpenFault::Missing: return QStringLiteral("找不到数据库文件“%1”").arg(QDir::toNativeSeparators(path));
    case OpenFault::Empty: return openRefusal(path, QStringLiteral("不是本软件的数据库文件（文件是空的）"));
    case OpenFault::NoKey:
        return openRefusal(path, QStringLiteral("数据库密码为空（请检查 TOVANEL_DB_KEY 或 tovanel.ini 中的 Key 设置）"));
    case OpenFault::KeyRefused: return openRefusal(path, QStringLiteral("无法设置数据库密码：%1").arg(detail));
    case OpenFault::WrongKey: return openRefusal(path, QStringLiteral("密码不正确或不是有效的数据库文件"));
    case OpenFault::FolderReadOnly:
        return openRefusal(path, QStringLiteral("数据库文件夹“%1”需要写入权限：上次的保存没有完成，须先撤销它"
                                                "才能打开数据库，撤销要写入这个文件夹。请允许写入后重新打开软件")
                                     .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    }
    return openRefusal(path, detail);
}

QString openRefusal(const QString &path, const QString &why)
{
    return QStringLiteral("无法打开数据库“%1”：%2").arg(QDir::toNativeSeparators(path), why);
}

QString createRefusal(const QString &path, CreateFault fault, const QString &detail)
{
    switch (fault) {
    case CreateFault::Exists: return QStringLiteral("数据库文件“%1”已存在").arg(path);
    case CreateFault::NoKey: return QStringLiteral("无法创建数据库“%1”：数据库密码为空").arg(path);
    case CreateFault::Failed: break;
    }
    return QStringLiteral("无法创建数据库“%1”：%2").arg(path, detail);
}

QString namesRefusal(const FileNames &names)
{
    const QString base = QFileInfo(names.name).fileName();
    const QString journalName = base + QStringLiteral("-journal"), turnName = base + QStringLiteral("-turn");
    QString words = QStringLiteral("数据库文件“%1”还有别的名字（硬链接，共 %2 个名字）。一个数据库文件只能有一个名字："
                                   "通过不同的名字同时使用会损坏数据库。")
                        .arg(QDir::toNativeSeparators(names.name))
                        .arg(names.count);
    if (!names.ours)
        return words + QStringLiteral("这个名字旁边没有 %1 和 %2，不是本软件使用的名字：请删除这个名字，保留旁边有 %1 "
                                      "和 %2 的那个名字，通过它重新打开（上次没有完成的保存须通过那个名字撤销，"
                                      "撤销前不要删除它）")
                           .arg(journalName, turnName);
    return words + (names.unfinished ? QStringLiteral("上次没有完成的保存已经通过这个名字撤销。") : QString())
           + QStringLiteral("请保留这个名字（它旁边有 %1 和 %2），删除其他名字后重新打开").arg(journalName, turnName);
}

namespace {

// What is in the place of the turn file, as the sentence names it.
QString faultWords(TurnFile::Fault fault)
{
    switch (fault) {
    case TurnFile::Fault::Link: return QStringLiteral("是一个链接");
    case TurnFile::Fault::Folder: return QStringLiteral("是一个文件夹");
    case TurnFile::Fault::NotRegular: return QStringLiteral("不是普通文件");
    case TurnFile::Fault::Unreadable: return QStringLiteral("无法读取");
    case TurnFile::Fault::OtherNames: return QStringLiteral("还有别的名字（硬链接）");
    case TurnFile::Fault::None: break;
    }
    return QString();
}

} // namespace

QString turnFileRefusal(const QByteArray &path, TurnFile::Fault fault)
{
    return QStringLiteral("数据库旁的轮候文件“%1”%2，本软件不使用它，这次没有保存任何内容。请删除它后再试")
        .arg(QDir::toNativeSeparators(QFile::decodeName(path)), faultWords(fault));
}

} // namespace db
