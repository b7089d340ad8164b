#include "platform/dbimpl.h"

#include <sqlcipher/sqlite3.h>

#include <QRegularExpression>
#include <QStringList>

#include <limits>
#include <optional>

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

std::function<QString(const QString &)> g_recordNames;

// The one whole number a statement of the engine's own tables gives, its
// parameter `name` bound; none when the engine cannot read it (a table
// without keys of its own, a file another holds past the wait).
std::optional<qint64> readNumber(sqlite3 *handle, const QString &sql, const QString &name)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(handle, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return std::nullopt;
    }
    const QByteArray bound = name.toUtf8();
    if (sqlite3_bind_parameter_count(st) > 0)
        sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    std::optional<qint64> n;
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) == SQLITE_INTEGER)
        n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return n;
}

} // namespace

Error::Error(const QString &message, const QString &sql, int code, const QString &engineText, const QString &keysUsedUp)
    : std::runtime_error(toStd(message, detailsOf(engineText, sql))), m_message(message), m_sql(sql), m_code(code),
      m_engineText(engineText), m_keysUsedUp(keysUsedUp)
{
}

// The engine says SQLITE_FULL, "database or disk is full", alike for a disk
// that takes no more pages and for a table whose next key would pass
// 2^63-1: with AUTOINCREMENT (every table of the program) a key is never
// given twice, so once the largest key a row has had reaches that, no row
// can be added. Which of the two it was is read from the table the INSERT
// names: its last key and the engine's count of its keys
// (sqlite_sequence). The statement is the program's own, its table named
// plainly after INTO.
QString keysUsedUp(sqlite3 *handle, const QString &sql)
{
    static const QRegularExpression insert(
        QStringLiteral("^\\s*(?:INSERT|REPLACE)(?:\\s+OR\\s+\\w+)?\\s+INTO\\s+(?:(\\w+)\\s*\\.\\s*)?(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insert.match(sql);
    if (!handle || !m.hasMatch())
        return QString();
    // Names of word characters alone: quoted, each names just that.
    const QString schema = m.captured(1).isEmpty() ? QStringLiteral("main") : m.captured(1);
    const QString table = m.captured(2);
    constexpr qint64 last = std::numeric_limits<qint64>::max();
    const std::optional<qint64> lastKey =
        readNumber(handle, QStringLiteral("SELECT MAX(rowid) FROM \"%1\".\"%2\"").arg(schema, table), QString());
    const std::optional<qint64> counted = readNumber(
        handle, QStringLiteral("SELECT seq FROM \"%1\".sqlite_sequence WHERE name = ? COLLATE NOCASE").arg(schema), table);
    return lastKey == last || counted == last ? table : QString();
}

void setRecordNames(std::function<QString(const QString &table)> names)
{
    g_recordNames = std::move(names);
}

QString keysUsedUpMessage(const QString &table, bool save)
{
    QString kind = g_recordNames ? g_recordNames(table) : QString();
    if (kind.isEmpty())
        kind = QStringLiteral("数据表 %1 ").arg(table);
    return QStringLiteral("数据库中%1的记录序号已经用到最大值，不能再新增，%2")
        .arg(kind, save ? QStringLiteral("这次没有保存任何内容") : QStringLiteral("这次读取没有完成，没有改动任何内容"));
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
