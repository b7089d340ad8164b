/*
 * Builds the sentences shown when the database file cannot be opened or created, when the file has
 * several hard-link names, or when the turn file beside it is bad. openRefusal and createRefusal
 * each map a fault value to one sentence. namesRefusal picks one of five cases from which names
 * have an unfinished save beside them and whether some names are unknown, and joins its sentences
 * with the Chinese full stop. The helpers in the anonymous namespaces only format name lists and
 * counts for these.
 */
#include "platform/dbimpl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// The words of the checks of the connection: what they found wrong with
// the database file as it opened or was made, with its names or with the
// turn file beside it, as a user reads it in the box of a refused open or
// save.

namespace db {

QString openRefusal(const QString &path, OpenFault fault, const QString &detail)
{
    // NotSet and Missing give a full sentence of their own. Every other fault goes through the
    // two-argument overload, so the path leads the text.
    switch (fault) {
    case OpenFault::NotSet: return QStringLiteral("数据库连接未设置");
    case OpenFault::Missing: return QStringLiteral("找不到数据库文件“%1”").arg(QDir::toNativeSeparators(path));
    case OpenFault::Empty: return openRefusal(path, QStringLiteral("不是本软件的数据库文件（文件是空的）"));
    case OpenFault::NoKey:
        return openRefusal(path, QStringLiteral("数据库密码为空（请检查 TOVANEL_DB_KEY 或 tovanel.ini 中的 Key 设置）"));
    // Only KeyRefused puts detail inside its fixed sentence; the other listed faults ignore
    // detail.
    case OpenFault::KeyRefused: return openRefusal(path, QStringLiteral("无法设置数据库密码：%1").arg(detail));
    case OpenFault::WrongKey: return openRefusal(path, QStringLiteral("密码不正确或不是有效的数据库文件"));
    case OpenFault::FolderReadOnly:
        // The folder named is the absolute directory that holds the database, because undoing the
        // unfinished save writes there and not only to the file.
        return openRefusal(path, QStringLiteral("数据库文件夹“%1”需要写入权限：上次的保存没有完成，须先撤销它"
                                                "才能打开数据库，撤销要写入这个文件夹。请允许写入后重新打开软件")
                                     .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    }
    // Reached only for a value outside the listed enumerators, such as a cast integer; then detail
    // alone is the reason given.
    return openRefusal(path, detail);
}

QString openRefusal(const QString &path, const QString &why)
{
    // Every prefixed open refusal reads "cannot open database “path”: why", with the path in the
    // platform's separators.
    return QStringLiteral("无法打开数据库“%1”：%2").arg(QDir::toNativeSeparators(path), why);
}

QString createRefusal(const QString &path, CreateFault fault, const QString &detail)
{
    switch (fault) {
    // Unlike openRefusal, these sentences show the path as given, without converting its
    // separators.
    case CreateFault::Exists: return QStringLiteral("数据库文件“%1”已存在").arg(path);
    case CreateFault::NoKey: return QStringLiteral("无法创建数据库“%1”：数据库密码为空").arg(path);
    // Failed falls through to the general sentence that carries detail, as does any value outside
    // the enumerators.
    case CreateFault::Failed: break;
    }
    return QStringLiteral("无法创建数据库“%1”：%2").arg(path, detail);
}

namespace {

// Names, whole, each in quotes: “甲”、“乙”.
QString quoted(const QStringList &names)
{
    // An empty list gives an empty string, since joining nothing yields nothing.
    QStringList q;
    for (const QString &n : names)
        q << QStringLiteral("“%1”").arg(QDir::toNativeSeparators(n));
    return q.join(QStringLiteral("、"));
}

// The names not known, as the sentence points at them.
QString thoseNames(qint64 unknown)
{
    // Only the number of the noun changes: an unknown count of 1 reads "that name", any other
    // count reads "those names".
    return unknown == 1 ? QStringLiteral("那个名字") : QStringLiteral("那些名字");
}

// The sentences that say where the other names of the file are, those
// besides `besides`, as far as they are known.
QStringList otherNames(const FileNames &names, const QString &besides = QString())
{
    // This is a copy, so removing besides leaves names.others untouched, and removeAll drops every
    // equal entry. Worked example: with others {a, b}, besides a and unknown() 2, the result lists
    // b, then says 2 names are unknown.
    QStringList others = names.others;
    others.removeAll(besides);
    QStringList words;
    if (!others.isEmpty())
        words << QStringLiteral("其他名字：%1").arg(quoted(others));
    if (names.unknown() > 0)
        words << QStringLiteral("另外 %1 个名字不知道在哪里（本软件从没有通过%2打开过这个文件）")
                     .arg(QString::number(names.unknown()), thoseNames(names.unknown()));
    return words;
}

} // namespace

QString namesRefusal(const FileNames &names)
{
    // These two sentences open every case: the name used with the total count of names, then why
    // one file must keep one name.
    QStringList words{QStringLiteral("数据库文件“%1”还有别的名字（硬链接，共 %2 个名字）")
                          .arg(QDir::toNativeSeparators(names.name), QString::number(names.count)),
                      QStringLiteral("一个数据库文件只能有一个名字：通过不同的名字同时使用会损坏数据库")};
    const QString closeAll = QStringLiteral("关闭所有使用这个文件的本软件，");
    // Gathers every name with an unfinished save beside it, this name first when it has one, so
    // size() counts the candidates for undoing that save.
    QStringList unfinished = names.unfinishedOthers;
    if (names.unfinished)
        unfinished.prepend(names.name);
    // Two or more candidates: the journal that belongs to this file cannot be told apart, so
    // nothing was undone and the user is sent to a backup.
    if (unfinished.size() > 1) {
        words << QStringLiteral("几个名字旁边都有上次没有完成的保存（%1），无法判断哪一个属于这个文件，撤销错了会损坏数据库，"
                                "所以这次没有撤销任何保存")
                     .arg(quoted(unfinished))
              << QStringLiteral("请不要删除任何名字：%1从备份恢复数据库").arg(closeAll);
    } else if (names.unfinished) {
        if (names.takenBack)
            words << QStringLiteral("上次没有完成的保存已经通过这个名字撤销");
        else
            words << QStringLiteral("上次没有完成的保存在这个名字旁边的 %1 里，只能通过这个名字撤销")
                         .arg(QFileInfo(names.name).fileName() + QStringLiteral("-journal"));
        words << otherNames(names) << QStringLiteral("请保留这个名字：%1删除其他名字后通过这个名字重新打开").arg(closeAll);
    } else if (!unfinished.isEmpty()) {
        // Exactly one other name has the save beside it, so that name is kept and this one goes.
        // otherNames therefore leaves that name out of the list.
        const QString keep = quoted({unfinished.first()});
        words << QStringLiteral("上次没有完成的保存在另一个名字%1旁边的 %2 里，只能通过那个名字撤销")
                     .arg(keep, QFileInfo(unfinished.first()).fileName() + QStringLiteral("-journal"))
              << otherNames(names, unfinished.first())
              << QStringLiteral("请保留%1，在通过它打开这个文件之前不要删除它：%2删除其他名字（包括这个名字）后通过%1重新打开")
                     .arg(keep, closeAll);
    } else if (names.unknown() == 0) {
        // No known name has a save beside it and every name is known, so any one of them may be
        // kept.
        words << QStringLiteral("这些名字旁边都没有上次没有完成的保存，可以保留其中任意一个") << otherNames(names)
              << QStringLiteral("请%1删除其他名字后通过保留的名字重新打开").arg(closeAll);
    } else {
        // Some names cannot be located and a journal may lie beside one of them, so the user is
        // asked to open the file through each name before deleting any.
        words << QStringLiteral("这个名字旁边没有上次没有完成的保存")
              << QStringLiteral("另外 %1 个名字不知道在哪里（本软件从没有通过%2打开过这个文件，或者这个文件所在的文件系统"
                                "不能记下名字），上次没有完成的保存可能在%2旁边")
                     .arg(QString::number(names.unknown()), thoseNames(names.unknown()));
        // otherNames is not used here, because the unknown count is already stated above.
        if (!names.others.isEmpty())
            words << QStringLiteral("已知的其他名字：%1").arg(quoted(names.others));
        words << QStringLiteral("请先不要删除任何名字：通过每个名字各打开一次，旁边有上次没有完成的保存的名字会撤销它，"
                                "并说明要保留它；都没有这样说时，可以保留其中任意一个，%1删除其他名字后通过保留的名字重新打开")
                     .arg(closeAll);
    }
    // The sentences are joined with the Chinese full stop; no stop follows the last one.
    return words.join(QStringLiteral("。"));
}

namespace {

// What is in the place of the turn file, as the sentence names it.
QString faultWords(TurnFile::Fault fault)
{
    // None, and any value not listed, gives an empty phrase.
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
    // The path arrives as raw bytes; it is decoded with the file system's name encoding before its
    // separators are converted.
    return QStringLiteral("数据库旁的轮候文件“%1”%2，本软件不使用它，这次没有保存任何内容。请删除它后再试")
        .arg(QDir::toNativeSeparators(QFile::decodeName(path)), faultWords(fault));
}

} // namespace db
