#include "support/FakeClock.h"
#include "support/SqliteShell.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "TavikApp/Models/ProjectModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Models/TimeEntryModel.h"

#include "TavikAppCore/Support/UuidText.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

enum class KeyCase { removedThenInserted, twoPendingInserts, keyMovedAwayThenInserted, insertedTwiceOverStored };

std::shared_ptr<TaskModel> taskWithId(const QString& title, const QUuid& id)
{
    return TaskModel::make(title, std::nullopt, false, std::nullopt, TaskPlanningBucket::today, VQTask::Priority::none,
                           std::nullopt, {}, {}, nullptr, id);
}

} // namespace

class TestRecordStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void deletingATaskCascadesToCommentsAndEntries();
    void deletingAProjectNullifiesItsTasks();
    void insertingAStoredIdUpdatesInPlace();
    void pendingChangesAreSeenByFetches();
    void failedSaveKeepsChangesPending();
    void connectionAndFileSettings();
    void datesKeepMilliseconds();
    void datesAndIdsReadWhenFirstAsked();
    void columnsReadAsStored_data();
    void columnsReadAsStored();
    void lookUpsBindOutsideText();
    void changeSignalPerClassAfterCommit();
    void otherContextsSeeCommittedValues();
    void liveListFollowsSavesElsewhere();
    void staleHandleOfDeletedRecordTouchesNothing();
    void removalPendingElsewhereSparesLaterRows();
    void insertOfLoadedUniqueMergesIntoLoadedObject();
    void registryHoldsOnlyLiveRecords();
    void uniqueKeysInOneSave_data();
    void uniqueKeysInOneSave();

private:
    std::unique_ptr<TempHome> m_home;
    QString m_path;
};

void TestRecordStore::init()
{
    m_home = std::make_unique<TempHome>();
    m_path = TavikAppContainer::storePath();
}

void TestRecordStore::cleanup()
{
    m_home.reset();
}

void TestRecordStore::deletingATaskCascadesToCommentsAndEntries()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    auto task = TaskModel::make(u"Write report"_s);
    ctx.insert(task);
    for (const QString& text : {u"first"_s, u"second"_s}) {
        auto c = TaskCommentModel::make(text);
        c->setTask(task); // inserts the comment through its task
    }
    const QDateTime t0 = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 3; ++i)
        TimeEntryModel::make(task, t0.addSecs(i * 3600), t0.addSecs(i * 3600 + 600), std::nullopt);
    QCOMPARE(task->comments().size(), 2);
    QCOMPARE(task->timeEntries().size(), 3);
    QVERIFY(ctx.save());
    QCOMPARE(count(m_path, u"TaskCommentModel"_s), u"2"_s);
    QCOMPARE(count(m_path, u"TimeEntryModel"_s), u"3"_s);

    const auto comment = task->comments().first();
    ctx.remove(task);
    QVERIFY(ctx.save());
    QCOMPARE(count(m_path, u"TaskModel"_s), u"0"_s);
    QCOMPARE(count(m_path, u"TaskCommentModel"_s), u"0"_s);
    QCOMPARE(count(m_path, u"TimeEntryModel"_s), u"0"_s);
    QVERIFY(comment->isDeleted());
    QCOMPARE(ctx.fetchCount(TaskCommentModel::description()), 0);
}

void TestRecordStore::deletingAProjectNullifiesItsTasks()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    auto project = ProjectModel::make(u"Alpha"_s);
    QList<std::shared_ptr<TaskModel>> tasks;
    for (int i = 0; i < 3; ++i) {
        tasks.append(TaskModel::make(u"task %1"_s.arg(i)));
        tasks.last()->setProject(project);
        ctx.insert(tasks.last()); // brings the project along
    }
    QVERIFY(ctx.save());
    QCOMPARE(project->tasks().size(), 3);
    QCOMPARE(tasks[0]->toCore().projectId, std::optional<QUuid>(project->id()));

    // Deleting a task takes it out of the project's list and leaves the project.
    ctx.remove(tasks[2]);
    QVERIFY(ctx.save());
    QCOMPARE(project->tasks().size(), 2);

    ctx.remove(project);
    QVERIFY(ctx.save());
    QCOMPARE(count(m_path, u"TaskModel"_s), u"2"_s);
    QCOMPARE(count(m_path, u"TaskModel"_s, u"project IS NULL"_s), u"2"_s);
    QVERIFY(!tasks[0]->project());
    QVERIFY(!tasks[0]->toCore().projectId);

    // A fresh context reads the same from the file.
    RecordContext other(*store);
    const auto reread = other.fetch<TaskModel>();
    QCOMPARE(reread.size(), 2);
    QVERIFY(!reread[0]->project());
}

void TestRecordStore::insertingAStoredIdUpdatesInPlace()
{
    auto store = openStore(m_path);
    const QUuid id = QUuid::createUuid();
    {
        RecordContext ctx(*store);
        auto task = TaskModel::make(u"old title"_s, std::nullopt, false, std::nullopt, TaskPlanningBucket::today,
                                    VQTask::Priority::none, std::nullopt, {}, {}, nullptr, id);
        ctx.insert(task);
        auto c = TaskCommentModel::make(u"keep me"_s);
        c->setTask(task);
        ctx.insert(TimeEntryModel::make(task, QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc(), {}));
        QVERIFY(ctx.save());
    }
    RecordContext ctx(*store);
    auto again = TaskModel::make(u"new title"_s, std::nullopt, false, std::nullopt, TaskPlanningBucket::someday,
                                 VQTask::Priority::high, std::nullopt, {}, {}, nullptr, id);
    ctx.insert(again);
    QString error;
    QVERIFY2(ctx.save(&error), qPrintable(error));
    QCOMPARE(count(m_path, u"TaskModel"_s), u"1"_s);
    QCOMPARE(SqliteShell::query(m_path, u"SELECT title || '|' || planningBucketRaw FROM TaskModel"_s),
             u"new title|someday"_s);
    QCOMPARE(count(m_path, u"TaskCommentModel"_s, u"task IS NOT NULL"_s), u"1"_s);
    QCOMPARE(count(m_path, u"TimeEntryModel"_s, u"task IS NOT NULL"_s), u"1"_s);
    QCOMPARE(again->comments().size(), 1);
}

void TestRecordStore::pendingChangesAreSeenByFetches()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    FakeClock clock;
    for (const QString& title : {u"b"_s, u"d"_s, u"f"_s}) {
        ctx.insert(TaskModel::make(title));
        clock.advance(1000);
    }
    QVERIFY(ctx.save());

    // Unsaved: an insert, a change that moves a record out of the filter, a removal.
    ctx.insert(TaskModel::make(u"c"_s));
    auto all = ctx.fetch<TaskModel>({Where::all(), {{u"title"_s, true}}});
    all[0]->setIsCompleted(true); // "b"
    ctx.remove(all[3]);           // "f"

    const auto open = ctx.fetch<TaskModel>({Where::eq(u"isCompleted"_s, false), {{u"title"_s, true}}});
    QStringList titles;
    for (const auto& t : open)
        titles.append(t->title());
    QCOMPARE(titles, (QStringList{u"c"_s, u"d"_s}));
    QCOMPARE(ctx.fetchCount(TaskModel::description(), Where::eq(u"isCompleted"_s, false)), 2);

    // Newest first with a limit: the pending insert (created last) leads.
    const auto newest = ctx.fetchFirst<TaskModel>(Where::all(), {{u"createdAt"_s, false}});
    QVERIFY(newest);
    QCOMPARE(newest->title(), u"c"_s);
    // The same object for the same record, fetch after fetch.
    QCOMPARE(ctx.fetchFirst<TaskModel>(Where::eq(u"title"_s, u"d"_s)), open[1]);
    QCOMPARE(count(m_path, u"TaskModel"_s), u"3"_s);
}

void TestRecordStore::failedSaveKeepsChangesPending()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    auto a = ProjectModel::make(u"A"_s);
    auto b = ProjectModel::make(u"B"_s);
    ctx.insert(a);
    ctx.insert(b);
    QVERIFY(ctx.save());

    ctx.insert(TaskModel::make(u"new task"_s));
    const QUuid bId = b->id();
    b->setId(a->id()); // two projects with one id: the store refuses
    QSignalSpy committed(&ctx, &RecordContext::changed);
    QString error;
    QVERIFY(!ctx.save(&error));
    QVERIFY(error.contains(u"UNIQUE"_s, Qt::CaseInsensitive));
    QVERIFY(ctx.hasChanges());
    QCOMPARE(committed.count(), 0);
    QCOMPARE(count(m_path, u"TaskModel"_s), u"0"_s); // nothing of the attempt was kept
    QCOMPARE(ctx.fetchCount(TaskModel::description()), 1);

    b->setId(bId);
    QVERIFY2(ctx.save(&error), qPrintable(error));
    QVERIFY(!ctx.hasChanges());
    QCOMPARE(count(m_path, u"TaskModel"_s), u"1"_s);
}

void TestRecordStore::connectionAndFileSettings()
{
    auto store = openStore(m_path);
    QVERIFY(!store->isInMemory());
    QSqlQuery q(store->database());
    QVERIFY(q.exec(u"PRAGMA foreign_keys"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QVERIFY(q.exec(u"PRAGMA journal_mode"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"wal"_s);
    QCOMPARE(SqliteShell::query(m_path, u"PRAGMA user_version"_s),
             QString::number(TavikAppContainer::schema().version()));
    QCOMPARE(QFileInfo(m_path).permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QFileInfo(QFileInfo(m_path).path()).permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                 | QFile::ExeUser);
    // Every class has its table, in registration order.
    const QString tables = SqliteShell::query(
        m_path, u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"_s);
    QStringList expected;
    for (const RecordClass* cls : TavikAppContainer::schema().classes())
        expected.append(cls->name());
    QCOMPARE(tables.split(u'\n'), expected);
    QCOMPARE(expected.size(), 21);
}

void TestRecordStore::datesKeepMilliseconds()
{
    const QDateTime due = QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59, 987), Qt::OffsetFromUTC, 9 * 3600);
    QUuid id;
    {
        auto store = openStore(m_path);
        RecordContext ctx(*store);
        auto task = TaskModel::make(u"t"_s, std::nullopt, false, due);
        id = task->id();
        ctx.insert(task);
        QVERIFY(ctx.save());
    }
    QCOMPARE(SqliteShell::query(m_path, u"SELECT dueDate FROM TaskModel"_s), u"2026-12-15T14:59:59.987Z"_s);
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    const auto task = ctx.fetchFirst<TaskModel>(Where::eq(u"id"_s, id));
    QVERIFY(task);
    QCOMPARE(task->dueDate(), std::optional<QDateTime>(due));
    QCOMPARE(task->dueDate()->toMSecsSinceEpoch(), due.toMSecsSinceEpoch());
    // Range predicates over dates compare instants.
    QCOMPARE(ctx.fetchCount(TaskModel::description(), Where::lt(u"dueDate"_s, due.addMSecs(1))), 1);
    QCOMPARE(ctx.fetchCount(TaskModel::description(), Where::lt(u"dueDate"_s, due)), 0);
}

// A fetched record keeps its dates and ids as their stored text until a
// field is read: what it then gives is what reading at once gave.
void TestRecordStore::datesAndIdsReadWhenFirstAsked()
{
    const QDateTime due(QDate(2026, 12, 15), QTime(14, 59, 59, 987), Qt::UTC);
    auto store = openStore(m_path);
    RecordContext writer(*store);
    auto first = TaskModel::make(u"first"_s, std::nullopt, false, due);
    auto second = TaskModel::make(u"second"_s, std::nullopt, false, due);
    writer.insert(first);
    writer.insert(second);
    QVERIFY(writer.save());
    // Texts another program wrote: another accepted form, and no date at all.
    SqliteShell::query(m_path,
                       u"UPDATE TaskModel SET dueDate = '2026-12-15T23:59:59.987+09:00' WHERE title = 'first'; "
                       "UPDATE TaskModel SET dueDate = 'soon' WHERE title = 'second'"_s);

    RecordContext reader(*store);
    const auto tasks = reader.fetch<TaskModel>(FetchDescriptor{Where::all(), {{u"title"_s, true}}});
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks[0]->dueDate(), std::optional<QDateTime>(due));
    QCOMPARE(tasks[1]->dueDate(), std::nullopt);
    QCOMPARE(tasks[1]->id(), second->id());

    // A field never read takes a commit of another context, and a write.
    const auto again = reader.fetchFirst<TaskModel>(Where::eq(u"title"_s, u"first"_s));
    QCOMPARE(again, tasks[0]);
    RecordContext other(*store);
    const auto third = TaskModel::make(u"third"_s, std::nullopt, false, due);
    other.insert(third);
    QVERIFY(other.save());
    const auto unread = reader.fetchFirst<TaskModel>(Where::eq(u"title"_s, u"third"_s));
    third->setDueDate(due.addDays(1));
    QVERIFY(other.save());
    QCOMPARE(unread->dueDate(), std::optional<QDateTime>(due.addDays(1)));
    const QUuid id = QUuid::createUuid();
    unread->setId(id);
    QCOMPARE(unread->id(), id);
    QVERIFY(reader.save());
    QCOMPARE(SqliteShell::query(m_path, u"SELECT id FROM TaskModel WHERE title = 'third'"_s), UuidText::format(id));
}

void TestRecordStore::columnsReadAsStored_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("empty text is present") << u"notes"_s << u"''"_s << QVariant(u""_s);
    QTest::newRow("NULL is absent") << u"notes"_s << u"NULL"_s << QVariant();
    QTest::newRow("NUL inside text") << u"notes"_s << u"'a' || char(0) || 'b'"_s << QVariant(u"a\0b"_s);
    QTest::newRow("beyond ASCII") << u"notes"_s << u"'가😀é'"_s << QVariant(u"가😀é"_s);
    QTest::newRow("ill-formed UTF-8") << u"notes"_s << u"CAST(X'61FF62' AS TEXT)"_s << QVariant(u"a\uFFFDb"_s);
    QTest::newRow("largest integer") << u"priorityRaw"_s << u"9223372036854775807"_s
                                     << QVariant(std::numeric_limits<qint64>::max());
    QTest::newRow("real") << u"estimatedDuration"_s << u"0.1"_s << QVariant(0.1);
    QTest::newRow("whole real") << u"estimatedDuration"_s << u"5"_s << QVariant(5.0);
    QTest::newRow("boolean") << u"isCompleted"_s << u"1"_s << QVariant(true);
}

// What another program stored, as a fetch and a list of values read it.
void TestRecordStore::columnsReadAsStored()
{
    QFETCH(QString, field);
    QFETCH(QString, literal);
    QFETCH(QVariant, expected);
    auto store = openStore(m_path);
    {
        RecordContext writer(*store);
        writer.insert(TaskModel::make(u"t"_s));
        QVERIFY(writer.save());
    }
    SqliteShell::query(m_path, u"UPDATE TaskModel SET %1 = %2"_s.arg(field, literal));

    const int index = TaskModel::description().fieldIndex(field);
    RecordContext reader(*store);
    const auto tasks = reader.fetch<TaskModel>();
    QCOMPARE(tasks.size(), 1);
    QList<RecordStore::Values> rows;
    QString error;
    QVERIFY2(store->selectValues(TaskModel::description(), {}, {field}, rows, &error), qPrintable(error));
    QCOMPARE(rows.size(), 1);
    for (const QVariant& read : {tasks.first()->value(index), rows.first().values.first()}) {
        QCOMPARE(read.isValid(), expected.isValid());
        QCOMPARE(read.typeId(), expected.typeId());
        QCOMPARE(read, expected);
    }
}

void TestRecordStore::lookUpsBindOutsideText()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    const QString hostile = u"x' OR '1'='1\"; DROP TABLE TaskModel; --%_"_s;
    ctx.insert(TaskModel::make(hostile));
    ctx.insert(TaskModel::make(u"x"_s));
    QVERIFY(ctx.save());
    RecordContext fresh(*store);
    QCOMPARE(fresh.fetch<TaskModel>({Where::eq(u"title"_s, hostile)}).size(), 1);
    QCOMPARE(fresh.fetch<TaskModel>({Where::eq(u"title"_s, u"x%"_s)}).size(), 0);
    QCOMPARE(count(m_path, u"TaskModel"_s), u"2"_s);
}

void TestRecordStore::changeSignalPerClassAfterCommit()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    RecordContext other(*store);
    QList<StoreChange> seen;
    connect(&other, &RecordContext::changed, this, [&](const StoreChange& c) { seen.append(c); });

    auto task = TaskModel::make(u"t"_s);
    ctx.insert(task);
    auto comment = TaskCommentModel::make(u"c"_s);
    comment->setTask(task);
    QVERIFY(seen.isEmpty()); // nothing before the commit
    QVERIFY(ctx.save());
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].recordClass, &TaskModel::description());
    QCOMPARE(seen[0].inserted, QList<qint64>{task->persistentId()});
    QCOMPARE(seen[1].recordClass, &TaskCommentModel::description());

    seen.clear();
    ctx.remove(task);
    QVERIFY(ctx.save());
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].deleted, QList<qint64>{task->persistentId()});
    QCOMPARE(seen[1].deleted, QList<qint64>{comment->persistentId()}); // reached by the cascade
    QVERIFY(ctx.save()); // nothing pending: no commit, no signal
    QCOMPARE(seen.size(), 2);
}

void TestRecordStore::otherContextsSeeCommittedValues()
{
    auto store = openStore(m_path);
    RecordContext writer(*store);
    auto task = TaskModel::make(u"before"_s);
    writer.insert(task);
    QVERIFY(writer.save());

    RecordContext reader(*store);
    const auto edited = reader.fetchFirst<TaskModel>();
    QVERIFY(edited != task);
    QCOMPARE(reader.fetchFirst<TaskModel>(), edited); // one object per record in a context
    edited->setNotes(u"reader's note"_s); // unsaved in the reader

    task->setTitle(u"after"_s);
    QVERIFY(writer.save());
    QCOMPARE(edited->title(), u"after"_s);
    QCOMPARE(edited->notes(), std::optional<QString>(u"reader's note"_s));
    QVERIFY(reader.hasChanges());

    // The reader's save writes only its own field.
    QVERIFY(reader.save());
    QCOMPARE(SqliteShell::query(m_path, u"SELECT title || '|' || notes FROM TaskModel"_s), u"after|reader's note"_s);
    QCOMPARE(task->notes(), std::optional<QString>(u"reader's note"_s));
}

namespace {
class TaskTitles : public TypedRecordListModel<TaskModel>
{
public:
    using TypedRecordListModel::TypedRecordListModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(at(index.row())->title()) : QVariant();
    }
    QStringList titles() const
    {
        QStringList out;
        for (int i = 0; i < rowCount(); ++i)
            out.append(data(index(i), Qt::DisplayRole).toString());
        return out;
    }
};
} // namespace

void TestRecordStore::liveListFollowsSavesElsewhere()
{
    auto store = openStore(m_path);
    RecordContext screen(*store);
    RecordContext writer(*store);
    for (const QString& t : {u"b"_s, u"d"_s})
        writer.insert(TaskModel::make(t));
    QVERIFY(writer.save());

    TaskTitles model(screen, {Where::eq(u"isCompleted"_s, false), {{u"title"_s, true}}});
    QCOMPARE(model.titles(), (QStringList{u"b"_s, u"d"_s}));
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removes(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    auto c = TaskModel::make(u"c"_s);
    writer.insert(c);
    QVERIFY(writer.save());
    QCOMPARE(model.titles(), (QStringList{u"b"_s, u"c"_s, u"d"_s}));
    QCOMPARE(inserts.count(), 1);
    QCOMPARE(inserts.first().at(1).toInt(), 1);

    c->setNotes(u"note"_s); // one row changes in place
    QVERIFY(writer.save());
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.first().at(0).value<QModelIndex>().row(), 1);

    c->setTitle(u"e"_s); // moves to the end
    QVERIFY(writer.save());
    QCOMPARE(model.titles(), (QStringList{u"b"_s, u"d"_s, u"e"_s}));
    QCOMPARE(moves.count(), 1);

    c->setIsCompleted(true); // leaves the filter
    QVERIFY(writer.save());
    QCOMPARE(model.titles(), (QStringList{u"b"_s, u"d"_s}));

    writer.remove(writer.fetchFirst<TaskModel>(Where::eq(u"title"_s, u"b"_s)));
    QVERIFY(writer.save());
    QCOMPARE(model.titles(), QStringList{u"d"_s});
    QCOMPARE(removes.count(), 2);
    QCOMPARE(resets.count(), 0);
}

void TestRecordStore::staleHandleOfDeletedRecordTouchesNothing()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    auto a = TaskModel::make(u"a"_s);
    auto x = TaskModel::make(u"x"_s);
    ctx.insert(a);
    ctx.insert(x);
    QVERIFY(ctx.save());
    const qint64 xPk = x->persistentId();
    ctx.remove(x);
    QVERIFY(ctx.save());
    QVERIFY(x->isDeleted());
    QVERIFY(!x->context());

    // The highest pk was deleted; the next row must not take it.
    auto y = TaskModel::make(u"y"_s);
    ctx.insert(y);
    QVERIFY(ctx.save());
    QVERIFY(y->persistentId() > xPk);

    x->setTitle(u"overwritten"_s);
    QCOMPARE(x->title(), u"x"_s);
    ctx.remove(x);
    QVERIFY(!ctx.hasChanges());
    QVERIFY(ctx.save());
    QCOMPARE(SqliteShell::query(m_path, u"SELECT group_concat(title, ',') FROM (SELECT title FROM TaskModel ORDER BY pk)"_s),
             u"a,y"_s);
}

void TestRecordStore::removalPendingElsewhereSparesLaterRows()
{
    auto store = openStore(m_path);
    RecordContext a(*store), b(*store);
    auto t1 = TaskModel::make(u"t1"_s);
    auto t2 = TaskModel::make(u"t2"_s);
    a.insert(t1);
    a.insert(t2);
    QVERIFY(a.save());
    const auto bT2 = b.fetchFirst<TaskModel>(Where::eq(u"title"_s, u"t2"_s));
    QVERIFY(bT2);
    b.remove(bT2); // pending in b
    a.remove(t2);
    QVERIFY(a.save());
    QVERIFY(bT2->isDeleted());
    QVERIFY(!b.hasChanges()); // the row is gone: nothing is left for b to remove

    auto t3 = TaskModel::make(u"t3"_s);
    a.insert(t3);
    QVERIFY(a.save());
    QVERIFY(b.save());
    QCOMPARE(SqliteShell::query(m_path, u"SELECT group_concat(title, ',') FROM (SELECT title FROM TaskModel ORDER BY pk)"_s),
             u"t1,t3"_s);
    QVERIFY(!t3->isDeleted());
}

void TestRecordStore::insertOfLoadedUniqueMergesIntoLoadedObject()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    auto task = TaskModel::make(u"old"_s);
    ctx.insert(task);
    auto kept = TaskCommentModel::make(u"kept"_s);
    kept->setTask(task);
    QVERIFY(ctx.save());
    TaskTitles list(ctx, {});
    QCOMPARE(list.titles(), QStringList{u"old"_s});

    auto again = TaskModel::make(u"new"_s, std::nullopt, false, std::nullopt, TaskPlanningBucket::today,
                                 VQTask::Priority::none, std::nullopt, {}, {}, nullptr, task->id());
    ctx.insert(again);
    auto added = TaskCommentModel::make(u"added"_s);
    added->setTask(again);
    // Pending, the insert stands for the stored record: one record, not two.
    const auto pending = ctx.fetch<TaskModel>();
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.first()->title(), u"new"_s);
    QCOMPARE(ctx.fetchCount(TaskModel::description()), 1);

    QString error;
    QVERIFY2(ctx.save(&error), qPrintable(error));
    QCOMPARE(task->title(), u"new"_s);
    QVERIFY(!again->context());
    QCOMPARE(ctx.fetch<TaskModel>(), QList<std::shared_ptr<TaskModel>>{task});
    QCOMPARE(list.titles(), QStringList{u"new"_s});
    QCOMPARE(list.at(0), task);
    QCOMPARE(added->task(), task);
    QCOMPARE(task->comments().size(), 2);
    QCOMPARE(count(m_path, u"TaskModel"_s), u"1"_s);
    QCOMPARE(count(m_path, u"TaskCommentModel"_s, u"task = "_s + QString::number(task->persistentId())), u"2"_s);

    // Later writes go through the one managed object.
    task->setNotes(u"n"_s);
    QVERIFY(ctx.save());
    QCOMPARE(SqliteShell::query(m_path, u"SELECT title || '|' || notes FROM TaskModel"_s), u"new|n"_s);
}

void TestRecordStore::registryHoldsOnlyLiveRecords()
{
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    QList<std::shared_ptr<TaskModel>> kept;
    for (int i = 0; i < 40; ++i) {
        auto task = TaskModel::make(u"task %1"_s.arg(i));
        ctx.insert(task);
        if (i % 4 == 0)
            kept.append(task);
    }
    auto project = ProjectModel::make(u"Alpha"_s);
    kept.first()->setProject(project);
    project.reset();
    QVERIFY(ctx.save());
    // The saved records nobody holds are gone; the project lives on in its task.
    QCOMPARE(ctx.registeredRecords(), 11);

    // Fetched objects are the held ones, and the rest are gone again once dropped.
    QList<std::shared_ptr<TaskModel>> all = ctx.fetch<TaskModel>();
    QCOMPARE(all.size(), 40);
    QCOMPARE(ctx.registeredRecords(), 41);
    QVERIFY(all.contains(kept[3]));
    all.clear();
    QCOMPARE(ctx.registeredRecords(), 11);

    // Deleted elsewhere: the task lets its project go, and the project's entry goes with it.
    RecordContext other(*store);
    other.remove(other.fetchFirst<ProjectModel>());
    QVERIFY(other.save());
    QVERIFY(!kept.first()->project());
    QCOMPARE(ctx.registeredRecords(), 10);

    // A record loaded again after its object died is read afresh.
    const qint64 pk = kept.takeLast()->persistentId();
    QCOMPARE(ctx.registeredRecords(), 9);
    const auto again = std::static_pointer_cast<TaskModel>(ctx.recordWithId(TaskModel::description(), pk));
    QVERIFY(again);
    QCOMPARE(again->title(), u"task 36"_s);
    QCOMPARE(ctx.registeredRecords(), 10);
    kept.clear();
    QCOMPARE(ctx.registeredRecords(), 1);
}

void TestRecordStore::uniqueKeysInOneSave_data()
{
    QTest::addColumn<KeyCase>("keyCase");
    QTest::addColumn<QStringList>("rows"); // titles in the file, by pk
    QTest::newRow("removed, then inserted") << KeyCase::removedThenInserted << QStringList{u"y"_s};
    QTest::newRow("two pending inserts") << KeyCase::twoPendingInserts << QStringList{u"x"_s, u"b"_s};
    QTest::newRow("value moved away, then inserted") << KeyCase::keyMovedAwayThenInserted
                                                     << QStringList{u"x"_s, u"y"_s};
    QTest::newRow("inserted twice over a stored one") << KeyCase::insertedTwiceOverStored << QStringList{u"b"_s};
}

void TestRecordStore::uniqueKeysInOneSave()
{
    QFETCH(KeyCase, keyCase);
    QFETCH(QStringList, rows);
    auto store = openStore(m_path);
    RecordContext ctx(*store);
    const QUuid key = QUuid::createUuid();
    auto x = taskWithId(u"x"_s, key);
    ctx.insert(x);
    QVERIFY(ctx.save());

    // `kept` must stand for the row holding `keyOfKept` after the save.
    std::shared_ptr<TaskModel> kept;
    QUuid keyOfKept = key;
    QList<std::shared_ptr<TaskModel>> dropped;
    switch (keyCase) {
    case KeyCase::removedThenInserted: {
        ctx.remove(x);
        kept = taskWithId(u"y"_s, key);
        ctx.insert(kept);
        break;
    }
    case KeyCase::twoPendingInserts: {
        keyOfKept = QUuid::createUuid();
        kept = taskWithId(u"a"_s, keyOfKept);
        dropped = {taskWithId(u"b"_s, keyOfKept)};
        ctx.insert(kept);
        ctx.insert(dropped.first());
        QCOMPARE(ctx.fetch<TaskModel>({Where::eq(u"id"_s, keyOfKept)}).size(), 1);
        break;
    }
    case KeyCase::keyMovedAwayThenInserted: {
        x->setId(QUuid::createUuid());
        kept = taskWithId(u"y"_s, key);
        ctx.insert(kept);
        break;
    }
    case KeyCase::insertedTwiceOverStored: {
        kept = x;
        dropped = {taskWithId(u"a"_s, key), taskWithId(u"b"_s, key)};
        ctx.insert(dropped[0]);
        ctx.insert(dropped[1]);
        break;
    }
    }
    const int pending = int(ctx.fetchCount(TaskModel::description()));
    QString error;
    QVERIFY2(ctx.save(&error), qPrintable(error));
    QCOMPARE(SqliteShell::query(m_path, u"SELECT group_concat(title, ',') FROM (SELECT title FROM TaskModel ORDER BY pk)"_s),
             rows.join(u','));
    QCOMPARE(pending, rows.size());

    // One row, one object: the kept one is managed, holds the row's values,
    // and its writes reach the row.
    QVERIFY(kept->persistentId() > 0);
    QCOMPARE(kept->context(), &ctx);
    QCOMPARE(ctx.fetch<TaskModel>({Where::eq(u"id"_s, keyOfKept)}), QList<std::shared_ptr<TaskModel>>{kept});
    for (const auto& d : std::as_const(dropped)) {
        QVERIFY(!d->context());
        QCOMPARE(kept->title(), rows.last());
    }
    kept->setNotes(u"through the kept object"_s);
    QVERIFY(ctx.save());
    QCOMPARE(SqliteShell::query(m_path, u"SELECT notes FROM TaskModel WHERE id = '%1'"_s.arg(UuidText::format(keyOfKept))),
             u"through the kept object"_s);
    QCOMPARE(ctx.fetchCount(TaskModel::description()), rows.size());
}

QTEST_GUILESS_MAIN(TestRecordStore)
#include "test_record_store.moc"
