// The sign-in session against the real gnome-keyring of the headless
// session (Secret Service) and a loopback stand-in for Google's token endpoint.
#include "TestConfig.h"
#include "support/FakeIdToken.h"
#include "support/LogUploads.h"
#include "support/RunTask.h"
#include "support/SecretTool.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/SignIn/GoogleIdToken.h"
#include "TavikApp/Services/SignIn/GoogleSignInService.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString service = ZadeAuthSession::keychainService;
const QString account = ZadeAuthSession::keychainAccount;

const SecretTool keyring(service, account);

// What secret-tool finds under the session's service and key; null when nothing.
QByteArray storedItem()
{
    return keyring.lookup();
}

void storeItem(const QByteArray& text)
{
    QVERIFY(keyring.store(text));
}

void removeItem()
{
    QVERIFY(keyring.clear());
}

QDateTime inSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + seconds, Qt::UTC);
}

GoogleSignInResult result(const QString& token, const std::optional<QString>& refreshToken,
                          const QString& email = u"user@example.com"_s)
{
    GoogleSignInResult r;
    r.idToken = token;
    r.refreshToken = refreshToken;
    r.email = email;
    r.displayName = u"사용자"_s;
    r.idTokenExpiresAt = *GoogleIdToken::readClaims(token).expiresAt;
    return r;
}

QByteArray tokenAnswer(const QString& idToken)
{
    return QJsonDocument(QJsonObject{{"id_token", idToken}}).toJson(QJsonDocument::Compact);
}

QList<QJsonObject> recordsWithMessage(const QString& message)
{
    QList<QJsonObject> found;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        if (entry.value("message"_L1).toString() == message)
            found.append(entry);
    }
    return found;
}

} // namespace

class TestAuthSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void signInIsKeptInTheSecretService();
    void storedItemsOnLoad_data();
    void storedItemsOnLoad();
    void environmentSession_data();
    void environmentSession();
    void concurrentCallersShareOneRefresh();
    void refusedRefreshKeepsTheOldToken();
    void clearDuringRefreshStaysCleared();
    void logUploadRefreshesTheTokenFirst();
    void applyRules_data();
    void applyRules();
    void noSecretServiceStillSignsIn();
    void crashCaptureCarriesTheSessionToken();
    void noTokenInAnyLogRecord();

private:
    std::unique_ptr<ZadeAuthSession> makeSession(const QProcessEnvironment& environment = {});
    QJsonObject runChild(const QStringList& arguments, const QProcessEnvironment& environment = {});
    // A token for the session, remembered so that no log record may hold it.
    QString plant(const QString& token);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend; // the log intake
    std::unique_ptr<TestBackend> m_google;  // the token endpoint
    std::unique_ptr<GoogleSignInService> m_signIn;
    QNetworkAccessManager m_network;
    QStringList m_planted;
    QList<QJsonObject> m_earlierRecords;
};

void TestAuthSession::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_backend = std::make_unique<TestBackend>();
    m_google = std::make_unique<TestBackend>();
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "client.apps.example");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "client-secret");
    GoogleSignInService::Options options;
    options.tokenEndpoint = m_google->originUrl().resolved(QUrl(u"/token"_s));
    m_signIn = std::make_unique<GoogleSignInService>(&m_network, options);
}

void TestAuthSession::init()
{
    removeItem();
    QCOMPARE(storedItem(), QByteArray());
    m_google->clearRequests();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    m_backend->setRefusing(true); // records stay queued, where the tests read them
    m_earlierRecords += AppLogService::Testing::pendingEntries();
    AppLogService::Testing::clear();
}

void TestAuthSession::cleanupTestCase()
{
    removeItem();
}

QString TestAuthSession::plant(const QString& token)
{
    m_planted.append(token);
    return token;
}

std::unique_ptr<ZadeAuthSession> TestAuthSession::makeSession(const QProcessEnvironment& environment)
{
    ZadeAuthSession::Options options;
    options.refresh = [this](QString refreshToken) { return m_signIn->refresh(std::move(refreshToken)); };
    options.environment = environment;
    auto session = std::make_unique<ZadeAuthSession>(options);
    const auto restored = RunTask::run(session->restore());
    if (!restored.finished)
        qWarning("restore did not finish");
    return session;
}

QJsonObject TestAuthSession::runChild(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess child;
    if (!environment.isEmpty())
        child.setProcessEnvironment(environment);
    child.start(QStringLiteral(TAVIK_TEST_PROGRAM_DIR "/auth_session_child"), arguments);
    // The test backend answers in this thread: wait by turning the event loop.
    if (!child.waitForStarted(TestWait::eventuallyMs)
        || !TestWait::until([&] { return child.state() == QProcess::NotRunning; }))
        return {};
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

void TestAuthSession::signInIsKeptInTheSecretService()
{
    const QDateTime expiry = inSeconds(3600);
    const QString token = plant(FakeIdToken::make(u"user@example.com"_s, expiry));
    auto session = makeSession();
    QVERIFY(!session->isAuthenticated());
    const auto applied = RunTask::run(session->apply(result(token, plant(u"1//refresh-a"_s))));
    QCOMPARE(applied.value, true);
    QVERIFY(session->isAuthenticated());
    QVERIFY(!session->saveFailed());

    // The item holds the session's JSON: the expiry in seconds since 2001.
    const QByteArray item = storedItem();
    const QJsonObject json = QJsonDocument::fromJson(item).object();
    QCOMPARE(json.value("idToken"_L1).toString(), token);
    QCOMPARE(json.value("refreshToken"_L1).toString(), u"1//refresh-a"_s);
    QCOMPARE(json.value("email"_L1).toString(), u"user@example.com"_s);
    QCOMPARE(json.value("displayName"_L1).toString(), u"사용자"_s);
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    QCOMPARE(json.value("idTokenExpiresAt"_L1).toDouble(), double(reference.secsTo(expiry)));
    QCOMPARE(GoogleStoredAuthSession::fromJson(item), session->session());

    // A new process restores it.
    const QJsonObject restored = runChild({u"restore"_s});
    QCOMPARE(restored.value("authenticated"_L1).toBool(), true);
    QCOMPARE(restored.value("token"_L1).toString(), token);
    QCOMPARE(restored.value("refreshToken"_L1).toString(), u"1//refresh-a"_s);

    // Sign-out removes it.
    QVERIFY(RunTask::run(session->clear()).finished);
    QVERIFY(!session->isAuthenticated());
    QCOMPARE(session->accessToken(), QString());
    QCOMPARE(storedItem(), QByteArray());
    QCOMPARE(runChild({u"restore"_s}).value("authenticated"_L1).toBool(true), false);
    // Clearing again, with no item, is no failure.
    QVERIFY(RunTask::run(session->clear()).finished);
    QVERIFY(!session->saveFailed());
}

void TestAuthSession::storedItemsOnLoad_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<bool>("kept");

    const QString fresh = FakeIdToken::make(u"user@example.com"_s, inSeconds(3600));
    const QString expired = FakeIdToken::make(u"user@example.com"_s, inSeconds(-60));
    const auto json = [](const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
    QTest::newRow("garbage") << QByteArray("not the session") << false;
    QTest::newRow("no idToken") << json({{"refreshToken", u"r"_s}}) << false;
    QTest::newRow("idToken of the wrong kind") << json({{"idToken", 5}}) << false;
    QTest::newRow("expiry of the wrong kind") << json({{"idToken", fresh}, {"idTokenExpiresAt", u"soon"_s}}) << false;
    QTest::newRow("expired, no refresh token") << json({{"idToken", expired}}) << false;
    QTest::newRow("expired with a refresh token") << json({{"idToken", expired}, {"refreshToken", u"r"_s}}) << true;
    QTest::newRow("the token's own exp when none is stored") << json({{"idToken", fresh}, {"email", QJsonValue()}})
                                                              << true;
    QTest::newRow("a token without exp never expires") << json({{"idToken", u"opaque-token"_s}}) << true;
}

void TestAuthSession::storedItemsOnLoad()
{
    QFETCH(QByteArray, item);
    QFETCH(bool, kept);
    storeItem(item);
    auto session = makeSession();
    QCOMPARE(session->isAuthenticated(), kept);
    if (kept)
        QCOMPARE(storedItem(), item);
    else
        QTRY_COMPARE(storedItem(), QByteArray());
}

void TestAuthSession::environmentSession_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("token"); // empty: the stored session is taken

    const QString envToken = FakeIdToken::make(u"env@example.com"_s, inSeconds(3600));
    QTest::newRow("first non-blank variable, trimmed")
        << QStringList{u"TAVIK_APP_GOOGLE_ID_TOKEN=  "_s, u"TAVIK_APP_ACCESS_TOKEN= "_s + envToken + u"\n"_s}
        << envToken;
    QTest::newRow("expired, no refresh token: ignored")
        << QStringList{u"TAVIK_APP_GOOGLE_ID_TOKEN="_s + FakeIdToken::make(u"e@x"_s, inSeconds(-5))} << QString();
}

void TestAuthSession::environmentSession()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, token);
    const QString stored = FakeIdToken::make(u"user@example.com"_s, inSeconds(3600));
    const QByteArray item = GoogleStoredAuthSession{.idToken = stored}.toJson();
    storeItem(item);
    QProcessEnvironment environment;
    for (const QString& variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    auto session = makeSession(environment);
    QCOMPARE(session->accessToken(), token.isEmpty() ? stored : token);
    if (!token.isEmpty())
        QCOMPARE(session->session().email, u"env@example.com"_s);
    QCOMPARE(storedItem(), item); // the environment's session is not written
    // Nor is it on its way: the writer's next write is the clear's own.
    QSignalSpy writes(session.get(), &ZadeAuthSession::persisted);
    QVERIFY(RunTask::run(session->clear()).finished);
    QCOMPARE(writes.size(), 1);
}

void TestAuthSession::concurrentCallersShareOneRefresh()
{
    const QString expiring = plant(FakeIdToken::make(u"user@example.com"_s, inSeconds(60)));
    const QString renewed = plant(FakeIdToken::make(u"user@example.com"_s, inSeconds(3600)));
    auto session = makeSession();
    QCOMPARE(RunTask::run(session->apply(result(expiring, plant(u"1//refresh-b"_s)))).value, true);
    m_google->enqueue("POST", u"/token"_s, {.body = tokenAnswer(renewed), .delayMs = 200});

    const auto first = RunTask::start(session->ensureFreshToken());
    const auto second = RunTask::start(session->ensureFreshToken());
    QVERIFY(RunTask::wait(first) && RunTask::wait(second));
    QCOMPARE(*first->value, renewed);
    QCOMPARE(*second->value, renewed);
    QCOMPARE(m_google->requestCount(), 1);
    QCOMPARE(session->session().refreshToken, u"1//refresh-b"_s); // the answer had none
    QTRY_COMPARE(GoogleStoredAuthSession::fromJson(storedItem())->idToken, renewed);
    // Fresh now: no more requests.
    QCOMPARE(*RunTask::run(session->ensureFreshToken()).value, renewed);
    QCOMPARE(m_google->requestCount(), 1);
}

void TestAuthSession::refusedRefreshKeepsTheOldToken()
{
    const QString expiring = plant(FakeIdToken::make(u"user@example.com"_s, inSeconds(30)));
    auto session = makeSession();
    QCOMPARE(RunTask::run(session->apply(result(expiring, plant(u"1//refresh-c"_s)))).value, true);
    const TestBackend::Answer refusal{.status = 400,
                                      .body = R"({"error":"invalid_grant","error_description":"Bad Request"})",
                                      .delayMs = 100};
    m_google->enqueue("POST", u"/token"_s, refusal);

    const auto first = RunTask::start(session->ensureFreshToken());
    const auto second = RunTask::start(session->ensureFreshToken());
    QVERIFY(RunTask::wait(first) && RunTask::wait(second));
    QCOMPARE(*first->value, expiring);
    QCOMPARE(*second->value, expiring);
    QCOMPARE(m_google->requestCount(), 1);
    QVERIFY(session->isAuthenticated());
    const QList<QJsonObject> records = recordsWithMessage(u"Google 토큰 갱신에 실패했습니다."_s);
    QCOMPARE(records.size(), 2); // one per waiting caller
    for (const QJsonObject& record : records) {
        QCOMPARE(record.value("source"_L1).toString(), u"ZadeAuthSession"_s);
        QCOMPARE(record.value("category"_L1).toString(), u"ClientError"_s);
        QCOMPARE(record.value("detail"_L1).toString(), u"Google API 실패: HTTP 400 Bad Request"_s);
    }
    // No waiting period: the next call asks again.
    m_google->enqueue("POST", u"/token"_s, refusal);
    QCOMPARE(*RunTask::run(session->ensureFreshToken()).value, expiring);
    QCOMPARE(m_google->requestCount(), 2);
    QCOMPARE(GoogleStoredAuthSession::fromJson(storedItem())->idToken, expiring);
}

void TestAuthSession::logUploadRefreshesTheTokenFirst()
{
    const QString expiring = plant(FakeIdToken::make(u"user@example.com"_s, inSeconds(60)));
    const QString fresh = plant(FakeIdToken::make(u"user@example.com"_s, inSeconds(3600)));
    auto session = makeSession();
    QCOMPARE(RunTask::run(session->apply(result(expiring, plant(u"1//refresh-log"_s)))).value, true);
    m_google->enqueue("POST", u"/token"_s, {.body = tokenAnswer(fresh)});
    AppLogService::Testing::useSession(session.get());
    // The first answer turns the token down: the batch is kept for the next trigger.
    const qsizetype before = m_backend->requests(u"/api/app-logs"_s).size();
    m_backend->enqueue("POST", u"/api/app-logs"_s, {.status = 401});
    m_backend->setRefusing(false);
    AppLogService::logEvent(u"TestAuthSession"_s, u"upload with a fresh token"_s, std::nullopt);

    QTRY_COMPARE(m_backend->requests(u"/api/app-logs"_s).size(), before + 1);
    QCOMPARE(m_google->requestCount(), 1);
    const TestBackend::Request first = m_backend->requests(u"/api/app-logs"_s).last();
    QCOMPARE(first.header("Authorization"), "Bearer " + fresh.toUtf8());
    QTRY_VERIFY(!AppLogService::Testing::busy());
    QCOMPARE(recordsWithMessage(u"upload with a fresh token"_s).size(), 1);

    AppLogService::flush();
    QTRY_COMPARE(m_backend->requests(u"/api/app-logs"_s).size(), before + 2);
    const TestBackend::Request again = m_backend->requests(u"/api/app-logs"_s).last();
    QCOMPARE(again.header("Authorization"), "Bearer " + fresh.toUtf8());
    QCOMPARE(again.json().value("entries"_L1), first.json().value("entries"_L1));
    QTRY_COMPARE(recordsWithMessage(u"upload with a fresh token"_s).size(), 0);
    QCOMPARE(m_google->requestCount(), 1); // the fresh token needs no refresh

    QTRY_VERIFY(!AppLogService::Testing::busy());
    m_backend->setRefusing(true);
    AppLogService::Testing::useSession(nullptr);
}

void TestAuthSession::clearDuringRefreshStaysCleared()
{
    const QString expiring = plant(FakeIdToken::make(u"user@example.com"_s, inSeconds(60)));
    auto session = makeSession();
    QCOMPARE(RunTask::run(session->apply(result(expiring, plant(u"1//refresh-d"_s)))).value, true);
    m_google->enqueue("POST", u"/token"_s, {.hang = true}); // answered after the sign-out
    const auto waiting = RunTask::start(session->ensureFreshToken());
    QTRY_COMPARE(m_google->requestCount(), 1);
    QVERIFY(RunTask::run(session->clear()).finished);
    m_google->answerHanging({.body = tokenAnswer(plant(FakeIdToken::make(u"user@example.com"_s, inSeconds(3600))))});
    // The refresh ends, and its waiter with it, once the answer is handled.
    QVERIFY(RunTask::wait(waiting));
    QTRY_COMPARE(m_google->inFlight(), 0);
    QVERIFY(!session->isAuthenticated());
    QCOMPARE(session->accessToken(), QString());
    QCOMPARE(storedItem(), QByteArray());
    QVERIFY(recordsWithMessage(u"Google 토큰 갱신에 실패했습니다."_s).isEmpty());
}

void TestAuthSession::applyRules_data()
{
    QTest::addColumn<QString>("heldEmail");
    QTest::addColumn<QString>("newEmail");
    QTest::addColumn<QDateTime>("newExpiry");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("refreshToken"); // of the session afterwards; empty for none

    QTest::newRow("same user in other letter case keeps the refresh token")
        << u"user@example.com"_s << u"User@Example.COM"_s << inSeconds(3600) << true << u"1//held"_s;
    QTest::newRow("another user gets none") << u"user@example.com"_s << u"other@example.com"_s << inSeconds(3600)
                                            << true << QString();
    QTest::newRow("expired and no refresh token: refused, signed out")
        << u"user@example.com"_s << u"other@example.com"_s << inSeconds(-10) << false << QString();
}

void TestAuthSession::applyRules()
{
    QFETCH(QString, heldEmail);
    QFETCH(QString, newEmail);
    QFETCH(QDateTime, newExpiry);
    QFETCH(bool, applied);
    auto session = makeSession();
    const QString held = plant(FakeIdToken::make(heldEmail, inSeconds(3600)));
    QCOMPARE(RunTask::run(session->apply(result(held, plant(u"1//held"_s), heldEmail))).value, true);

    GoogleSignInResult next = result(plant(FakeIdToken::make(newEmail, newExpiry)), std::nullopt, newEmail);
    QCOMPARE(RunTask::run(session->apply(next)).value, applied);
    QTEST(session->session().refreshToken.value_or(QString()), "refreshToken");
    QCOMPARE(session->isAuthenticated(), applied);
    if (applied) {
        QCOMPARE(GoogleStoredAuthSession::fromJson(storedItem()), session->session());
    } else {
        QCOMPARE(storedItem(), QByteArray());
        const QList<QJsonObject> records = recordsWithMessage(u"Google 세션을 저장하지 못했습니다."_s);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().value("detail"_L1).toString(), u"id_token 또는 refresh_token 이 유효하지 않습니다."_s);
    }
}

void TestAuthSession::noSecretServiceStillSignsIn()
{
    const QString stored = FakeIdToken::make(u"user@example.com"_s, inSeconds(3600));
    const QByteArray item = GoogleStoredAuthSession{.idToken = stored, .email = u"user@example.com"_s}.toJson();
    storeItem(item);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
    const QString token = plant(FakeIdToken::make(u"new@example.com"_s, inSeconds(3600)));
    const QJsonObject outcome = runChild({u"apply"_s, token, u"new@example.com"_s}, environment);
    QCOMPARE(outcome.value("applied"_L1).toBool(), true);
    QCOMPARE(outcome.value("saveFailed"_L1).toBool(), true);
    // Named as this desktop names its secret store.
    QVERIFY2(outcome.value("records"_L1).toArray().contains(u"키링 세션 저장 실패"_s),
             QJsonDocument(outcome).toJson().constData());
    QCOMPARE(outcome.value("token"_L1).toString(), token);
    QCOMPARE(storedItem(), item); // what was stored stays
    QVERIFY(!ZadeAuthSession::notRememberedMessage.isEmpty());
}

void TestAuthSession::crashCaptureCarriesTheSessionToken()
{
    m_backend->setRefusing(false);
    m_backend->clearRequests();
    const QString token = FakeIdToken::make(u"crash@example.com"_s, inSeconds(3600));
    runChild({u"crash"_s, token, u"crash@example.com"_s});
    const QList<TestBackend::Request> uploads = LogUploads::requests(*m_backend);
    QVERIFY(!uploads.isEmpty());
    QCOMPARE(uploads.last().header("Authorization"), "Bearer " + token.toUtf8());
    removeItem();
}

void TestAuthSession::noTokenInAnyLogRecord()
{
    m_backend->setRefusing(false);
    AppLogService::flush();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    QByteArray everything;
    for (const TestBackend::Request& request : LogUploads::requests(*m_backend))
        everything += request.body;
    for (const QJsonObject& entry : m_earlierRecords + AppLogService::Testing::pendingEntries())
        everything += QJsonDocument(entry).toJson();
    QVERIFY(!m_planted.isEmpty());
    for (const QString& token : std::as_const(m_planted))
        QVERIFY2(!everything.contains(token.toUtf8()), qPrintable(token));
}

QTEST_MAIN(TestAuthSession)
#include "test_auth_session.moc"
