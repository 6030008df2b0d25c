// Every client of an outside server bounds what it takes of an answer: a
// 2xx answer past its cap ends with HttpTooLargeError at once, an error
// answer keeps only the start of its body, and neither is ever held whole.
// The servers write 32 MiB as the client reads it, without announcing a
// length, so the cap is met while the answer grows; the process's peak
// resident memory must stay within 16 MiB of what it held before.
#include "support/PeakMemory.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TlsUpdateServer.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/SignIn/GoogleSignInService.h"
#include "TavikApp/Services/Update/UpdateService.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 answerBytes = 32 << 20;
constexpr qint64 boundKiB = 16 << 10;

struct Servers
{
    TestBackend backend;
    TlsUpdateServer update;
    QNetworkAccessManager network;
};

using Exchange = std::function<void(Servers&)>;

// The queued log records of that source.
QList<QJsonObject> records(const QString& source)
{
    QList<QJsonObject> out;
    (void)TestWait::until([] { return !AppLogService::Testing::busy(); });
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        if (entry.value("source"_L1).toString() == source)
            out.append(entry);
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Exchange)

class TestAnswerCaps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void answersPastTheirCap_data();
    void answersPastTheirCap();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logIntake;
};

void TestAnswerCaps::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_logIntake = std::make_unique<TestBackend>();
    m_logIntake->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-secret");
    QVERIFY(TlsUpdateServer::trustTestAuthority());
    QCoreApplication::setApplicationVersion(u"1.0.0"_s);
    // TLS is set up once per process (its library, the trusted authorities):
    // before any row, so no row counts it.
    TlsUpdateServer server;
    server.setAnswer(u"/version-linux.json"_s, {.body = "{}"});
    UpdateService::Options options;
    options.host = u"localhost"_s;
    options.port = server.port();
    options.locateInstallation = [] { return std::nullopt; };
    UpdateService service(options);
    QVERIFY(RunTask::run(service.checkForUpdate()).value);
}

void TestAnswerCaps::init()
{
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestAnswerCaps::cleanupTestCase()
{
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
    QTRY_VERIFY(!AppLogService::Testing::busy());
}

void TestAnswerCaps::answersPastTheirCap_data()
{
    QTest::addColumn<Exchange>("exchange");

    QTest::newRow("a backend record list") << Exchange([](Servers& s) {
        s.backend.enqueue({.body = "[", .streamedBytes = answerBytes});
        ApiService api(&s.network, s.backend.baseUrl(), {});
        api.setHistoryAnswerCap(1 << 20); // the client's own is far larger
        const auto outcome = RunTask::run(api.getTasks());
        const auto error = outcome.failure<Api::TooLargeError>();
        QVERIFY2(error, outcome.what().constData());
        QCOMPARE(error->limit(), qint64(1 << 20));
        QCOMPARE(error->description(), u"getTasks: answer larger than 1048576 bytes"_s);
    });
    QTest::newRow("a backend error") << Exchange([](Servers& s) {
        s.backend.enqueue({.status = 500, .body = R"({"title":")", .streamedBytes = answerBytes});
        ApiService api(&s.network, s.backend.baseUrl(), {});
        const auto outcome = RunTask::run(api.getTasks());
        const auto error = outcome.failure<Api::ApiError>();
        QVERIFY2(error, outcome.what().constData());
        QCOMPARE(error->statusCode(), 500);
        QVERIFY(error->body());
        QVERIFY(error->body()->startsWith(u"{\"title\":\"xxx"_s));
        QCOMPARE(error->body()->size(), HttpExchange::errorBodyCap);
        const QList<QJsonObject> filed = records(u"ApiService"_s);
        QCOMPARE(filed.size(), 1);
        QCOMPARE(filed.first().value("detail"_L1).toString().size(), 8000);
    });
    // Read for its 15 s without a cap; sent only a little past it, as TLS
    // on this machine's loopback would move megabytes before the client's
    // abort, each of them held a while by the sanitizer.
    QTest::newRow("an update manifest that never ends") << Exchange([](Servers& s) {
        s.update.setAnswer(
            u"/version-linux.json"_s,
            {.generatedBytes = answerBytes, .announceLength = false, .stallAt = 2 * UpdateService::manifestCapBytes});
        UpdateService::Options options;
        options.host = u"localhost"_s;
        options.port = s.update.port();
        options.locateInstallation = [] { return std::nullopt; };
        UpdateService service(options);
        const auto outcome = RunTask::run(service.checkForUpdate());
        QVERIFY2(outcome.value, outcome.what().constData());
        QCOMPARE(*outcome.value, std::nullopt);
        const QList<QJsonObject> filed = records(u"UpdateService.Check"_s);
        QCOMPARE(filed.size(), 1);
        QCOMPARE(filed.first().value("message"_L1).toString(), u"macOS OTA check failed."_s);
        QCOMPARE(filed.first().value("detail"_L1).toString(),
                 u"answer larger than %1 bytes"_s.arg(UpdateService::manifestCapBytes));
        // Not taken for "up to date".
        QCOMPARE(service.lastCheckFailure(), u"업데이트 정보를 읽을 수 없습니다."_s);
    });
    QTest::newRow("Google's token answer") << Exchange([](Servers& s) {
        s.backend.enqueue("POST", u"/token"_s, {.body = "{", .streamedBytes = answerBytes});
        GoogleSignInService::Options options;
        options.tokenEndpoint = s.backend.originUrl().resolved(QUrl(u"/token"_s));
        GoogleSignInService google(&s.network, options);
        const auto outcome = RunTask::run(google.refresh(u"1//refresh"_s));
        const auto error = outcome.failure<HttpTooLargeError>();
        QVERIFY2(error, outcome.what().constData());
        QCOMPARE(error->limit(), GoogleOAuthFlow::answerCapBytes);
    });
}

void TestAnswerCaps::answersPastTheirCap()
{
    QFETCH(Exchange, exchange);
    Servers servers;
    const PeakMemory peak;
    if (!peak.valid())
        QSKIP("the kernel cannot reset the peak of resident memory");
    exchange(servers);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(peak.grownKiB() < boundKiB, qPrintable(u"grew by %1 KiB"_s.arg(peak.grownKiB())));
}

QTEST_GUILESS_MAIN(TestAnswerCaps)
#include "test_answer_caps.moc"
