/*
 * Runs SQL against the engine and keeps the results. prepare reuses a statement from the
 * connection's cache, resetting it and clearing its old bindings, or compiles and stores a new
 * one. bindAll then checks the parameter count and binds each value by its type. exec and insert
 * step a statement to its end and report the rows it changed. Query::open copies every row into
 * memory, sharing repeated texts, and Row reads the current row of a statement in place. Each run
 * ends with a reset, so the statement can stay in the cache.
 */
#include "platform/dbimpl.h"
#include "platform/decimal.h"

#include <QSet>

#include <vector>

// Statements: prepared and kept, their values bound, run; a row read in
// place (Row) and the rows a query keeps (Query).

namespace db {

namespace {

// The texts of a column Query::open shares before it takes the column for
// one whose texts keep differing, and stops.
constexpr int kPooledTexts = 256;

} // namespace

QString errmsg(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

bool locked(int rc)
{
    // Only the low byte, the primary result code, is compared, so extended codes such as
    // SQLITE_BUSY_SNAPSHOT count as busy too.
    return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
}

sqlite3_stmt *prepare(Connection &c, StatementCache &cache, sqlite3 *handle, const QString &sql, bool writing)
{
    auto it = cache.map.constFind(sql);
    if (it != cache.map.constEnd()) {
        // A cached statement may still hold a half-stepped run and the values of its last call:
        // the reset and the cleared bindings start it fresh.
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt *st = nullptr;
    QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    // Only the first statement of the text is compiled; whatever follows it (tail) is not run.
    const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st, &tail);
    if (rc != SQLITE_OK)
        c.engineError(rc, errmsg(handle), sql, writing);
    // Text holding only whitespace or comments compiles with SQLITE_OK but gives no statement.
    if (!st)
        throw Error(Fault{.cause = Fault::Cause::EmptyStatement}, sql);
    // Once kKept statements are held, clear empties the cache before the new one is stored.
    if (cache.map.size() >= StatementCache::kKept)
        cache.clear();
    cache.map.insert(sql, st);
    return st;
}

void bindAll(sqlite3 *handle, sqlite3_stmt *st, const Params &params, const QString &sql)
{
    int expected = sqlite3_bind_parameter_count(st);
    // For example, SQL with two ? placeholders and three params fails here with expected 2 and
    // given 3.
    if (expected != params.size())
        throw Error(Fault{.cause = Fault::Cause::ParameterCount, .expected = expected, .given = params.size()}, sql);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &v = params.at(i);
        int rc;
        if (v.metaType() == QMetaType::fromType<Exact>()) {
            // An Exact value is bound as its double unchanged, while a plain double goes through
            // roundMoney below.
            rc = sqlite3_bind_double(st, i + 1, v.value<Exact>().value);
        } else if (isDecimal(v)) {
            // The number nearest it (decimal.h).
            const QVariant n = nearestNumber(v.value<Decimal>());
            if (n.typeId() == QMetaType::LongLong)
                rc = sqlite3_bind_int64(st, i + 1, n.toLongLong());
            else
                rc = sqlite3_bind_double(st, i + 1, n.toDouble());
        } else if (!v.isValid() || v.isNull()) {
            // An invalid or null QVariant binds SQL NULL whatever its type.
            rc = sqlite3_bind_null(st, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                // Bool, Int and UInt all widen to a 64-bit integer, so true is stored as 1.
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                // Rounded to four decimals, half away from zero: 1.23455 becomes 1.2346.
                rc = sqlite3_bind_double(st, i + 1, roundMoney(v.toDouble()));
                break;
            case QMetaType::QByteArray: {
                QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because b and
                // t go out of scope at the end of their case.
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Any other type, such as a QString or a date, is bound as UTF-8 text of its
                // toString form.
                QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw Error(Fault{.cause = Fault::Cause::Engine, .code = rc, .engineText = errmsg(handle)}, sql);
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
        // The byte length is passed, so embedded NULs survive. It is read after the text call, in
        // the order the engine requires.
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)),
                                   sqlite3_column_bytes(st, i)));
    default:
        // A NULL column gives an invalid QVariant.
        return QVariant();
    }
}

int Connection::exec(const QString &sql, const Params &params)
{
    ensureOpen();
    const StatementDone done{*this};
    sqlite3_stmt *st = prepare(*this, *m_cache, m_db, sql, writing(nullptr));
    bindAll(m_db, st, params, sql);
    ++m_statements;
    int rc;
    // Any rows a query returns are stepped past and discarded.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // The message and writing(st) are read before the reset, which would otherwise replace
        // them.
        QString msg = errmsg(m_db);
        const bool writes = writing(st);
        sqlite3_reset(st);
        engineError(rc, msg, sql, writes);
    }
    // sqlite3_changes counts the last completed INSERT, UPDATE or DELETE. A SELECT leaves it at an
    // earlier statement's count.
    int changed = sqlite3_changes(m_db);
    sqlite3_reset(st);
    return changed;
}

qint64 Connection::insert(const QString &sql, const Params &params)
{
    // The rowid is returned only when a row changed, and 0 otherwise.
    return exec(sql, params) > 0 ? sqlite3_last_insert_rowid(m_db) : 0;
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
    // fromRawData does not copy: the bytes point into the engine's buffer and hold only until the
    // next step or reset. A NULL column gives an empty array.
    return QByteArray::fromRawData(text ? text : "", sqlite3_column_bytes(st, column));
}

QVariant Row::value(int column) const
{
    return columnValue(static_cast<sqlite3_stmt *>(m_st), column);
}

// --------------------------------------------------------------------- Query

Query::Query(Connection &conn) : m_conn(conn) {}

void Query::setSQL(const QString &sql, const Params &params)
{
    // Drops the rows of the last run but runs nothing. open() then uses the kept text and
    // parameters.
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
    // Cleared first, so a run that fails leaves the query empty.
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
    // one string, so long lists take far less memory. A column whose texts
    // keep differing (numbers, remarks) stops being pooled early; a text
    // equal to the one of the row before is shared in every column, without
    // decoding it again.
    struct Pool {
        QSet<QString> texts;
        QString last;
        bool active = true;
    };
    // There is one pool per column. qMax keeps a negative count from turning into a huge size.
    std::vector<Pool> pools(size_t(qMax(n, 0)));
    if (m_conn.m_workWatch)
        m_conn.watchWork(st, QString());   // a cached statement: its earlier runs' counts let go
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            Pool &p = pools[size_t(i)];
            // Integers, reals, blobs and NULLs are stored as read, never pooled.
            if (sqlite3_column_type(st, i) != SQLITE_TEXT) {
                row.append(columnValue(st, i));
                continue;
            }
            const QUtf8StringView text(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                                       sqlite3_column_bytes(st, i));
            // The raw UTF-8 is compared with the previous row's string, so a run of equal texts is
            // decoded once and shares one QString.
            if (QAnyStringView::equal(text, p.last)) {
                row.append(QVariant(p.last));
                continue;
            }
            QString s = text.toString();
            if (p.active) {
                if (auto it = p.texts.constFind(s); it != p.texts.constEnd()) {
                    // A pooled hit takes the stored string, so the row shares its data instead of
                    // keeping its own copy.
                    s = *it;
                } else if (p.texts.size() < kPooledTexts) {
                    p.texts.insert(s);
                } else {
                    // The 257th distinct text of a column turns its pooling off and frees the set.
                    // From then on only the repeat check above shares texts.
                    p.active = false;
                    p.texts.clear();
                }
            }
            // last is set even when pooling is off, so repeats of the row before are still shared.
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
        // The rows read before the failure are dropped, so a failed query shows no partial result.
        m_rows.clear();
        m_conn.engineError(rc, msg, m_sql, writes);
    }
    sqlite3_reset(st);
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
    // At eof or with an unknown alias the value is invalid, and field turns that into an empty
    // string through valueToText.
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
    // Out-of-range coordinates give an invalid QVariant rather than failing.
    if (row < 0 || row >= m_rows.size() || col < 0 || col >= m_columns.size())
        return QVariant();
    return m_rows.at(row).at(col);
}

QString Query::text(int row, int col) const
{
    return valueToText(value(row, col));
}

} // namespace db
