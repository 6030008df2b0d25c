#pragma once

#include "RecordQuery.h"
#include "StoreSchema.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <chrono>
#include <functional>
#include <memory>

class QSqlError;
class Record;
class RecordContext;
class SqliteRows;
class WalCheckpointer;

// What one commit did to the records of one class.
struct StoreChange
{
    const RecordClass* recordClass = nullptr;
    QList<qint64> inserted;
    QList<qint64> updated;
    QList<qint64> deleted;
};

// One SQLite store (a file in WAL mode, or memory) holding the tables of a
// schema, behind the one connection of the main thread. Record contexts are
// made on it; after every commit it tells every context what changed.
class RecordStore : public QObject
{
    Q_OBJECT

public:
    ~RecordStore() override;

    // Opens the store file, creating it (mode 0600) when missing, checks it
    // for damage and brings its tables up to the schema, safe against other
    // processes opening it at the same time. On failure: nullptr, the reason
    // in `error`, and a file that was there is left as it was (its mode too).
    static std::unique_ptr<RecordStore> openFile(const QString& path, const StoreSchema& schema, QString* error);
    static std::unique_ptr<RecordStore> openInMemory(const StoreSchema& schema, QString* error);
    // A second connection, for reads, to a store file that an open store of
    // this process has checked and brought up to date already: it checks
    // nothing again and takes no lock, so opening it costs no read of the
    // whole file.
    static std::unique_ptr<RecordStore> openReader(const QString& path, const StoreSchema& schema, QString* error);

    bool isInMemory() const { return m_path.isEmpty(); }
    QString path() const { return m_path; }
    const StoreSchema& schema() const { return m_schema; }
    QSqlDatabase database() const { return m_db; }
    // Prepared statements kept for reuse (bounded), Qt SQL's and the row readers'.
    qsizetype cachedStatementCount() const;

    // The pk of the first record of `cls` in store order. When there is none,
    // `make()` is stored and committed at once under the write lock, so two
    // callers (also on two connections) end up with the same single record.
    qint64 firstOrCreate(const RecordClass& cls, const std::function<std::shared_ptr<Record>()>& make,
                         QString* error);

    // The pks and the values of `fields` of the stored records a fetch
    // gives, in its order, without making a record of each: for lists too
    // long to hold as records. It reads what is committed, past every
    // context's unsaved changes (a caller with unsaved changes of the class
    // fetches records instead).
    struct Values
    {
        qint64 pk;
        QVariantList values; // one per field asked for
    };
    bool selectValues(const RecordClass& cls, const FetchDescriptor& fetch, const QStringList& fields,
                      QList<Values>& rows, QString* error);

    // Tells every context of this store about a commit made through another
    // connection to the same file (a worker thread's), as after its own.
    void announceCommitted(const QList<StoreChange>& changes) { announce(changes, nullptr); }

Q_SIGNALS:
    void committed(const QList<StoreChange>& changes, const RecordContext* origin);

private:
    friend class RecordContext;
    struct Row
    {
        qint64 pk;
        QVariantList values; // one per field; to-many fields stay invalid
        quint64 unread = 0;  // fields still holding their column's text (Record::m_unread)
        // The value of `field`, read from its text first when it is unread.
        const QVariant& value(const RecordClass& cls, int field);
    };
    // How an insert with a unique field went.
    enum class InsertResult { inserted, keyTaken, failed };

    RecordStore(QString path, const StoreSchema& schema);
    bool prepare(QString* error);
    bool switchToWal(QString* error);

    bool exec(const QString& sql, QString* error);
    // Records `e` as the latest failure (its text in `error`); false.
    bool failed(const QSqlError& e, QString* error);
    // Whether the latest failed statement since begin() found the store
    // locked by another connection.
    bool lastFailureWasBusy() const { return m_lastFailureBusy; }
    // How long each statement waits for another connection's lock.
    void setBusyTimeout(std::chrono::milliseconds timeout);
    void resetBusyTimeout();
    // A prepared statement, reused; nullptr (and `error`) when it does not prepare.
    std::shared_ptr<QSqlQuery> statement(const QString& sql, QString* error);
    bool run(QSqlQuery& q, QString* error);
    bool begin(QString* error);
    bool commit(QString* error);
    void rollback();

    // Row IO; to-one columns hold the target pk already in the record's values.
    bool insertRow(Record& record, QString* error);
    // An insert that leaves the row alone when the unique value is stored already.
    InsertResult insertUnlessKeyTaken(Record& record, QString* error);
    // Writes the columns whose bit is set in `fields` to the row `pk`.
    bool updateRow(const Record& record, qint64 pk, quint64 fields, QString* error);
    bool deleteRow(const RecordClass& cls, qint64 pk, QString* error);
    // The pk holding a unique value, 0 when none.
    std::optional<qint64> pkOfUnique(const RecordClass& cls, const QVariant& value, QString* error);
    std::optional<QList<qint64>> pksWhere(const RecordClass& cls, int field, const QList<qint64>& targets,
                                          QString* error);
    bool selectRows(const RecordClass& cls, const FetchDescriptor& fetch, qsizetype extra, QList<Row>& rows,
                    QString* error);
    // `select` with the fetch's condition, order and limit (`extra` more), and its parameters.
    static QString selectSql(const QString& select, const RecordClass& cls, const FetchDescriptor& fetch,
                             qsizetype extra, QVariantList& params);
    bool count(const RecordClass& cls, const Predicate& where, qint64& out, QString* error);

    void announce(const QList<StoreChange>& changes, const RecordContext* origin);

    QSqlDatabase m_db;
    bool m_lastFailureBusy = false;
    QString m_connection;
    QString m_path;
    StoreSchema m_schema;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    // The records' rows, read past Qt SQL (made at the first read).
    SqliteRows& rows();
    std::unique_ptr<SqliteRows> m_rows;
    // SQL texts per class that do not depend on the call.
    struct ClassSql
    {
        QString insert, insertUnlessKeyTaken, select, lookup, remove;
    };
    const ClassSql& sqlOf(const RecordClass& cls);
    QHash<const RecordClass*, ClassSql> m_sql;
    // A file's checkpoints, off the committing thread.
    std::unique_ptr<WalCheckpointer> m_checkpointer;
};
