#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// Selects read through SQLite's C interface on a store's own connection
// (the handle of Qt's SQLite driver, the same library). Qt SQL's result
// copies every column of a row into a cache of variants, converts its text
// to UTF-16 through SQLite and hands each value out by another copy: a fetch
// of many records paid more for that than for its own work.
class SqliteRows
{
public:
    // Reads nothing (`run` fails) when `db` has no SQLite handle.
    explicit SqliteRows(const QSqlDatabase& db);
    // Finalizes the kept statements: before the connection closes.
    ~SqliteRows();
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    // One run of a statement. Its read ends when it is destroyed.
    class Cursor
    {
    public:
        Cursor(Cursor&& other) noexcept;
        Cursor& operator=(Cursor&&) = delete;
        ~Cursor();

        // The next row; false at the end and on a failure (`error`).
        bool next();
        // Empty unless the statement failed part-way.
        const QString& error() const { return m_error; }

        qint64 int64(int column) const;
        // The column as Qt's SQLite driver gives it (text as QString, an
        // integer as qlonglong, a real as double, a blob as QByteArray),
        // but NULL, which leaves `out` as it is.
        void read(int column, QVariant& out) const;

    private:
        friend class SqliteRows;
        Cursor(sqlite3* db, sqlite3_stmt* statement) : m_db(db), m_statement(statement) {}
        sqlite3* m_db;
        sqlite3_stmt* m_statement;
        QString m_error;
    };

    // `sql` prepared (kept for reuse, bounded) with `params` bound as Qt's
    // driver binds them. At most one cursor is open at a time.
    std::optional<Cursor> run(const QString& sql, const QVariantList& params, QString* error);

    qsizetype cachedStatementCount() const { return m_statements.size(); }

    // The SQLite connection behind `db` (Qt's driver's handle), or nullptr.
    static sqlite3* handleOf(const QSqlDatabase& db);

private:
    void finalizeAll();

    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
};
