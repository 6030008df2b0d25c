#include "support/BackendFixtures.h"
#include "support/RunTask.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TraceLines.h"
#include "TestConfig.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QNetworkAccessManager>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QStringList readPaths = {u"settings"_s, u"tasks"_s, u"memos"_s, u"activity-sessions"_s, u"work-punches"_s};
const QUuid sharedTaskId = *UuidText::parse(u"0F8FAD5B-D9CB-469F-A165-70867728950E");

std::unique_ptr<RecordStore> memoryStore()
{
    QString error;
    auto store = RecordStore::openInMemory(TavikAppContainer::schema(), &error);
    if (!store)
        qFatal("no store in memory: %s", qPrintable(error));
    return store;
}

QDateTime at(const char* iso)
{
    return *IsoDate::parse(QString::fromLatin1(iso));
}

using Answers = QHash<QString, TestBackend::Answer>;

} // namespace

Q_DECLARE_METATYPE(Answers)

class TestSnapshotImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void importsFixtureSnapshot();
    void importsIntoMemoryStore();
    void memoryImportSavesInSlices();
    void failedSliceKeepsLocalSettings();
    void secondImportAddsNothing();
    void repeatedServerIdInsertedOnce();
    void failedReadLeavesStoreUntouched_data();
    void failedReadLeavesStoreUntouched();
    void failedSaveLeavesNothingPending();
    void unreadableLocalRecordsStopTheImport();
    void historyListsHaveTheirOwnCap_data();
    void historyListsHaveTheirOwnCap();
    // Last: it ends the worker pools' threads, as the end of the process does.
    void poolsEndAfterTheImportUnderWay();

private:
    // Each read answered from the fixture unless `answers` names it.
    void serveSnapshot(const Answers& answers = {});
    // The lines the import wrote (the log intake refuses, so they stay queued).
    QStringList importLines();
    void addLocalRecords(RecordContext& context);
    QString storeCount(const QString& table) { return count(m_path, table); }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<TestBackend> m_backend;
    QNetworkAccessManager m_network;
    std::unique_ptr<ApiService> m_api;
    QString m_path;
};

void TestSnapshotImport::initTestCase()
{
    m_logIntake = std::make_unique<TestBackend>();
    m_logIntake->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
    m_backend = std::make_unique<TestBackend>();
    m_api = std::make_unique<ApiService>(&m_network, m_backend->baseUrl(), ApiService::TokenSource{});
}

void TestSnapshotImport::init()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_path = m_home->path() + u"/import.store"_s;
    m_backend->clearRequests();
    m_backend->resetMaxInFlight();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestSnapshotImport::cleanup()
{
    // Reads that an import left running end before the next test scripts its answers.
    QTRY_COMPARE(m_backend->inFlight(), 0);
    m_home.reset();
}

void TestSnapshotImport::cleanupTestCase()
{
    m_api.reset();
    QTRY_VERIFY(!AppLogService::Testing::busy());
}

void TestSnapshotImport::serveSnapshot(const Answers& answers)
{
    for (const QString& path : readPaths) {
        TestBackend::Answer answer = answers.value(path, {.body = BackendFixtures::snapshot(path), .delayMs = 50});
        m_backend->enqueue("GET", u"/api/"_s + path, answer);
    }
}

QStringList TestSnapshotImport::importLines()
{
    QStringList lines;
    if (!TestWait::until([] { return !AppLogService::Testing::busy(); }))
        qWarning("the log service is still busy");
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        if (entry.value(u"source"_s).toString() == u"VQLog")
            lines.append(entry.value(u"message"_s).toString());
    }
    return lines;
}

void TestSnapshotImport::addLocalRecords(RecordContext& context)
{
    context.insert(TaskModel::make(u"로컬 제목"_s, std::nullopt, false, std::nullopt, TaskPlanningBucket::today,
                                   VQTask::Priority::none, std::nullopt, {}, {}, nullptr, sharedTaskId));
    context.insert(MemoModel::make(u"로컬 메모"_s, u""_s, std::nullopt, std::nullopt));
    auto settings = SettingsModel::make();
    settings->setUserDisplayName(u"로컬 사용자"_s);
    context.insert(settings);
    QString error;
    QVERIFY2(context.save(&error), qPrintable(error));
}

void TestSnapshotImport::importsFixtureSnapshot()
{
    auto store = openStore(m_path);
    RecordContext context(*store);
    addLocalRecords(context);
    const auto oldSettings = context.fetchFirst<SettingsModel>();
    QList<StoreChange> seen;
    connect(&context, &RecordContext::changed, this, [&](const StoreChange& change) { seen.append(change); });

    serveSnapshot();
    const auto outcome = RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api));
    QVERIFY(outcome.finished);
    QCOMPARE(importLines(), QStringList());
    QCOMPARE(m_backend->maxInFlight(), 5);

    QCOMPARE(storeCount(u"TaskModel"_s), u"3"_s);
    QCOMPARE(storeCount(u"MemoModel"_s), u"3"_s);
    QCOMPARE(storeCount(u"ActivitySessionModel"_s), u"2"_s);
    QCOMPARE(storeCount(u"WorkPunchModel"_s), u"2"_s);
    QCOMPARE(storeCount(u"SettingsModel"_s), u"1"_s);
    QCOMPARE(SqliteShell::query(m_path,
                                u"SELECT title FROM TaskModel WHERE id = '%1'"_s.arg(UuidText::format(sharedTaskId))),
             u"로컬 제목"_s);
    QCOMPARE(SqliteShell::query(m_path,
                                u"SELECT userDisplayName, theme, reportTemplate, minSessionSeconds, "
                                "autoInstallUpdates, sheetTaskClaimStatus, sheetTaskAssignee FROM SettingsModel"_s),
             u"서버 사용자|Dark|# {{date}} 보고|12|1|확인 중|김하늘"_s);
    // "in" 09:00, "in" 10:00, "out" 18:00 (Seoul): an open punch, then a closed one
    // that takes the clock-out row's note.
    QCOMPARE(SqliteShell::query(m_path, u"SELECT punchInAt, punchOutAt, note FROM WorkPunchModel ORDER BY punchInAt"_s),
             u"2024-05-01T00:00:00.000Z||재택\n2024-05-01T01:00:00.000Z|2024-05-01T09:00:00.000Z|퇴근"_s);

    // The caller's context heard of the commit: its settings object is gone,
    // and it sees the new rows.
    QVERIFY(oldSettings->isDeleted());
    QCOMPARE(context.fetch<TaskModel>().size(), 3);
    const auto tasks = std::find_if(seen.begin(), seen.end(),
                                    [](const StoreChange& c) { return c.recordClass == &TaskModel::description(); });
    QVERIFY(tasks != seen.end());
    QCOMPARE(tasks->inserted.size(), 2);
    QVERIFY(!context.hasChanges());
    // The import's own connection came and went; the caller's still writes to the file.
    context.insert(MemoModel::make(u"나중 메모"_s, u""_s, std::nullopt, std::nullopt));
    QVERIFY(context.save());
    QCOMPARE(storeCount(u"MemoModel"_s), u"4"_s);
}

void TestSnapshotImport::importsIntoMemoryStore()
{
    auto store = memoryStore();
    RecordContext context(*store);
    addLocalRecords(context);
    serveSnapshot();
    QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api)).finished);
    QCOMPARE(importLines(), QStringList());
    QCOMPARE(context.fetchCount(TaskModel::description()), 3);
    QCOMPARE(context.fetchCount(WorkPunchModel::description()), 2);
    QCOMPARE(context.fetchCount(SettingsModel::description()), 1);
    QCOMPARE(context.fetchFirst<SettingsModel>()->userDisplayName(), u"서버 사용자"_s);
    QCOMPARE(context.fetchFirst<TaskModel>(Where::eq(u"id"_s, sharedTaskId))->title(), u"로컬 제목"_s);
}

void TestSnapshotImport::memoryImportSavesInSlices()
{
    auto store = memoryStore();
    RecordContext context(*store);
    addLocalRecords(context);
    QList<QUuid> ids;
    serveSnapshot({{u"activity-sessions"_s, {.body = BackendFixtures::sessionList(3000, &ids)}}});
    // The main loop's turns, and how many had passed at each commit of sessions.
    int turns = 0;
    QTimer turn;
    turn.setInterval(0);
    connect(&turn, &QTimer::timeout, this, [&turns] { ++turns; });
    QList<int> commits;
    connect(&context, &RecordContext::changed, this, [&](const StoreChange& change) {
        if (change.recordClass == &ActivitySessionModel::description())
            commits.append(turns);
    });
    turn.start();
    QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api)).finished);
    turn.stop();
    QCOMPARE(importLines(), QStringList());
    QVERIFY2(commits.size() > 1, qPrintable(QString::number(commits.size())));
    QVERIFY(commits.last() > commits.first());
    // Stored in the order received, beside the local records; the settings replaced.
    QList<QUuid> stored;
    for (const auto& session : context.fetch<ActivitySessionModel>())
        stored.append(session->id());
    QCOMPARE(stored, ids);
    QCOMPARE(context.fetchCount(TaskModel::description()), 3);
    QCOMPARE(context.fetchFirst<TaskModel>(Where::eq(u"id"_s, sharedTaskId))->title(), u"로컬 제목"_s);
    QCOMPARE(context.fetchCount(WorkPunchModel::description()), 2);
    QCOMPARE(context.fetchCount(SettingsModel::description()), 1);
    QCOMPARE(context.fetchFirst<SettingsModel>()->userDisplayName(), u"서버 사용자"_s);
}

void TestSnapshotImport::failedSliceKeepsLocalSettings()
{
    auto store = memoryStore();
    RecordContext context(*store);
    addLocalRecords(context);
    QList<QUuid> ids;
    const QByteArray sessions = BackendFixtures::sessionList(3000, &ids);
    // Late enough that earlier slices have committed.
    QSqlQuery sql(store->database());
    QVERIFY2(sql.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON ActivitySessionModel WHEN NEW.id = '%1' "
                      "BEGIN SELECT RAISE(ABORT, 'session refused'); END"_s.arg(UuidText::format(ids.at(2900)))),
             qPrintable(sql.lastError().text()));

    serveSnapshot({{u"activity-sessions"_s, {.body = sessions}}});
    QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api)).finished);
    const QStringList lines = importLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"CloudDataSyncService.importSnapshot failed: "_s)
                 && lines.first().contains(u"session refused"_s)
                 && lines.first().contains(u"the settings were not replaced"_s),
             qPrintable(lines.first()));
    QVERIFY(!context.hasChanges());
    QCOMPARE(context.fetchFirst<SettingsModel>()->userDisplayName(), u"로컬 사용자"_s);
    const qint64 kept = context.fetchCount(ActivitySessionModel::description());
    // Slices are cut by time: the refused record may open its slice.
    QVERIFY2(kept > 0 && kept <= 2900, qPrintable(QString::number(kept)));
    QCOMPARE(context.fetchCount(WorkPunchModel::description()), 0);

    // The next import adds the rest, once each, and completes.
    QVERIFY(sql.exec(u"DROP TRIGGER refuse"_s));
    AppLogService::Testing::clear();
    serveSnapshot({{u"activity-sessions"_s, {.body = sessions}}});
    QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api)).finished);
    QCOMPARE(importLines(), QStringList());
    QCOMPARE(context.fetchCount(ActivitySessionModel::description()), 3000);
    QCOMPARE(context.fetchCount(TaskModel::description()), 3);
    QCOMPARE(context.fetchCount(WorkPunchModel::description()), 2);
    QCOMPARE(context.fetchFirst<SettingsModel>()->userDisplayName(), u"서버 사용자"_s);
}

void TestSnapshotImport::secondImportAddsNothing()
{
    auto store = openStore(m_path);
    RecordContext context(*store);
    // Open at the punch-in time of the server's closed pair: it stays open, alone.
    context.insert(WorkPunchModel::make(at("2024-05-01T01:00:00Z"), std::nullopt, std::nullopt));
    QVERIFY(context.save());
    for (int round = 0; round < 2; ++round) {
        serveSnapshot();
        QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api)).finished);
    }
    QCOMPARE(importLines(), QStringList());
    QCOMPARE(storeCount(u"TaskModel"_s), u"3"_s);
    QCOMPARE(storeCount(u"MemoModel"_s), u"2"_s);
    QCOMPARE(storeCount(u"ActivitySessionModel"_s), u"2"_s);
    QCOMPARE(storeCount(u"SettingsModel"_s), u"1"_s);
    QCOMPARE(SqliteShell::query(m_path, u"SELECT punchInAt, punchOutAt FROM WorkPunchModel ORDER BY punchInAt"_s),
             u"2024-05-01T00:00:00.000Z|\n2024-05-01T01:00:00.000Z|"_s);
}

void TestSnapshotImport::repeatedServerIdInsertedOnce()
{
    auto store = openStore(m_path);
    RecordContext context(*store);
    const QByteArray task = R"({"id":"2B3C4D5E-6F7A-4B8C-9D0E-1F2A3B4C5D6E","title":"%1","isCompleted":false,)"
                            R"("priority":0,"keywordsBlob":"","relatedDomainsBlob":"",)"
                            R"("createdAt":"2024-05-02T01:00:00.000Z","manualUngrouped":false})";
    const QByteArray tasks =
        "[" + QByteArray(task).replace("%1", "첫째") + "," + QByteArray(task).replace("%1", "둘째") + "]";
    serveSnapshot({{u"tasks"_s, {.body = tasks}}});
    QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api)).finished);
    QCOMPARE(importLines(), QStringList());
    QCOMPARE(SqliteShell::query(m_path, u"SELECT title FROM TaskModel"_s), u"첫째"_s);
    QCOMPARE(storeCount(u"SettingsModel"_s), u"1"_s);
}

void TestSnapshotImport::failedReadLeavesStoreUntouched_data()
{
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QString>("line"); // the line written, or how it begins

    const QString prefix = u"CloudDataSyncService.importSnapshot failed: "_s;
    for (const QString& path : readPaths) {
        QTest::addRow("%s answers 500", qPrintable(path))
            << Answers{{path, {.status = 500}}} << prefix + u"API request failed with HTTP 500."_s;
    }
    QTest::newRow("settings answers 404")
        << Answers{{u"settings"_s, {.status = 404}}} << prefix + u"API request failed with HTTP 404."_s;
    // Awaited in order: the settings read's failure is the one reported.
    QTest::newRow("tasks fail first, settings later")
        << Answers{{u"settings"_s, {.status = 404, .delayMs = 300}}, {u"tasks"_s, {.status = 500}}}
        << prefix + u"API request failed with HTTP 404."_s;
    QTest::newRow("unreadable punch list") << Answers{{u"work-punches"_s, {.body = "[{\"id\":1}]"}}}
                                           << prefix + u"getWorkPunches: the answer could not be read"_s;
    QTest::newRow("answer cut short") << Answers{{u"memos"_s,
                                                  {.body = BackendFixtures::snapshot(u"memos"_s), .cutBodyAt = 10}}}
                                      << prefix + u"getMemos: the transfer failed (RemoteHostClosedError)"_s;
}

void TestSnapshotImport::failedReadLeavesStoreUntouched()
{
    QFETCH(Answers, answers);
    QFETCH(QString, line);
    auto store = openStore(m_path);
    RecordContext context(*store);
    addLocalRecords(context);
    const QString before = SqliteShell::query(m_path, u".dump"_s);

    serveSnapshot(answers);
    QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api)).finished);
    const QStringList lines = importLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(line), qPrintable(lines.first()));
    QCOMPARE(SqliteShell::query(m_path, u".dump"_s), before);
    QVERIFY(!context.hasChanges());
}

void TestSnapshotImport::failedSaveLeavesNothingPending()
{
    auto store = openStore(m_path);
    RecordContext context(*store);
    addLocalRecords(context);
    // The settings insert is refused, after every other insert of the save.
    SqliteShell::query(m_path,
                       u"CREATE TRIGGER refuse BEFORE INSERT ON SettingsModel "
                       "BEGIN SELECT RAISE(ABORT, 'settings refused'); END"_s);
    const QString before = SqliteShell::query(m_path, u".dump"_s);

    serveSnapshot();
    QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api)).finished);
    const QStringList lines = importLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"CloudDataSyncService.importSnapshot failed: "_s)
                 && lines.first().contains(u"settings refused"_s),
             qPrintable(lines.first()));
    QCOMPARE(SqliteShell::query(m_path, u".dump"_s), before);

    // A later save of the caller's context commits none of the import.
    SqliteShell::query(m_path, u"DROP TRIGGER refuse"_s);
    QVERIFY(!context.hasChanges());
    context.insert(MemoModel::make(u"나중 메모"_s, u""_s, std::nullopt, std::nullopt));
    QVERIFY(context.save());
    QCOMPARE(storeCount(u"TaskModel"_s), u"1"_s);
    QCOMPARE(storeCount(u"MemoModel"_s), u"2"_s);
    QCOMPARE(storeCount(u"WorkPunchModel"_s), u"0"_s);
}

void TestSnapshotImport::unreadableLocalRecordsStopTheImport()
{
    auto store = openStore(m_path);
    RecordContext context(*store);
    addLocalRecords(context);
    for (int i = 0; i < 400; ++i)
        context.insert(TaskModel::make(u"로컬 할 일 %1 "_s.arg(i) + QString(80, u'가')));
    QVERIFY(context.save());
    // The disk fails under the running program: the local tasks can no
    // longer be read, so the received copies must not go in blind.
    QVERIFY(damageLeafPage(m_path, u"TaskModel"_s));

    serveSnapshot();
    QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, *m_api)).finished);
    const QStringList lines = importLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(u"CloudDataSyncService.importSnapshot failed: "_s), qPrintable(lines.first()));
    QCOMPARE(SqliteShell::query(m_path, u"SELECT userDisplayName FROM SettingsModel"_s), u"로컬 사용자"_s);
    QCOMPARE(SqliteShell::query(m_path, u"SELECT count(*) FROM MemoModel"_s), u"1"_s);
}

void TestSnapshotImport::historyListsHaveTheirOwnCap_data()
{
    QTest::addColumn<qint64>("historyCap");
    QTest::addColumn<QString>("line"); // empty: imported
    // The list is about 160 KB; every other answer's cap is 64 KiB.
    QTest::newRow("past the ordinary cap, within the history's") << qint64(1 << 20) << QString();
    QTest::newRow("past the history's cap")
        << qint64(128 << 10)
        << u"CloudDataSyncService.importSnapshot failed: getActivitySessions: answer larger than 131072 bytes"_s;
}

// The lists hold the whole history in one answer, so their cap is far
// larger than the other answers'; a list past it is refused, and the line
// says which list and why.
void TestSnapshotImport::historyListsHaveTheirOwnCap()
{
    QFETCH(qint64, historyCap);
    QFETCH(QString, line);
    ApiService api(&m_network, m_backend->baseUrl(), ApiService::TokenSource{});
    api.setAnswerCap(64 << 10);
    api.setHistoryAnswerCap(historyCap);
    auto store = openStore(m_path);
    RecordContext context(*store);
    const QByteArray sessions = BackendFixtures::sessionList(600);
    QVERIFY(sessions.size() > 128 << 10 && sessions.size() < 1 << 20);
    serveSnapshot({{u"activity-sessions"_s, {.body = sessions}}});

    QVERIFY(RunTask::run(CloudDataSyncService::importSnapshot(context, api)).finished);
    const QStringList lines = importLines();
    QCOMPARE(lines, line.isEmpty() ? QStringList() : QStringList{line});
    QCOMPARE(storeCount(u"ActivitySessionModel"_s), line.isEmpty() ? u"600"_s : u"0"_s);
    QCOMPARE(storeCount(u"SettingsModel"_s), line.isEmpty() ? u"1"_s : u"0"_s);
}

// At the end of the process the worker pools end before the static
// destruction; the import's matching and save are work of a pool, so they
// end first.
void TestSnapshotImport::poolsEndAfterTheImportUnderWay()
{
    auto store = openStore(m_path);
    RecordContext context(*store);
    serveSnapshot({{u"activity-sessions"_s, {.body = BackendFixtures::sessionList(2000)}}});
    TraceLines trace(u"tavik.sync"_s);
    const auto import = RunTask::start(CloudDataSyncService::importSnapshot(context, *m_api));
    QTRY_COMPARE(trace.lines(u"import: storing"_s).size(), 1);

    QVERIFY(PoolTask::endAll(std::chrono::milliseconds(TestWait::eventuallyMs)));
    QCOMPARE(storeCount(u"ActivitySessionModel"_s), u"2000"_s);
    QVERIFY(RunTask::wait(import));
    QCOMPARE(importLines(), QStringList());
}

QTEST_MAIN(TestSnapshotImport)
#include "test_snapshot_import.moc"
