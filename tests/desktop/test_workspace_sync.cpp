// The Workspace sync driver against the real gnome-keyring of the headless
// session, a stand-in for Google and real store files, at 01:00 on 14 March
// 2025 in Seoul.
#include "support/FakeClock.h"
#include "support/RunTask.h"
#include "support/SecretTool.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/WorkspacePulls.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace WorkspacePulls;

namespace {

using Service = GoogleWorkspaceSyncService;
using Kind = GoogleWorkspaceError::Kind;

const SecretTool keyring(Service::keychainService, Service::keychainAccount);
const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime earlierSync = now.addDays(-1);

double stored(const QDateTime& moment)
{
    return double(reference.msecsTo(moment)) / 1000.0;
}

// A stored account whose access token is "ya29.<local part>".
QJsonObject account(const QString& email, qint64 expiresInSeconds = 3600, const QString& refresh = u"1//refresh"_s)
{
    QJsonObject object{{"accessToken", u"ya29."_s + email.section(u'@', 0, 0)},
                       {"accountEmail", email},
                       {"scope", u"openid email"_s},
                       {"expiresAtUtc", stored(now.addSecs(expiresInSeconds))},
                       {"lastSyncAtUtc", stored(earlierSync)}};
    if (!refresh.isEmpty())
        object.insert("refreshToken"_L1, refresh);
    return object;
}

QByteArray item(const QList<QJsonObject>& accounts, const QString& selected = {})
{
    QJsonArray list;
    for (const QJsonObject& one : accounts)
        list.append(one);
    QJsonObject object{{"accounts", list}};
    if (!selected.isEmpty())
        object.insert("selectedAccountEmail"_L1, selected);
    return json(object);
}

QJsonObject storedItem()
{
    return QJsonDocument::fromJson(keyring.lookup()).object();
}

QJsonObject storedAccount(const QString& email)
{
    for (const QJsonValue& one : storedItem().value("accounts"_L1).toArray()) {
        if (one.toObject().value("accountEmail"_L1).toString() == email)
            return one.toObject();
    }
    return {};
}

QByteArray bearer(const QString& email)
{
    return "Bearer ya29." + email.section(u'@', 0, 0).toUtf8();
}

// The description of a Workspace failure; "" for anything else.
QString describe(const std::exception_ptr& error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const GoogleWorkspaceFailure& failure) {
        return failure.description();
    } catch (...) {
    }
    return {};
}

const QByteArray emptyList = R"({"resultSizeEstimate":0})";
const QByteArray noEvents = R"({"items":[]})";

} // namespace

class TestWorkspaceSync : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void syncPullsStampsAndSaves();
    void refreshMargin_data();
    void refreshMargin();
    void refreshAnswers_data();
    void refreshAnswers();
    void failuresBeforeAnyPull_data();
    void failuresBeforeAnyPull();
    void gmailFailureAfterCalendarSavesNothing();
    void syncAllStopsAtTheFirstFailure();
    void syncAllSelectsTheLastSynced();
    void syncsNeverOverlap();
    void disconnectionDuringASyncStays();

private:
    // One event and one message for the next sync; `delayMs` makes Google a
    // slow peer, so that two syncs would overlap if they could.
    void serveOneOfEach(int delayMs = 0);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<TestBackend> m_google;
    QNetworkAccessManager m_network;
    std::unique_ptr<Service> m_service;
    QString m_storePath;
    std::unique_ptr<RecordStore> m_store;
    std::unique_ptr<RecordContext> m_context;
};

void TestWorkspaceSync::initTestCase()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_clock = std::make_unique<FakeClock>(now);
    m_logIntake = std::make_unique<TestBackend>();
    m_logIntake->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
}

void TestWorkspaceSync::init()
{
    QVERIFY(keyring.clear());
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-sync");
    m_clock->set(now);
    // A fresh stand-in: answers one test scripted and never used stay behind.
    m_google = std::make_unique<TestBackend>();
    m_google->setDefaultAnswer({.status = 404, .body = R"({"error":{"message":"not scripted"}})"});
    m_service = std::make_unique<Service>(&m_network, options(*m_google));
    m_storePath = m_home->path() + u"/sync-"_s + QString::fromLatin1(QTest::currentTestFunction()) + u'-'
        + QString::number(qHash(QString::fromUtf8(QTest::currentDataTag()))) + u".store"_s;
    m_store = openStore(m_storePath);
    QVERIFY(m_store);
    m_context = std::make_unique<RecordContext>(*m_store);
}

void TestWorkspaceSync::cleanup()
{
    m_context.reset();
    m_store.reset();
    m_service.reset();
    m_google.reset();
}

void TestWorkspaceSync::cleanupTestCase()
{
    keyring.clear();
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
}

void TestWorkspaceSync::serveOneOfEach(int delayMs)
{
    const QJsonObject event{{"id", u"E1"_s}, {"summary", u"회의"_s}};
    m_google->enqueue("GET", calendarPath, {.body = calendarItems({event}), .delayMs = delayMs});
    m_google->enqueue("GET", gmailListPath, {.body = gmailList({u"M1"_s}), .delayMs = delayMs});
    m_google->enqueue("GET", gmailDetailPath(u"M1"_s), {.body = json(gmailMessage(u"M1"_s)), .delayMs = delayMs});
}

void TestWorkspaceSync::syncPullsStampsAndSaves()
{
    // "" means the selected account.
    QVERIFY(keyring.store(item({account(u"a@example.com"_s), account(u"b@example.com"_s)}, u"b@example.com"_s)));
    serveOneOfEach();
    const auto outcome = RunTask::run(m_service->sync(m_context.get(), u""_s));
    QVERIFY2(outcome.value, outcome.what().constData());
    const GoogleWorkspaceSyncResult expected{
        .accountEmail = u"b@example.com"_s, .emailCount = 1, .calendarEventCount = 1, .syncedAt = now};
    QCOMPARE(*outcome.value, expected);

    // Calendar first, then Gmail, each with the account's own token; no refresh.
    QStringList paths;
    for (const TestBackend::Request& request : m_google->requests()) {
        paths.append(request.path);
        QCOMPARE(request.header("Authorization"), bearer(u"b@example.com"_s));
    }
    QCOMPARE(paths, QStringList({calendarPath, gmailListPath, gmailDetailPath(u"M1"_s)}));

    // Stamped in the keyring, the context saved once: a second process sees the rows.
    QCOMPARE(storedAccount(u"b@example.com"_s).value("lastSyncAtUtc"_L1).toDouble(), stored(now));
    QCOMPARE(storedAccount(u"a@example.com"_s).value("lastSyncAtUtc"_L1).toDouble(), stored(earlierSync));
    QCOMPARE(storedItem().value("selectedAccountEmail"_L1).toString(), u"b@example.com"_s);
    QVERIFY(!m_context->hasChanges());
    QCOMPARE(count(m_storePath, u"EmailMessageModel"_s, u"messageId = 'gmail:b@example.com:M1'"_s), u"1"_s);
    QCOMPARE(count(m_storePath, u"WebCalendarEventModel"_s, u"sourceKey = 'google-api:b@example.com:E1'"_s), u"1"_s);
}

void TestWorkspaceSync::refreshMargin_data()
{
    QTest::addColumn<qint64>("expiresIn");
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("120 s left: refreshed") << qint64(120) << true;
    QTest::newRow("121 s left: used") << qint64(121) << false;
    QTest::newRow("expired: refreshed") << qint64(-5) << true;
}

void TestWorkspaceSync::refreshMargin()
{
    QFETCH(qint64, expiresIn);
    QFETCH(bool, refreshed);
    QVERIFY(keyring.store(item({account(u"a@example.com"_s, expiresIn)})));
    m_google->enqueue("POST", u"/token"_s, {.body = R"({"access_token":"ya29.fresh","expires_in":3599})"});
    m_google->enqueue("GET", calendarPath, {.body = noEvents});
    m_google->enqueue("GET", gmailListPath, {.body = emptyList});
    const auto outcome = RunTask::run(m_service->sync(m_context.get()));
    QVERIFY2(outcome.value, outcome.what().constData());

    const QList<TestBackend::Request> requests = m_google->requests();
    QCOMPARE(requests.size(), refreshed ? 3 : 2);
    const TestBackend::Request& calendar = requests.at(refreshed ? 1 : 0);
    QCOMPARE(calendar.path, calendarPath);
    if (refreshed) {
        QCOMPARE(requests.first().path, u"/token"_s);
        QCOMPARE(calendar.header("Authorization"), QByteArray("Bearer ya29.fresh"));
    } else {
        QCOMPARE(calendar.header("Authorization"), bearer(u"a@example.com"_s));
    }
}

void TestWorkspaceSync::refreshAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("accessToken");
    QTest::addColumn<qint64>("lifetime");
    QTest::addColumn<QString>("scope");
    QTest::newRow("expires_in 0 counts 60 s") << QByteArray(R"({"access_token":"ya29.fresh","expires_in":0})")
                                              << u"ya29.fresh"_s << qint64(60) << u"openid email"_s;
    QTest::newRow("new scope, new refresh token not taken")
        << QByteArray(R"({"access_token":"ya29.fresh","expires_in":3599,"scope":"gmail","refresh_token":"1//new"})")
        << u"ya29.fresh"_s << qint64(3599) << u"gmail"_s;
    QTest::newRow("no access token: the old one stays, the expiry moves")
        << QByteArray(R"({"expires_in":1800})") << u"ya29.a"_s << qint64(1800) << u"openid email"_s;
}

void TestWorkspaceSync::refreshAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, accessToken);
    QFETCH(qint64, lifetime);
    QFETCH(QString, scope);
    QVERIFY(keyring.store(item({account(u"a@example.com"_s, 0), account(u"b@example.com"_s)}, u"b@example.com"_s)));
    m_google->enqueue("POST", u"/token"_s, {.body = answer});
    m_google->enqueue("GET", calendarPath, {.body = noEvents});
    m_google->enqueue("GET", gmailListPath, {.body = emptyList});
    const auto outcome = RunTask::run(m_service->sync(m_context.get(), u"a@example.com"_s));
    QVERIFY2(outcome.value, outcome.what().constData());

    const QJsonObject refreshed = storedAccount(u"a@example.com"_s);
    QCOMPARE(refreshed.value("accessToken"_L1).toString(), accessToken);
    QCOMPARE(refreshed.value("expiresAtUtc"_L1).toDouble(), stored(now.addSecs(lifetime)));
    QCOMPARE(refreshed.value("scope"_L1).toString(), scope);
    QCOMPARE(refreshed.value("refreshToken"_L1).toString(), u"1//refresh"_s);
    QCOMPARE(storedItem().value("selectedAccountEmail"_L1).toString(), u"a@example.com"_s);
    QCOMPARE(m_google->requests(calendarPath).first().header("Authorization"), "Bearer " + accessToken.toUtf8());
}

void TestWorkspaceSync::failuresBeforeAnyPull_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no item
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("unset");
    QTest::addColumn<QString>("error");
    const QString notConnected = GoogleWorkspaceError(Kind::notConnected).description();
    QTest::newRow("nothing stored") << QByteArray() << QString() << QByteArray() << notConnected;
    QTest::newRow("an e-mail not stored")
        << item({account(u"a@example.com"_s)}) << u"other@example.com"_s << QByteArray() << notConnected;
    QTest::newRow("due, no refresh token")
        << item({account(u"a@example.com"_s, 60, QString())}) << QString() << QByteArray()
        << u"Google refresh token이 없습니다. 계정을 다시 연결해 주세요."_s;
    QTest::newRow("due, no client id") << item({account(u"a@example.com"_s, 60)}) << QString()
                                       << QByteArray("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID")
                                       << u"Google OAuth Client ID가 설정되지 않았습니다."_s;
    QTest::newRow("due, no client secret")
        << item({account(u"a@example.com"_s, 60)}) << QString() << QByteArray("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET")
        << GoogleWorkspaceError(Kind::clientSecretMissing).description();
    QTest::newRow("due, refresh refused") << item({account(u"a@example.com"_s, 60)}) << QString() << QByteArray()
                                          << u"Google API 실패: HTTP 400 Token has been expired or revoked."_s;
}

void TestWorkspaceSync::failuresBeforeAnyPull()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, email);
    QFETCH(QByteArray, unset);
    QFETCH(QString, error);
    if (unset == "TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID" && !Service::defaultClientId().isEmpty())
        QSKIP("this build has a client identifier of its own");
    if (!unset.isEmpty())
        qunsetenv(unset.constData());
    if (!before.isNull())
        QVERIFY(keyring.store(before));
    m_google->enqueue(
        "POST", u"/token"_s,
        {.status = 400,
         .body = R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})"});
    const auto outcome = RunTask::run(m_service->sync(m_context.get(), email));
    QVERIFY(outcome.finished);
    QCOMPARE(describe(outcome.error), error);
    QVERIFY(m_google->requests(calendarPath).isEmpty());
    QVERIFY(m_google->requests(gmailListPath).isEmpty());
    QCOMPARE(keyring.lookup(), before);
}

void TestWorkspaceSync::gmailFailureAfterCalendarSavesNothing()
{
    const QByteArray before = item({account(u"a@example.com"_s)}, u"a@example.com"_s);
    QVERIFY(keyring.store(before));
    m_google->enqueue("GET", calendarPath, {.body = calendarItems({QJsonObject{{"id", u"E1"_s}}})});
    m_google->enqueue("GET", gmailListPath, {.status = 500, .body = R"({"error":{"message":"Backend Error"}})"});
    const auto outcome = RunTask::run(m_service->sync(m_context.get()));
    QVERIFY(outcome.finished);
    const auto failure = outcome.failure<GoogleWorkspaceError>();
    QVERIFY2(failure && failure->kind() == Kind::http, outcome.what().constData());
    QCOMPARE(failure->statusCode(), 500);
    // Not stamped, not saved: the calendar row waits unsaved in the context.
    QCOMPARE(keyring.lookup(), before);
    QCOMPARE(count(m_storePath, u"WebCalendarEventModel"_s), u"0"_s);
    QCOMPARE(count(m_storePath, u"EmailMessageModel"_s), u"0"_s);
}

void TestWorkspaceSync::syncAllStopsAtTheFirstFailure()
{
    QVERIFY(
        keyring.store(item({account(u"a@example.com"_s), account(u"b@example.com"_s), account(u"c@example.com"_s)})));
    m_google->enqueue("GET", calendarPath, {.body = noEvents});
    m_google->enqueue("GET", gmailListPath, {.body = emptyList});
    m_google->enqueue("GET", calendarPath, {.status = 500, .body = R"({"error":{"message":"Backend Error"}})"});
    const auto outcome = RunTask::run(m_service->syncAll(m_context.get()));
    QVERIFY(outcome.finished);
    const auto failure = outcome.failure<GoogleWorkspaceError>();
    QVERIFY2(failure && failure->statusCode() == 500, outcome.what().constData());

    QCOMPARE(m_google->requestCount(), 3);
    for (const TestBackend::Request& request : m_google->requests())
        QVERIFY(request.header("Authorization") != bearer(u"c@example.com"_s));
    QCOMPARE(storedAccount(u"a@example.com"_s).value("lastSyncAtUtc"_L1).toDouble(), stored(now));
    QCOMPARE(storedAccount(u"b@example.com"_s).value("lastSyncAtUtc"_L1).toDouble(), stored(earlierSync));
    QCOMPARE(storedAccount(u"c@example.com"_s).value("lastSyncAtUtc"_L1).toDouble(), stored(earlierSync));
    QCOMPARE(storedItem().value("selectedAccountEmail"_L1).toString(), u"a@example.com"_s);
}

void TestWorkspaceSync::syncAllSelectsTheLastSynced()
{
    QJsonObject nameless = account(u"x@example.com"_s);
    nameless.insert("accountEmail"_L1, u""_s);
    QVERIFY(keyring.store(
        item({account(u"c@example.com"_s), nameless, account(u"a@example.com"_s), account(u"B@example.com"_s)},
             u"a@example.com"_s)));
    m_google->setDefaultAnswer({.body = R"({})"});
    const auto outcome = RunTask::run(m_service->syncAll(m_context.get()));
    QVERIFY2(outcome.value, outcome.what().constData());
    QStringList synced;
    for (const GoogleWorkspaceSyncResult& result : *outcome.value)
        synced.append(result.accountEmail);
    QCOMPARE(synced, QStringList({u"c@example.com"_s, u"a@example.com"_s, u"B@example.com"_s})); // stored order
    QCOMPARE(m_google->requestCount(), 6);
    QCOMPARE(storedItem().value("selectedAccountEmail"_L1).toString(), u"B@example.com"_s);
    QCOMPARE(storedItem().value("accounts"_L1).toArray().size(), 4);
}

void TestWorkspaceSync::syncsNeverOverlap()
{
    // "지금 동기화" with the settings screen's context while the timer's run
    // goes on with the central state's: the second waits for the first.
    QVERIFY(keyring.store(item({account(u"a@example.com"_s)})));
    serveOneOfEach(150);
    serveOneOfEach(150);
    RecordContext other(*m_store);
    const auto byHand = RunTask::start(m_service->sync(m_context.get()));
    const auto timer = RunTask::start(m_service->syncAll(&other));
    QVERIFY(RunTask::wait(byHand));
    QVERIFY(RunTask::wait(timer));
    QVERIFY2(byHand->value, byHand->what().constData());
    QVERIFY2(timer->value, timer->what().constData());

    QCOMPARE(m_google->requestCount(), 6);
    QCOMPARE(m_google->maxInFlight(), 1);
    QCOMPARE(byHand->value->emailCount + timer->value->first().emailCount, 1);
    QCOMPARE(byHand->value->calendarEventCount + timer->value->first().calendarEventCount, 1);
    QCOMPARE(count(m_storePath, u"EmailMessageModel"_s), u"1"_s);
    QCOMPARE(count(m_storePath, u"WebCalendarEventModel"_s), u"1"_s);
}

void TestWorkspaceSync::disconnectionDuringASyncStays()
{
    QVERIFY(keyring.store(item({account(u"a@example.com"_s)})));
    m_google->enqueue("GET", calendarPath, {.body = noEvents});
    m_google->enqueue("GET", gmailListPath, {.hang = true}); // answered after the sign-out
    m_google->enqueue("GET", gmailDetailPath(u"M1"_s), {.body = json(gmailMessage(u"M1"_s))});
    const auto syncing = RunTask::start(m_service->sync(m_context.get()));
    QTRY_COMPARE(m_google->requests(gmailListPath).size(), 1);
    QVERIFY(!syncing->finished);

    const auto signedOut = RunTask::run(m_service->disconnectAll());
    QVERIFY2(signedOut.value, signedOut.what().constData());
    m_google->answerHanging({.body = gmailList({u"M1"_s})});
    QVERIFY(RunTask::wait(syncing));
    const auto failure = syncing->failure<GoogleWorkspaceError>();
    QVERIFY2(failure && failure->kind() == Kind::notConnected, syncing->what().constData());
    QCOMPARE(keyring.lookup(), QByteArray());
    QCOMPARE(count(m_storePath, u"EmailMessageModel"_s), u"0"_s);
}

QTEST_MAIN(TestWorkspaceSync)
#include "test_workspace_sync.moc"
