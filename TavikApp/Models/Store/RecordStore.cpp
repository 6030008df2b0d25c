#include "RecordStore.h"

#include "Record.h"
#include "SqliteRows.h"
#include "StoreMigration.h"
#include "WalCheckpointer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QSqlError>
#include <QSqlRecord>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcStore, "tavik.store", QtInfoMsg)

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return u"tavik-store-%1"_s.arg(++counter);
}

QString errorText(const QSqlError& e)
{
    const QString db = e.databaseText();
    return db.isEmpty() ? e.text() : db;
}

constexpr int kBusyTimeoutMs = 5000;

// Another connection holds the lock (SQLITE_BUSY, SQLITE_LOCKED, and their
// extended codes): the same statement may succeed once it lets go.
bool isBusy(const QSqlError& e)
{
    const int code = e.nativeErrorCode().toInt() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// Beyond this many statements the cache starts over; statements in use stay alive.
constexpr qsizetype kStatementCacheLimit = 200;

// Creates the file (0600) when missing, without failing when another process
// creates it at the same moment; an existing file is only opened, so its
// mode stays as it is, and a file we may not write is refused here.
bool openOrCreate(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    const auto fail = [&] {
        if (error)
            *error = u"cannot open %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    // An existing file is never opened here: closing a descriptor of it would
    // drop every POSIX lock this process holds on it, those of a connection
    // already open on it too, whose closing neighbour would then take itself
    // for the last one and delete the WAL that connection still writes to.
    struct stat info;
    if (::stat(native.constData(), &info) == 0)
        return ::faccessat(AT_FDCWD, native.constData(), R_OK | W_OK, AT_EACCESS) == 0 || fail();
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST || fail(); // EEXIST: made by another opener meanwhile
    ::close(fd);
    return true;
}

} // namespace

RecordStore::RecordStore(QString path, const StoreSchema& schema)
    : m_connection(nextConnectionName())
    , m_path(std::move(path))
    , m_schema(schema)
{
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    m_db.setDatabaseName(m_path.isEmpty() ? u":memory:"_s : m_path);
    // From the first read on: another process may hold the lock while it
    // creates or upgrades the file.
    m_db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(kBusyTimeoutMs));
}

RecordStore::~RecordStore()
{
    // Its connection closes first: the last one to close folds the log into the file.
    m_checkpointer.reset();
    m_statements.clear();
    m_rows.reset();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

std::unique_ptr<RecordStore> RecordStore::openFile(const QString& path, const StoreSchema& schema, QString* error)
{
    if (path.isEmpty()) {
        if (error)
            *error = u"no location for the store file"_s;
        return nullptr;
    }
    if (!openOrCreate(path, error))
        return nullptr;
    std::unique_ptr<RecordStore> store(new RecordStore(path, schema));
    if (!store->prepare(error))
        return nullptr;
    return store;
}

std::unique_ptr<RecordStore> RecordStore::openInMemory(const StoreSchema& schema, QString* error)
{
    std::unique_ptr<RecordStore> store(new RecordStore(QString(), schema));
    if (!store->prepare(error))
        return nullptr;
    return store;
}

std::unique_ptr<RecordStore> RecordStore::openReader(const QString& path, const StoreSchema& schema, QString* error)
{
    std::unique_ptr<RecordStore> store(new RecordStore(path, schema));
    if (path.isEmpty() || !QFile::exists(path)) {
        if (error)
            *error = u"no store file at %1"_s.arg(path);
        return nullptr;
    }
    if (!store->m_db.open()) {
        if (error)
            *error = errorText(store->m_db.lastError());
        return nullptr;
    }
    return store;
}

bool RecordStore::prepare(QString* error)
{
    if (!m_db.open()) {
        if (error)
            *error = errorText(m_db.lastError());
        return false;
    }
    // Reading first touches nothing: a file that is no store, or a damaged
    // one, fails here, before anything could be written to it.
    if (!isInMemory()) {
        QSqlQuery check(m_db);
        check.setForwardOnly(true);
        QStringList problems;
        if (check.exec(u"PRAGMA quick_check"_s)) {
            while (check.next() && problems.size() < 3)
                problems.append(check.value(0).toString());
        }
        if (check.lastError().isValid()) {
            if (error)
                *error = u"the store file cannot be read: "_s + errorText(check.lastError());
            return false;
        }
        if (problems != QStringList{u"ok"_s}) {
            if (error)
                *error = u"the store file is damaged: "_s + problems.join(u"; "_s);
            return false;
        }
    }
    // WAL with synchronous NORMAL: a commit is atomic and survives a crash of
    // the program; only a power cut may lose the last commits.
    if (!exec(u"PRAGMA synchronous = NORMAL"_s, error))
        return false;
    // Taking the write lock also tells a file we may only read: no session
    // starts that could never save.
    if (!StoreMigration::bringUpToDate(m_db, m_schema, error))
        return false;
    // The journal mode is kept in the file, so it changes only once the
    // schema is known good: a file that fails to migrate stays as it was.
    if (!isInMemory() && !switchToWal(error))
        return false;
    if (!isInMemory())
        m_checkpointer = std::make_unique<WalCheckpointer>(m_db, m_path);
    return exec(u"PRAGMA foreign_keys = ON"_s, error);
}

bool RecordStore::switchToWal(QString* error)
{
    // The switch needs the file to itself for a moment and, unlike other
    // steps, is refused at once while another process reads or opens it:
    // it is tried again within the busy timeout.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QSqlQuery q(m_db);
        if (q.exec(u"PRAGMA journal_mode = WAL"_s)) {
            if (q.next() && q.value(0).toString() != u"wal"_s)
                qCWarning(lcStore) << "the store file stays in journal mode" << q.value(0).toString();
            return true;
        }
        if (!isBusy(q.lastError()) || waited.elapsed() > kBusyTimeoutMs) {
            if (error)
                *error = errorText(q.lastError());
            return false;
        }
        QThread::msleep(10);
    }
}

bool RecordStore::exec(const QString& sql, QString* error)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    return failed(q.lastError(), error);
}

bool RecordStore::failed(const QSqlError& e, QString* error)
{
    m_lastFailureBusy = isBusy(e);
    if (error)
        *error = errorText(e);
    return false;
}

void RecordStore::setBusyTimeout(std::chrono::milliseconds timeout)
{
    if (sqlite3* db = SqliteRows::handleOf(m_db))
        sqlite3_busy_timeout(db, int(std::clamp<qint64>(timeout.count(), 1, std::numeric_limits<int>::max())));
}

void RecordStore::resetBusyTimeout()
{
    setBusyTimeout(std::chrono::milliseconds(kBusyTimeoutMs));
}

std::shared_ptr<QSqlQuery> RecordStore::statement(const QString& sql, QString* error)
{
    if (const auto it = m_statements.constFind(sql); it != m_statements.constEnd())
        return *it;
    auto q = std::make_shared<QSqlQuery>(m_db);
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        // Not kept: the cause (a missing table, a lock) may be gone next time.
        failed(q->lastError(), error);
        return nullptr;
    }
    if (m_statements.size() >= kStatementCacheLimit)
        m_statements.clear();
    m_statements.insert(sql, q);
    return q;
}

bool RecordStore::run(QSqlQuery& q, QString* error)
{
    if (q.exec())
        return true;
    return failed(q.lastError(), error);
}

bool RecordStore::begin(QString* error)
{
    m_lastFailureBusy = false;
    // IMMEDIATE: the write lock is taken at once, so the busy timeout applies
    // when another process writes; a deferred transaction that has read
    // first is refused at its first write without waiting.
    return exec(u"BEGIN IMMEDIATE"_s, error);
}

bool RecordStore::commit(QString* error)
{
    return exec(u"COMMIT"_s, error);
}

void RecordStore::rollback()
{
    QSqlQuery q(m_db);
    q.exec(u"ROLLBACK"_s);
}

const RecordStore::ClassSql& RecordStore::sqlOf(const RecordClass& cls)
{
    if (const auto it = m_sql.constFind(&cls); it != m_sql.constEnd())
        return *it;
    ClassSql sql;
    const QString table = SqlValue::quoted(cls.name());
    QStringList names, marks;
    for (int i : cls.columns()) {
        names.append(SqlValue::quoted(cls.field(i).name));
        marks.append(u"?"_s);
    }
    sql.insert = names.isEmpty() ? u"INSERT INTO "_s + table + u" DEFAULT VALUES"_s
                                 : u"INSERT INTO "_s + table + u" ("_s + names.join(u',') + u") VALUES ("_s
            + marks.join(u',') + u')';
    sql.select = u"SELECT pk"_s + (names.isEmpty() ? QString() : u","_s + names.join(u',')) + u" FROM "_s + table;
    if (cls.uniqueField() >= 0) {
        const QString key = SqlValue::quoted(cls.field(cls.uniqueField()).name);
        sql.insertUnlessKeyTaken = sql.insert + u" ON CONFLICT("_s + key + u") DO NOTHING"_s;
        sql.lookup = u"SELECT pk FROM "_s + table + u" WHERE "_s + key + u" = ?"_s;
    }
    sql.remove = u"DELETE FROM "_s + table + u" WHERE pk = ?"_s;
    return *m_sql.insert(&cls, sql);
}

namespace {

void bindColumns(QSqlQuery& q, const Record& record)
{
    const RecordClass& cls = record.recordClass();
    for (int i : cls.columns())
        q.addBindValue(SqlValue::toSql(cls.field(i).kind, record.value(i)));
}

} // namespace

bool RecordStore::insertRow(Record& record, QString* error)
{
    const auto q = statement(sqlOf(record.recordClass()).insert, error);
    if (!q)
        return false;
    bindColumns(*q, record);
    if (!run(*q, error))
        return false;
    record.m_pk = q->lastInsertId().toLongLong();
    return true;
}

RecordStore::InsertResult RecordStore::insertUnlessKeyTaken(Record& record, QString* error)
{
    const auto q = statement(sqlOf(record.recordClass()).insertUnlessKeyTaken, error);
    if (!q)
        return InsertResult::failed;
    bindColumns(*q, record);
    if (!run(*q, error))
        return InsertResult::failed;
    if (q->numRowsAffected() == 0)
        return InsertResult::keyTaken;
    record.m_pk = q->lastInsertId().toLongLong();
    return InsertResult::inserted;
}

bool RecordStore::updateRow(const Record& record, qint64 pk, quint64 fields, QString* error)
{
    const RecordClass& cls = record.recordClass();
    QStringList sets;
    for (int i : cls.columns()) {
        if (fields & (quint64(1) << i))
            sets.append(SqlValue::quoted(cls.field(i).name) + u" = ?"_s);
    }
    if (sets.isEmpty())
        return true;
    const auto q = statement(u"UPDATE "_s + SqlValue::quoted(cls.name()) + u" SET "_s + sets.join(u", "_s)
                                 + u" WHERE pk = ?"_s,
                             error);
    if (!q)
        return false;
    for (int i : cls.columns()) {
        if (fields & (quint64(1) << i))
            q->addBindValue(SqlValue::toSql(cls.field(i).kind, record.value(i)));
    }
    q->addBindValue(pk);
    return run(*q, error);
}

bool RecordStore::deleteRow(const RecordClass& cls, qint64 pk, QString* error)
{
    const auto q = statement(sqlOf(cls).remove, error);
    if (!q)
        return false;
    q->addBindValue(pk);
    return run(*q, error);
}

std::optional<qint64> RecordStore::pkOfUnique(const RecordClass& cls, const QVariant& value, QString* error)
{
    const FieldSpec& f = cls.field(cls.uniqueField());
    const auto q = statement(sqlOf(cls).lookup, error);
    if (!q)
        return std::nullopt;
    q->addBindValue(SqlValue::toSql(f.kind, value));
    if (!run(*q, error))
        return std::nullopt;
    const qint64 pk = q->next() ? q->value(0).toLongLong() : 0;
    if (q->lastError().isValid()) { // a failed step is no "not found"
        if (error)
            *error = errorText(q->lastError());
        return std::nullopt;
    }
    q->finish();
    return pk;
}

std::optional<QList<qint64>> RecordStore::pksWhere(const RecordClass& cls, int field, const QList<qint64>& targets,
                                                   QString* error)
{
    QVariantList values;
    for (qint64 t : targets)
        values.append(t);
    const auto q = statement(u"SELECT pk FROM "_s + SqlValue::quoted(cls.name()) + u" WHERE "_s
                                 + SqlValue::quoted(cls.field(field).name) + u" IN (SELECT value FROM json_each(?))"_s,
                             error);
    if (!q)
        return std::nullopt;
    q->addBindValue(SqlValue::jsonArray(FieldKind::toOne, values));
    if (!run(*q, error))
        return std::nullopt;
    QList<qint64> out;
    while (q->next())
        out.append(q->value(0).toLongLong());
    if (q->lastError().isValid()) {
        if (error)
            *error = errorText(q->lastError());
        return std::nullopt;
    }
    q->finish();
    return out;
}

QString RecordStore::selectSql(const QString& select, const RecordClass& cls, const FetchDescriptor& fetch,
                               qsizetype extra, QVariantList& params)
{
    QString sql = select + RecordQuery::whereSql(cls, fetch.where, params) + RecordQuery::orderSql(cls, fetch.sort);
    if (fetch.limit >= 0) {
        sql += u" LIMIT ?"_s;
        params.append(qint64(fetch.limit + extra));
    }
    return sql;
}

qsizetype RecordStore::cachedStatementCount() const
{
    return m_statements.size() + (m_rows ? m_rows->cachedStatementCount() : 0);
}

SqliteRows& RecordStore::rows()
{
    if (!m_rows)
        m_rows = std::make_unique<SqliteRows>(m_db);
    return *m_rows;
}

namespace {

// Dates and UUIDs are left as their stored text until a record's field is
// first read (Record::m_unread): parsing them was most of what a fetch
// costs over reading its rows.
bool readLater(FieldKind kind, const QVariant& column)
{
    return (kind == FieldKind::date || kind == FieldKind::uuid) && column.typeId() == QMetaType::QString
        && !static_cast<const QString*>(column.constData())->isNull();
}

} // namespace

const QVariant& RecordStore::Row::value(const RecordClass& cls, int field)
{
    if (unread & (quint64(1) << field)) {
        unread &= ~(quint64(1) << field);
        SqlValue::fromSql(cls.field(field).kind, values[field]);
    }
    return values.at(field);
}

bool RecordStore::selectRows(const RecordClass& cls, const FetchDescriptor& fetch, qsizetype extra, QList<Row>& rows,
                             QString* error)
{
    QVariantList params;
    const QString sql = selectSql(sqlOf(cls).select, cls, fetch, extra, params);
    auto cursor = this->rows().run(sql, params, error);
    if (!cursor)
        return false;
    // Each field's column in the query (0 for a to-many field, which has
    // none) and kind, looked up once, not per row.
    struct Place
    {
        int column;
        FieldKind kind;
    };
    QVarLengthArray<Place, 32> places;
    int column = 0;
    for (const FieldSpec& f : cls.fields())
        places.append({f.isColumn() ? ++column : 0, f.kind});
    QList<Row> read;
    while (cursor->next()) {
        Row row{cursor->int64(0), QVariantList(places.size())};
        QVariant* values = row.values.data();
        for (qsizetype i = 0; i < places.size(); ++i) {
            if (!places[i].column)
                continue;
            // NULL leaves the field absent, as it is made.
            QVariant& value = values[i];
            cursor->read(places[i].column, value);
            if (!value.isValid())
                continue;
            if (readLater(places[i].kind, value))
                row.unread |= quint64(1) << i;
            else
                SqlValue::fromSql(places[i].kind, value);
        }
        read.append(std::move(row));
    }
    // A step that failed part-way (a damaged page) fails the whole fetch:
    // the rows read so far are no answer.
    if (!cursor->error().isEmpty()) {
        if (error)
            *error = cursor->error();
        return false;
    }
    if (rows.isEmpty())
        rows.swap(read); // rather than moving every row over
    else
        rows.append(std::move(read));
    return true;
}

bool RecordStore::selectValues(const RecordClass& cls, const FetchDescriptor& fetch, const QStringList& fields,
                               QList<Values>& rows, QString* error)
{
    QList<FieldKind> kinds;
    QString columns = u"pk"_s;
    for (const QString& name : fields) {
        const int f = cls.fieldIndex(name);
        if (f < 0 || cls.field(f).kind == FieldKind::toMany) {
            if (error)
                *error = u"%1 has no column %2"_s.arg(cls.name(), name);
            return false;
        }
        kinds.append(cls.field(f).kind);
        columns += u',' + SqlValue::quoted(name);
    }
    QVariantList params;
    const QString sql =
        selectSql(u"SELECT "_s + columns + u" FROM "_s + SqlValue::quoted(cls.name()), cls, fetch, 0, params);
    auto cursor = this->rows().run(sql, params, error);
    if (!cursor)
        return false;
    QList<Values> read;
    while (cursor->next()) {
        Values row{cursor->int64(0), QVariantList(kinds.size())};
        QVariant* values = row.values.data();
        for (int c = 0; c < kinds.size(); ++c) {
            cursor->read(c + 1, values[c]);
            if (values[c].isValid())
                SqlValue::fromSql(kinds[c], values[c]);
        }
        read.append(std::move(row));
    }
    if (!cursor->error().isEmpty()) {
        if (error)
            *error = cursor->error();
        return false;
    }
    rows.append(std::move(read));
    return true;
}

bool RecordStore::count(const RecordClass& cls, const Predicate& where, qint64& out, QString* error)
{
    QVariantList params;
    const auto q = statement(u"SELECT count(*) FROM "_s + SqlValue::quoted(cls.name())
                                 + RecordQuery::whereSql(cls, where, params),
                             error);
    if (!q)
        return false;
    for (const QVariant& p : std::as_const(params))
        q->addBindValue(p);
    if (!run(*q, error))
        return false;
    if (!q->next()) {
        if (error)
            *error = errorText(q->lastError());
        return false;
    }
    out = q->value(0).toLongLong();
    q->finish();
    return true;
}

qint64 RecordStore::firstOrCreate(const RecordClass& cls, const std::function<std::shared_ptr<Record>()>& make,
                                  QString* error)
{
    QList<Row> rows;
    FetchDescriptor first;
    first.limit = 1;
    if (!selectRows(cls, first, 0, rows, error))
        return 0;
    if (!rows.isEmpty())
        return rows.first().pk;
    // Look again under the write lock: another connection may have made it meanwhile.
    if (!begin(error))
        return 0;
    if (!selectRows(cls, first, 0, rows, error)) {
        rollback();
        return 0;
    }
    if (!rows.isEmpty()) {
        rollback();
        return rows.first().pk;
    }
    const std::shared_ptr<Record> record = make();
    if (!insertRow(*record, error) || !commit(error)) {
        rollback();
        return 0;
    }
    StoreChange change;
    change.recordClass = &cls;
    change.inserted.append(record->m_pk);
    announce({change}, nullptr);
    return record->m_pk;
}

void RecordStore::announce(const QList<StoreChange>& changes, const RecordContext* origin)
{
    if (!changes.isEmpty())
        Q_EMIT committed(changes, origin);
}
