#include "platform/db.h"
#include "platform/decimal.h"
#include "platform/turns.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <chrono>
#include <algorithm>
#include <functional>
#include <cerrno>
#include <cmath>
#include <thread>

#include <sys/stat.h>


namespace db {

// Prepared statements are kept per connection and reused by SQL text, so a
// document save that runs the same INSERT for 99 lines prepares it once.
struct StatementCache {
    QHash<QString, sqlite3_stmt *> map;
    // The statements of eachRow, kept apart: one is taken out while its
    // rows are handed on, and put back once done.
    QHash<QString, sqlite3_stmt *> reads;
    void clear()
    {
        for (auto *st : std::as_const(map))
            sqlite3_finalize(st);
        map.clear();
        for (auto *st : std::as_const(reads))
            sqlite3_finalize(st);
        reads.clear();
    }
    sqlite3_stmt *takeRead(const QString &sql) { return reads.take(sql); }
    void putRead(const QString &sql, sqlite3_stmt *st)
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (reads.size() >= 64 || reads.contains(sql)) {
            sqlite3_finalize(st);
            return;
        }
        reads.insert(sql, st);
    }
};

// ---------------------------------------------------------------- Connection

Connection::Connection() : m_cache(std::make_unique<StatementCache>()) {}

Connection::~Connection()
{
    close();
}

void Connection::setDatabase(const QString &path, const QString &key)
{
    close();
    m_path = path;
    m_key = key;
}

sqlite3 *Connection::handle()
{
    ensureOpen();
    return m_db;
}

void Connection::ensureOpen()
{
    if (!m_db)
        open();
}

namespace {

QString errmsg(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

bool locked(int rc)
{
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

// The first bytes of the open database file as they are on disk now (its
// encryption salt), read through the engine's own handle of the file:
// opening the file a second time and closing that would drop the engine's
// locks on it. Empty when they cannot be read.
QByteArray fileHead(sqlite3 *handle)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return {};
    QByteArray head(16, '\0');
    if (file->pMethods->xRead(file, head.data(), int(head.size()), 0) != SQLITE_OK)
        return {};
    return head;
}

// The names of the database file (hard links), and what the name the
// engine opened has beside it: the journal the program keeps there, and
// whether that journal holds an unfinished save (its header is not zeroed:
// the engine takes that save back as it next reads the file).
struct FileNames {
    qint64 count = 1;
    QString name;
    bool ours = false;   // the journal or the turn file the program keeps beside the name is there
    bool unfinished = false;
    // The words of a file of more than one name: which name to keep.
    QString refusal() const
    {
        const QString base = QFileInfo(name).fileName();
        const QString journalName = base + QStringLiteral("-journal"), turnName = base + QStringLiteral("-turn");
        QString words = QStringLiteral("数据库文件“%1”还有别的名字（硬链接，共 %2 个名字）。一个数据库文件只能有一个名字："
                                       "通过不同的名字同时使用会损坏数据库。")
                            .arg(QDir::toNativeSeparators(name))
                            .arg(count);
        if (!ours)
            return words + QStringLiteral("这个名字旁边没有 %1 和 %2，不是本软件使用的名字：请删除这个名字，保留旁边有 %1 "
                                          "和 %2 的那个名字，通过它重新打开（上次没有完成的保存须通过那个名字撤销，"
                                          "撤销前不要删除它）")
                               .arg(journalName, turnName);
        return words + (unfinished ? QStringLiteral("上次没有完成的保存已经通过这个名字撤销。") : QString())
               + QStringLiteral("请保留这个名字（它旁边有 %1 和 %2），删除其他名字后重新打开").arg(journalName, turnName);
    }
};

FileNames fileNames(const char *file)
{
    FileNames n;
    n.name = QFile::decodeName(file);
    struct stat st {};
    if (::stat(file, &st) == 0)
        n.count = qint64(st.st_nlink);
    QFile journal(n.name + QStringLiteral("-journal"));
    n.ours = journal.exists() || QFileInfo::exists(n.name + QStringLiteral("-turn"));
    static const QByteArray magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    n.unfinished = journal.exists() && journal.open(QIODevice::ReadOnly) && journal.read(8) == magic;
    return n;
}

[[noreturn]] void openError(const QString &path, const QString &why, int rc = 0, const QString &engineText = QString())
{
    throw Error(QStringLiteral("无法打开数据库“%1”：%2").arg(QDir::toNativeSeparators(path), why), QString(), rc & 0xff,
                engineText);
}

// Sets the key and reads the catalogue, which tells a wrong key or a file
// that is no database of ours. An empty catalogue is refused too: an empty
// (or zero-length) file is no database of this program.
void applyKeyAndCheck(sqlite3 *handle, const QString &key, const QString &path, bool mayBeEmpty,
                      const std::function<QString()> &lockedWords)
{
    if (key.isEmpty())
        openError(path, QStringLiteral("数据库密码为空（请检查 TOVANEL_DB_KEY 或 tovanel.ini 中的 Key 设置）"));
    QByteArray k = key.toUtf8();
    if (sqlite3_key(handle, k.constData(), int(k.size())) != SQLITE_OK)
        openError(path, QStringLiteral("无法设置数据库密码：%1").arg(errmsg(handle)));
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(handle, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    qint64 objects = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            objects = sqlite3_column_int64(st, 0);
            rc = SQLITE_OK;
        }
    }
    const QString text = errmsg(handle);
    const int extended = sqlite3_extended_errcode(handle);
    sqlite3_finalize(st);
    if (rc == SQLITE_NOTADB)
        openError(path, QStringLiteral("密码不正确或不是有效的数据库文件"), rc, text);
    // A copy ended inside a save leaves its journal behind: the first read
    // takes the unfinished save back and then removes the journal, which
    // a folder that may not be written to refuses.
    if (extended == SQLITE_IOERR_DELETE)
        openError(path,
                  QStringLiteral("数据库文件夹“%1”需要写入权限：上次的保存没有完成，须先撤销它"
                                 "才能打开数据库，撤销要写入这个文件夹。请允许写入后重新打开软件")
                      .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath())),
                  rc, text);
    if (rc != SQLITE_OK)
        openError(path, locked(rc) ? lockedWords() : engineMessage(rc, text), rc, text);
    if (objects == 0 && !mayBeEmpty)
        openError(path, QStringLiteral("不是本软件的数据库文件（文件是空的）"), SQLITE_NOTADB);
}

// round4(x): roundMoney inside statements; NULL and texts pass unchanged
// (a text is then refused by the column it is written to).
void round4Function(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_numeric_type(argv[0])) {
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, roundMoney(sqlite3_value_double(argv[0])));
        break;
    default:
        sqlite3_result_value(ctx, argv[0]);
        break;
    }
}

void configure(sqlite3 *handle)
{
    sqlite3_create_function(handle, "round4", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, round4Function,
                            nullptr, nullptr);
    // The rollback journal stays in place between transactions (its header
    // zeroed at each commit) instead of being made and deleted for every
    // save: a commit costs a file creation and a deletion less. It is kept
    // at most 8 MB once a large action (an import, a clearing) is done. A
    // rollback journal, unlike a write-ahead log, works on a shared folder.
    sqlite3_exec(handle,
                 "PRAGMA foreign_keys = OFF; PRAGMA synchronous = FULL; PRAGMA temp_store = MEMORY; "
                 "PRAGMA cache_size = -65536; PRAGMA journal_mode = PERSIST; PRAGMA journal_size_limit = 8388608;",
                 nullptr, nullptr, nullptr);
    // Extended codes tell more than the primary ones: a file moved or
    // replaced under the open connection (SQLITE_READONLY_DBMOVED) among them.
    sqlite3_extended_result_codes(handle, 1);
}

} // namespace

void Connection::attach(sqlite3 *handle, const QString &path, const QString &key, bool mayBeEmpty)
{
    // The wait comes first: reading the catalogue to check the key already
    // needs the file, which another copy may be committing to right now.
    // The turn file goes beside the file the engine opened, where its
    // journal goes too: beside the file a link leads to, so that copies
    // reaching one file by two names take turns on one queue.
    m_turnPath = QByteArray(sqlite3_db_filename(handle, "main")) + "-turn";
    sqlite3_busy_handler(handle, busyWait, this);
    // The copy shows itself before its first read of the file: its place
    // and a sign of life on the turn file, then its hold of the file as
    // the engine locks it. A copy that hangs reading the catalogue (a
    // folder that stops answering) is then a stalled holder to the others,
    // not another program they wait for the whole wait.
    m_lockLevel = SQLITE_LOCK_NONE;
    if (TurnFile *turn = turnFile())
        turn->usable();
    watchFile(handle, this);
    try {
        applyKeyAndCheck(handle, key, path, mayBeEmpty, [this] { return lockedMessage(lockedBy(), false); });
    } catch (...) {
        watchFile(handle, nullptr);
        sqlite3_close(handle);
        m_turn.reset();
        m_turnPath.clear();
        throw;
    }
    configure(handle);
    m_db = handle;
    m_head = fileHead(handle);
    m_depth = 0;
    m_inserted.clear();
    sqlite3_update_hook(m_db, &Connection::insertHook, this);
    // A long statement gives signs of life as it runs (see TurnFile).
    sqlite3_progress_handler(m_db, kBeatSteps, progressBeat, this);
}

void Connection::open()
{
    if (m_db)
        return;
    if (m_path.isEmpty())
        throw Error(QStringLiteral("数据库连接未设置"));
    const QFileInfo file(m_path);
    if (!file.exists())
        throw Error(QStringLiteral("找不到数据库文件“%1”").arg(QDir::toNativeSeparators(m_path)));
    if (file.isFile() && file.size() == 0)
        openError(m_path, QStringLiteral("不是本软件的数据库文件（文件是空的）"), SQLITE_NOTADB);
    sqlite3 *handle = nullptr;
    // One thread uses a connection: the engine need not lock it around
    // every call (a list reads millions of values through such calls).
    int rc = sqlite3_open_v2(m_path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             watchedVfs());
    if (rc != SQLITE_OK) {
        QString msg = handle ? errmsg(handle) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(handle);
        openError(m_path, engineMessage(rc, msg), rc, msg);
    }
    // A file of two names (a hard link) has a journal and a turn file for
    // each: a copy through one name neither waits for a copy through the
    // other nor finds the journal of its unfinished save, and the file is
    // damaged. Such a file is not opened. A symbolic link leads to the one
    // file and its one journal (the engine follows it). Through the name a
    // save was left unfinished by (its journal beside it holds that save)
    // the file is opened once all the same, which takes that save back,
    // and then refused: the other names may go then, and the box says so.
    const FileNames names = fileNames(sqlite3_db_filename(handle, "main"));
    if (names.count > 1) {
        if (names.unfinished) {
            attach(handle, m_path, m_key, false);
            close();
        } else {
            sqlite3_close(handle);
        }
        openError(m_path, names.refusal());
    }
    attach(handle, m_path, m_key, false);
}

void Connection::create(const QString &path, const QString &key)
{
    close();
    if (QFileInfo::exists(path))
        throw Error(QStringLiteral("数据库文件“%1”已存在").arg(path));
    if (key.isEmpty())
        throw Error(QStringLiteral("无法创建数据库“%1”：数据库密码为空").arg(path));
    // The file is made here, for its owner only, before the engine opens it:
    // the engine would make it readable by every user of the machine. Its
    // journal takes the same permissions.
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw Error(QStringLiteral("无法创建数据库“%1”：%2").arg(path, f.errorString()));
    }
    sqlite3 *handle = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, watchedVfs());
    if (rc != SQLITE_OK) {
        QString msg = handle ? errmsg(handle) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(handle);
        QFile::remove(path);
        throw Error(QStringLiteral("无法创建数据库“%1”：%2").arg(path, engineMessage(rc, msg)), QString(), rc & 0xff,
                    msg);
    }
    try {
        attach(handle, path, key, true);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    m_path = path;
    m_key = key;
}

void Connection::insertHook(void *self, int op, const char *, const char *table, long long rowid)
{
    if (op != SQLITE_INSERT)
        return;
    auto &inserted = static_cast<Connection *>(self)->m_inserted;
    for (auto &entry : inserted)
        if (entry.first == table) {
            entry.second = rowid;
            return;
        }
    inserted.emplace_back(table, rowid);
}

qint64 Connection::lastInsertId(const QString &table) const
{
    const QByteArray name = table.toUtf8();
    for (const auto &entry : m_inserted)
        if (sqlite3_stricmp(entry.first.c_str(), name.constData()) == 0)
            return entry.second;
    return 0;
}

bool Connection::fileReplaced() const
{
    if (!m_db)
        return false;
    int moved = 0;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        return true;
    return !m_head.isEmpty() && fileHead(m_db) != m_head;
}

void Connection::checkFile()
{
    ensureOpen();
    if (fileReplaced())
        throw Error(kFileReplaced, QString(), SQLITE_CANTOPEN);
}

void Connection::close()
{
    if (m_db)
        watchFile(m_db, nullptr);
    m_lockLevel = SQLITE_LOCK_NONE;
    m_turn.reset();
    m_turnPath.clear();
    m_cache->clear();
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    m_depth = 0;
    m_inserted.clear();
}

namespace {

sqlite3_stmt *prepare(Connection &c, StatementCache &cache, sqlite3 *handle, const QString &sql, bool writing)
{
    auto it = cache.map.constFind(sql);
    if (it != cache.map.constEnd()) {
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt *st = nullptr;
    QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st, &tail);
    if (rc != SQLITE_OK)
        c.engineError(rc, errmsg(handle), sql, writing);
    if (!st)
        throw Error(QStringLiteral("空语句"), sql);
    if (cache.map.size() >= 256)
        cache.clear();
    cache.map.insert(sql, st);
    return st;
}

void bindAll(sqlite3 *handle, sqlite3_stmt *st, const Params &params, const QString &sql)
{
    int expected = sqlite3_bind_parameter_count(st);
    if (expected != params.size())
        throw Error(QStringLiteral("参数个数不符：需要 %1 个，给出 %2 个").arg(expected).arg(params.size()), sql);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        int rc;
        if (v.metaType() == QMetaType::fromType<Exact>()) {
            rc = sqlite3_bind_double(st, i + 1, v.value<Exact>().value);
        } else if (isDecimal(v)) {
            // The number nearest it (decimal.h).
            const QVariant n = nearestNumber(v.value<Decimal>());
            if (n.typeId() == QMetaType::LongLong)
                rc = sqlite3_bind_int64(st, i + 1, n.toLongLong());
            else
                rc = sqlite3_bind_double(st, i + 1, n.toDouble());
        } else if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(st, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, i + 1, roundMoney(v.toDouble()));
                break;
            case QMetaType::QByteArray: {
                QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw Error(engineMessage(rc, errmsg(handle)), sql, rc & 0xff, errmsg(handle));
    }
}

QVariant columnValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)),
                                   sqlite3_column_bytes(st, i)));
    default:
        return QVariant();
    }
}

} // namespace

bool Connection::writing(sqlite3_stmt *statement) const
{
    return m_depth > 0 || m_deadline != 0 || (statement && !sqlite3_stmt_readonly(statement));
}

// An error the engine gave for a statement. When the file at the
// connection's path is no longer the file it opened, that is the cause, and
// the message says so whatever the engine made of it. A file found locked
// is told by who held it and by what was refused: a save wrote nothing, a
// read could not finish and changed nothing. A conversion of the file as
// the program opens it is told as a read: nothing of the clerk's is saved.
void Connection::engineError(int rc, const QString &text, const QString &sql, bool writing)
{
    if (fileReplaced())
        throw Error(kFileReplaced, sql, rc & 0xff, text);
    if (locked(rc))
        throw Error(lockedMessage(lockedBy(), writing && !m_converting), sql, rc & 0xff, text);
    throw Error(engineMessage(rc, text), sql, rc & 0xff, text);
}

int Connection::exec(const QString &sql, const Params &params)
{
    ensureOpen();
    const StatementDone done{*this};
    sqlite3_stmt *st = prepare(*this, *m_cache, m_db, sql, writing(nullptr));
    bindAll(m_db, st, params, sql);
    ++m_statements;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        QString msg = errmsg(m_db);
        const bool writes = writing(st);
        sqlite3_reset(st);
        engineError(rc, msg, sql, writes);
    }
    int changed = sqlite3_changes(m_db);
    sqlite3_reset(st);
    return changed;
}

qint64 Connection::each(const QString &sql, const Params &params, const std::function<void(const QVariantList &)> &row)
{
    QVariantList values;
    return eachRow(sql, params, [&](const Row &r) {
        values.clear();
        for (int i = 0; i < r.size(); ++i)
            values.append(r.value(i));
        row(values);
    });
}

qint64 Connection::eachRow(const QString &sql, const Params &params, const std::function<void(const Row &)> &row)
{
    return eachRow(sql, params, row, Resume{0, {}});
}

namespace {

// The position of a row (its last columns), as the last row handed on had
// it, compared with the row at hand without copying its values.
class Position {
public:
    explicit Position(int columns) : m_values(size_t(qMax(columns, 0))) {}
    bool empty() const { return m_values.empty(); }
    bool same(sqlite3_stmt *st) const
    {
        const int first = sqlite3_column_count(st) - int(m_values.size());
        for (size_t i = 0; i < m_values.size(); ++i) {
            const int c = first + int(i);
            const Value &v = m_values[i];
            const int type = sqlite3_column_type(st, c);
            if (type != v.type)
                return false;
            switch (type) {
            case SQLITE_INTEGER:
                if (sqlite3_column_int64(st, c) != v.integer)
                    return false;
                break;
            case SQLITE_FLOAT:
                if (sqlite3_column_double(st, c) != v.real)
                    return false;
                break;
            case SQLITE_NULL:
                break;
            default:
                if (QByteArrayView(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c))
                    != QByteArrayView(v.bytes))
                    return false;
            }
        }
        return true;
    }
    void take(sqlite3_stmt *st)
    {
        const int first = sqlite3_column_count(st) - int(m_values.size());
        for (size_t i = 0; i < m_values.size(); ++i) {
            const int c = first + int(i);
            Value &v = m_values[i];
            v.type = sqlite3_column_type(st, c);
            if (v.type == SQLITE_INTEGER)
                v.integer = sqlite3_column_int64(st, c);
            else if (v.type == SQLITE_FLOAT)
                v.real = sqlite3_column_double(st, c);
            else if (v.type != SQLITE_NULL)
                v.bytes = QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
        }
    }
    QVariantList values() const
    {
        QVariantList out;
        for (const Value &v : m_values) {
            switch (v.type) {
            case SQLITE_INTEGER: out << QVariant(qlonglong(v.integer)); break;
            case SQLITE_FLOAT: out << QVariant(v.real); break;
            case SQLITE_TEXT: out << QVariant(QString::fromUtf8(v.bytes)); break;
            case SQLITE_BLOB: out << QVariant(v.bytes); break;
            default: out << QVariant(); break;
            }
        }
        return out;
    }

private:
    struct Value {
        int type = SQLITE_NULL;
        qint64 integer = 0;
        double real = 0;
        QByteArray bytes;
    };
    std::vector<Value> m_values;
};

// Another statement of the connection is running (holds the file).
bool otherStatementRuns(sqlite3 *handle, sqlite3_stmt *own)
{
    for (sqlite3_stmt *st = sqlite3_next_stmt(handle, nullptr); st; st = sqlite3_next_stmt(handle, st))
        if (st != own && sqlite3_stmt_busy(st))
            return true;
    return false;
}

} // namespace

qint64 Connection::eachRow(const QString &sql, const Params &params, const std::function<void(const Row &)> &row,
                           const Resume &resume)
{
    ensureOpen();
    const StatementDone done{*this};
    // A statement of its own, taken out of the cache while it is open and
    // its rows are handed on (a list's parts and pages run the same
    // statements again and again).
    sqlite3_stmt *st = m_cache->takeRead(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (const int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &st, nullptr); rc != SQLITE_OK)
            engineError(rc, errmsg(m_db), sql, writing(nullptr));
        if (!st)
            throw Error(QStringLiteral("空语句"), sql);
    }
    struct Owner {
        StatementCache &cache;
        const QString &sql;
        sqlite3_stmt *st;
        ~Owner() { cache.putRead(sql, st); }
    } owner{*m_cache, sql, st};
    if (m_workWatch)
        watchWork(st, QString());   // its earlier runs' counts let go
    bindAll(m_db, st, params, sql);
    ++m_statements;
    // Only a read of its own, outside a transaction, lets the file go.
    const bool mayStop = resume.after && resume.columns > 0 && resume.columns <= sqlite3_column_count(st)
                         && m_depth == 0 && m_deadline == 0 && sqlite3_get_autocommit(m_db)
                         && sqlite3_stmt_readonly(st);
    struct Stopping {
        Connection &c;
        explicit Stopping(Connection &conn, bool on) : c(conn)
        {
            c.m_mayGiveWay = on;
            c.m_mayStopSoon = c.m_saveWaits = false;
        }
        ~Stopping()
        {
            c.m_mayGiveWay = c.m_mayStopSoon = c.m_saveWaits = false;
        }
    } stopping(*this, mayStop);
    // The position of the last row handed on, kept once the read may stop
    // (it has held the file long enough): before that, no row needs it.
    Position last(mayStop ? resume.columns : 0);
    bool kept = false;
    Params from = params;   // where the statement last started
    const Row r(st);
    qint64 handed = 0, count = 0;   // rows handed on in all, and since the statement last started
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (m_saveWaits && (count == 0 || (kept && !last.same(st)))) {
            m_saveWaits = false;
            if (otherStatementRuns(m_db, st)) {
                // Another statement holds the file: this one goes on.
                m_mayGiveWay = false;
            } else {
                // Before the first row of a new position: the file goes,
                // the waiting save is done, and the statement starts again
                // after the last row handed on.
                sqlite3_reset(st);
                giveWay();
                if (kept)
                    resume.after(last.values(), from);
                sqlite3_clear_bindings(st);
                bindAll(m_db, st, from, sql);
                ++m_statements;
                kept = false;
                count = 0;
                continue;
            }
        }
        row(r);
        ++count;
        ++handed;
        if (mayStop && m_rowWatch)
            m_rowWatch(handed);
        if (m_mayStopSoon && (!kept || !last.same(st))) {
            last.take(st);
            kept = true;
        }
    }
    watchWork(st, sql);
    if (rc != SQLITE_DONE)
        engineError(rc, errmsg(m_db), sql, writing(st));
    return handed;
}

// ----------------------------------------------------------------------- Row

int Row::size() const
{
    return sqlite3_column_count(static_cast<sqlite3_stmt *>(m_st));
}

Row::Kind Row::kind(int column) const
{
    switch (sqlite3_column_type(static_cast<sqlite3_stmt *>(m_st), column)) {
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Real;
    case SQLITE_TEXT: return Kind::Text;
    case SQLITE_BLOB: return Kind::Blob;
    default: return Kind::Null;
    }
}

qint64 Row::integer(int column) const
{
    return sqlite3_column_int64(static_cast<sqlite3_stmt *>(m_st), column);
}

double Row::real(int column) const
{
    return sqlite3_column_double(static_cast<sqlite3_stmt *>(m_st), column);
}

QByteArray Row::utf8(int column) const
{
    auto *st = static_cast<sqlite3_stmt *>(m_st);
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    return QByteArray::fromRawData(text ? text : "", sqlite3_column_bytes(st, column));
}

QVariant Row::value(int column) const
{
    return columnValue(static_cast<sqlite3_stmt *>(m_st), column);
}

void Connection::execScript(const QString &sql)
{
    ensureOpen();
    const StatementDone done{*this};
    char *err = nullptr;
    ++m_statements;
    if (const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err); rc != SQLITE_OK) {
        QString msg = err ? QString::fromUtf8(err) : errmsg(m_db);
        sqlite3_free(err);
        engineError(rc, msg, sql.left(400), true);
    }
}

qint64 Connection::insert(const QString &sql, const Params &params)
{
    return exec(sql, params) > 0 ? sqlite3_last_insert_rowid(m_db) : 0;
}

qint64 Connection::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

void Connection::begin()
{
    ensureOpen();
    if (m_depth == 0) {
        // The turn first, then the write lock, before anything is written,
        // so taking it can be tried again and again while another copy
        // writes. The engine waits through busyWait; should it refuse at
        // once (it does where waiting could deadlock), the attempt is
        // repeated here until the same time has passed. Past that time, or
        // where no turns are kept, the engine decides. The action itself
        // runs once: it may do more than write to the database.
        using namespace std::chrono;
        // A name the file took since it was opened: nothing is written
        // through this one.
        if (const FileNames names = fileNames(sqlite3_db_filename(m_db, "main")); names.count > 1)
            throw Error(names.refusal());
        // One wait for the whole action: for its turn, the write lock and
        // its commit together.
        m_deadline = m_actionEnd = clockMs() + m_busyTimeoutMs;
        // Other copies' reads give way to this save from now on.
        if (TurnFile *turn = turnFile())
            turn->saving(true);
        try {
            takeTurn(m_deadline);
            // Something else in the place of the turn file: nothing is
            // written, the user is told what is there.
            if (const QString refused = m_turn ? m_turn->refusal() : QString(); !refused.isEmpty())
                throw Error(refused);
            for (;;) {
                try {
                    exec(QStringLiteral("BEGIN IMMEDIATE"));
                    break;
                } catch (const Error &e) {
                    const bool goOn = e.busy() && waitOn(m_deadline);
                    if (m_lockedBy)
                        noticeWait(*m_lockedBy);
                    if (!goOn)
                        throw;
                }
                const int ms = QRandomGenerator::global()->bounded(2, 20);
                std::this_thread::sleep_for(milliseconds(ms));
                m_waitedMs += ms;
            }
        } catch (...) {
            m_deadline = m_actionEnd = 0;
            if (m_turn)
                m_turn->saving(false);
            passTurn();
            endWait();
            throw;
        }
        m_deadline = 0;
        endWait();
    } else {
        exec(QStringLiteral("SAVEPOINT sp%1").arg(m_depth));
    }
    ++m_depth;
}

void Connection::commit()
{
    if (m_depth <= 0)
        throw Error(QStringLiteral("没有进行中的事务"));
    if (m_depth == 1)
        exec(QStringLiteral("COMMIT"));
    else
        exec(QStringLiteral("RELEASE sp%1").arg(m_depth - 1));
    --m_depth;
    if (m_depth == 0) {
        m_actionEnd = 0;
        if (m_turn)
            m_turn->saving(false);
    }
    passTurn();
}

void Connection::rollback()
{
    if (m_depth <= 0 || !m_db)
        return;
    --m_depth;
    if (m_depth == 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_actionEnd = 0;
        if (m_turn)
            m_turn->saving(false);
        passTurn();
    } else {
        QByteArray name = QStringLiteral("sp%1").arg(m_depth).toUtf8();
        sqlite3_exec(m_db, ("ROLLBACK TO " + name).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(m_db, ("RELEASE " + name).constData(), nullptr, nullptr, nullptr);
    }
}

// --------------------------------------------------------------------- Query

Query::Query(Connection &conn) : m_conn(conn) {}

void Query::setSQL(const QString &sql, const Params &params)
{
    close();
    m_sql = sql;
    m_params = params;
}

void Query::close()
{
    m_columns.clear();
    m_rows.clear();
    m_pos = 0;
}

Query &Query::open(const QString &sql, const Params &params)
{
    setSQL(sql, params);
    open();
    return *this;
}

void Query::open()
{
    m_columns.clear();
    m_rows.clear();
    m_pos = 0;
    m_conn.ensureOpen();
    const StatementDone done{m_conn};
    sqlite3 *handle = m_conn.m_db;
    sqlite3_stmt *st = prepare(m_conn, *m_conn.m_cache, handle, m_sql, m_conn.writing(nullptr));
    bindAll(handle, st, m_params, m_sql);
    ++m_conn.m_statements;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i)
        m_columns << QString::fromUtf8(sqlite3_column_name(st, i));
    // Texts that repeat down a list (warehouses, users, dates, names) share
    // one copy, so long lists take far less memory. A column whose texts
    // keep differing (numbers, remarks) stops being pooled early; a text
    // equal to the one of the row before is shared in every column, without
    // decoding it again.
    struct Pool {
        QSet<QString> texts;
        QString last;
        bool active = true;
    };
    std::vector<Pool> pools(size_t(qMax(n, 0)));
    if (m_conn.m_workWatch)
        m_conn.watchWork(st, QString());   // a cached statement: its earlier runs' counts let go
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            Pool &p = pools[size_t(i)];
            if (sqlite3_column_type(st, i) != SQLITE_TEXT) {
                row.append(columnValue(st, i));
                continue;
            }
            const QUtf8StringView text(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                       sqlite3_column_bytes(st, i));
            if (QAnyStringView::equal(text, p.last)) {
                row.append(QVariant(p.last));
                continue;
            }
            QString s = text.toString();
            if (p.active) {
                if (auto it = p.texts.constFind(s); it != p.texts.constEnd()) {
                    s = *it;
                } else if (p.texts.size() < 256) {
                    p.texts.insert(s);
                } else {
                    p.active = false;
                    p.texts.clear();
                }
            }
            p.last = s;
            row.append(QVariant(std::move(s)));
        }
        m_rows.append(std::move(row));
    }
    m_conn.watchWork(st, m_sql);
    if (rc != SQLITE_DONE) {
        QString msg = errmsg(handle);
        const bool writes = m_conn.writing(st);
        sqlite3_reset(st);
        m_rows.clear();
        m_conn.engineError(rc, msg, m_sql, writes);
    }
    sqlite3_reset(st);
}

void Query::execSQL()
{
    close();
    m_conn.exec(m_sql, m_params);
}

int Query::columnIndex(const QString &alias) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(alias, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Query::value(const QString &alias) const
{
    if (eof())
        return QVariant();
    int c = columnIndex(alias);
    if (c < 0)
        return QVariant();
    return m_rows.at(m_pos).at(c);
}

QString Query::field(const QString &alias) const
{
    return valueToText(value(alias));
}

QVariant Query::value(int row, int col) const
{
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_columns.size())
        return QVariant();
    return m_rows.at(row).at(col);
}

QString Query::text(int row, int col) const
{
    return valueToText(value(row, col));
}

// ----------------------------------------------------------- ReadTransaction

ReadTransaction::ReadTransaction(Connection &conn) : m_conn(conn)
{
    m_conn.checkFile();
    if (m_conn.transactionDepth() == 0 && sqlite3_get_autocommit(m_conn.handle())) {
        // Deferred: the read lock comes with the first statement.
        m_conn.exec(QStringLiteral("BEGIN"));
        m_own = true;
    }
}

ReadTransaction::~ReadTransaction()
{
    // A read changes nothing: ending it only lets the lock go.
    if (!m_own || !m_conn.isOpen() || sqlite3_get_autocommit(m_conn.handle()))
        return;
    if (sqlite3_exec(m_conn.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    m_conn.passTurn();
}

// --------------------------------------------------------------- Transaction

Transaction::Transaction(Connection &conn) : m_conn(conn)
{
    m_conn.begin();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_conn.rollback();
}

void Transaction::commit()
{
    m_conn.commit();
    m_done = true;
}

} // namespace db
