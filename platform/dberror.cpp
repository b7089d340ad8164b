#include "platform/dbimpl.h"

#include <sqlcipher/sqlite3.h>

#include <QRegularExpression>
#include <QStringList>

#include <limits>
#include <optional>

// The refusals of the connection: the error it throws, the fault it
// carries (platform/dbfault.h), and the table an INSERT found without keys.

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

// The fault's cause in a maintainer's words, for what(): the clerk's
// words are the shell's.
const char *causeName(Fault::Cause cause)
{
    switch (cause) {
    case Fault::Cause::Engine: return "the engine refused";
    case Fault::Cause::FileReplaced: return "the database file was moved, deleted or replaced";
    case Fault::Cause::Locked: return "the database file was kept locked";
    case Fault::Cause::KeysUsedUp: return "a table's keys are used up";
    case Fault::Cause::OtherNames: return "the database file has other names";
    case Fault::Cause::OtherJournal: return "a journal beside the database file is not its own";
    case Fault::Cause::TurnFile: return "the turn file cannot be used";
    case Fault::Cause::NoTransaction: return "no transaction begun";
    case Fault::Cause::EmptyStatement: return "an empty statement";
    case Fault::Cause::ParameterCount: return "the values do not match the statement";
    case Fault::Cause::NotSet: return "no database file set";
    case Fault::Cause::Missing: return "no database file";
    case Fault::Cause::Empty: return "an empty database file";
    case Fault::Cause::NoKey: return "no database key";
    case Fault::Cause::KeyRefused: return "the database key was refused";
    case Fault::Cause::WrongKey: return "a wrong key, or no database";
    case Fault::Cause::FolderReadOnly: return "the database folder may not be written";
    case Fault::Cause::Exists: return "a database file exists";
    case Fault::Cause::NotMade: return "the database file was not made";
    }
    return "the database refused";
}

QString faultText(const Fault &fault)
{
    QString s = QString::fromLatin1(causeName(fault.cause));
    if (!fault.path.isEmpty())
        s += QStringLiteral(": ") + fault.path;
    if (!fault.table.isEmpty())
        s += QStringLiteral(": ") + fault.table;
    if (!fault.detail.isEmpty())
        s += QStringLiteral(": ") + fault.detail;
    return s;
}

} // namespace

Error::Error(const QString &message, const QString &sql, int code, const QString &engineText)
    : std::runtime_error(toStd(message, detailsOf(engineText, sql))), m_message(message), m_sql(sql), m_code(code),
      m_engineText(engineText)
{
}

Error::Error(const Fault &fault, const QString &sql)
    : std::runtime_error(toStd(faultText(fault), detailsOf(fault.engineText, sql))),
      m_fault(std::make_shared<const Fault>(fault)), m_sql(sql), m_code(fault.code & 0xff),
      m_engineText(fault.engineText)
{
}

QString Error::keysUsedUp() const
{
    return m_fault && m_fault->cause == Fault::Cause::KeysUsedUp ? m_fault->table : QString();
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

QString Error::details() const
{
    return detailsOf(m_engineText, m_sql);
}

bool Error::busy() const
{
    return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED;
}

} // namespace db
