#include "SqliteRows.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// As the store's cache of Qt SQL statements.
constexpr qsizetype kStatementLimit = 200;

QString errorOf(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

bool bind(sqlite3_stmt* statement, int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double: return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    default: {
        const QString text = value.toString();
        return sqlite3_bind_text16(statement, index, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    }
}

} // namespace

sqlite3* SqliteRows::handleOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

SqliteRows::SqliteRows(const QSqlDatabase& db) : m_db(handleOf(db)) {}

SqliteRows::~SqliteRows()
{
    finalizeAll();
}

void SqliteRows::finalizeAll()
{
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
}

std::optional<SqliteRows::Cursor> SqliteRows::run(const QString& sql, const QVariantList& params, QString* error)
{
    if (!m_db) {
        if (error)
            *error = u"the store's connection has no SQLite handle"_s;
        return std::nullopt;
    }
    sqlite3_stmt* statement = m_statements.value(sql);
    if (!statement) {
        if (m_statements.size() >= kStatementLimit)
            finalizeAll();
        const int prepared = sqlite3_prepare16_v3(m_db, sql.utf16(), int(sql.size() * sizeof(QChar)),
                                                  SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (prepared != SQLITE_OK || !statement) {
            // Not kept: the cause (a missing table, a lock) may be gone next time.
            if (error)
                *error = prepared != SQLITE_OK ? errorOf(m_db) : u"no statement in: "_s + sql;
            sqlite3_finalize(statement);
            return std::nullopt;
        }
        m_statements.insert(sql, statement);
    }
    sqlite3_clear_bindings(statement);
    for (qsizetype i = 0; i < params.size(); ++i) {
        if (!bind(statement, int(i + 1), params.at(i))) {
            if (error)
                *error = errorOf(m_db);
            sqlite3_clear_bindings(statement);
            return std::nullopt;
        }
    }
    return Cursor(m_db, statement);
}

SqliteRows::Cursor::Cursor(Cursor&& other) noexcept
    : m_db(other.m_db)
    , m_statement(std::exchange(other.m_statement, nullptr))
    , m_error(std::move(other.m_error))
{
}

SqliteRows::Cursor::~Cursor()
{
    if (!m_statement)
        return;
    // Ends the statement's read of the file (its lock in WAL's snapshot).
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

bool SqliteRows::Cursor::next()
{
    if (!m_statement || !m_error.isEmpty())
        return false;
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE) {
        m_error = errorOf(m_db);
        if (m_error.isEmpty())
            m_error = QString::fromUtf8(sqlite3_errstr(result));
    }
    return false;
}

qint64 SqliteRows::Cursor::int64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

void SqliteRows::Cursor::read(int column, QVariant& out) const
{
    switch (sqlite3_column_type(m_statement, column)) {
    case SQLITE_INTEGER: out = QVariant(qlonglong(sqlite3_column_int64(m_statement, column))); return;
    case SQLITE_FLOAT: out = QVariant(sqlite3_column_double(m_statement, column)); return;
    case SQLITE_NULL: return;
    case SQLITE_BLOB: {
        const void* bytes = sqlite3_column_blob(m_statement, column);
        out = QVariant(QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(m_statement, column)));
        return;
    }
    default: {
        // The stored UTF-8 as it is, read by Qt's own decoder: SQLite's
        // conversion to UTF-16 cost more than the rest of the row.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
        QString decoded = QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column));
        // Moved into the variant's own string: a copy would count the
        // text's references up and down again, two atomic steps a column.
        out = QVariant(QString());
        *static_cast<QString*>(out.data()) = std::move(decoded);
        return;
    }
    }
}
