// Every request of the Workspace accounts goes through one exchange: its
// status test, the log record of a refusal, Google's message, and decoding.
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Service = GoogleWorkspaceSyncService;

QList<QJsonObject> logRecords()
{
    if (!TestWait::until([] { return !AppLogService::Testing::busy(); }))
        qWarning("the log service is still busy");
    return AppLogService::Testing::pendingEntries();
}

} // namespace

class TestWorkspaceExchange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void extractGoogleError_data();
    void extractGoogleError();
    void refusalIsLoggedAndThrown_data();
    void refusalIsLoggedAndThrown();
    void undecodableAnswers_data();
    void undecodableAnswers();
    void transportFailures();

private:
    Service::Request userInfoRequest(const QUrl& url) const;

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_google;
    std::unique_ptr<TestBackend> m_logIntake;
    QNetworkAccessManager m_network;
    std::unique_ptr<Service> m_service;
};

void TestWorkspaceExchange::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_google = std::make_unique<TestBackend>();
    m_logIntake = std::make_unique<TestBackend>();
    m_logIntake->setRefusing(true); // records stay queued, where the tests read them
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
    m_service = std::make_unique<Service>(&m_network, Service::Options());
}

void TestWorkspaceExchange::init()
{
    m_google->clearRequests();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

Service::Request TestWorkspaceExchange::userInfoRequest(const QUrl& url) const
{
    Service::Request request;
    request.url = url;
    request.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer ya29.token")));
    return request;
}

void TestWorkspaceExchange::extractGoogleError_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");

    const QByteArray long600 = QByteArray(600, 'x');
    QTest::newRow("description before error")
        << QByteArray(R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})")
        << u"Token has been expired or revoked."_s;
    QTest::newRow("error object with a message")
        << QByteArray(R"({"error":{"code":403,"message":"  Request had insufficient scopes. ","status":"X"}})")
        << u"  Request had insufficient scopes. "_s;
    QTest::newRow("empty description, error string")
        << QByteArray(R"({"error_description":"","error":"invalid_client"})") << u"invalid_client"_s;
    QTest::newRow("none of them: the raw text")
        << QByteArray(R"({"status":5,"error":7})") << uR"({"status":5,"error":7})"_s;
    QTest::newRow("600 characters of text: the first 500") << long600 << QString(500, u'x');
    QTest::newRow("empty body") << QByteArray() << u"(empty error body)"_s;
    QTest::newRow("a byte-order mark alone is empty too") << QByteArray("\xEF\xBB\xBF") << u"(empty error body)"_s;
    QTest::newRow("not UTF-8") << QByteArray("\xFF\xFE\x00x", 4) << u"(binary error body)"_s;
}

void TestWorkspaceExchange::extractGoogleError()
{
    QFETCH(QByteArray, body);
    QTEST(Service::extractGoogleError(body), "message");
}

void TestWorkspaceExchange::refusalIsLoggedAndThrown_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("hasDetail");

    QTest::newRow("403: a warning")
        << 403 << QByteArray(R"({"error":{"message":"Gmail API has not been used","status":"PERMISSION_DENIED"}})")
        << u"Warning"_s << u"Gmail API has not been used"_s << true;
    QTest::newRow("503: an error") << 503 << QByteArray("Service Unavailable") << u"Error"_s << u"Service Unavailable"_s
                                   << true;
    QTest::newRow("binary body: no detail")
        << 400 << QByteArray("\xC3\x28", 2) << u"Warning"_s << u"(binary error body)"_s << false;
}

void TestWorkspaceExchange::refusalIsLoggedAndThrown()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    m_google->enqueue({.status = status, .body = body, .contentType = "text/plain"});
    const auto outcome = RunTask::run(m_service->sendJSON<GoogleUserInfoResponse>(
        userInfoRequest(m_google->originUrl().resolved(QUrl(u"/v1/userinfo"_s)))));
    const auto error = outcome.failure<GoogleWorkspaceError>();
    QVERIFY2(error, outcome.what().constData());
    QCOMPARE(error->kind(), GoogleWorkspaceError::Kind::http);
    QCOMPARE(error->statusCode(), status);
    QCOMPARE(error->description(), u"Google API 실패: HTTP %1 "_s.arg(status) + message);

    const QList<QJsonObject> records = logRecords();
    QCOMPARE(records.size(), 1);
    const QJsonObject& record = records.first();
    QTEST(record.value("level"_L1).toString(), "level");
    QCOMPARE(record.value("category"_L1).toString(), u"ApiError"_s);
    QCOMPARE(record.value("source"_L1).toString(), u"GoogleWorkspaceSync"_s);
    QCOMPARE(record.value("message"_L1).toString(), u"HTTP %1: "_s.arg(status) + message);
    QFETCH(bool, hasDetail);
    QCOMPARE(record.contains("detail"_L1), hasDetail);
    if (hasDetail)
        QCOMPARE(record.value("detail"_L1).toString(), QString::fromUtf8(body));
}

void TestWorkspaceExchange::undecodableAnswers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("detail");

    QTest::newRow("a member of the wrong kind") << QByteArray(R"({"email":5})") << uR"("email": expected a string)"_s;
    QTest::newRow("an array") << QByteArray("[]") << u"not a JSON object"_s;
    QTest::newRow("no body") << QByteArray() << QString();
}

void TestWorkspaceExchange::undecodableAnswers()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, detail);
    m_google->enqueue({.body = body});
    const auto outcome = RunTask::run(
        m_service->sendJSON<GoogleUserInfoResponse>(userInfoRequest(m_google->originUrl().resolved(QUrl(u"/u"_s)))));
    const auto error = outcome.failure<GoogleWorkspaceDecodingError>();
    QVERIFY2(error, outcome.what().constData());
    if (!detail.isEmpty())
        QCOMPARE(error->detail(), detail);
    QVERIFY(error->description().startsWith(u"Google API 응답을 읽지 못했습니다: "_s));
    QVERIFY(logRecords().isEmpty());
}

void TestWorkspaceExchange::transportFailures()
{
    const auto failureOf = [this](Service::Request request) {
        const auto outcome = RunTask::run(m_service->sendJSON<GoogleUserInfoResponse>(std::move(request)));
        const auto error = outcome.failure<GoogleWorkspaceTransportError>();
        return error ? error->code() : QNetworkReply::NoError;
    };
    const QUrl url = m_google->originUrl().resolved(QUrl(u"/u"_s));

    // A request that outlives its bound, told from a cancellation.
    m_google->enqueue({.hang = true});
    Service::Request slow = userInfoRequest(url);
    slow.timeoutMs = 200;
    QCOMPARE(failureOf(slow), QNetworkReply::TimeoutError);

    // A redirect elsewhere would carry the bearer token along.
    TestBackend elsewhere;
    m_google->enqueue(
        {.status = 302, .headers = {{"Location", elsewhere.originUrl().resolved(QUrl(u"/u"_s)).toEncoded()}}});
    QCOMPARE(failureOf(userInfoRequest(url)), QNetworkReply::InsecureRedirectError);
    QCOMPARE(elsewhere.requestCount(), 0);

    m_google->setRefusing(true);
    QCOMPARE(failureOf(userInfoRequest(url)), QNetworkReply::ConnectionRefusedError);
    m_google->setRefusing(false);
    QVERIFY(logRecords().isEmpty());

    // Plain HTTP leaves the machine only over loopback: refused unsent.
    const auto outcome = RunTask::run(
        m_service->sendJSON<GoogleUserInfoResponse>(userInfoRequest(QUrl(u"http://accounts.example/u"_s))));
    QCOMPARE(outcome.failure<GoogleWorkspaceError>()->kind(), GoogleWorkspaceError::Kind::invalidResponse);
}

QTEST_GUILESS_MAIN(TestWorkspaceExchange)
#include "test_workspace_exchange.moc"
