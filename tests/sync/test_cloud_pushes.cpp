#include "support/BackendFixtures.h"
#include "support/FakeClock.h"
#include "support/Settle.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Push = std::function<void(ApiService&)>;

const QUuid taskId = *UuidText::parse(u"0F8FAD5B-D9CB-469F-A165-70867728950E");
const QUuid memoId = *UuidText::parse(u"9B2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F");

QDateTime at(const char* iso)
{
    return *IsoDate::parse(QString::fromLatin1(iso));
}

std::shared_ptr<TaskModel> task(const QString& title = u"보고서"_s)
{
    return TaskModel::make(title, std::nullopt, false, std::nullopt, TaskPlanningBucket::today, VQTask::Priority::high,
                           std::nullopt, {u"분기"_s}, {}, nullptr, taskId);
}

std::shared_ptr<MemoModel> memo()
{
    auto m = MemoModel::make(u"장보기"_s, u"우유"_s, at("2024-05-01T00:00:00Z"), std::nullopt);
    m->setId(memoId);
    return m;
}

std::shared_ptr<WorkPunchModel> punch(std::optional<QDateTime> out)
{
    return WorkPunchModel::make(at("2024-05-01T00:00:00Z"), out, u"재택"_s);
}

std::shared_ptr<ActivitySessionModel> session()
{
    return ActivitySessionModel::make(ActivitySession::make(u"Google Chrome"_s, std::nullopt, std::nullopt,
                                                            std::nullopt, at("2024-05-01T00:00:00Z"),
                                                            at("2024-05-01T00:01:00Z")));
}

} // namespace

Q_DECLARE_METATYPE(Push)
Q_DECLARE_METATYPE(TestBackend::Answer)

class TestCloudPushes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void failures_data();
    void failures();
    void notFoundUpdateCreatesTheSameRecord_data();
    void notFoundUpdateCreatesTheSameRecord();
    void punchRows();
    void settingsCarryNewIdEachTime();
    void returnsBeforeTheAnswer();
    void pushesOfOneRecordKeepTheirOrder_data();
    void pushesOfOneRecordKeepTheirOrder();
    void differentRecordsGoOutTogether();
    void manyChainsStartTogether();
    void snapshotTakenAtTheCall();
    void pushesFailAtOnceWhileTheBackendIsAway();

private:
    // The lines the pushes wrote (the log intake refuses, so they stay queued).
    QStringList pushLines();
    // Waits until the backend has answered every request and the pushes have ended.
    void settle();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<TestBackend> m_backend;
    QNetworkAccessManager m_network;
    std::unique_ptr<ApiService> m_api;
};

void TestCloudPushes::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_logIntake = std::make_unique<TestBackend>();
    m_logIntake->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
    m_backend = std::make_unique<TestBackend>();
    m_api = std::make_unique<ApiService>(&m_network, m_backend->baseUrl(), ApiService::TokenSource{});
}

void TestCloudPushes::init()
{
    m_backend->setDefaultAnswer({.body = "{}"});
    m_backend->clearRequests();
    m_backend->resetMaxInFlight();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestCloudPushes::cleanup()
{
    settle();
}

void TestCloudPushes::cleanupTestCase()
{
    m_api.reset();
    QTRY_VERIFY(!AppLogService::Testing::busy());
}

void TestCloudPushes::settle()
{
    QVERIFY(Settle::pushes({m_backend.get()}));
}

QStringList TestCloudPushes::pushLines()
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

void TestCloudPushes::failures_data()
{
    QTest::addColumn<Push>("push");
    QTest::addColumn<TestBackend::Answer>("answer");
    QTest::addColumn<QString>("line"); // empty: none

    const QString http500 = u" failed: API request failed with HTTP 500."_s;
    const QString http404 = u" failed: API request failed with HTTP 404."_s;
    const auto row = [](const char* name, Push push, int status, const QString& line) {
        QTest::newRow(name) << push << TestBackend::Answer{.status = status} << line;
    };
    row(
        "pushTask 500", [](ApiService& a) { CloudDataSyncService::pushTask(*task(), a); }, 500,
        u"CloudDataSyncService.pushTask"_s + http500);
    row(
        "createTask 404", [](ApiService& a) { CloudDataSyncService::createTask(*task(), a); }, 404,
        u"CloudDataSyncService.createTask"_s + http404);
    row(
        "deleteTask 404", [](ApiService& a) { CloudDataSyncService::deleteTask(taskId, a); }, 404, QString());
    row(
        "deleteTask 500", [](ApiService& a) { CloudDataSyncService::deleteTask(taskId, a); }, 500,
        u"CloudDataSyncService.deleteTask"_s + http500);
    row(
        "pushMemo 500", [](ApiService& a) { CloudDataSyncService::pushMemo(*memo(), a); }, 500,
        u"CloudDataSyncService.pushMemo"_s + http500);
    row(
        "createMemo 500", [](ApiService& a) { CloudDataSyncService::createMemo(*memo(), a); }, 500,
        u"CloudDataSyncService.createMemo"_s + http500);
    row(
        "deleteMemo 404", [](ApiService& a) { CloudDataSyncService::deleteMemo(memoId, a); }, 404, QString());
    row(
        "deleteMemo 500", [](ApiService& a) { CloudDataSyncService::deleteMemo(memoId, a); }, 500,
        u"CloudDataSyncService.deleteMemo"_s + http500);
    row(
        "pushSettings 404", [](ApiService& a) { CloudDataSyncService::pushSettings(*SettingsModel::make(), a); }, 404,
        u"CloudDataSyncService.pushSettings"_s + http404);
    row(
        "createActivitySession 500",
        [](ApiService& a) {
            const ActivitySession s =
                ActivitySession::make(u"Google Chrome"_s, std::nullopt, std::nullopt, std::nullopt,
                                      at("2024-05-01T00:00:00Z"), at("2024-05-01T00:01:00Z"));
            CloudDataSyncService::createActivitySession(*ActivitySessionModel::make(s), a);
        },
        500, u"CloudDataSyncService.createActivitySession"_s + http500);
    row(
        "createPunchIn 500", [](ApiService& a) { CloudDataSyncService::createPunchIn(*punch(std::nullopt), a); }, 500,
        u"CloudDataSyncService.createPunchIn"_s + http500);
    row(
        "createPunchOut 404",
        [](ApiService& a) { CloudDataSyncService::createPunchOut(*punch(at("2024-05-01T09:00:00Z")), a); }, 404,
        u"CloudDataSyncService.createPunchOut"_s + http404);
    QTest::newRow("pushTask, answer cut short")
        << Push([](ApiService& a) { CloudDataSyncService::pushTask(*task(), a); })
        << TestBackend::Answer{.body = "0123456789", .cutBodyAt = 2}
        << u"CloudDataSyncService.pushTask failed: updateTask: the transfer failed (RemoteHostClosedError)"_s;
}

void TestCloudPushes::failures()
{
    QFETCH(Push, push);
    QFETCH(TestBackend::Answer, answer);
    QFETCH(QString, line);
    m_backend->setDefaultAnswer(answer);
    push(*m_api);
    QTRY_COMPARE(m_backend->requestCount(), 1);
    settle();
    QCOMPARE(m_backend->requestCount(), 1); // no create follows
    QCOMPARE(pushLines(), line.isEmpty() ? QStringList() : QStringList{line});
}

void TestCloudPushes::notFoundUpdateCreatesTheSameRecord_data()
{
    QTest::addColumn<bool>("memo");
    QTest::addColumn<int>("createStatus");
    QTest::newRow("task, created") << false << 200;
    QTest::newRow("task, create fails too") << false << 500;
    QTest::newRow("memo, created") << true << 200;
    QTest::newRow("memo, create fails too") << true << 500;
}

void TestCloudPushes::notFoundUpdateCreatesTheSameRecord()
{
    QFETCH(bool, memo);
    QFETCH(int, createStatus);
    const QString collection = memo ? u"/api/memos"_s : u"/api/tasks"_s;
    const QUuid id = memo ? memoId : taskId;
    m_backend->enqueue("PUT", collection + u'/' + UuidText::format(id), {.status = 404});
    m_backend->enqueue("POST", collection, {.status = createStatus, .body = "{}"});
    if (memo)
        CloudDataSyncService::pushMemo(*::memo(), *m_api);
    else
        CloudDataSyncService::pushTask(*task(), *m_api);
    QTRY_COMPARE(m_backend->requestCount(), 2);
    settle();
    const auto requests = m_backend->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].method, QByteArray("PUT"));
    QCOMPARE(requests[1].method, QByteArray("POST"));
    QCOMPARE(requests[1].path, collection);
    QCOMPARE(requests[1].body, requests[0].body);
    QCOMPARE(pushLines(), QStringList());
}

void TestCloudPushes::punchRows()
{
    m_backend->setDefaultAnswer({.body = BackendFixtures::bytes(u"WorkPunchPayload"_s)});
    const auto open = punch(std::nullopt);
    const auto closed = punch(at("2024-05-01T09:00:00Z"));
    CloudDataSyncService::createPunchOut(*open, *m_api); // sends nothing
    CloudDataSyncService::createPunchIn(*closed, *m_api);
    CloudDataSyncService::createPunchOut(*closed, *m_api);
    CloudDataSyncService::createPunchOut(*closed, *m_api);
    QTRY_COMPARE(m_backend->requestCount(), 3);
    settle();
    const auto requests = m_backend->requests();
    QCOMPARE(requests.size(), 3);
    const QString punchId = UuidText::format(closed->id());
    QCOMPARE(requests[0].json().value(u"id"_s).toString(), punchId);
    QCOMPARE(requests[0].json().value(u"direction"_s).toString(), u"in"_s);
    QCOMPARE(requests[0].json().value(u"punchTime"_s).toString(), u"2024-05-01T00:00:00.000Z"_s);
    QStringList outIds;
    for (int i : {1, 2}) {
        const QJsonObject row = requests[i].json();
        QCOMPARE(requests[i].path, u"/api/work-punches"_s);
        QCOMPARE(row.value(u"direction"_s).toString(), u"out"_s);
        QCOMPARE(row.value(u"punchTime"_s).toString(), u"2024-05-01T09:00:00.000Z"_s);
        QCOMPARE(row.value(u"note"_s).toString(), u"재택"_s);
        QVERIFY(!row.contains(u"userId"_s));
        outIds.append(row.value(u"id"_s).toString());
    }
    QVERIFY(outIds[0] != outIds[1]);
    QVERIFY(!outIds.contains(punchId));
    QCOMPARE(pushLines(), QStringList());
}

void TestCloudPushes::settingsCarryNewIdEachTime()
{
    const auto settings = SettingsModel::make();
    CloudDataSyncService::pushSettings(*settings, *m_api);
    CloudDataSyncService::pushSettings(*settings, *m_api);
    QTRY_COMPARE(m_backend->requestCount(), 2);
    const auto requests = m_backend->requests();
    QCOMPARE(requests[0].method, QByteArray("PUT"));
    QCOMPARE(requests[0].path, u"/api/settings"_s);
    QVERIFY(requests[0].json().value(u"id"_s) != requests[1].json().value(u"id"_s));
    // The ten optional fields are sent, an empty text as one.
    QCOMPARE(requests[0].json().value(u"sheetTaskGid"_s), QJsonValue(u""_s));
    QCOMPARE(requests[0].json().value(u"theme"_s), QJsonValue(u"System"_s));
}

void TestCloudPushes::returnsBeforeTheAnswer()
{
    // The answer is held until the test releases it: a push that waited for
    // it would never return here.
    m_backend->setDefaultAnswer({.hang = true});
    CloudDataSyncService::pushTask(*task(), *m_api);
    // Nothing is sent until the caller's work is done.
    QCOMPARE(m_backend->requestCount(), 0);
    QTRY_COMPARE(m_backend->inFlight(), 1);
    QCOMPARE(pushLines(), QStringList());
    m_backend->answerHanging({.status = 500});
    QTRY_COMPARE(pushLines(), QStringList{u"CloudDataSyncService.pushTask failed: API request failed with HTTP 500."_s});
}

void TestCloudPushes::pushesOfOneRecordKeepTheirOrder_data()
{
    QTest::addColumn<Push>("second");
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("an edit after an edit")
        << Push([](ApiService& a) { CloudDataSyncService::pushTask(*task(u"둘째"_s), a); }) << QByteArray("PUT");
    QTest::newRow("a delete after an edit")
        << Push([](ApiService& a) { CloudDataSyncService::deleteTask(taskId, a); }) << QByteArray("DELETE");
}

void TestCloudPushes::pushesOfOneRecordKeepTheirOrder()
{
    QFETCH(Push, second);
    QFETCH(QByteArray, method);
    // The first answer is slow: a second request sent beside it could overtake it.
    m_backend->enqueue("PUT", u"/api/tasks/"_s + UuidText::format(taskId), {.delayMs = 300});
    CloudDataSyncService::pushTask(*task(u"첫째"_s), *m_api);
    second(*m_api);
    QTRY_COMPARE(m_backend->requestCount(), 2);
    settle();
    const auto requests = m_backend->requests();
    QCOMPARE(m_backend->maxInFlight(), 1);
    QCOMPARE(requests[0].json().value(u"title"_s).toString(), u"첫째"_s);
    QCOMPARE(requests[1].method, method);
    QCOMPARE(pushLines(), QStringList());
}

void TestCloudPushes::differentRecordsGoOutTogether()
{
    m_backend->setDefaultAnswer({.delayMs = 300});
    CloudDataSyncService::pushTask(*task(), *m_api);
    CloudDataSyncService::pushMemo(*memo(), *m_api);
    QTRY_COMPARE(m_backend->inFlight(), 2);
}

void TestCloudPushes::manyChainsStartTogether()
{
    // As a slice of the intake pushes each session it stored: the chains of
    // many records start together, at least 8 a turn of the event loop, not
    // one each. Beyond those running at once a start waits for chains to end.
    constexpr qsizetype chains = CloudDataSyncService::maxRunningChains;
    const qsizetype turnsBefore = CloudDataSyncService::Testing::startTurns();
    for (qsizetype i = 0; i < chains; ++i)
        CloudDataSyncService::deleteTask(QUuid::createUuid(), *m_api);
    QTRY_COMPARE(m_backend->requestCount(), chains);
    const qsizetype turns = CloudDataSyncService::Testing::startTurns() - turnsBefore;
    QVERIFY2(turns >= 1 && turns <= 4, qPrintable(QString::number(turns)));
    settle();
    QCOMPARE(pushLines(), QStringList());
}

void TestCloudPushes::snapshotTakenAtTheCall()
{
    const auto t = task(u"처음"_s);
    CloudDataSyncService::pushTask(*t, *m_api);
    t->setTitle(u"나중"_s);
    QTRY_COMPARE(m_backend->requestCount(), 1);
    QCOMPARE(m_backend->requests().first().json().value(u"title"_s).toString(), u"처음"_s);
}

// Each push is tried once: while the backend cannot be reached, a request
// would only fail as the last did, so the pushes waiting and those made
// meanwhile fail without one and hold nothing, until a second later one
// tries again.
void TestCloudPushes::pushesFailAtOnceWhileTheBackendIsAway()
{
    FakeClock clock;
    TestBackend backend;
    backend.setRefusing(true);
    ApiService api(&m_network, backend.baseUrl(), ApiService::TokenSource{});
    constexpr int flood = 100;
    const QString refused = u"CloudDataSyncService.createActivitySession failed: createActivitySession: the transfer "
                            "failed (ConnectionRefusedError)"_s;
    const QString notSent = u"CloudDataSyncService.createActivitySession failed: not sent while the backend cannot be "
                            "reached ("_s;

    // More than run at once: the first to fail finds the backend away, and the ones still waiting fail unsent.
    for (int i = 0; i < flood; ++i)
        CloudDataSyncService::createActivitySession(*session(), api);
    QTRY_VERIFY(!CloudDataSyncService::pushesPending());
    QStringList lines = pushLines();
    QCOMPARE(lines.size(), flood);
    const qsizetype tried = lines.filter(refused).size();
    QVERIFY2(tried >= 1 && tried <= CloudDataSyncService::maxRunningChains, qPrintable(QString::number(tried)));
    QCOMPARE(lines.filter(notSent).size(), flood - tried);

    // Made while it is away: failed at the call, nothing kept.
    AppLogService::Testing::clear();
    for (int i = 0; i < flood; ++i)
        CloudDataSyncService::createActivitySession(*session(), api);
    CloudDataSyncService::deleteTask(taskId, api);
    QVERIFY(!CloudDataSyncService::pushesPending());
    lines = pushLines();
    QCOMPARE(lines.size(), flood + 1);
    QCOMPARE(lines.filter(notSent).size(), flood);
    QVERIFY2(lines.last().startsWith(u"CloudDataSyncService.deleteTask failed: not sent"_s), qPrintable(lines.last()));

    // A second later the next push tries again; the backend is back, and the pushes after it go out too.
    backend.setRefusing(false);
    backend.setDefaultAnswer({.body = BackendFixtures::bytes(u"ActivitySessionPayload"_s)});
    clock.advance(1000);
    AppLogService::Testing::clear();
    CloudDataSyncService::createActivitySession(*session(), api);
    QTRY_COMPARE(backend.requestCount(), 1);
    QVERIFY(Settle::pushes({&backend}));
    CloudDataSyncService::createActivitySession(*session(), api);
    CloudDataSyncService::deleteTask(taskId, api);
    QTRY_COMPARE(backend.requestCount(), 3);
    QVERIFY(Settle::pushes({&backend}));
    lines = pushLines();
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
}

QTEST_MAIN(TestCloudPushes)
#include "test_cloud_pushes.moc"
