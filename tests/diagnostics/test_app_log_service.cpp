#include "TestConfig.h"
#include "support/FakeClock.h"
#include "support/LogUploads.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/UuidText.h"
#include "TavikAppCore/Version.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <functional>
#include <memory>
#include <thread>

using namespace Qt::StringLiterals;

class TestAppLogService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void entryFormat();
    void bodyAsQtWritesIt_data();
    void bodyAsQtWritesIt();
    void userHeadersAtSending();
    void levels_data();
    void levels();
    void fieldCuts_data();
    void fieldCuts();
    void oldestFiftyPerUpload();
    void queueHoldsFiveHundred();
    void oneUploadAtATime();
    void batchIsACopy_data();
    void batchIsACopy();
    void secretsNeverUploaded();
    void secretFormsNeverUploaded_data();
    void secretFormsNeverUploaded();
    void refusedBatch_data();
    void refusedBatch();
    void unreachableIntakeLeftToTheTimer_data();
    void unreachableIntakeLeftToTheTimer();
    void slowIntakeIsCutOff();
    void startBeforeApplication();
    void startOnce(); // last: it starts the 30 s timer for the rest of the process

private:
    // Files records while the backend refuses connections, so that they stay
    // queued, and waits until every upload attempt has ended.
    bool fileOffline(const std::function<void()>& file);
    // One trigger: waits for its request and for its end.
    bool uploadOnce(int timeoutMs = TestWait::eventuallyMs);
    bool drain(int timeoutMs = TestWait::eventuallyMs);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<TestBackend> m_backend;
};

void TestAppLogService::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 12, 15), QTime(9, 0, 0, 750), Qt::UTC));
    m_backend = std::make_unique<TestBackend>();
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    for (const char* name : {"TAVIK_APP_API_KEY", "TAVIK_APP_GOOGLE_ID_TOKEN", "TAVIK_APP_SUPABASE_ACCESS_TOKEN",
                             "TAVIK_APP_ACCESS_TOKEN"})
        qunsetenv(name);
}

void TestAppLogService::init()
{
    m_backend->setRefusing(false);
    m_backend->setDefaultAnswer({});
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
    m_backend->clearRequests();
    m_backend->resetMaxInFlight();
}

void TestAppLogService::cleanupTestCase()
{
    m_backend->setRefusing(true);
    QTRY_VERIFY(!AppLogService::Testing::busy());
}

bool TestAppLogService::fileOffline(const std::function<void()>& file)
{
    m_backend->setRefusing(true);
    file();
    const bool settled = TestWait::until([] { return !AppLogService::Testing::busy(); });
    m_backend->setRefusing(false);
    return settled;
}

bool TestAppLogService::uploadOnce(int timeoutMs)
{
    if (!TestWait::until([] { return !AppLogService::Testing::busy(); }, timeoutMs))
        return false;
    const qsizetype before = LogUploads::requests(*m_backend).size();
    AppLogService::flush();
    return TestWait::until([&] { return LogUploads::requests(*m_backend).size() == before + 1; }, timeoutMs)
        && TestWait::until([] { return !AppLogService::Testing::busy(); }, timeoutMs);
}

bool TestAppLogService::drain(int timeoutMs)
{
    for (int round = 0; round < 20 && AppLogService::Testing::pendingCount() > 0; ++round) {
        if (!uploadOnce(timeoutMs))
            return false;
    }
    return AppLogService::Testing::pendingCount() == 0;
}

void TestAppLogService::entryFormat()
{
    QVERIFY(fileOffline([] {
        AppLogService::logEvent(u"Tests"_s, u"first"_s, std::nullopt);
        AppLogService::logClientError(u"Tests"_s, u"second"_s, u"   "_s);
    }));
    QVERIFY(uploadOnce());

    const TestBackend::Request request = LogUploads::requests(*m_backend).last();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.path, u"/api/app-logs"_s);
    QCOMPARE(request.header("Content-Type"), "application/json");
    QCOMPARE(request.header("X-User-Email"), CommunityIdentity::fallbackEmail.toUtf8());
    QVERIFY(!request.hasHeader("Authorization"));
    QVERIFY(!request.hasHeader("X-Api-Key"));
    QVERIFY(request.body.startsWith(R"({"entries":[{)"));
    QVERIFY(!request.body.contains('\n'));

    const QList<QJsonObject> entries = LogUploads::entries(request);
    QCOMPARE(entries.size(), 2);
    const QJsonObject first = entries.at(0);
    QCOMPARE(first.keys(), (QStringList{u"appVersion"_s, u"category"_s, u"createdAtUtc"_s, u"id"_s, u"level"_s,
                                         u"message"_s, u"metadataJson"_s, u"platform"_s, u"source"_s}));
    const QString id = first.value("id"_L1).toString();
    QVERIFY(UuidText::parse(id));
    QCOMPARE(id, id.toUpper());
    QCOMPARE(id.at(14), u'4'); // random
    QVERIFY2(u"89AB"_s.contains(id.at(19)), qPrintable(id));
    QCOMPARE(first.value("platform"_L1).toString(), u"mac"_s);
    QCOMPARE(first.value("level"_L1).toString(), u"Info"_s);
    QCOMPARE(first.value("category"_L1).toString(), u"Event"_s);
    QCOMPARE(first.value("source"_L1).toString(), u"Tests"_s);
    QCOMPARE(first.value("message"_L1).toString(), u"first"_s);
    QCOMPARE(first.value("createdAtUtc"_L1).toString(), u"2026-12-15T09:00:00.000Z"_s);
    QCOMPARE(first.value("appVersion"_L1).toString(), TavikAppCore::version() + u".0"_s);
    const QJsonObject metadata = QJsonDocument::fromJson(first.value("metadataJson"_L1).toString().toUtf8()).object();
    QCOMPARE(metadata.keys(), (QStringList{u"os"_s, u"process"_s}));
    QCOMPARE(metadata.value("process"_L1).toString(), u"test_app_log_service"_s);
    QVERIFY(metadata.value("os"_L1).isString());

    // A blank detail is sent, as the empty text.
    QCOMPARE(entries.at(1).value("detail"_L1), QJsonValue(u""_s));
    QVERIFY(entries.at(0).value("id"_L1) != entries.at(1).value("id"_L1));
}

void TestAppLogService::bodyAsQtWritesIt_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << u"plain text"_s;
    QTest::newRow("short escapes") << u"quote \" backslash \\ slash / b\bf\fn\nr\rt\t end"_s;
    QTest::newRow("other control characters") << u"nul "_s + QChar(0) + u" \u0001 \u001f \u007f end"_s;
    QTest::newRow("beyond ASCII") << u"é ß 한글 \u2028 \u2029 \uFEFF \uFFFF end"_s;
    QTest::newRow("surrogate pair") << u"emoji \U0001F600 end"_s;
    QTest::newRow("lone surrogates") << u"high "_s + QChar(0xD83D) + u" low "_s + QChar(0xDE00) + u" reversed "_s
            + QChar(0xDE00) + QChar(0xD83D) + u" end "_s + QChar(0xD83D);
}

void TestAppLogService::bodyAsQtWritesIt()
{
    // The body is written by hand: it must be the very bytes that
    // QJsonDocument makes of the same entries.
    QFETCH(QString, text);
    QVERIFY(fileOffline([&] {
        AppLogService::logClientError(text, text, text);
        AppLogService::logEvent(u"Tests"_s, u"no detail"_s, std::nullopt);
    }));
    QJsonArray entries;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries())
        entries.append(entry);
    QCOMPARE(entries.size(), 2);
    QVERIFY(uploadOnce());
    QCOMPARE(LogUploads::requests(*m_backend).last().body,
             QJsonDocument(QJsonObject{{u"entries"_s, entries}}).toJson(QJsonDocument::Compact));
}

void TestAppLogService::userHeadersAtSending()
{
    // Worked out for each upload, on the main thread, from the identity of
    // that moment: not from the one of the first upload, nor of the record.
    QVERIFY(fileOffline([] { AppLogService::logEvent(u"Tests"_s, u"signed in"_s, std::nullopt); }));
    CommunityIdentity::startGoogle(u"sky@example.com"_s, u"Sky"_s);
    QVERIFY(uploadOnce());
    QCOMPARE(LogUploads::requests(*m_backend).last().header("X-User-Email"), "sky@example.com");

    QVERIFY(fileOffline([] { AppLogService::logEvent(u"Tests"_s, u"signed out"_s, std::nullopt); }));
    CommunityIdentity::startLocal();
    QVERIFY(uploadOnce());
    QCOMPARE(LogUploads::requests(*m_backend).last().header("X-User-Email"), CommunityIdentity::fallbackEmail.toUtf8());
}

void TestAppLogService::levels_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<qint64>("status");
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("message");

    QTest::newRow("event") << u"event"_s << qint64(0) << u"Info"_s << u"Event"_s << u"m"_s;
    QTest::newRow("client error") << u"client"_s << qint64(0) << u"Error"_s << u"ClientError"_s << u"m"_s;
    QTest::newRow("interface error") << u"interface"_s << qint64(0) << u"Error"_s << u"InterfaceError"_s << u"m"_s;
    QTest::newRow("api 500") << u"api"_s << qint64(500) << u"Error"_s << u"ApiError"_s << u"HTTP 500: m"_s;
    QTest::newRow("api 503") << u"api"_s << qint64(503) << u"Error"_s << u"ApiError"_s << u"HTTP 503: m"_s;
    QTest::newRow("api 499") << u"api"_s << qint64(499) << u"Warning"_s << u"ApiError"_s << u"HTTP 499: m"_s;
    QTest::newRow("api 404") << u"api"_s << qint64(404) << u"Warning"_s << u"ApiError"_s << u"HTTP 404: m"_s;
    QTest::newRow("api negative") << u"api"_s << qint64(-1) << u"Warning"_s << u"ApiError"_s << u"HTTP -1: m"_s;
}

void TestAppLogService::levels()
{
    QFETCH(QString, operation);
    QFETCH(qint64, status);
    QVERIFY(fileOffline([&] {
        if (operation == u"event")
            AppLogService::logEvent(u"S"_s, u"m"_s, std::nullopt);
        else if (operation == u"client")
            AppLogService::logClientError(u"S"_s, u"m"_s, std::nullopt);
        else if (operation == u"interface")
            AppLogService::logInterfaceError(u"S"_s, u"m"_s, std::nullopt);
        else
            AppLogService::logApiError(u"S"_s, status, u"m"_s, u"body"_s);
    }));
    const QList<QJsonObject> pending = AppLogService::Testing::pendingEntries();
    QCOMPARE(pending.size(), 1);
    QTEST(pending.at(0).value("level"_L1).toString(), "level");
    QTEST(pending.at(0).value("category"_L1).toString(), "category");
    QTEST(pending.at(0).value("message"_L1).toString(), "message");
    QCOMPARE(pending.at(0).contains("detail"_L1), operation == u"api");
}

void TestAppLogService::fieldCuts_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    const QString combined = u"e\u0301"_s;
    QTest::newRow("message trimmed and cut") << u"message"_s << (u"  "_s + QString(600, u'a') + u" \n"_s)
                                             << QString(500, u'a');
    QTest::newRow("message of combined characters") << u"message"_s << combined.repeated(600) << combined.repeated(500);
    QTest::newRow("message of 500 stays") << u"message"_s << QString(500, u'b') << QString(500, u'b');
    QTest::newRow("source cut") << u"source"_s << QString(150, u's') << QString(100, u's');
    QTest::newRow("detail cut") << u"detail"_s << QString(9000, u'd') << QString(8000, u'd');
    QTest::newRow("detail of blanks") << u"detail"_s << u" \t "_s << QString(u""_s);
}

void TestAppLogService::fieldCuts()
{
    QFETCH(QString, field);
    QFETCH(QString, input);
    QVERIFY(fileOffline([&] {
        AppLogService::logEvent(field == u"source" ? input : u"S"_s, field == u"message" ? input : u"m"_s,
                                field == u"detail" ? std::optional(input) : std::nullopt);
    }));
    const QList<QJsonObject> pending = AppLogService::Testing::pendingEntries();
    QCOMPARE(pending.size(), 1);
    QTEST(pending.at(0).value(field).toString(), "expected");
}

void TestAppLogService::oldestFiftyPerUpload()
{
    QVERIFY(fileOffline([] {
        for (int i = 0; i < 120; ++i)
            AppLogService::logEvent(u"Tests"_s, u"record %1"_s.arg(i), std::nullopt);
    }));
    QCOMPARE(AppLogService::Testing::pendingCount(), 120); // refused connections changed nothing
    QVERIFY(LogUploads::requests(*m_backend).isEmpty());

    QStringList expected;
    for (int i = 0; i < 50; ++i)
        expected.append(u"record %1"_s.arg(i));
    QVERIFY(uploadOnce());
    QCOMPARE(LogUploads::values(LogUploads::entries(*m_backend), u"message"_s), expected);
    QCOMPARE(AppLogService::Testing::pendingCount(), 70);
    QCOMPARE(AppLogService::Testing::pendingEntries().first().value("message"_L1).toString(), u"record 50"_s);

    // A 500 answer keeps the batch; the next upload sends the same records again.
    m_backend->clearRequests();
    m_backend->enqueue({.status = 500});
    QVERIFY(uploadOnce());
    QVERIFY(uploadOnce());
    const QList<TestBackend::Request> uploads = LogUploads::requests(*m_backend);
    QCOMPARE(uploads.size(), 2);
    const QStringList refusedIds = LogUploads::values(LogUploads::entries(uploads.at(0)), u"id"_s);
    QCOMPARE(refusedIds.size(), 50);
    QCOMPARE(LogUploads::values(LogUploads::entries(uploads.at(1)), u"id"_s), refusedIds);
    QCOMPARE(LogUploads::entries(uploads.at(1)).first().value("message"_L1).toString(), u"record 50"_s);
    QCOMPARE(AppLogService::Testing::pendingCount(), 20);
}

void TestAppLogService::queueHoldsFiveHundred()
{
    QVERIFY(fileOffline([] {
        for (int i = 0; i < 501; ++i)
            AppLogService::logEvent(u"Tests"_s, u"record %1"_s.arg(i), std::nullopt);
    }));
    QCOMPARE(AppLogService::Testing::pendingCount(), 500);

    QVERIFY(drain());
    const QStringList messages = LogUploads::values(LogUploads::entries(*m_backend), u"message"_s);
    QCOMPARE(messages.size(), 500);
    QVERIFY(!messages.contains(u"record 0"_s));
    QCOMPARE(messages.first(), u"record 1"_s);
    QCOMPARE(messages.last(), u"record 500"_s);
}

void TestAppLogService::oneUploadAtATime()
{
    m_backend->setDefaultAnswer({.delayMs = 2000});
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int r = 0; r < 20; ++r)
                AppLogService::logEvent(u"Threads"_s, u"thread %1 record %2"_s.arg(t).arg(r), std::nullopt);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    QVERIFY(drain());
    QCOMPARE(m_backend->maxInFlight(), 1);
    const QList<QJsonObject> entries = LogUploads::entries(*m_backend);
    const QStringList messages = LogUploads::values(entries, u"message"_s);
    QCOMPARE(messages.size(), 160);
    QCOMPARE(QSet<QString>(messages.begin(), messages.end()).size(), 160);
    const QStringList ids = LogUploads::values(entries, u"id"_s);
    QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), 160);
}

void TestAppLogService::batchIsACopy_data()
{
    QTest::addColumn<int>("queued");
    QTest::newRow("fewer than a batch") << 3;
    QTest::newRow("exactly a batch") << 50;
    QTest::newRow("more than a batch") << 70;
}

void TestAppLogService::batchIsACopy()
{
    QFETCH(int, queued);
    QVERIFY(fileOffline([&] {
        for (int i = 0; i < queued; ++i)
            AppLogService::logEvent(u"Tests"_s, u"record %1"_s.arg(i), std::nullopt);
    }));
    // The upload thread reads its batch while other threads append to the
    // queue: the two must never share one storage.
    QVERIFY(!AppLogService::Testing::batchSharesQueueStorage());
    QCOMPARE(AppLogService::Testing::pendingCount(), qsizetype(queued));
}

void TestAppLogService::secretsNeverUploaded()
{
    m_backend->enqueue("GET", u"/api/probe"_s, {.status = 500, .body = "nope"});
    const QUrl probe(m_backend->baseUrl().toString()
                     + u"/probe?page=2&key=SECRET&access_token=TOKENVALUE&client_secret=CLIENTSECRET"_s);
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(probe)));
    QTRY_VERIFY(reply->isFinished());
    const QString error = reply->errorString();
    QVERIFY2(error.contains(u"SECRET"_s), qPrintable(error)); // the raw text would leak it

    QVERIFY(fileOffline([&] {
        VQLog::write(u"probe failed: "_s + error);
        AppLogService::logApiError(u"Tests"_s, 500, error, probe.toString());
        AppLogService::logClientError(u"Tests"_s, u"callback https://user:hunter2@example.com/cb?code=AUTHCODE"_s,
                                      probe.toEncoded());
    }));
    QVERIFY(drain());

    QByteArray uploaded;
    for (const TestBackend::Request& request : LogUploads::requests(*m_backend))
        uploaded += request.body;
    QCOMPARE(LogUploads::entries(*m_backend).size(), 3);
    for (const char* secret : {"SECRET", "TOKENVALUE", "hunter2", "AUTHCODE"})
        QVERIFY2(!uploaded.contains(secret), secret);
    QVERIFY(uploaded.contains("page=2"));
    QVERIFY(uploaded.contains("key=REDACTED"));
}

void TestAppLogService::secretFormsNeverUploaded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QString>("kept"); // what the uploaded message shows instead

    QTest::newRow("authorization header") << u"hub headers: Authorization: Bearer eyJ0.hdr-secret.sig"_s
                                          << QByteArray("hdr-secret") << u"Authorization: Bearer REDACTED"_s;
    QTest::newRow("bearer in prose") << u"negotiate refused bearer ya29.prose-secret"_s
                                     << QByteArray("prose-secret") << u"bearer REDACTED"_s;
    QTest::newRow("json member") << u"token answer {\"access_token\": \"json-secret\", \"token_type\": \"Bearer\"}"_s
                                 << QByteArray("json-secret") << u"\"access_token\": \"REDACTED\""_s;
    QTest::newRow("password outside a query") << u"sign-in retry with password=form-secret failed"_s
                                              << QByteArray("form-secret") << u"password=REDACTED failed"_s;
    QTest::newRow("cookie") << u"Cookie: session=cookie-secret; theme=dark"_s << QByteArray("cookie-secret")
                            << u"Cookie: REDACTED"_s;
    QTest::newRow("set-cookie") << u"answer had Set-Cookie: sid=set-cookie-secret; HttpOnly"_s
                                << QByteArray("set-cookie-secret") << u"Set-Cookie: REDACTED"_s;
    QTest::newRow("percent-encoded name") << u"GET https://x.example/v1?ke%79=pct-secret failed"_s
                                          << QByteArray("pct-secret") << u"ke%79=REDACTED"_s;
    QTest::newRow("api key header") << u"X-Api-Key: header-key-secret"_s << QByteArray("header-key-secret")
                                    << u"X-Api-Key: REDACTED"_s;
    QTest::newRow("google api key header") << u"sent X-Goog-Api-Key: goog-header-secret\nAccept: */*"_s
                                           << QByteArray("goog-header-secret") << u"X-Goog-Api-Key: REDACTED"_s;
    QTest::newRow("token in a url inside a parameter")
        << u"callback url=https://h.example/p?access_token=nested-token-secret&x=1"_s
        << QByteArray("nested-token-secret") << u"access_token=REDACTED&x=1"_s;
    QTest::newRow("code in a url inside a parameter") << u"next=https://h.example/cb?code=nested-code-secret&s=1"_s
                                                      << QByteArray("nested-code-secret") << u"?code=REDACTED&s=1"_s;
    QTest::newRow("key in a url inside a parameter") << u"src=https://maps.example/js?key=nested-key-secret"_s
                                                     << QByteArray("nested-key-secret") << u"?key=REDACTED"_s;
    QTest::newRow("password: x") << u"login failed, password: colon-secret"_s << QByteArray("colon-secret")
                                 << u"password: REDACTED"_s;
    QTest::newRow("Password is x") << u"Password is prose-secret for now"_s << QByteArray("prose-secret")
                                   << u"Password is REDACTED for now"_s;
    QTest::newRow("api_key: x") << u"config api_key: api-colon-secret"_s << QByteArray("api-colon-secret")
                                << u"api_key: REDACTED"_s;
    QTest::newRow("access_token = x") << u"access_token = spaced-secret"_s << QByteArray("spaced-secret")
                                      << u"access_token = REDACTED"_s;
    QTest::newRow("single-quoted member") << u"answer {'refresh_token': 'single-quoted secret'}"_s
                                          << QByteArray("single-quoted secret") << u"'refresh_token': 'REDACTED'"_s;
    QTest::newRow("single-quoted parameter") << u"client_secret='quoted-param-secret' given"_s
                                             << QByteArray("quoted-param-secret") << u"client_secret='REDACTED'"_s;
    QTest::newRow("xml element") << u"<auth><access_token>xml-element-secret</access_token></auth>"_s
                                 << QByteArray("xml-element-secret") << u"<access_token>REDACTED</access_token>"_s;
    QTest::newRow("xml attribute") << u"<credentials password=\"xml-attribute-secret\"/>"_s
                                   << QByteArray("xml-attribute-secret") << u"password=\"REDACTED\""_s;
    QTest::newRow("bare google access token") << u"refreshed to ya29.a0AfH6SMBbare-access-secret done"_s
                                              << QByteArray("bare-access-secret") << u"refreshed to REDACTED done"_s;
    QTest::newRow("bare google api key") << u"maps key AIzaSyBbareApiKeySecret0123456789abcdef in use"_s
                                         << QByteArray("bareApiKeySecret") << u"maps key REDACTED in use"_s;
    QTest::newRow("bare google refresh token") << u"stored 1//0gbare-refresh-secret-0123456789 ok"_s
                                               << QByteArray("bare-refresh-secret") << u"stored REDACTED ok"_s;
    QTest::newRow("a server error's answer of folded headers, session identifiers and form fields")
        << u"HTTP 500: {\"detail\":\"echo\"}\r\nSet-Cookie:\r\n PHPSESSID=fold-secret1\r\nAuthorization: Bearer\r\n"
           u"fold-secret2\r\nX-Api-Key: k;\r\n\tfold-secret3\r\nJSESSIONID=fold-secret4; passphrase=fold-secret5&"
           u"user[password]=fold-secret6&user%5Bpassword%5D=fold-secret7 PHPSESSID: fold-secret8"_s
        << QByteArray("fold-secret") << u"user[password]=REDACTED"_s;
    QTest::newRow("bare jwt") << u"id eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJqd3Qtc2VjcmV0In0.jwt-signature-secret seen"_s
                              << QByteArray("jwt-signature-secret") << u"id REDACTED seen"_s;
}

void TestAppLogService::secretFormsNeverUploaded()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, secret);
    QFETCH(QString, kept);
    QVERIFY(fileOffline([&] { AppLogService::logClientError(u"Tests"_s, text, text); }));
    QVERIFY(drain());
    const QList<TestBackend::Request> uploads = LogUploads::requests(*m_backend);
    QCOMPARE(uploads.size(), 1);
    QVERIFY2(!uploads.first().body.contains(secret), uploads.first().body.constData());
    const QJsonObject entry = LogUploads::entries(uploads.first()).first();
    QVERIFY2(entry.value("message"_L1).toString().contains(kept), qPrintable(entry.value("message"_L1).toString()));
    QVERIFY(entry.value("detail"_L1).toString().contains(kept));
}

void TestAppLogService::refusedBatch_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("dropped");
    for (int status : {400, 413, 422})
        QTest::addRow("%d drops the batch", status) << status << true;
    for (int status : {401, 408, 429, 500, 503})
        QTest::addRow("%d keeps it", status) << status << false;
}

void TestAppLogService::refusedBatch()
{
    QFETCH(int, status);
    QFETCH(bool, dropped);
    QVERIFY(fileOffline([] {
        for (int i = 0; i < 3; ++i)
            AppLogService::logEvent(u"Tests"_s, u"record %1"_s.arg(i), std::nullopt);
    }));
    m_backend->enqueue({.status = status});
    if (dropped)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(u"log intake refused a batch of 3 records with HTTP %1; dropped"_s.arg(status)));
    QVERIFY(uploadOnce());
    QCOMPARE(AppLogService::Testing::pendingCount(), dropped ? 0 : 3);
}

void TestAppLogService::unreachableIntakeLeftToTheTimer_data()
{
    QTest::addColumn<bool>("refusing");
    QTest::newRow("error status") << false;
    QTest::newRow("connection refused") << true;
}

void TestAppLogService::unreachableIntakeLeftToTheTimer()
{
    QFETCH(bool, refusing);
    m_backend->setDefaultAnswer({.status = 503});
    m_backend->setRefusing(refusing);
    AppLogService::logEvent(u"Tests"_s, u"first"_s, std::nullopt);
    if (!refusing)
        QTRY_COMPARE(LogUploads::requests(*m_backend).size(), 1);
    QTRY_VERIFY(!AppLogService::Testing::busy());
    // Each new record would send the same batch again; they wait instead.
    for (int i = 0; i < 20; ++i)
        AppLogService::logEvent(u"Tests"_s, u"record %1"_s.arg(i), std::nullopt);
    m_backend->setRefusing(false);
    m_backend->setDefaultAnswer({});
    QVERIFY(uploadOnce()); // as the timer does; the one upload after the failed one
    QCOMPARE(LogUploads::requests(*m_backend).size(), refusing ? 1 : 2);
    QCOMPARE(LogUploads::entries(LogUploads::requests(*m_backend).last()).size(), 21);
    QCOMPARE(AppLogService::Testing::pendingCount(), 0);

    // Reached again: a new record is sent at once.
    AppLogService::logEvent(u"Tests"_s, u"later"_s, std::nullopt);
    QTRY_COMPARE(LogUploads::requests(*m_backend).size(), refusing ? 2 : 3);
}

void TestAppLogService::slowIntakeIsCutOff()
{
    // An intake that answers a byte at a time is never silent for long: only
    // a bound on the whole upload lets the next one go.
    m_backend->setDefaultAnswer({.body = QByteArray(5000, ' '), .dripMs = 20});
    const QDateTime start = Clock::now();
    AppLogService::logEvent(u"Tests"_s, u"held"_s, std::nullopt);
    QTRY_VERIFY(m_backend->dripped() >= 2);
    m_clock->advance(61'000);
    QTRY_VERIFY(!AppLogService::Testing::busy());
    m_clock->set(start);
    m_backend->setDefaultAnswer({});
    QVERIFY(uploadOnce());
    const QList<TestBackend::Request> uploads = LogUploads::requests(*m_backend);
    QCOMPARE(uploads.size(), 2);
    QCOMPARE(LogUploads::values(LogUploads::entries(uploads.last()), u"message"_s), QStringList{u"held"_s});
    QCOMPARE(AppLogService::Testing::pendingCount(), 0);
}

void TestAppLogService::startBeforeApplication()
{
    QProcess child;
    child.start(QStringLiteral(TAVIK_TEST_PROGRAM_DIR "/log_start_child"));
    QVERIFY(child.waitForFinished(TestWait::eventuallyMs));
    QCOMPARE(child.exitCode(), 0);
    // Refused loudly, and not counted as started: the call with the
    // application object starts the service and files the start record.
    QCOMPARE(child.readAllStandardOutput().trimmed(), "before=0 after=1");
    QVERIFY(child.readAllStandardError().contains("before the application object exists: not started"));
}

void TestAppLogService::startOnce()
{
    QVERIFY(fileOffline([] {
        AppLogService::start();
        AppLogService::start();
    }));
    const QList<QJsonObject> pending = AppLogService::Testing::pendingEntries();
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.at(0).value("source"_L1).toString(), u"AppLogService"_s);
    QCOMPARE(pending.at(0).value("message"_L1).toString(), u"서버 진단 로그 수집이 시작되었습니다."_s);
    QCOMPARE(pending.at(0).value("level"_L1).toString(), u"Info"_s);
}

QTEST_GUILESS_MAIN(TestAppLogService)
#include "test_app_log_service.moc"
