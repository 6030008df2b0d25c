#include "support/SqliteShell.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "TavikApp/Models/ProjectModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestStoreMigration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void migrationAddsFieldsAndKeepsRows();
    void newerStoreIsRefusedUntouched();
    void version2StoreUpgradesKeepingRowsAndRelations();
    void failedMigrationLeavesFileAsItWas();
    void requiredFieldTakesItsDefaultForOldNulls();
    void changedDefaultsLeaveTablesAlone();

private:
    std::unique_ptr<TempHome> m_home;
    QString m_path;
};

void TestStoreMigration::init()
{
    m_home = std::make_unique<TempHome>();
    m_path = TavikAppContainer::storePath();
}

void TestStoreMigration::cleanup()
{
    m_home.reset();
}

void TestStoreMigration::migrationAddsFieldsAndKeepsRows()
{
    struct Thing : Record
    {
        explicit Thing(const RecordClass& c) : Record(c) {}
    };
    static const RecordClass v1(u"Thing"_s, {Fields::text(u"name"_s), Fields::int64(u"size"_s)},
                                [] { return std::shared_ptr<Record>(); });
    static const RecordClass v2(u"Thing"_s,
                                {Fields::text(u"name"_s), Fields::text(u"colour"_s).defaults(u"red"_s),
                                 Fields::date(u"seenAt"_s).optional(), Fields::int64(u"size"_s),
                                 Fields::real(u"weight"_s)},
                                [] { return std::shared_ptr<Record>(); });
    static const RecordClass extra(u"Extra"_s, {Fields::text(u"label"_s)}, [] { return std::shared_ptr<Record>(); });
    const QString path = m_home->path() + u"/migrate.store"_s;
    QString error;
    {
        auto store = RecordStore::openFile(path, StoreSchema(1, {&v1}), &error);
        QVERIFY2(store, qPrintable(error));
    }
    SqliteShell::query(path, u"INSERT INTO Thing (name, size) VALUES ('kept', 7)"_s);
    {
        auto store = RecordStore::openFile(path, StoreSchema(2, {&v2, &extra}), &error);
        QVERIFY2(store, qPrintable(error));
    }
    QCOMPARE(SqliteShell::query(path, u"PRAGMA user_version"_s), u"2"_s);
    QCOMPARE(SqliteShell::query(path, u"SELECT group_concat(name, ',') FROM pragma_table_info('Thing')"_s),
             u"pk,name,colour,seenAt,size,weight"_s);
    QCOMPARE(SqliteShell::query(path, u"SELECT name || '|' || colour || '|' || ifnull(seenAt, '-') || '|' || size || '|' || weight FROM Thing"_s),
             u"kept|red|-|7|0.0"_s);
    QCOMPARE(SqliteShell::query(path, u"SELECT count(*) FROM Extra"_s), u"0"_s);
    // Opening again at the same version changes nothing.
    const QString before = SqliteShell::query(path, u"SELECT sql FROM sqlite_master WHERE name = 'Thing'"_s);
    {
        auto store = RecordStore::openFile(path, StoreSchema(2, {&v2, &extra}), &error);
        QVERIFY(store);
    }
    QCOMPARE(SqliteShell::query(path, u"SELECT sql FROM sqlite_master WHERE name = 'Thing'"_s), before);
}

void TestStoreMigration::newerStoreIsRefusedUntouched()
{
    static const RecordClass thing(u"Thing"_s, {Fields::text(u"name"_s)}, [] { return std::shared_ptr<Record>(); });
    const QString path = m_home->path() + u"/newer.store"_s;
    SqliteShell::query(path, u"CREATE TABLE Thing (pk INTEGER PRIMARY KEY, other TEXT); PRAGMA user_version = 9"_s);
    QString error;
    QVERIFY(!RecordStore::openFile(path, StoreSchema(2, {&thing}), &error));
    QVERIFY(error.contains(u"newer"_s));
    QCOMPARE(SqliteShell::query(path, u"SELECT group_concat(name, ',') FROM pragma_table_info('Thing')"_s),
             u"pk,other"_s);
    QCOMPARE(SqliteShell::query(path, u"PRAGMA journal_mode"_s), u"delete"_s);
}

void TestStoreMigration::version2StoreUpgradesKeepingRowsAndRelations()
{
    const QString current = m_home->path() + u"/current.store"_s;
    qint64 taskPk = 0;
    {
        auto store = openStore(current);
        RecordContext ctx(*store);
        auto project = ProjectModel::make(u"Alpha"_s);
        auto task = TaskModel::make(u"kept"_s);
        task->setProject(project);
        ctx.insert(task);
        auto comment = TaskCommentModel::make(u"note"_s);
        comment->setTask(task);
        ctx.insert(TaskModel::make(u"last"_s));
        QVERIFY(ctx.save());
        taskPk = task->persistentId();
    }
    // The same tables as version 2 made them: pks without AUTOINCREMENT.
    const QStringList tables = SqliteShell::query(
        current, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"_s).split(u'\n');
    QString script;
    for (const QString& table : tables) {
        script += SqliteShell::query(current, u"SELECT sql FROM sqlite_master WHERE name = '%1'"_s.arg(table))
                      .replace(u" AUTOINCREMENT"_s, QString())
            + u";\n"_s;
    }
    script += u"ATTACH '%1' AS src;\n"_s.arg(current);
    for (const QString& table : tables)
        script += u"INSERT INTO \"%1\" SELECT * FROM src.\"%1\";\n"_s.arg(table);
    script += u"PRAGMA user_version = 2;"_s;
    SqliteShell::query(m_path, script);
    QVERIFY(!SqliteShell::query(m_path, u"SELECT sql FROM sqlite_master WHERE name = 'TaskModel'"_s)
                 .contains(u"AUTOINCREMENT"_s));

    auto store = openStore(m_path);
    QVERIFY(!store->isInMemory());
    QCOMPARE(SqliteShell::query(m_path, u"PRAGMA user_version"_s), QString::number(TavikAppContainer::schema().version()));
    QVERIFY(SqliteShell::query(m_path, u"SELECT sql FROM sqlite_master WHERE name = 'TaskCommentModel'"_s)
                .contains(u"AUTOINCREMENT"_s));
    QCOMPARE(SqliteShell::query(m_path, u"PRAGMA foreign_key_check"_s), QString());
    QCOMPARE(count(m_path, u"TaskModel"_s), u"2"_s);
    RecordContext ctx(*store);
    const auto task = ctx.fetchFirst<TaskModel>(Where::eq(u"title"_s, u"kept"_s));
    QVERIFY(task);
    QCOMPARE(task->persistentId(), taskPk);
    QVERIFY(task->project());
    QCOMPARE(task->project()->name(), u"Alpha"_s);
    QCOMPARE(task->comments().size(), 1);
    QCOMPARE(task->comments().first()->text(), u"note"_s);

    // From now on the highest pk is not given again.
    const auto last = ctx.fetchFirst<TaskModel>(Where::eq(u"title"_s, u"last"_s));
    const qint64 lastPk = last->persistentId();
    ctx.remove(last);
    QVERIFY(ctx.save());
    auto next = TaskModel::make(u"next"_s);
    ctx.insert(next);
    QVERIFY(ctx.save());
    QVERIFY(next->persistentId() > lastPk);
}

void TestStoreMigration::failedMigrationLeavesFileAsItWas()
{
    static const RecordClass v1(u"Thing"_s, {Fields::text(u"name"_s)}, [] { return std::shared_ptr<Record>(); });
    static const RecordClass v2(u"Thing"_s, {Fields::text(u"name"_s).unique()},
                                [] { return std::shared_ptr<Record>(); });
    const QString path = m_home->path() + u"/failing.store"_s;
    QString error;
    {
        auto store = RecordStore::openFile(path, StoreSchema(1, {&v1}), &error);
        QVERIFY2(store, qPrintable(error));
    }
    // Two rows the new unique field cannot hold, in a file not yet in WAL.
    SqliteShell::query(path, u"PRAGMA journal_mode = DELETE; INSERT INTO Thing (name) VALUES ('same'), ('same')"_s);
    const QString before = SqliteShell::query(path, u"SELECT sql FROM sqlite_master WHERE name = 'Thing'"_s);
    QVERIFY(!RecordStore::openFile(path, StoreSchema(2, {&v2}), &error));
    QVERIFY(error.contains(u"UNIQUE"_s, Qt::CaseInsensitive));
    QCOMPARE(SqliteShell::query(path, u"PRAGMA journal_mode"_s), u"delete"_s);
    QCOMPARE(SqliteShell::query(path, u"PRAGMA user_version"_s), u"1"_s);
    QCOMPARE(SqliteShell::query(path, u"SELECT sql FROM sqlite_master WHERE name = 'Thing'"_s), before);
    QCOMPARE(SqliteShell::query(path, u"SELECT count(*) FROM Thing"_s), u"2"_s);
}
void TestStoreMigration::requiredFieldTakesItsDefaultForOldNulls()
{
    static const RecordClass v1(u"Thing"_s,
                                {Fields::text(u"name"_s).optional(), Fields::int64(u"size"_s).optional(),
                                 Fields::date(u"seenAt"_s).optional(), Fields::boolean(u"flag"_s).optional()},
                                [] { return std::shared_ptr<Record>(); });
    static const RecordClass v2(u"Thing"_s,
                                {Fields::text(u"name"_s).defaults(u"unnamed"_s), Fields::int64(u"size"_s),
                                 Fields::date(u"seenAt"_s), Fields::boolean(u"flag"_s).defaults(true)},
                                [] { return std::shared_ptr<Record>(); });
    const QString path = m_home->path() + u"/required.store"_s;
    QString error;
    {
        auto store = RecordStore::openFile(path, StoreSchema(1, {&v1}), &error);
        QVERIFY2(store, qPrintable(error));
    }
    SqliteShell::query(path, u"INSERT INTO Thing (name, size, seenAt, flag) VALUES (NULL, NULL, NULL, NULL), "
                             "('kept', 7, '2026-12-15T09:00:00.000Z', 0)"_s);
    auto store = RecordStore::openFile(path, StoreSchema(2, {&v2}), &error);
    QVERIFY2(store, qPrintable(error));
    QCOMPARE(SqliteShell::query(path, u"SELECT group_concat(name || '|' || size || '|' || seenAt || '|' || flag, ';') "
                                      "FROM (SELECT * FROM Thing ORDER BY pk)"_s),
             u"unnamed|0|1970-01-01T00:00:00.000Z|1;kept|7|2026-12-15T09:00:00.000Z|0"_s);
    QCOMPARE(SqliteShell::query(path, u"PRAGMA user_version"_s), u"2"_s);
}

void TestStoreMigration::changedDefaultsLeaveTablesAlone()
{
    // A release changes values such as its version text, not the schema.
    auto release = [](const QString& version) {
        return RecordClass(u"Thing"_s,
                           {Fields::text(u"appVersion"_s).defaults(version),
                            Fields::text(u"template"_s).defaults(u"# "_s + version + u"\n\n{{date}}"_s)},
                           [] { return std::shared_ptr<Record>(); });
    };
    static const RecordClass first = release(u"0.1.38"_s);
    static const RecordClass next = release(u"0.1.39"_s);
    const QString path = m_home->path() + u"/release.store"_s;
    QString error;
    {
        auto store = RecordStore::openFile(path, StoreSchema(1, {&first}), &error);
        QVERIFY2(store, qPrintable(error));
    }
    const QString table = u"SELECT rootpage || ':' || sql FROM sqlite_master WHERE name = 'Thing'"_s;
    const QString before = SqliteShell::query(path, table);
    QVERIFY(!before.contains(u"0.1.38"_s));
    {
        auto store = RecordStore::openFile(path, StoreSchema(1, {&next}), &error);
        QVERIFY2(store, qPrintable(error));
    }
    QCOMPARE(SqliteShell::query(path, table), before);
}

QTEST_GUILESS_MAIN(TestStoreMigration)
#include "test_store_migration.moc"
