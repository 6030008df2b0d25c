#pragma once

#include "RecordQuery.h"
#include "StoreSchema.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <memory>

class Record;
class RecordContext;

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

    // Opens the store file, creating it (mode 0600) when missing, and brings
    // its tables up to the schema. On failure: nullptr, the reason in `error`,
    // and a file that was there is left as it was.
    static std::unique_ptr<RecordStore> openFile(const QString& path, const StoreSchema& schema, QString* error);
    static std::unique_ptr<RecordStore> openInMemory(const StoreSchema& schema, QString* error);

    bool isInMemory() const { return m_path.isEmpty(); }
    QString path() const { return m_path; }
    const StoreSchema& schema() const { return m_schema; }
    QSqlDatabase database() const { return m_db; }

    // The pk of the first record of `cls` in store order. When there is none,
    // `make()` is stored and committed at once under the write lock, so two
    // callers (also on two connections) end up with the same single record.
    qint64 firstOrCreate(const RecordClass& cls, const std::function<std::shared_ptr<Record>()>& make,
                         QString* error);

Q_SIGNALS:
    void committed(const QList<StoreChange>& changes, const RecordContext* origin);

private:
    friend class RecordContext;
    struct Row
    {
        qint64 pk;
        QVariantList values; // one per field; to-many fields stay invalid
    };

    RecordStore(QString path, const StoreSchema& schema);
    bool prepare(QString* error);
    bool migrate(QString* error);
    bool rebuildTable(const RecordClass& cls, const QStringList& oldColumns, QString* error);
    QString createSql(const RecordClass& cls, const QString& tableName) const;

    bool exec(const QString& sql, QString* error);
    QSqlQuery& statement(const QString& sql);
    bool begin(bool immediate, QString* error);
    bool commit(QString* error);
    void rollback();

    // Row IO; to-one columns hold the target pk already in the record's values.
    bool insertRow(Record& record, QString* error);
    // Writes the columns whose bit is set in `fields`.
    bool updateRow(const Record& record, quint64 fields, QString* error);
    bool deleteRow(const RecordClass& cls, qint64 pk, QString* error);
    std::optional<qint64> pkOfUnique(const RecordClass& cls, const QVariant& value, QString* error);
    QList<qint64> pksWhere(const RecordClass& cls, int field, const QList<qint64>& targets, QString* error);
    bool selectRows(const RecordClass& cls, const FetchDescriptor& fetch, qsizetype extra, QList<Row>& rows,
                    QString* error);
    bool count(const RecordClass& cls, const Predicate& where, qint64& out, QString* error);

    void announce(const QList<StoreChange>& changes, const RecordContext* origin);

    QSqlDatabase m_db;
    QString m_connection;
    QString m_path;
    StoreSchema m_schema;
    QHash<QString, QSqlQuery> m_statements;
};
