// The generateContent exchange: what the fake AI server sees, key and model
// selection, every answer and failure, time-out against cancellation, and
// that the key never reaches an error text or a log record.

#include "ai/AiTestSupport.h"
#include "support/FakeScheduler.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "TestConfig.h"

#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TestBackend::Answer)

namespace {

QStringList g_messages;

void collectMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages.append(message);
}

} // namespace

class TestAiClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void exchange();
    void keySelection_data();
    void keySelection();
    void modelSelection_data();
    void modelSelection();
    void refusedModelNames_data();
    void refusedModelNames();
    void refusedBaseUrls_data();
    void refusedBaseUrls();
    void answers_data();
    void answers();
    void cancellationIsNotATimeout();
    void destroyingTheServiceCancels();
    void redirects();
    void callsOverlap();
    void keyNeverInErrorsOrLogs();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logBackend; // refuses, so log records stay queued
    std::unique_ptr<TestBackend> m_ai;
    std::unique_ptr<AIService> m_service;
};

void TestAiClient::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
    m_ai = std::make_unique<TestBackend>();
}

void TestAiClient::init()
{
    AiTest::setKey("test-key");
    m_ai->setRefusing(false);
    m_ai->setDefaultAnswer({.body = AiTest::answer(u"ok"_s)});
    m_ai->clearRequests();
    m_ai->resetMaxInFlight();
    m_service = std::make_unique<AIService>(m_ai->originUrl());
}

void TestAiClient::exchange()
{
    // A key with characters that mean something in a query.
    AiTest::setKey("k+y&z=1/%");
    m_ai->enqueue({.body = AiTest::answer(u" 네, 알겠습니다 \n"_s)});
    const QString prompt = u"첫 줄 \"따옴표\"\n둘째 줄\t탭 / 슬래시 \\ 역슬래시"_s;

    QCOMPARE(AiTest::outcome(m_service->run(prompt)), u"text: 네, 알겠습니다"_s);

    QCOMPARE(m_ai->requestCount(), 1);
    const TestBackend::Request request = m_ai->requests().first();
    QCOMPARE(request.method, "POST"_ba);
    QCOMPARE(request.path, u"/v1beta/models/gemini-2.5-flash:generateContent"_s);
    QCOMPARE(request.query.queryItems(QUrl::FullyDecoded),
             (QList<QPair<QString, QString>>{{u"key"_s, u"k+y&z=1/%"_s}}));
    QCOMPARE(request.header("Content-Type"), "application/json"_ba);

    QFile golden(QStringLiteral(TAVIK_TEST_DATA_DIR "/ai/request-body.json"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(request.body, golden.readAll().trimmed());
    QCOMPARE(AiTest::sentPrompt(request), prompt);
}

void TestAiClient::keySelection_data()
{
    QTest::addColumn<QByteArrayList>("values"); // TAVIK_APP_GEMINI_API_KEY, GOOGLE_API_KEY, GEMINI_API_KEY; null unset
    QTest::addColumn<QString>("key");           // empty: none

    QTest::newRow("first wins") << QByteArrayList{"one", "two", "three"} << u"one"_s;
    QTest::newRow("blank first, then the third") << QByteArrayList{" \n\t", {}, "three"} << u"three"_s;
    QTest::newRow("empty first and second") << QByteArrayList{"", "", "three"} << u"three"_s;
    QTest::newRow("trimmed") << QByteArrayList{{}, "  two\n", {}} << u"two"_s;
    QTest::newRow("all unset") << QByteArrayList{{}, {}, {}} << QString();
    QTest::newRow("all blank") << QByteArrayList{" ", "\n", "\t "} << QString();
}

void TestAiClient::keySelection()
{
    QFETCH(QByteArrayList, values);
    QFETCH(QString, key);
    AiTest::setKey({});
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (!values.at(i).isNull())
            qputenv(AiTest::kKeyVariables[i], values.at(i));
    }

    QCOMPARE(AIService::isAvailable(), !key.isEmpty());
    const QString result = AiTest::outcome(m_service->run(u"p"_s));
    if (key.isEmpty()) {
        QCOMPARE(result, u"AIError apiKeyMissing: Gemini API key is not configured."_s);
        QCOMPARE(m_ai->requestCount(), 0);
    } else {
        QCOMPARE(result, u"text: ok"_s);
        QCOMPARE(m_ai->requests().first().query.queryItemValue(u"key"_s), key);
    }
}

void TestAiClient::modelSelection_data()
{
    QTest::addColumn<QByteArray>("environment"); // TAVIK_APP_GEMINI_MODEL; null unset
    QTest::addColumn<std::optional<QString>>("caller");
    QTest::addColumn<QString>("model");

    QTest::newRow("default") << QByteArray() << std::optional<QString>() << u"gemini-2.5-flash"_s;
    QTest::newRow("the caller's, trimmed") << QByteArray() << std::optional(u" gemini-1.5-pro\n"_s)
                                           << u"gemini-1.5-pro"_s;
    QTest::newRow("caller blank") << QByteArray() << std::optional(u"  "_s) << u"gemini-2.5-flash"_s;
    QTest::newRow("environment wins") << "gemini-exp_1.0"_ba << std::optional(u"gemini-1.5-pro"_s) << u"gemini-exp_1.0"_s;
    QTest::newRow("environment over default") << " gemini-env \n"_ba << std::optional(u"gemini-2.5-flash"_s)
                                              << u"gemini-env"_s;
    QTest::newRow("environment blank") << " \t"_ba << std::optional(u"gemini-1.5-pro"_s) << u"gemini-1.5-pro"_s;
}

void TestAiClient::modelSelection()
{
    QFETCH(QByteArray, environment);
    QFETCH(std::optional<QString>, caller);
    QFETCH(QString, model);
    if (!environment.isNull())
        qputenv("TAVIK_APP_GEMINI_MODEL", environment);

    QCOMPARE(AiTest::outcome(m_service->run(u"p"_s, 30, caller)), u"text: ok"_s);
    QCOMPARE(m_ai->requests().first().path, u"/v1beta/models/"_s + model + u":generateContent"_s);
}

void TestAiClient::refusedModelNames_data()
{
    QTest::addColumn<bool>("fromEnvironment");
    QTest::addColumn<QString>("model");

    QTest::newRow("a scheme") << false << u"https:evil.example"_s;
    QTest::newRow("a path") << false << u"../../v1/files"_s;
    QTest::newRow("a query") << false << u"m?key=other"_s;
    QTest::newRow("a fragment") << false << u"m#x"_s;
    QTest::newRow("inner space") << false << u"gemini pro"_s;
    QTest::newRow("percent") << false << u"m%2F"_s;
    QTest::newRow("not ASCII") << false << u"모델"_s;
    QTest::newRow("from the environment") << true << u"host.example/x"_s;
}

void TestAiClient::refusedModelNames()
{
    QFETCH(bool, fromEnvironment);
    QFETCH(QString, model);
    if (fromEnvironment)
        qputenv("TAVIK_APP_GEMINI_MODEL", model.toUtf8());

    QCOMPARE(AiTest::outcome(m_service->run(u"p"_s, 30, model)),
             u"AIError invalidResponse: Gemini API invalid response: bad URL"_s);
    // The call has ended: it awaits every request it makes, so none is under way.
    QCOMPARE(m_ai->requestCount(), 0);
}

void TestAiClient::refusedBaseUrls_data()
{
    QTest::addColumn<QString>("url");

    QTest::newRow("plain http to another host") << u"http://generativelanguage.example.com"_s;
    QTest::newRow("another scheme") << u"ftp://127.0.0.1"_s;
    QTest::newRow("credentials") << u"https://user:pw@generativelanguage.example.com"_s;
    QTest::newRow("no host") << u"https:///v1"_s;
}

void TestAiClient::refusedBaseUrls()
{
    QFETCH(QString, url);
    AIService service{QUrl(url)};
    QCoro::Task<QString> call = service.run(u"p"_s);
    QVERIFY(call.isReady()); // failed before anything went out
    QCOMPARE(AiTest::outcome(std::move(call)), u"AIError invalidResponse: Gemini API invalid response: bad URL"_s);
}

void TestAiClient::answers_data()
{
    QTest::addColumn<TestBackend::Answer>("answer");
    QTest::addColumn<bool>("readJson"); // through a JSON-reading operation rather than run()
    QTest::addColumn<QString>("outcome");

    const auto body = [](const char* json) { return QByteArray(json); };
    const TestBackend::Answer hang{.hang = true};
    const QString koreanBody = QString(600, u'가');

    QTest::newRow("plain answer, trimmed") << TestBackend::Answer{.body = AiTest::answer(u"\n  요약입니다.  \n"_s)}
                                           << false << u"text: 요약입니다."_s;
    QTest::newRow("blank first part")
        << TestBackend::Answer{.body = body(R"({"candidates":[{"content":{"parts":[{"text":" \n "},{"text":" 둘째 "}]}}]})")}
        << false << u"text: 둘째"_s;
    QTest::newRow("several candidates")
        << TestBackend::Answer{.body = body(
               R"({"candidates":[{},{"content":{"parts":[{}]}},{"content":{"parts":[{"text":"third"}]}},)"
               R"({"content":{"parts":[{"text":"fourth"}]}}]})")}
        << false << u"text: third"_s;
    QTest::newRow("unknown keys ignored")
        << TestBackend::Answer{.body = body(
               R"({"usageMetadata":{"x":1},"candidates":[{"finishReason":"STOP","content":{"role":"model",)"
               R"("parts":[{"text":"t","thought":false}]}}]})")}
        << false << u"text: t"_s;
    QTest::newRow("fenced JSON answer")
        << TestBackend::Answer{.body = AiTest::answer(u"```json\n{\"tasks\":[{\"title\":\"보고서\",\"details\":\"d\"}]}\n```"_s)}
        << true << u"보고서|d"_s;
    QTest::newRow("prose around the JSON")
        << TestBackend::Answer{.body = AiTest::answer(
               u"Here you go: {\"tasks\":[{\"title\":\"A\",\"details\":\"{x}\"}]} Hope it helps {}!"_s)}
        << true << u"decoding"_s; // the last "}" ends the slice after the prose
    QTest::newRow("prose before and after a clean object")
        << TestBackend::Answer{.body = AiTest::answer(u"Sure!\n{\"tasks\":[]}\nDone."_s)} << true << u""_s;
    QTest::newRow("no candidates") << TestBackend::Answer{.body = body("{}")} << false
                                   << u"AIError empty: Gemini API returned an empty response."_s;
    QTest::newRow("empty candidates") << TestBackend::Answer{.body = body(R"({"candidates":null})")} << false
                                      << u"AIError empty: Gemini API returned an empty response."_s;
    QTest::newRow("only blank texts")
        << TestBackend::Answer{.body = body(R"({"candidates":[{"content":{"parts":[{"text":"  "}]}}]})")} << false
        << u"AIError empty: Gemini API returned an empty response."_s;
    QTest::newRow("content without parts")
        << TestBackend::Answer{.body = body(R"({"candidates":[{"content":{"role":"model"}}]})")} << false
        << u"decoding"_s;
    QTest::newRow("text of the wrong type")
        << TestBackend::Answer{.body = body(R"({"candidates":[{"content":{"parts":[{"text":7}]}}]})")} << false
        << u"decoding"_s;
    QTest::newRow("2xx not JSON") << TestBackend::Answer{.body = body("hello")} << false << u"decoding"_s;
    QTest::newRow("2xx not UTF-8") << TestBackend::Answer{.body = body("{\"candidates\":[{\"content\":{\"parts\":"
                                                                       "[{\"text\":\"\xff\xfe\"}]}}]}")}
                                   << false << u"decoding"_s;
    QTest::newRow("429 with a message")
        << TestBackend::Answer{.status = 429,
                               .body = body(R"({"error":{"code":429,"message":"  Resource has been exhausted.  ",)"
                                            R"("status":"RESOURCE_EXHAUSTED"}})")}
        << false << u"AIError http: Gemini API HTTP 429:   Resource has been exhausted.  "_s;
    QTest::newRow("429 with an empty message")
        << TestBackend::Answer{.status = 429, .body = body(R"({"error":{"message":""}})")} << false
        << u"AIError http: Gemini API HTTP 429: {\"error\":{\"message\":\"\"}}"_s;
    QTest::newRow("error object of another shape")
        << TestBackend::Answer{.status = 400, .body = body(R"({"error":"bad"})")} << false
        << u"AIError http: Gemini API HTTP 400: {\"error\":\"bad\"}"_s;
    QTest::newRow("empty 500") << TestBackend::Answer{.status = 500} << false
                               << u"AIError http: Gemini API HTTP 500: (empty error body)"_s;
    QTest::newRow("HTML error body")
        << TestBackend::Answer{.status = 502, .body = "<html><body>Bad Gateway</body></html>", .contentType = "text/html"}
        << false << u"AIError http: Gemini API HTTP 502: <html><body>Bad Gateway</body></html>"_s;
    QTest::newRow("long error body cut to 500 characters")
        << TestBackend::Answer{.status = 503, .body = koreanBody.toUtf8(), .contentType = "text/plain"} << false
        << u"AIError http: Gemini API HTTP 503: "_s + QString(500, u'가');
    QTest::newRow("error body not UTF-8")
        << TestBackend::Answer{.status = 503, .body = "\xff\xfe\x80 broken", .contentType = "text/plain"} << false
        << u"AIError http: Gemini API HTTP 503: (empty error body)"_s;
    QTest::newRow("dropped connection") << TestBackend::Answer{.drop = true} << false
                                        << u"transport: The network connection was lost."_s;
    QTest::newRow("hang: our time-out") << hang << false << u"AIError timeout: Gemini API timeout"_s;
}

void TestAiClient::answers()
{
    QFETCH(TestBackend::Answer, answer);
    QFETCH(bool, readJson);
    // For every request: Qt sends a request again once when a reused
    // connection drops before the answer.
    m_ai->setDefaultAnswer(answer);
    AIService::Testing::setTimeoutFloor(*m_service, 0.3);
    if (answer.hang) {
        // The bound runs out once the server holds the request, however busy the machine.
        FakeScheduler scheduler;
        QCoro::Task<QString> call = m_service->run(u"p"_s, 0);
        QTRY_VERIFY(m_ai->requestCount() >= 1);
        QVERIFY(scheduler.fire(AIService::requestTimeoutJob));
        QTEST(AiTest::outcome(std::move(call)), "outcome");
        return;
    }

    const QString result =
        readJson ? AiTest::outcome(m_service->actionItemsFromMeeting(u"m"_s, {}, {}, {}),
                                   [](const QList<AIService::MeetingActionItem>& items) {
                                       QStringList parts;
                                       for (const auto& item : items)
                                           parts.append(item.title + u'|' + item.details);
                                       return parts.join(u';');
                                   })
                 : AiTest::outcome(m_service->run(u"p"_s, 0));
    QTEST(result, "outcome");
    QVERIFY(m_ai->requestCount() >= 1);
}

void TestAiClient::cancellationIsNotATimeout()
{
    m_ai->setDefaultAnswer({.hang = true});
    AIService::Testing::setTimeoutFloor(*m_service, 0.3);

    // Refused port first: the transport's own error.
    m_ai->setRefusing(true);
    QCOMPARE(AiTest::outcome(m_service->run(u"p"_s, 0)), u"transport: Could not connect to the server."_s);
    m_ai->setRefusing(false);

    // Cancelled while waiting, well inside the bound.
    AIService::Testing::setTimeoutFloor(*m_service, 60);
    QCoro::Task<QString> call = m_service->run(u"p"_s, 0);
    QTRY_COMPARE(m_ai->requestCount(), 1);
    m_service->cancelAll();
    QVERIFY(call.isReady());
    QCOMPARE(AiTest::outcome(std::move(call)), u"transport: cancelled"_s);

    // The bound runs out: a time-out, not a cancellation.
    m_ai->clearRequests();
    FakeScheduler scheduler;
    QCoro::Task<QString> bounded = m_service->run(u"p"_s, 0);
    QTRY_COMPARE(m_ai->requestCount(), 1);
    QVERIFY(scheduler.fire(AIService::requestTimeoutJob));
    QCOMPARE(AiTest::outcome(std::move(bounded)), u"AIError timeout: Gemini API timeout"_s);
}

void TestAiClient::destroyingTheServiceCancels()
{
    m_ai->setDefaultAnswer({.hang = true});
    QCoro::Task<QString> call = m_service->taskTitleFromPastedText(u"text"_s);
    QTRY_COMPARE(m_ai->requestCount(), 1);
    m_service.reset();
    QVERIFY(call.isReady());
    QCOMPARE(AiTest::outcome(std::move(call)), u"transport: cancelled"_s);
}

void TestAiClient::redirects()
{
    TestBackend elsewhere;
    elsewhere.setDefaultAnswer({.body = AiTest::answer(u"from elsewhere"_s)});
    const QByteArray path = "/v1beta/models/gemini-2.5-flash:generateContent";

    // To another origin (another port): not followed, so neither prompt nor key leaves.
    m_ai->enqueue({.status = 307, .headers = {{"Location", elsewhere.originUrl().toEncoded() + path + "?key=test-key"}}});
    QCOMPARE(AiTest::outcome(m_service->run(u"p"_s)), u"transport: The server redirected the request to another origin."_s);
    QCOMPARE(elsewhere.requestCount(), 0);

    // Within the origin: followed, with the body.
    m_ai->clearRequests();
    m_ai->enqueue({.status = 307, .headers = {{"Location", path + "?key=test-key&moved=1"}}});
    m_ai->enqueue({.body = AiTest::answer(u"moved here"_s)});
    QCOMPARE(AiTest::outcome(m_service->run(u"같은 곳"_s)), u"text: moved here"_s);
    QCOMPARE(m_ai->requestCount(), 2);
    QCOMPARE(AiTest::sentPrompt(m_ai->requests().at(1)), u"같은 곳"_s);
}

void TestAiClient::callsOverlap()
{
    TestBackend slow; // no hanging requests of earlier tests
    slow.setDefaultAnswer({.body = AiTest::answer(u"ok"_s), .delayMs = 300});
    AIService service(slow.originUrl());
    QCoro::Task<QString> first = service.run(u"one"_s);
    QCoro::Task<QString> second = service.run(u"two"_s);
    QTRY_COMPARE(slow.maxInFlight(), 2);
    QCOMPARE(AiTest::outcome(std::move(first)), u"text: ok"_s);
    QCOMPARE(AiTest::outcome(std::move(second)), u"text: ok"_s);
}

void TestAiClient::keyNeverInErrorsOrLogs()
{
    const QByteArray key = "AIzaPlantedSecret+Key/123";
    const QString encodedKey = QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(key)));
    AiTest::setKey(key);
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
    QLoggingCategory::setFilterRules(u"tavik.ai.debug=true"_s);
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    AIService::Testing::setTimeoutFloor(*m_service, 0.3);

    const QString echo = u"API key not valid: "_s + QString::fromLatin1(key) + u" ("_s + encodedKey + u")"_s;
    const QList<TestBackend::Answer> answers{
        {.status = 400, .body = QJsonDocument(QJsonObject{{u"error"_s, QJsonObject{{u"message"_s, echo}}}}).toJson()},
        {.status = 502, .body = (u"<html>GET /v1beta/models/x?key="_s + encodedKey + u"</html>"_s).toUtf8(),
         .contentType = "text/html"},
        {.body = "not json"},
        {.drop = true},
        {.hang = true},
    };
    QStringList descriptions;
    for (const TestBackend::Answer& answer : answers) {
        m_ai->enqueue(answer);
        descriptions.append(AiTest::outcome(m_service->run(u"p"_s, 0)));
    }
    m_ai->setRefusing(true);
    descriptions.append(AiTest::outcome(m_service->run(u"p"_s, 0)));
    m_ai->setRefusing(false);
    descriptions.append(AiTest::outcome(m_service->run(u"p"_s, 0, u"bad/model"_s)));
    // What a background caller does with a failure.
    for (const QString& description : descriptions)
        VQLog::write(u"AI scan failed: "_s + description);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    QVERIFY2(descriptions.at(0).contains(u"REDACTED"_s), qPrintable(descriptions.at(0)));
    QStringList texts = descriptions + g_messages;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries())
        texts.append(QString::fromUtf8(QJsonDocument(entry).toJson()));
    QVERIFY(texts.size() >= descriptions.size() * 2);
    for (const QString& text : texts) {
        QVERIFY2(!text.contains(QString::fromLatin1(key)) && !text.contains(encodedKey) &&
                     !text.contains(u"PlantedSecret"_s),
                 qPrintable(text));
    }
}

QTEST_GUILESS_MAIN(TestAiClient)
#include "test_ai_client.moc"
