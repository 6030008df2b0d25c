#include "StoreMigration.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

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

bool exec(QSqlDatabase& db, const QString& sql, QString* error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    if (error)
        *error = errorText(q.lastError());
    return false;
}

// Every row of a one-column query, or nullopt with the error.
std::optional<QStringList> column(QSqlDatabase& db, const QString& sql, int index, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QStringList out;
    if (q.exec(sql)) {
        while (q.next())
            out.append(q.value(index).toString());
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = errorText(q.lastError());
        return std::nullopt;
    }
    return out;
}

QString body(const QString& sql)
{
    return sql.mid(sql.indexOf(u'('));
}

bool rebuildTable(QSqlDatabase& db, const StoreSchema& schema, const RecordClass& cls, const QStringList& oldColumns,
                  QString* error)
{
    const QString temp = cls.name() + u"__new"_s;
    if (!exec(db, StoreMigration::createSql(schema, cls, temp), error))
        return false;
    QStringList targets{u"pk"_s}, sources{u"pk"_s};
    for (int i : cls.columns()) {
        const FieldSpec& f = cls.field(i);
        targets.append(SqlValue::quoted(f.name));
        const QString fill = f.defaultValue.isValid() ? SqlValue::literal(f.kind, f.defaultValue)
            : f.isOptional                            ? u"NULL"_s
                                                      : SqlValue::zeroLiteral(f.kind);
        if (!oldColumns.contains(f.name))
            sources.append(fill);
        else if (f.isOptional)
            sources.append(SqlValue::quoted(f.name));
        else // an old row may hold NULL where the field is now required
            sources.append(u"coalesce("_s + SqlValue::quoted(f.name) + u", "_s + fill + u')');
    }
    return exec(db, u"INSERT INTO "_s + SqlValue::quoted(temp) + u" ("_s + targets.join(u", "_s) + u") SELECT "_s
                    + sources.join(u", "_s) + u" FROM "_s + SqlValue::quoted(cls.name()),
                error)
        && exec(db, u"DROP TABLE "_s + SqlValue::quoted(cls.name()), error)
        && exec(db, u"ALTER TABLE "_s + SqlValue::quoted(temp) + u" RENAME TO "_s + SqlValue::quoted(cls.name()),
                error);
}

bool createIndexes(QSqlDatabase& db, const RecordClass& cls, QString* error)
{
    QList<QStringList> indexes = cls.indexes();
    for (int i : cls.columns()) {
        if (cls.field(i).kind == FieldKind::toOne)
            indexes.append({cls.field(i).name});
    }
    for (const QStringList& fields : std::as_const(indexes)) {
        QStringList cols;
        for (const QString& f : fields)
            cols.append(SqlValue::quoted(f));
        const QString name = cls.name() + u'_' + fields.join(u'_');
        if (!exec(db,
                  u"CREATE INDEX IF NOT EXISTS "_s + SqlValue::quoted(name) + u" ON "_s + SqlValue::quoted(cls.name())
                      + u" ("_s + cols.join(u", "_s) + u')',
                  error))
            return false;
    }
    return true;
}

bool migrateLocked(QSqlDatabase& db, const StoreSchema& schema, QString* error)
{
    const auto version = column(db, u"PRAGMA user_version"_s, 0, error);
    if (!version)
        return false;
    const int stored = version->value(0).toInt();
    if (stored > schema.version()) {
        if (error)
            *error = u"store version %1 is newer than this program's %2"_s.arg(stored).arg(schema.version());
        return false;
    }
    // The table definitions as stored, compared by their column part (a
    // renamed table's text carries its name differently).
    const auto names = column(db, u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s, 0, error);
    const auto sqls = column(db, u"SELECT sql FROM sqlite_master WHERE type = 'table' ORDER BY name"_s, 0, error);
    if (!names || !sqls)
        return false;
    QHash<QString, QString> tables;
    for (qsizetype i = 0; i < names->size() && i < sqls->size(); ++i)
        tables.insert(names->at(i), sqls->at(i));

    bool upToDate = stored == schema.version();
    for (const RecordClass* cls : schema.classes()) {
        const auto it = tables.constFind(cls->name());
        if (it == tables.constEnd() || body(*it) != body(StoreMigration::createSql(schema, *cls, cls->name())))
            upToDate = false;
    }
    if (upToDate)
        return true;

    for (const RecordClass* cls : schema.classes()) {
        const auto it = tables.constFind(cls->name());
        const QString wanted = StoreMigration::createSql(schema, *cls, cls->name());
        if (it == tables.constEnd()) {
            if (!exec(db, wanted, error))
                return false;
        } else if (body(*it) != body(wanted)) {
            const auto oldColumns = column(db, u"PRAGMA table_info("_s + SqlValue::quoted(cls->name()) + u')', 1, error);
            if (!oldColumns || !rebuildTable(db, schema, *cls, *oldColumns, error))
                return false;
        }
    }
    for (const RecordClass* cls : schema.classes()) {
        if (!createIndexes(db, *cls, error))
            return false;
    }
    const auto broken = column(db, u"PRAGMA foreign_key_check"_s, 0, error);
    if (!broken)
        return false;
    if (!broken->isEmpty()) {
        if (error)
            *error = u"foreign keys broken after migration"_s;
        return false;
    }
    if (!exec(db, u"PRAGMA user_version = %1"_s.arg(schema.version()), error))
        return false;
    qCDebug(lcStore) << "store schema now at version" << schema.version();
    return true;
}

} // namespace

namespace StoreMigration {

QString createSql(const StoreSchema& schema, const RecordClass& cls, const QString& tableName)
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
        if (f.kind == FieldKind::toOne) {
            c += u" REFERENCES "_s + SqlValue::quoted(f.target) + u"(pk) ON DELETE "_s
                + (schema.ruleOf(cls, i) == DeleteRule::cascade ? u"CASCADE"_s : u"SET NULL"_s);
        }
        columns.append(c);
    }
    return u"CREATE TABLE "_s + SqlValue::quoted(tableName) + u" ("_s + columns.join(u", "_s) + u')';
}

bool bringUpToDate(QSqlDatabase& db, const StoreSchema& schema, QString* error)
{
    // The lock first: another process may be creating or upgrading the file
    // right now, and what is out of date is known only after it is done.
    if (!exec(db, u"BEGIN IMMEDIATE"_s, error))
        return false;
    if (migrateLocked(db, schema, error) && exec(db, u"COMMIT"_s, error))
        return true;
    QSqlQuery(db).exec(u"ROLLBACK"_s);
    return false;
}

} // namespace StoreMigration
