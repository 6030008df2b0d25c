#include "RecordStore.h"

#include "Record.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcStore, "tavik.store")

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return u"tavik-store-%1"_s.arg(++counter);
}

QString columnType(FieldKind kind)
{
    switch (kind) {
    case FieldKind::real:
        return u"REAL"_s;
    case FieldKind::int64:
    case FieldKind::boolean:
    case FieldKind::toOne:
        return u"INTEGER"_s;
    default:
        return u"TEXT"_s;
    }
}

QString errorText(const QSqlError& e)
{
    const QString db = e.databaseText();
    return db.isEmpty() ? e.text() : db;
}

constexpr auto kFilePermissions = QFile::ReadOwner | QFile::WriteOwner;

} // namespace

RecordStore::RecordStore(QString path, const StoreSchema& schema)
    : m_connection(nextConnectionName())
    , m_path(std::move(path))
    , m_schema(schema)
{
    m_db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    m_db.setDatabaseName(m_path.isEmpty() ? u":memory:"_s : m_path);
}

RecordStore::~RecordStore()
{
    m_statements.clear();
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
    const bool existed = QFile::exists(path);
    if (!existed) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kFilePermissions)) {
            if (error)
                *error = file.errorString();
            return nullptr;
        }
    }
    std::unique_ptr<RecordStore> store(new RecordStore(path, schema));
    if (!store->prepare(error))
        return nullptr;
    for (const QString& file : {path, path + u"-wal"_s, path + u"-shm"_s}) {
        if (QFile::exists(file))
            QFile::setPermissions(file, kFilePermissions);
    }
    return store;
}

std::unique_ptr<RecordStore> RecordStore::openInMemory(const StoreSchema& schema, QString* error)
{
    std::unique_ptr<RecordStore> store(new RecordStore(QString(), schema));
    if (!store->prepare(error))
        return nullptr;
    return store;
}

bool RecordStore::prepare(QString* error)
{
    if (!m_db.open()) {
        if (error)
            *error = errorText(m_db.lastError());
        return false;
    }
    // Reading the version first touches nothing: a file that is no store
    // fails here, before anything could be written to it.
    QSqlQuery q(m_db);
    if (!q.exec(u"PRAGMA user_version"_s) || !q.next()) {
        if (error)
            *error = errorText(q.lastError());
        return false;
    }
    const int version = q.value(0).toInt();
    if (version > m_schema.version()) {
        if (error)
            *error = u"store version %1 is newer than this program's %2"_s.arg(version).arg(m_schema.version());
        return false;
    }
    q.finish();
    // WAL with synchronous NORMAL: a commit is atomic and survives a crash of
    // the program; only a power cut may lose the last commits.
    if (!exec(u"PRAGMA busy_timeout = 5000"_s, error) || !exec(u"PRAGMA synchronous = NORMAL"_s, error))
        return false;
    // The journal mode is kept in the file, so it changes only once the
    // schema is known good: a file that fails to migrate stays as it was.
    if (!migrate(error))
        return false;
    if (!isInMemory() && !exec(u"PRAGMA journal_mode = WAL"_s, error))
        return false;
    return exec(u"PRAGMA foreign_keys = ON"_s, error);
}

QString RecordStore::createSql(const RecordClass& cls, const QString& tableName) const
{
    // AUTOINCREMENT: a deleted row's pk is never given to a later row, so a
    // handle kept to a deleted record can never name another one.
    QStringList columns{u"pk INTEGER PRIMARY KEY AUTOINCREMENT"_s};
    for (int i : cls.columns()) {
        const FieldSpec& f = cls.field(i);
        QString c = SqlValue::quoted(f.name) + u' ' + columnType(f.kind);
        if (!f.isOptional)
            c += u" NOT NULL"_s;
        if (f.isUnique)
            c += u" UNIQUE"_s;
        if (f.defaultValue.isValid())
            c += u" DEFAULT "_s + SqlValue::literal(f.kind, f.defaultValue);
        if (f.kind == FieldKind::toOne) {
            c += u" REFERENCES "_s + SqlValue::quoted(f.target) + u"(pk) ON DELETE "_s
                + (m_schema.ruleOf(cls, i) == DeleteRule::cascade ? u"CASCADE"_s : u"SET NULL"_s);
        }
        columns.append(c);
    }
    return u"CREATE TABLE "_s + SqlValue::quoted(tableName) + u" ("_s + columns.join(u", "_s) + u')';
}

bool RecordStore::migrate(QString* error)
{
    // The table definitions as stored, compared by their column part (a
    // renamed table's text carries its name differently).
    QHash<QString, QString> stored;
    {
        QSqlQuery q(m_db);
        if (!q.exec(u"SELECT name, sql FROM sqlite_master WHERE type = 'table'"_s)) {
            if (error)
                *error = errorText(q.lastError());
            return false;
        }
        while (q.next())
            stored.insert(q.value(0).toString(), q.value(1).toString());
    }
    auto body = [](const QString& sql) { return sql.mid(sql.indexOf(u'(')); };

    QSqlQuery versionQuery(m_db);
    versionQuery.exec(u"PRAGMA user_version"_s);
    versionQuery.next();
    const int version = versionQuery.value(0).toInt();
    versionQuery.finish();

    bool upToDate = version == m_schema.version();
    for (const RecordClass* cls : m_schema.classes()) {
        const auto it = stored.constFind(cls->name());
        if (it == stored.constEnd() || body(*it) != body(createSql(*cls, cls->name())))
            upToDate = false;
    }
    if (upToDate)
        return true;

    // Tables are rebuilt with foreign keys off (the switch is ignored inside
    // a transaction), then checked before the commit.
    if (!exec(u"PRAGMA foreign_keys = OFF"_s, error) || !begin(true, error))
        return false;
    auto fail = [&] {
        rollback();
        return false;
    };
    for (const RecordClass* cls : m_schema.classes()) {
        const auto it = stored.constFind(cls->name());
        if (it == stored.constEnd()) {
            if (!exec(createSql(*cls, cls->name()), error))
                return fail();
        } else if (body(*it) != body(createSql(*cls, cls->name()))) {
            QStringList oldColumns;
            QSqlQuery info(m_db);
            info.exec(u"PRAGMA table_info("_s + SqlValue::quoted(cls->name()) + u')');
            while (info.next())
                oldColumns.append(info.value(1).toString());
            if (!rebuildTable(*cls, oldColumns, error))
                return fail();
        }
    }
    for (const RecordClass* cls : m_schema.classes()) {
        QList<QStringList> indexes = cls->indexes();
        for (int i : cls->columns()) {
            if (cls->field(i).kind == FieldKind::toOne)
                indexes.append({cls->field(i).name});
        }
        for (const QStringList& fields : std::as_const(indexes)) {
            QStringList cols;
            for (const QString& f : fields)
                cols.append(SqlValue::quoted(f));
            const QString name = cls->name() + u'_' + fields.join(u'_');
            if (!exec(u"CREATE INDEX IF NOT EXISTS "_s + SqlValue::quoted(name) + u" ON "_s
                          + SqlValue::quoted(cls->name()) + u" ("_s + cols.join(u", "_s) + u')',
                      error))
                return fail();
        }
    }
    QSqlQuery check(m_db);
    if (!check.exec(u"PRAGMA foreign_key_check"_s) || check.next()) {
        if (error)
            *error = u"foreign keys broken after migration"_s;
        return fail();
    }
    check.finish();
    if (!exec(u"PRAGMA user_version = %1"_s.arg(m_schema.version()), error))
        return fail();
    if (!commit(error))
        return fail();
    qCInfo(lcStore) << "store schema now at version" << m_schema.version();
    return true;
}

bool RecordStore::rebuildTable(const RecordClass& cls, const QStringList& oldColumns, QString* error)
{
    const QString temp = cls.name() + u"__new"_s;
    if (!exec(createSql(cls, temp), error))
        return false;
    QStringList targets{u"pk"_s}, sources{u"pk"_s};
    for (int i : cls.columns()) {
        const FieldSpec& f = cls.field(i);
        targets.append(SqlValue::quoted(f.name));
        if (oldColumns.contains(f.name))
            sources.append(SqlValue::quoted(f.name));
        else if (f.defaultValue.isValid())
            sources.append(SqlValue::literal(f.kind, f.defaultValue));
        else if (f.isOptional)
            sources.append(u"NULL"_s);
        else
            sources.append(SqlValue::zeroLiteral(f.kind));
    }
    return exec(u"INSERT INTO "_s + SqlValue::quoted(temp) + u" ("_s + targets.join(u", "_s) + u") SELECT "_s
                    + sources.join(u", "_s) + u" FROM "_s + SqlValue::quoted(cls.name()),
                error)
        && exec(u"DROP TABLE "_s + SqlValue::quoted(cls.name()), error)
        && exec(u"ALTER TABLE "_s + SqlValue::quoted(temp) + u" RENAME TO "_s + SqlValue::quoted(cls.name()), error);
}

bool RecordStore::exec(const QString& sql, QString* error)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = errorText(q.lastError());
    return false;
}

QSqlQuery& RecordStore::statement(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        q.prepare(sql);
        it = m_statements.insert(sql, q);
    }
    return *it;
}

bool RecordStore::begin(bool immediate, QString* error)
{
    return exec(immediate ? u"BEGIN IMMEDIATE"_s : u"BEGIN"_s, error);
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

bool RecordStore::insertRow(Record& record, QString* error)
{
    const RecordClass& cls = record.recordClass();
    QStringList names, marks;
    for (int i : cls.columns()) {
        names.append(SqlValue::quoted(cls.field(i).name));
        marks.append(u"?"_s);
    }
    const QString sql = names.isEmpty()
        ? u"INSERT INTO "_s + SqlValue::quoted(cls.name()) + u" DEFAULT VALUES"_s
        : u"INSERT INTO "_s + SqlValue::quoted(cls.name()) + u" ("_s + names.join(u',') + u") VALUES ("_s
            + marks.join(u',') + u')';
    QSqlQuery& q = statement(sql);
    for (int i : cls.columns())
        q.addBindValue(SqlValue::toSql(cls.field(i).kind, record.m_values.at(i)));
    if (!q.exec()) {
        if (error)
            *error = errorText(q.lastError());
        return false;
    }
    record.m_pk = q.lastInsertId().toLongLong();
    q.finish();
    return true;
}

bool RecordStore::updateRow(const Record& record, quint64 fields, QString* error)
{
    const RecordClass& cls = record.recordClass();
    QStringList sets;
    QList<int> written;
    for (int i : cls.columns()) {
        if (fields & (quint64(1) << i)) {
            sets.append(SqlValue::quoted(cls.field(i).name) + u" = ?"_s);
            written.append(i);
        }
    }
    if (written.isEmpty())
        return true;
    QSqlQuery& q = statement(u"UPDATE "_s + SqlValue::quoted(cls.name()) + u" SET "_s + sets.join(u", "_s)
                             + u" WHERE pk = ?"_s);
    for (int i : std::as_const(written))
        q.addBindValue(SqlValue::toSql(cls.field(i).kind, record.m_values.at(i)));
    q.addBindValue(record.m_pk);
    if (!q.exec()) {
        if (error)
            *error = errorText(q.lastError());
        return false;
    }
    q.finish();
    return true;
}

bool RecordStore::deleteRow(const RecordClass& cls, qint64 pk, QString* error)
{
    QSqlQuery& q = statement(u"DELETE FROM "_s + SqlValue::quoted(cls.name()) + u" WHERE pk = ?"_s);
    q.addBindValue(pk);
    if (!q.exec()) {
        if (error)
            *error = errorText(q.lastError());
        return false;
    }
    q.finish();
    return true;
}

std::optional<qint64> RecordStore::pkOfUnique(const RecordClass& cls, const QVariant& value, QString* error)
{
    const FieldSpec& f = cls.field(cls.uniqueField());
    QSqlQuery& q = statement(u"SELECT pk FROM "_s + SqlValue::quoted(cls.name()) + u" WHERE "_s
                             + SqlValue::quoted(f.name) + u" IS ?"_s);
    q.addBindValue(SqlValue::toSql(f.kind, value));
    if (!q.exec()) {
        if (error)
            *error = errorText(q.lastError());
        return std::nullopt;
    }
    const qint64 pk = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return pk;
}

QList<qint64> RecordStore::pksWhere(const RecordClass& cls, int field, const QList<qint64>& targets, QString* error)
{
    QList<qint64> out;
    QVariantList params;
    for (qint64 t : targets)
        params.append(t);
    const QString sql = u"SELECT pk FROM "_s + SqlValue::quoted(cls.name()) + u" WHERE "_s
        + SqlValue::quoted(cls.field(field).name) + u" IN ("_s + QStringList(targets.size(), u"?"_s).join(u',')
        + u')';
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& p : std::as_const(params))
        q.addBindValue(p);
    if (!q.exec()) {
        if (error)
            *error = errorText(q.lastError());
        return out;
    }
    while (q.next())
        out.append(q.value(0).toLongLong());
    return out;
}

bool RecordStore::selectRows(const RecordClass& cls, const FetchDescriptor& fetch, qsizetype extra,
                             QList<Row>& rows, QString* error)
{
    QStringList names{u"pk"_s};
    for (int i : cls.columns())
        names.append(SqlValue::quoted(cls.field(i).name));
    QVariantList params;
    QString sql = u"SELECT "_s + names.join(u',') + u" FROM "_s + SqlValue::quoted(cls.name())
        + RecordQuery::whereSql(cls, fetch.where, params) + RecordQuery::orderSql(cls, fetch.sort);
    if (fetch.limit >= 0) {
        sql += u" LIMIT ?"_s;
        params.append(qint64(fetch.limit + extra));
    }
    QSqlQuery& q = statement(sql);
    for (const QVariant& p : std::as_const(params))
        q.addBindValue(p);
    if (!q.exec()) {
        if (error)
            *error = errorText(q.lastError());
        return false;
    }
    const auto& columns = cls.columns();
    while (q.next()) {
        Row row{q.value(0).toLongLong(), QVariantList(cls.fields().size())};
        for (int c = 0; c < columns.size(); ++c)
            row.values[columns[c]] = SqlValue::fromSql(cls.field(columns[c]).kind, q.value(c + 1));
        rows.append(std::move(row));
    }
    q.finish();
    return true;
}

bool RecordStore::count(const RecordClass& cls, const Predicate& where, qint64& out, QString* error)
{
    QVariantList params;
    QSqlQuery& q = statement(u"SELECT count(*) FROM "_s + SqlValue::quoted(cls.name())
                             + RecordQuery::whereSql(cls, where, params));
    for (const QVariant& p : std::as_const(params))
        q.addBindValue(p);
    if (!q.exec() || !q.next()) {
        if (error)
            *error = errorText(q.lastError());
        return false;
    }
    out = q.value(0).toLongLong();
    q.finish();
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
    if (!begin(true, error))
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
