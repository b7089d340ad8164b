#include "platform/db.h"

#include <sqlcipher/sqlite3.h>

#include <QStringList>

// What the engine's refusals mean to a user: the words of the error boxes.

namespace db {

namespace {

std::string toStd(const QString &message, const QString &details)
{
    QString s = message;
    if (!details.isEmpty())
        s += QStringLiteral("\n") + details;
    return s.toStdString();
}

QString detailsOf(const QString &engineText, const QString &sql)
{
    QStringList parts;
    if (!engineText.isEmpty())
        parts << engineText;
    if (!sql.isEmpty())
        parts << sql;
    return parts.join(QLatin1Char('\n'));
}

} // namespace

Error::Error(const QString &message, const QString &sql, int code, const QString &engineText)
    : std::runtime_error(toStd(message, detailsOf(engineText, sql))), m_message(message), m_sql(sql), m_code(code),
      m_engineText(engineText)
{
}

QString Error::details() const
{
    return detailsOf(m_engineText, m_sql);
}

bool Error::busy() const
{
    return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED;
}

QString holderWords(Holder who)
{
    switch (who) {
    case Holder::Copy: return QStringLiteral("另一个运行中的本软件");
    case Holder::Program: return QStringLiteral("本软件以外的另一个程序");
    case Holder::Unknown: break;
    }
    return QStringLiteral("另一个运行中的本软件或别的程序");
}

QString lockedMessage(Holder who, bool save)
{
    if (who == Holder::Copy && save)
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

} // namespace db
