#include "shell/dbmessages.h"

#include "platform/dbfault.h"
#include "shell/schema/recordkinds.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace shell {

namespace {

// Names, whole, each in quotes: “甲”、“乙”.
QString quoted(const QStringList &names)
{
    QStringList q;
    for (const QString &n : names)
        q << QStringLiteral("“%1”").arg(QDir::toNativeSeparators(n));
    return q.join(QStringLiteral("、"));
}

// The names not known, as the sentence points at them.
QString thoseNames(qint64 unknown)
{
    return unknown == 1 ? QStringLiteral("那个名字") : QStringLiteral("那些名字");
}

// The names not known, and why they are not: the same words in every box.
QString unknownNames(const db::FileNames &names)
{
    return QStringLiteral("另外 %1 个名字不知道在哪里（本软件从没有通过%2打开过这个文件，或者这个文件所在的文件系统"
                          "不能记下名字）")
        .arg(QString::number(names.unknown()), thoseNames(names.unknown()));
}

// The sentences that say where the other names of the file are, those
// besides `besides`, as far as they are known.
QStringList otherNames(const db::FileNames &names, const QString &besides = QString())
{
    QStringList others = names.others;
    others.removeAll(besides);
    QStringList words;
    if (!others.isEmpty())
        words << QStringLiteral("其他名字：%1").arg(quoted(others));
    if (names.unknown() > 0)
        words << unknownNames(names);
    return words;
}

// How whoever looks after the files finds the names not known.
QString findUnknown(const db::FileNames &names)
{
    return QStringLiteral("不知道在哪里的名字，管理电脑的人可以用命令 find / -xdev -samefile “%1” 找到")
        .arg(QDir::toNativeSeparators(names.name));
}

QString namesRefusal(const db::FileNames &names)
{
    QStringList words{QStringLiteral("数据库文件“%1”还有别的名字（硬链接，共 %2 个名字）")
                          .arg(QDir::toNativeSeparators(names.name), QString::number(names.count)),
                      QStringLiteral("一个数据库文件只能有一个名字：通过不同的名字同时使用会损坏数据库")};
    const QString closeAll = QStringLiteral("关闭所有使用这个文件的本软件，");
    const QString journalOf = QStringLiteral("%1-journal");
    // Journals that are another file's: never taken back, whichever name
    // is kept; the name kept is one without such a journal where one is.
    QStringList foreign = names.otherJournals;
    if (names.otherJournal)
        foreign.prepend(names.name);
    if (!foreign.isEmpty())
        words << QStringLiteral("%1旁边的日志文件（%2）不是这个数据库文件的，里面是别的文件上次没有完成的保存，"
                                "本软件不会用它撤销任何内容")
                     .arg(quoted(foreign), journalOf.arg(QFileInfo(foreign.first()).fileName()));
    QStringList unfinished = names.unfinishedOthers;
    if (names.unfinished)
        unfinished.prepend(names.name);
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
                         .arg(journalOf.arg(QFileInfo(names.name).fileName()));
        words << otherNames(names) << QStringLiteral("请保留这个名字：%1删除其他名字后通过这个名字重新打开").arg(closeAll);
        if (names.unknown() > 0)
            words << findUnknown(names);
    } else if (!unfinished.isEmpty()) {
        const QString keep = quoted({unfinished.first()});
        words << QStringLiteral("上次没有完成的保存在另一个名字%1旁边的 %2 里，只能通过那个名字撤销")
                     .arg(keep, journalOf.arg(QFileInfo(unfinished.first()).fileName()))
              << otherNames(names, unfinished.first())
              << QStringLiteral("请保留%1，在通过它打开这个文件之前不要删除它：%2删除其他名字（包括这个名字）后通过%1重新打开")
                     .arg(keep, closeAll);
    } else {
        // No save of this file left unfinished beside a name known: the name
        // to keep is the one the program opens the file through (the
        // program opens only Data/db.edb of its folder), unless another
        // journal lies beside it and a known name has none.
        QString keep;
        if (names.otherJournal)
            for (const QString &other : names.others)
                if (!names.otherJournals.contains(other)) {
                    keep = other;
                    break;
                }
        if (names.unknown() == 0)
            words << QStringLiteral("这些名字旁边都没有这个文件上次没有完成的保存") << otherNames(names, keep);
        else
            words << QStringLiteral("这个名字旁边没有这个文件上次没有完成的保存") << otherNames(names, keep)
                  << QStringLiteral("不知道在哪里的名字如果是另一个程序文件夹里的 Data%1db.edb，上次没有完成的保存可能在它旁边："
                                    "请先%2在那个程序文件夹里启动一次本软件，它会撤销这样的保存并说明要保留那个名字")
                         .arg(QDir::separator(), closeAll);
        const QString otherwise = names.unknown() > 0 ? QStringLiteral("否则") : QString();
        if (keep.isEmpty())
            words << QStringLiteral("%1请保留这个名字（本软件通过它打开这个文件）：%2删除其他名字后重新打开")
                         .arg(otherwise, closeAll);
        else
            words << QStringLiteral("%1请保留%2：%3删除其他名字（包括这个名字和它旁边的 %4）后通过%2重新打开")
                         .arg(otherwise, quoted({keep}), closeAll, journalOf.arg(QFileInfo(names.name).fileName()));
        if (names.unknown() > 0)
            words << findUnknown(names);
    }
    return words.join(QStringLiteral("。"));
}

// A journal beside the file's one name that is not its own.
QString otherJournalRefusal(const db::Fault &fault)
{
    return QStringLiteral("数据库文件旁的日志文件“%1”不是这个数据库文件的：里面是别的文件上次没有完成的保存（例如这个名字"
                          "原来的文件留下的），或者它是一个链接、不是普通文件。用它撤销会损坏数据库，所以本软件没有撤销它，"
                          "也没有读取数据库。请关闭所有使用这个文件的本软件，把“%1”移到别的文件夹后重新打开")
        .arg(QDir::toNativeSeparators(fault.detail));
}

// What is in the place of the turn file, as the sentence names it.
QString faultWords(db::TurnFile::Fault fault)
{
    switch (fault) {
    case db::TurnFile::Fault::Link: return QStringLiteral("是一个链接");
    case db::TurnFile::Fault::Folder: return QStringLiteral("是一个文件夹");
    case db::TurnFile::Fault::NotRegular: return QStringLiteral("不是普通文件");
    case db::TurnFile::Fault::Unreadable: return QStringLiteral("无法读取");
    case db::TurnFile::Fault::OtherNames: return QStringLiteral("还有别的名字（硬链接）");
    case db::TurnFile::Fault::None: break;
    }
    return QString();
}

QString turnFileRefusal(const QString &path, db::TurnFile::Fault fault)
{
    return QStringLiteral("数据库旁的轮候文件“%1”%2，本软件不使用它，这次没有保存任何内容。请删除它后再试")
        .arg(QDir::toNativeSeparators(path), faultWords(fault));
}

// An INSERT into `table` that found its keys used up (another tool set a
// key, or the engine's count of them, to 2^63-1): what the table holds, in
// the clerk's name for it (or the table as the file names it), and that
// nothing was saved (`save`) or that the read did not finish and changed
// nothing.
QString keysUsedUpMessage(const QString &table, bool save)
{
    QString kind = schema::recordKind(table);
    if (kind.isEmpty())
        kind = QStringLiteral("数据表 %1 ").arg(table);
    return QStringLiteral("数据库中%1的记录序号已经用到最大值，不能再新增，%2")
        .arg(kind, save ? QStringLiteral("这次没有保存任何内容") : QStringLiteral("这次读取没有完成，没有改动任何内容"));
}

// Why an open of the file at `path` was refused.
QString openWhy(const db::Fault &fault)
{
    using Cause = db::Fault::Cause;
    switch (fault.cause) {
    case Cause::Empty: return QStringLiteral("不是本软件的数据库文件（文件是空的）");
    case Cause::NoKey: return QStringLiteral("数据库密码为空（请检查 TOVANEL_DB_KEY 或 tovanel.ini 中的 Key 设置）");
    case Cause::KeyRefused: return QStringLiteral("无法设置数据库密码：%1").arg(fault.detail);
    case Cause::WrongKey: return QStringLiteral("密码不正确或不是有效的数据库文件");
    case Cause::FolderReadOnly:
        return QStringLiteral("数据库文件夹“%1”需要写入权限：上次的保存没有完成，须先撤销它"
                              "才能打开数据库，撤销要写入这个文件夹。请允许写入后重新打开软件")
            .arg(QDir::toNativeSeparators(QFileInfo(fault.path).absolutePath()));
    case Cause::Locked: return lockedMessage(fault.holder, false);
    case Cause::OtherNames: return namesRefusal(fault.names);
    case Cause::OtherJournal: return otherJournalRefusal(fault);
    default: break;
    }
    return engineMessage(fault.code, fault.engineText);
}

} // namespace

QString holderWords(db::Holder who)
{
    switch (who) {
    case db::Holder::Copy: return QStringLiteral("另一个运行中的本软件");
    case db::Holder::Program: return QStringLiteral("本软件以外的另一个程序");
    case db::Holder::Unknown: break;
    }
    return QStringLiteral("另一个运行中的本软件或别的程序");
}

QString lockedMessage(db::Holder who, bool save)
{
    if (who == db::Holder::Copy && save)
        return kFileInUse;
    return QStringLiteral("数据库文件正被%1使用，%2，请稍后再试")
        .arg(holderWords(who), save ? QStringLiteral("这次没有保存任何内容")
                                    : QStringLiteral("这次读取没有完成，没有改动任何内容"));
}

QString engineMessage(int code, const QString &engineText)
{
    if (code == SQLITE_READONLY_DBMOVED)
        return kFileReplaced;
    QString words;
    switch (code & 0xff) {
    case SQLITE_ERROR:
        // The one statement error a user's input can cause: a search text
        // longer than the engine takes in a LIKE pattern (50,000 bytes).
        words = engineText.startsWith(QLatin1String("LIKE or GLOB pattern too complex"))
                    ? QStringLiteral("查询条件太长，请缩短查询内容后再试")
                    : QStringLiteral("数据库语句执行出错");
        break;
    case SQLITE_INTERNAL:
    case SQLITE_NOTFOUND:
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
        words = QStringLiteral("数据库引擎内部出错");
        break;
    case SQLITE_ABORT:
    case SQLITE_INTERRUPT:
        words = QStringLiteral("数据库操作被中止");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL:
        words = kFileInUse;
        break;
    case SQLITE_FULL:
        words = QStringLiteral("磁盘已满，数据无法写入数据库");
        break;
    case SQLITE_READONLY:
        words = QStringLiteral("数据库文件是只读的，数据无法写入");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        words = QStringLiteral("没有访问数据库文件的权限");
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_EMPTY:
        words = QStringLiteral("数据库文件已损坏或不是本软件的数据库文件");
        break;
    case SQLITE_IOERR:
        words = QStringLiteral("读写数据库文件时出错");
        break;
    case SQLITE_CANTOPEN:
        words = QStringLiteral("无法打开数据库文件");
        break;
    case SQLITE_NOMEM:
        words = QStringLiteral("内存不足");
        break;
    case SQLITE_SCHEMA:
        words = QStringLiteral("数据库结构已被改变，请重新操作");
        break;
    case SQLITE_TOOBIG:
        words = QStringLiteral("数据太长，超出了数据库的限度");
        break;
    case SQLITE_CONSTRAINT:
        words = QStringLiteral("数据不符合数据库的规定");
        break;
    case SQLITE_MISMATCH:
        words = QStringLiteral("数据的类型与数据库不符");
        break;
    case SQLITE_NOLFS:
        words = QStringLiteral("系统不支持大文件，数据库文件无法再增大");
        break;
    default:
        words = QStringLiteral("数据库出错（代码 %1）").arg(code);
        break;
    }
    return words;
}

QString faultText(const db::Fault &fault)
{
    using Cause = db::Fault::Cause;
    if (fault.stage == db::Fault::Stage::Open) {
        if (fault.cause == Cause::NotSet)
            return QStringLiteral("数据库连接未设置");
        if (fault.cause == Cause::Missing)
            return QStringLiteral("找不到数据库文件“%1”").arg(QDir::toNativeSeparators(fault.path));
        return QStringLiteral("无法打开数据库“%1”：%2").arg(QDir::toNativeSeparators(fault.path), openWhy(fault));
    }
    if (fault.stage == db::Fault::Stage::Create) {
        switch (fault.cause) {
        case Cause::Exists: return QStringLiteral("数据库文件“%1”已存在").arg(fault.path);
        case Cause::NoKey: return QStringLiteral("无法创建数据库“%1”：数据库密码为空").arg(fault.path);
        case Cause::NotMade: return QStringLiteral("无法创建数据库“%1”：%2").arg(fault.path, fault.detail);
        default: break;
        }
        return QStringLiteral("无法创建数据库“%1”：%2").arg(fault.path, engineMessage(fault.code, fault.engineText));
    }
    switch (fault.cause) {
    case Cause::FileReplaced: return kFileReplaced;
    case Cause::Locked: return lockedMessage(fault.holder, fault.save);
    case Cause::KeysUsedUp: return keysUsedUpMessage(fault.table, fault.save);
    case Cause::OtherNames: return namesRefusal(fault.names);
    case Cause::TurnFile: return turnFileRefusal(fault.path, fault.turnFault);
    case Cause::NoTransaction: return QStringLiteral("没有进行中的事务");
    case Cause::EmptyStatement: return QStringLiteral("空语句");
    case Cause::ParameterCount:
        return QStringLiteral("参数个数不符：需要 %1 个，给出 %2 个").arg(fault.expected).arg(fault.given);
    default: break;
    }
    return engineMessage(fault.code, fault.engineText);
}

QString errorText(const db::Error &error)
{
    return error.fault() ? faultText(*error.fault()) : error.message();
}

} // namespace shell
