#include "support/BackendFixtures.h"
#include "support/FakeClock.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Starts one operation of the client; its answer, if any, is dropped.
using Call = std::function<QCoro::Task<void>(ApiService&)>;

template <typename T>
QCoro::Task<void> discard(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Reaches the sending operation itself, for paths no operation would form.
class ProbeService : public ApiService
{
public:
    using ApiService::ApiService;
    using ApiService::sendNoResponse;
};

QByteArray fixtureBytes(const QString& record)
{
    return BackendFixtures::bytes(record);
}

QByteArray fixtureList(const QString& record)
{
    return "[" + fixtureBytes(record) + "]";
}

template <typename T>
T record(const QString& name)
{
    return *T::fromJson(BackendFixtures::record(name));
}

// Read from lower-case text: paths must carry it upper-case.
const QUuid someId = *UuidText::parse(u"c56a4180-65aa-42ec-a945-5fd21dec0538");
const QString someIdText = u"C56A4180-65AA-42EC-A945-5FD21DEC0538"_s;

} // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(TestBackend::Answer)

class TestApiService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void operations_data();
    void operations();
    void environmentTokenWithoutSession();
    void statusHandling_data();
    void statusHandling();
    void errorBodyKeepsNoSecret();
    void decompressionBombInAnErrorAnswer();
    void badAnswers_data();
    void badAnswers();
    void unwritableBodySendsNothing_data();
    void unwritableBodySendsNothing();
    void requestURL_data();
    void requestURL();
    void refusedPathSendsNothing_data();
    void refusedPathSendsNothing();
    void refusedBaseURLReachesNothing();
    void origin_data();
    void origin();
    void requestsOverlap();
    void largeListArrivesWhole();
    void redirects_data();
    void redirects();
    void deadlineBoundsADrippingAnswer_data();
    void deadlineBoundsADrippingAnswer();

private:
    std::unique_ptr<ApiService> makeService(ApiService::TokenSource tokens);
    // The log records the client filed, oldest first (the log intake refuses, so they stay queued).
    QList<QJsonObject> logRecords();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<TestBackend> m_logIntake;
    QNetworkAccessManager m_network;
    std::unique_ptr<ApiService> m_api;
};

void TestApiService::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_backend = std::make_unique<TestBackend>();
    m_logIntake = std::make_unique<TestBackend>();
    m_logIntake->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
    // A control character that sanitising removes, and blanks that resolving trims.
    CommunityIdentity::startGoogle(u" me@example.com\u200d "_s, u"Me"_s);
    m_api = makeService({.apiKey = u" key-1 "_s,
                         .environmentToken = u"environment-token"_s,
                         .sessionToken = []() -> QCoro::Task<QString> { co_return u"session-token"_s; }});
}

void TestApiService::init()
{
    m_backend->setDefaultAnswer({});
    m_backend->clearRequests();
    m_backend->resetMaxInFlight();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestApiService::cleanupTestCase()
{
    m_api.reset();
    QTRY_VERIFY(!AppLogService::Testing::busy());
}

std::unique_ptr<ApiService> TestApiService::makeService(ApiService::TokenSource tokens)
{
    return std::make_unique<ApiService>(&m_network, m_backend->baseUrl(), std::move(tokens));
}

QList<QJsonObject> TestApiService::logRecords()
{
    if (!TestWait::until([] { return !AppLogService::Testing::busy(); }))
        qWarning("the log service is still busy");
    return AppLogService::Testing::pendingEntries();
}

void TestApiService::operations_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");   // under the base path, with its query
    QTest::addColumn<QByteArray>("body"); // the JSON sent; empty: no body
    QTest::addColumn<QByteArray>("answer");

    using namespace Api;
    const auto task = record<TaskPayload>(u"TaskPayload"_s);
    const auto memo = record<MemoPayload>(u"MemoPayload"_s);
    const auto session = record<ActivitySessionPayload>(u"ActivitySessionPayload"_s);
    const auto punch = record<WorkPunchPayload>(u"WorkPunchPayload"_s);
    const auto settings = record<SettingsPayload>(u"SettingsPayload"_s);
    const auto login = record<GoogleLoginRequest>(u"GoogleLoginRequest"_s);
    const QString taskId = task.id.toString(QUuid::WithoutBraces).toUpper();
    const QString id = someIdText;

    const auto row = [](const char* name, Call call, const char* method, const QString& path, const QByteArray& body,
                        const QByteArray& answer) {
        QTest::newRow(name) << call << QByteArray(method) << path << body << answer;
    };
    row("googleLogin, four arguments",
        [login](ApiService& a) {
            return discard(a.googleLogin(login.email, login.googleId, login.displayName, login.avatarUrl));
        },
        "POST", u"auth/google"_s, fixtureBytes(u"GoogleLoginRequest"_s), fixtureBytes(u"UserResponse"_s));
    row("googleLogin without avatar",
        [](ApiService& a) { return discard(a.googleLogin(u"a@b.c"_s, u"g"_s, u"A"_s, std::nullopt)); }, "POST",
        u"auth/google"_s, R"({"displayName":"A","email":"a@b.c","googleId":"g"})", fixtureBytes(u"UserResponse"_s));
    row("googleLogin, record", [login](ApiService& a) { return discard(a.googleLogin(login)); }, "POST",
        u"auth/google"_s, fixtureBytes(u"GoogleLoginRequest"_s), fixtureBytes(u"UserResponse"_s));
    row("withdraw", [](ApiService& a) { return discard(a.withdraw(someId)); }, "DELETE", u"auth/withdraw/"_s + id, {},
        fixtureBytes(u"MessageResponse"_s));
    row("getTasks", [](ApiService& a) { return discard(a.getTasks()); }, "GET", u"tasks"_s, {},
        fixtureList(u"TaskPayload"_s));
    row("getTask", [](ApiService& a) { return discard(a.getTask(someId)); }, "GET", u"tasks/"_s + id, {},
        fixtureBytes(u"TaskPayload"_s));
    row("createTask", [task](ApiService& a) { return discard(a.createTask(task)); }, "POST", u"tasks"_s,
        fixtureBytes(u"TaskPayload"_s), fixtureBytes(u"TaskPayload"_s));
    row("updateTask to another id", [task](ApiService& a) { return a.updateTask(someId, task); }, "PUT",
        u"tasks/"_s + id, fixtureBytes(u"TaskPayload"_s), {});
    row("updateTask to its own id", [task](ApiService& a) { return a.updateTask(task); }, "PUT", u"tasks/"_s + taskId,
        fixtureBytes(u"TaskPayload"_s), {});
    row("deleteTask", [](ApiService& a) { return a.deleteTask(someId); }, "DELETE", u"tasks/"_s + id, {}, {});
    row("deleteUploadedFile", [](ApiService& a) { return a.deleteUploadedFile(someId); }, "DELETE",
        u"uploaded-files/"_s + id, {}, {});
    row("getMemos", [](ApiService& a) { return discard(a.getMemos()); }, "GET", u"memos"_s, {},
        fixtureList(u"MemoPayload"_s));
    row("createMemo", [memo](ApiService& a) { return discard(a.createMemo(memo)); }, "POST", u"memos"_s,
        fixtureBytes(u"MemoPayload"_s), fixtureBytes(u"MemoPayload"_s));
    row("updateMemo", [memo](ApiService& a) { return a.updateMemo(someId, memo); }, "PUT", u"memos/"_s + id,
        fixtureBytes(u"MemoPayload"_s), {});
    row("deleteMemo", [](ApiService& a) { return a.deleteMemo(someId); }, "DELETE", u"memos/"_s + id, {}, {});
    row("getActivitySessions", [](ApiService& a) { return discard(a.getActivitySessions()); }, "GET",
        u"activity-sessions"_s, {}, fixtureList(u"ActivitySessionPayload"_s));
    row("createActivitySession", [session](ApiService& a) { return discard(a.createActivitySession(session)); },
        "POST", u"activity-sessions"_s, fixtureBytes(u"ActivitySessionPayload"_s),
        fixtureBytes(u"ActivitySessionPayload"_s));
    row("updateActivitySession", [session](ApiService& a) { return a.updateActivitySession(someId, session); }, "PUT",
        u"activity-sessions/"_s + id, fixtureBytes(u"ActivitySessionPayload"_s), {});
    row("deleteActivitySession", [](ApiService& a) { return a.deleteActivitySession(someId); }, "DELETE",
        u"activity-sessions/"_s + id, {}, {});
    row("getWorkPunches", [](ApiService& a) { return discard(a.getWorkPunches()); }, "GET", u"work-punches"_s, {},
        fixtureList(u"WorkPunchPayload"_s));
    row("createWorkPunch", [punch](ApiService& a) { return discard(a.createWorkPunch(punch)); }, "POST",
        u"work-punches"_s, fixtureBytes(u"WorkPunchPayload"_s), fixtureBytes(u"WorkPunchPayload"_s));
    row("updateWorkPunch", [punch](ApiService& a) { return a.updateWorkPunch(someId, punch); }, "PUT",
        u"work-punches/"_s + id, fixtureBytes(u"WorkPunchPayload"_s), {});
    row("deleteWorkPunch", [](ApiService& a) { return a.deleteWorkPunch(someId); }, "DELETE",
        u"work-punches/"_s + id, {}, {});
    row("getSettings", [](ApiService& a) { return discard(a.getSettings()); }, "GET", u"settings"_s, {},
        fixtureBytes(u"SettingsPayload"_s));
    row("updateSettings", [settings](ApiService& a) { return a.updateSettings(settings); }, "PUT", u"settings"_s,
        fixtureBytes(u"SettingsPayload"_s), {});
    row("checkVersion", [](ApiService& a) { return discard(a.checkVersion()); }, "GET", u"version"_s, {},
        fixtureBytes(u"VersionResponse"_s));
    row("getProfile", [](ApiService& a) { return discard(a.getProfile()); }, "GET", u"profile"_s, {},
        fixtureBytes(u"ProfileResponse"_s));
    row("updateProfile", [](ApiService& a) { return discard(a.updateProfile(u" 하늘 "_s)); }, "PUT", u"profile"_s,
        R"({"nickname":" 하늘 "})", fixtureBytes(u"ProfileResponse"_s));
    row("getBoardPosts, defaults", [](ApiService& a) { return discard(a.getBoardPosts()); }, "GET",
        u"board/posts?take=30&skip=0"_s, {}, fixtureList(u"BoardPostSummary"_s));
    row("getBoardPosts, 10 after 20", [](ApiService& a) { return discard(a.getBoardPosts(10, 20)); }, "GET",
        u"board/posts?take=10&skip=20"_s, {}, fixtureList(u"BoardPostSummary"_s));
    row("getBoardPosts, negative take", [](ApiService& a) { return discard(a.getBoardPosts(-1)); }, "GET",
        u"board/posts?take=-1&skip=0"_s, {}, "[]");
    row("getBoardPost", [](ApiService& a) { return discard(a.getBoardPost(someId)); }, "GET", u"board/posts/"_s + id,
        {}, fixtureBytes(u"BoardPostDetail"_s));
    row("createBoardPost", [](ApiService& a) { return discard(a.createBoardPost(u"점심 메뉴"_s, u"오늘은 뭐 먹죠?"_s)); },
        "POST", u"board/posts"_s, fixtureBytes(u"BoardPostRequest"_s), fixtureBytes(u"BoardPostDetail"_s));
    row("updateBoardPost",
        [](ApiService& a) { return discard(a.updateBoardPost(someId, u"점심 메뉴"_s, u"오늘은 뭐 먹죠?"_s)); }, "PUT",
        u"board/posts/"_s + id, fixtureBytes(u"BoardPostRequest"_s), fixtureBytes(u"BoardPostDetail"_s));
    row("deleteBoardPost", [](ApiService& a) { return a.deleteBoardPost(someId); }, "DELETE", u"board/posts/"_s + id,
        {}, {});
    row("addBoardComment", [](ApiService& a) { return discard(a.addBoardComment(someId, u"국수요"_s)); }, "POST",
        u"board/posts/"_s + id + u"/comments"_s, fixtureBytes(u"BoardCommentRequest"_s),
        fixtureBytes(u"BoardComment"_s));
    row("deleteBoardComment", [](ApiService& a) { return a.deleteBoardComment(someId); }, "DELETE",
        u"board/comments/"_s + id, {}, {});
    row("getChatMessages, default", [](ApiService& a) { return discard(a.getChatMessages()); }, "GET",
        u"chat/messages?take=50"_s, {}, fixtureList(u"CommunityChatMessage"_s));
    row("sendChatMessage", [](ApiService& a) { return discard(a.sendChatMessage(u"안녕하세요"_s)); }, "POST",
        u"chat/messages"_s, fixtureBytes(u"ChatSendRequest"_s), fixtureBytes(u"CommunityChatMessage"_s));
}

void TestApiService::operations()
{
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, answer);
    m_backend->setDefaultAnswer({.status = answer.isEmpty() ? 204 : 200, .body = answer});

    const auto outcome = RunTask::run(call(*m_api));
    QVERIFY(outcome.finished);
    QVERIFY2(!outcome.error, outcome.what().constData());
    QCOMPARE(m_backend->requestCount(), 1);
    const TestBackend::Request request = m_backend->requests().first();
    QCOMPARE(request.method, method);
    const QString sent = request.query.isEmpty() ? request.path : request.path + u'?' + request.query.toString();
    QCOMPARE(sent, u"/api/"_s + path);
    if (body.isEmpty())
        QVERIFY(request.body.isEmpty());
    else
        QCOMPARE(QJsonDocument::fromJson(request.body), QJsonDocument::fromJson(body));

    QCOMPARE(request.header("X-User-Email"), "me@example.com");
    QCOMPARE(request.header("X-Api-Key"), "key-1");
    QCOMPARE(request.header("Authorization"), "Bearer session-token");
    QCOMPARE(request.header("Accept"), "application/json");
    QCOMPARE(request.hasHeader("Content-Type"), !body.isEmpty());
    if (!body.isEmpty())
        QCOMPARE(request.header("Content-Type"), "application/json");
    // Our headers in their order: e-mail, key, token, Accept, then Content-Type.
    QByteArrayList order;
    for (const auto& [name, value] : request.headers) {
        for (const char* ours : {"X-User-Email", "X-Api-Key", "Authorization", "Accept", "Content-Type"}) {
            if (name.compare(ours, Qt::CaseInsensitive) == 0)
                order.append(ours);
        }
    }
    QByteArrayList expected{"X-User-Email", "X-Api-Key", "Authorization", "Accept"};
    if (!body.isEmpty())
        expected.append("Content-Type");
    QCOMPARE(order, expected);
    QVERIFY(logRecords().isEmpty());
}

void TestApiService::largeListArrivesWhole()
{
    // About 2.5 MiB: read in many pieces, put together and decoded off the main thread.
    constexpr int count = 1500;
    QJsonObject task = BackendFixtures::record(u"TaskPayload"_s);
    QStringList titles;
    QByteArray body = "[";
    for (int i = 0; i < count; ++i) {
        titles.append(u"과제 %1 "_s.arg(i) + QString(200, u'가'));
        task[u"title"_s] = titles.last();
        body += QJsonDocument(task).toJson(QJsonDocument::Compact) + (i + 1 < count ? "," : "]");
    }
    m_backend->setDefaultAnswer({.body = body});
    const auto outcome = RunTask::run(m_api->getTasks());
    QVERIFY(outcome.finished);
    QVERIFY2(!outcome.error, outcome.what().constData());
    QStringList received;
    for (const Api::TaskPayload& t : *outcome.value)
        received.append(t.title);
    QCOMPARE(received, titles);
}

void TestApiService::environmentTokenWithoutSession()
{
    const auto api = makeService({.apiKey = u"  "_s,
                                  .environmentToken = u"environment-token"_s,
                                  .sessionToken = []() -> QCoro::Task<QString> { co_return u" "_s; }});
    m_backend->setDefaultAnswer({.status = 204});
    QVERIFY(RunTask::run(api->deleteTask(someId)).value);
    const TestBackend::Request request = m_backend->requests().first();
    QCOMPARE(request.header("Authorization"), "Bearer environment-token");
    QVERIFY(!request.hasHeader("X-Api-Key"));
}

void TestApiService::statusHandling_data()
{
    QTest::addColumn<bool>("decoded"); // checkVersion, else deleteTask
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("error");       // the failure's description; empty: success
    QTest::addColumn<QString>("errorBody");   // httpStatus's body; "-" when absent
    QTest::addColumn<QString>("level");       // of the one log record; empty: none
    QTest::addColumn<QString>("message");

    const QByteArray version = fixtureBytes(u"VersionResponse"_s);
    QTest::newRow("200 decoded") << true << 200 << version << QString() << QString() << QString() << QString();
    QTest::newRow("299 passes") << false << 299 << QByteArray() << QString() << QString() << QString() << QString();
    QTest::newRow("204 where an answer is decoded")
        << true << 204 << QByteArray() << u"API response body was empty."_s << QString() << QString() << QString();
    QTest::newRow("204 where none is") << false << 204 << QByteArray() << QString() << QString() << QString()
                                       << QString();
    QTest::newRow("2xx with any body where none is read")
        << false << 200 << QByteArray("<html>ok</html>") << QString() << QString() << QString() << QString();
    QTest::newRow("404") << false << 404 << QByteArray("no such task") << u"API request failed with HTTP 404."_s
                         << u"no such task"_s << u"Warning"_s << u"HTTP 404: not found"_s;
    QTest::newRow("404 where an answer is decoded")
        << true << 404 << QByteArray("{}") << u"API request failed with HTTP 404."_s << u"{}"_s << u"Warning"_s
        << u"HTTP 404: not found"_s;
    QTest::newRow("500") << false << 500 << QByteArray("boom") << u"API request failed with HTTP 500."_s << u"boom"_s
                         << u"Error"_s << u"HTTP 500: internal server error"_s;
    QTest::newRow("300 fails") << false << 300 << QByteArray() << u"API request failed with HTTP 300."_s << QString()
                               << u"Warning"_s << u"HTTP 300: redirected"_s;
    QTest::newRow("error body not UTF-8") << false << 500 << QByteArray("\xff\xfe\xfd") << u"API request failed with HTTP 500."_s
                                          << u"-"_s << u"Error"_s << u"HTTP 500: internal server error"_s;
}

void TestApiService::statusHandling()
{
    QFETCH(bool, decoded);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, error);
    QFETCH(QString, errorBody);
    QFETCH(QString, level);
    QFETCH(QString, message);
    m_backend->setDefaultAnswer({.status = status, .body = body, .contentType = "text/plain"});

    std::optional<Api::ApiError> failure;
    bool succeeded = false;
    if (decoded) {
        const auto outcome = RunTask::run(m_api->checkVersion());
        failure = outcome.failure<Api::ApiError>();
        succeeded = outcome.value.has_value();
        if (succeeded)
            QCOMPARE(outcome.value->minVersion, u"0.1.30"_s);
    } else {
        const auto outcome = RunTask::run(m_api->deleteTask(someId));
        failure = outcome.failure<Api::ApiError>();
        succeeded = outcome.value.has_value();
    }
    QCOMPARE(succeeded, error.isEmpty());
    if (!error.isEmpty()) {
        QVERIFY(failure);
        QCOMPARE(failure->description(), error);
        if (!errorBody.isEmpty())
            QCOMPARE(failure->body().value_or(u"-"_s), errorBody);
    }

    const QList<QJsonObject> records = logRecords();
    QCOMPARE(records.size(), level.isEmpty() ? 0 : 1);
    if (level.isEmpty())
        return;
    const QJsonObject entry = records.first();
    QCOMPARE(entry.value("level"_L1).toString(), level);
    QCOMPARE(entry.value("category"_L1).toString(), u"ApiError"_s);
    QCOMPARE(entry.value("source"_L1).toString(), u"ApiService"_s);
    QCOMPARE(entry.value("message"_L1).toString(), message);
    if (errorBody == u"-")
        QVERIFY(!entry.contains("detail"_L1));
    else
        QCOMPARE(entry.value("detail"_L1).toString(), errorBody);
    // Request headers never reach a log record.
    const QByteArray uploaded = QJsonDocument(entry).toJson();
    QVERIFY(!uploaded.contains("session-token"));
    QVERIFY(!uploaded.contains("key-1"));
}

void TestApiService::errorBodyKeepsNoSecret()
{
    // A server's debugging answer with six forms of secrets in it.
    m_backend->setDefaultAnswer(
        {.status = 500,
         .body =
             R"({"request":{"headers":[["Cookie","SID=Secret1"]],"form":[{"name":"client_secret","value":"Secret2"}],)"
             R"("client_secret":["Secret3"],"debug":"authorization=Bearer Secret4"},)"
             R"("pem":"-----BEGIN PRIVATE KEY-----\nSecret5\n-----END PRIVATE KEY-----",)"
             R"("oauth":"GOCSPX-Secret6AbCdEfGhIjKl"})"});
    const auto outcome = RunTask::run(m_api->getTasks());
    QCOMPARE(outcome.failure<Api::ApiError>()->statusCode(), 500);
    const QList<QJsonObject> records = logRecords();
    QCOMPARE(records.size(), 1);
    const QString detail = records.first().value("detail"_L1).toString();
    QVERIFY2(detail.startsWith(u"{\"request\":{\"headers\":[[\"Cookie\",\"REDACTED\"]]"_s), qPrintable(detail));
    for (int i = 1; i <= 6; ++i)
        QVERIFY2(!detail.contains(u"Secret%1"_s.arg(i)), qPrintable(detail));
}

// Qt's guard stops inflating it and reads no more of it, so the reply stays
// open: it still ends, as the status it is, not as a transfer that broke off
// or timed out. The clock stands still, so our deadline does not end it.
void TestApiService::decompressionBombInAnErrorAnswer()
{
    FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
    m_backend->setDefaultAnswer({.status = 500,
                                 .body = TestBackend::deflatedZeros(qint64(1) << 30),
                                 .headers = {{"Content-Encoding", "deflate"}}});
    const auto outcome = RunTask::run(m_api->getTasks());
    QVERIFY(outcome.finished);
    const auto failure = outcome.failure<Api::ApiError>();
    QVERIFY2(failure, outcome.what().constData());
    QCOMPARE(failure->kind(), Api::ApiError::Kind::httpStatus);
    QCOMPARE(failure->statusCode(), 500);
    QCOMPARE(failure->description(), u"API request failed with HTTP 500."_s);
    const QList<QJsonObject> records = logRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("category"_L1).toString(), u"ApiError"_s);
    QCOMPARE(records.first().value("message"_L1).toString(), u"HTTP 500: internal server error"_s);
}

void TestApiService::badAnswers_data()
{
    QTest::addColumn<bool>("list"); // getTasks, else checkVersion
    QTest::addColumn<TestBackend::Answer>("answer");
    QTest::addColumn<QString>("error"); // part of the failure's description

    QByteArray badDate = fixtureBytes(u"TaskPayload"_s);
    badDate.replace("2024-05-01T03:04:05.123Z", "2024-05-01 03:04:05");
    QTest::newRow("not JSON") << false << TestBackend::Answer{.body = "version 0.2.0"} << u"checkVersion: the answer could not be read: not JSON"_s;
    QTest::newRow("HTML with 200") << false << TestBackend::Answer{.body = "<html><body>Login</body></html>", .contentType = "text/html"}
                                   << u"not JSON"_s;
    QTest::newRow("array where an object is expected") << false << TestBackend::Answer{.body = "[]"}
                                                       << u"expected a JSON object"_s;
    QTest::newRow("object where a list is expected") << true << TestBackend::Answer{.body = "{}"}
                                                     << u"getTasks: the answer could not be read: expected a JSON array"_s;
    QTest::newRow("field of the wrong kind")
        << false << TestBackend::Answer{.body = R"({"version":2,"minVersion":"0.1","releaseNotes":""})"}
        << u"\"version\": expected a string"_s;
    QTest::newRow("one bad element rejects the list")
        << true << TestBackend::Answer{.body = "[" + fixtureBytes(u"TaskPayload"_s) + R"(,{"id":"x"}])"}
        << u"element 1:"_s;
    QTest::newRow("unreadable date") << true << TestBackend::Answer{.body = "[" + badDate + "]"}
                                     << u"Invalid ISO-8601 date: 2024-05-01 03:04:05"_s;
    QTest::newRow("connection dropped mid-body")
        << true << TestBackend::Answer{.body = fixtureList(u"TaskPayload"_s), .cutBodyAt = 40}
        << u"getTasks: the transfer failed"_s;
}

void TestApiService::badAnswers()
{
    QFETCH(bool, list);
    QFETCH(TestBackend::Answer, answer);
    QFETCH(QString, error);
    m_backend->setDefaultAnswer(answer);

    QString description;
    bool gotValue = true;
    if (list) {
        const auto outcome = RunTask::run(m_api->getTasks());
        QVERIFY(outcome.finished);
        gotValue = outcome.value.has_value();
        if (const auto f = outcome.failure<Api::DecodingError>())
            description = f->description();
        else if (const auto t = outcome.failure<Api::TransportError>())
            description = t->description();
    } else {
        const auto outcome = RunTask::run(m_api->checkVersion());
        QVERIFY(outcome.finished);
        gotValue = outcome.value.has_value();
        if (const auto f = outcome.failure<Api::DecodingError>())
            description = f->description();
    }
    QVERIFY(!gotValue);
    QVERIFY2(description.contains(error), qPrintable(description));

    const QList<QJsonObject> records = logRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("category"_L1).toString(), u"ClientError"_s);
    QCOMPARE(records.first().value("source"_L1).toString(), u"ApiService"_s);
    QCOMPARE(records.first().value("message"_L1).toString(), description);
}

void TestApiService::unwritableBodySendsNothing_data()
{
    QTest::addColumn<Call>("call");
    auto task = record<Api::TaskPayload>(u"TaskPayload"_s);
    task.estimatedDuration = std::numeric_limits<double>::infinity();
    QTest::newRow("infinite estimated duration") << Call([task](ApiService& a) { return discard(a.createTask(task)); });
    auto entry = record<Api::TaskPayload>(u"TaskPayload"_s);
    (*entry.timeEntries)[0].duration = std::nan("");
    QTest::newRow("time entry of no duration") << Call([entry](ApiService& a) { return a.updateTask(entry); });
    auto session = record<Api::ActivitySessionPayload>(u"ActivitySessionPayload"_s);
    session.duration = -std::numeric_limits<double>::infinity();
    QTest::newRow("session of infinite duration")
        << Call([session](ApiService& a) { return discard(a.createActivitySession(session)); });
}

void TestApiService::unwritableBodySendsNothing()
{
    QFETCH(Call, call);
    const auto outcome = RunTask::run(call(*m_api));
    QVERIFY(outcome.finished);
    const auto failure = outcome.failure<Api::EncodingError>();
    QVERIFY(failure);
    QVERIFY2(failure->description().contains(u"not finite"_s), qPrintable(failure->description()));
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestApiService::requestURL_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url"); // empty: refused

    const QString base = u"http://127.0.0.1:5000/api"_s;
    const QString tasks = u"http://127.0.0.1:5000/api/tasks"_s;
    QTest::newRow("plain") << base << u"tasks"_s << tasks;
    QTest::newRow("leading slash") << base << u"/tasks"_s << tasks;
    QTest::newRow("trailing slash") << base << u"tasks/"_s << tasks;
    QTest::newRow("base with trailing slash") << base + u'/' << u"tasks"_s << tasks;
    QTest::newRow("base and path with slashes") << base + u"//"_s << u"/tasks//"_s << tasks;
    QTest::newRow("path beginning with //") << base << u"//tasks"_s << QString();
    QTest::newRow("query kept") << base << u"board/posts?take=30&skip=0"_s
                                << u"http://127.0.0.1:5000/api/board/posts?take=30&skip=0"_s;
    QTest::newRow("fragment refused") << base << u"tasks#x"_s << QString();
    QTest::newRow("space refused") << base << u"ta sks"_s << QString();
    QTest::newRow("scheme refused") << base << u"x://evil.example"_s << QString();
}

void TestApiService::requestURL()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, url);
    const auto joined = BackendEndpoint::requestURL(QUrl(base), path);
    QCOMPARE(joined ? joined->toString() : QString(), url);
}

void TestApiService::refusedPathSendsNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("another scheme") << u"tasks/https://evil.example/x"_s;
    QTest::newRow("another host") << u"//evil.example/x"_s;
    QTest::newRow("blank") << u"   "_s;
    QTest::newRow("control character") << u"tasks\u0007"_s;
    QTest::newRow("fragment") << u"tasks#top"_s;
}

void TestApiService::refusedPathSendsNothing()
{
    QFETCH(QString, path);
    ProbeService probe(&m_network, m_backend->baseUrl(), {});
    const auto outcome = RunTask::run(probe.sendNoResponse(u"probe"_s, path, "GET"));
    const auto failure = outcome.failure<Api::ApiError>();
    QVERIFY(failure);
    QCOMPARE(failure->kind(), Api::ApiError::Kind::invalidURL);
    QCOMPARE(failure->description(), u"Invalid API URL for path: "_s + path);
    QCOMPARE(m_backend->requestCount(), 0);
    QVERIFY(logRecords().isEmpty());
}

void TestApiService::refusedBaseURLReachesNothing()
{
    // Through a proxy that refuses, so that nothing leaves the machine either.
    TestBackend closed;
    closed.setRefusing(true);
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, u"127.0.0.1"_s, closed.port()));
    for (const QString& refused : {m_backend->baseUrl().toString() + u"?x=1"_s,
                                   u"http://me@127.0.0.1:%1/api"_s.arg(m_backend->port())}) {
        const QUrl base = BackendEndpoint::resolveBaseURL(refused);
        QCOMPARE(base, BackendEndpoint::builtInBaseURL());
        ApiService api(&network, base, {});
        const auto outcome = RunTask::run(api.getTasks());
        QVERIFY(outcome.failure<Api::TransportError>());
    }
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestApiService::origin_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("origin");
    QTest::newRow("port kept, path dropped") << u"http://127.0.0.1:5000/api"_s << u"http://127.0.0.1:5000"_s;
    QTest::newRow("no trailing slash") << u"https://api.example.com/api/"_s << u"https://api.example.com"_s;
}

void TestApiService::origin()
{
    QFETCH(QString, base);
    ApiService api(&m_network, QUrl(base), {});
    QTEST(api.origin().toString(), "origin");
}

void TestApiService::requestsOverlap()
{
    // All five are held at the backend at once, then answered.
    m_backend->setDefaultAnswer({.hang = true});
    QList<std::shared_ptr<RunTask::Outcome<QList<Api::TaskPayload>>>> calls;
    for (int i = 0; i < 5; ++i)
        calls.append(RunTask::start(m_api->getTasks()));
    QTRY_COMPARE(m_backend->inFlight(), 5);
    m_backend->answerHanging({.body = fixtureList(u"TaskPayload"_s)});
    for (const auto& call : calls) {
        QVERIFY(RunTask::wait(call));
        QVERIFY(call->value);
        QCOMPARE(call->value->size(), 1);
    }
    QCOMPARE(m_backend->maxInFlight(), 5);
}

void TestApiService::redirects_data()
{
    QTest::addColumn<bool>("sameOrigin");
    QTest::newRow("to another port: not followed") << false;
    QTest::newRow("on the same origin: followed") << true;
}

void TestApiService::redirects()
{
    QFETCH(bool, sameOrigin);
    TestBackend elsewhere;
    const QUrl target = sameOrigin ? QUrl(m_backend->baseUrl().toString() + u"/version-moved"_s)
                                   : QUrl(elsewhere.baseUrl().toString() + u"/version"_s);
    m_backend->enqueue("GET", u"/api/version"_s, {.status = 302, .headers = {{"Location", target.toEncoded()}}});
    m_backend->enqueue("GET", u"/api/version-moved"_s, {.body = fixtureBytes(u"VersionResponse"_s)});
    elsewhere.setDefaultAnswer({.body = fixtureBytes(u"VersionResponse"_s)});

    const auto outcome = RunTask::run(m_api->checkVersion());
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.value.has_value(), sameOrigin);
    QCOMPARE(elsewhere.requestCount(), 0); // so no token, key or e-mail arrives there
    if (sameOrigin) {
        const TestBackend::Request moved = m_backend->requests(u"/api/version-moved"_s).first();
        QCOMPARE(moved.header("Authorization"), "Bearer session-token");
    } else {
        QVERIFY(outcome.failure<Api::TransportError>());
    }
}

void TestApiService::deadlineBoundsADrippingAnswer_data()
{
    QTest::addColumn<QString>("kind");     // a record, an upload or a history list
    QTest::addColumn<qint64>("elapsedMs"); // what the clock shows once the answer has begun
    QTest::addColumn<bool>("ends");

    const qint64 pastRequest = ApiService::requestDeadlineMs + 1;
    QTest::newRow("a request past its bound") << u"record"_s << pastRequest << true;
    QTest::newRow("an upload past a request's bound") << u"upload"_s << pastRequest << false;
    QTest::newRow("an upload past its own bound") << u"upload"_s << qint64(ApiService::uploadDeadlineMs + 1) << true;
    QTest::newRow("a history list past a request's bound") << u"history"_s << pastRequest << false;
    QTest::newRow("a history list past its own bound")
        << u"history"_s << qint64(ApiService::historyDeadlineMs + 1) << true;
}

void TestApiService::deadlineBoundsADrippingAnswer()
{
    QFETCH(QString, kind);
    QFETCH(qint64, elapsedMs);
    QFETCH(bool, ends);
    const bool upload = kind == u"upload";
    // Never silent for long, so only a bound on the whole request ends it.
    const QByteArray body = upload ? fixtureBytes(u"UploadedFileDTO"_s)
        : kind == u"history"       ? fixtureList(u"TaskPayload"_s)
                                   : fixtureBytes(u"SettingsPayload"_s);
    m_backend->setDefaultAnswer({.body = body, .dripMs = 20});
    FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC));
    const QString file = m_home->path() + u"/drip.txt"_s;
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write("x") == 1);
    out.close();
    const qint64 before = m_backend->dripped();
    const auto outcome = upload ? RunTask::start(discard(m_api->uploadFile(QUrl::fromLocalFile(file))))
        : kind == u"history"    ? RunTask::start(discard(m_api->getTasks()))
                                : RunTask::start(discard(m_api->getSettings()));
    QTRY_VERIFY(m_backend->dripped() >= before + 2);
    clock.advance(elapsedMs);
    QVERIFY(RunTask::wait(outcome));
    m_backend->setDefaultAnswer({});
    const auto failure = outcome->failure<Api::TransportError>();
    QVERIFY2(bool(failure) == ends, outcome->what().constData());
    if (ends)
        QCOMPARE(failure->code(), QNetworkReply::TimeoutError);
}

QTEST_GUILESS_MAIN(TestApiService)
#include "test_api_service.moc"
