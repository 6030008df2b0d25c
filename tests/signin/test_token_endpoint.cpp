#include "support/FakeIdToken.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/SignIn/GoogleIdToken.h"
#include "TavikApp/Services/SignIn/GoogleSignInService.h"
#include "TavikApp/Utils/FormEncoding.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <QUrlQuery>
#include <memory>

using namespace Qt::StringLiterals;

// g++ 12 at -O1 (the ThreadSanitizer tree) takes an empty std::optional<QString>
// streamed into a test row for an uninitialised QString.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

QByteArray tokenAnswer(const QJsonObject& members)
{
    return QJsonDocument(members).toJson(QJsonDocument::Compact);
}

QString validToken(const QString& email = u"user@example.com"_s)
{
    return FakeIdToken::make(email, now.addSecs(3600), u"User Name"_s);
}

std::optional<GoogleSignInError::Kind> kindOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const GoogleSignInError& e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

Q_DECLARE_METATYPE(GoogleSignInError::Kind)

class TestTokenEndpoint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void formEscape_data();
    void formEscape();
    void errorMessage_data();
    void errorMessage();
    void descriptions();
    void identity_data();
    void identity();
    void result_data();
    void result();
    void codeExchangeForm();
    void refreshKeepsSentToken_data();
    void refreshKeepsSentToken();
    void failedAnswers_data();
    void failedAnswers();
    void nothingSentWithoutConfiguration_data();
    void nothingSentWithoutConfiguration();
    void transportFailure();

private:
    std::unique_ptr<GoogleSignInService> makeService();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
    QNetworkAccessManager m_network;
};

void TestTokenEndpoint::init()
{
    m_home = std::make_unique<TempHome>();
    m_backend = std::make_unique<TestBackend>();
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "client-id.apps.example");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "the secret");
}

void TestTokenEndpoint::cleanup()
{
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
    m_backend.reset();
    m_home.reset();
}

std::unique_ptr<GoogleSignInService> TestTokenEndpoint::makeService()
{
    GoogleSignInService::Options options;
    options.tokenEndpoint = m_backend->originUrl().resolved(QUrl(u"/token"_s));
    options.now = [] { return now; };
    return std::make_unique<GoogleSignInService>(&m_network, options);
}

void TestTokenEndpoint::formEscape_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plus, ampersand, equals, blank") << u"a+b&c=d e"_s << u"a%2Bb%26c%3Dd+e"_s;
    QTest::newRow("redirect address stays") << u"http://127.0.0.1:5/oauth2redirect/"_s
                                            << u"http://127.0.0.1:5/oauth2redirect/"_s;
    QTest::newRow("marks that stay") << u"-._~!$'()*,;:/?@"_s << u"-._~!$'()*,;:/?@"_s;
    QTest::newRow("percent, hash, quote") << u"%20#\""_s << u"%2520%23%22"_s;
    QTest::newRow("UTF-8 upper-case hex") << u"é한"_s << u"%C3%A9%ED%95%9C"_s;
}

void TestTokenEndpoint::formEscape()
{
    QFETCH(QString, text);
    QTEST(FormEncoding::escape(text), "encoded");
}

void TestTokenEndpoint::errorMessage_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("RFC 6749 error answer")
        << QByteArray(R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})")
        << u"Token has been expired or revoked."_s;
    QTest::newRow("error code alone") << QByteArray(R"({"error":"invalid_client"})") << u"invalid_client"_s;
    QTest::newRow("empty description falls to the code")
        << QByteArray(R"({"error":"invalid_client","error_description":""})") << u"invalid_client"_s;
    QTest::newRow("error object with message")
        << QByteArray(R"({"error":{"code":400,"message":"Bad client"}})") << u"Bad client"_s;
    QTest::newRow("object without any of them") << QByteArray(R"({"status":"bad"})") << u"{\"status\":\"bad\"}"_s;
    QTest::newRow("long HTML is cut to 500 characters")
        << (QByteArray("<html>") + QByteArray(6000, 'x')) << (u"<html>"_s + QString(494, u'x'));
    QTest::newRow("cut counts characters, not bytes")
        << QString(600, u'가').toUtf8() << QString(500, u'가');
    QTest::newRow("empty body") << QByteArray() << u"(empty error body)"_s;
    QTest::newRow("binary body") << QByteArray("\xFF\xFE\x00\x01", 4) << u"(binary error body)"_s;
}

void TestTokenEndpoint::errorMessage()
{
    QFETCH(QByteArray, body);
    QTEST(GoogleSignInService::extractGoogleError(body), "message");
}

void TestTokenEndpoint::descriptions()
{
    QCOMPARE(GoogleSignInError::http(400, u"(empty error body)"_s).description(),
             u"Google API 실패: HTTP 400 (empty error body)"_s);
    QCOMPARE(GoogleSignInError::authorizationFailed(u"access_denied"_s).description(),
             u"Google OAuth 실패: access_denied"_s);
    QCOMPARE(GoogleSignInError(GoogleSignInError::Kind::idTokenExpired).description(),
             u"Google ID 토큰이 이미 만료되었습니다."_s);
    // A message with a percent sign is kept as it came.
    QCOMPARE(GoogleSignInError::http(500, u"100% %1"_s).description(), u"Google API 실패: HTTP 500 100% %1"_s);
}

void TestTokenEndpoint::identity_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("outcome"); // -1: decoded, else the GoogleSignInError::Kind
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("name"); // "<absent>" for none
    QTest::addColumn<QDateTime>("expiresAt");

    using Kind = GoogleSignInError::Kind;
    const auto row = [](const char* name, const QString& token, int outcome, const QString& email = {},
                        const QString& display = {}, const QDateTime& expiresAt = {}) {
        QTest::newRow(name) << token << outcome << email << display << expiresAt;
    };
    const QDateTime later = now.addSecs(3600);
    const double laterSecs = double(later.toSecsSinceEpoch());
    row("claims read and trimmed",
        FakeIdToken::make({{"email", u" user@example.com "_s}, {"name", u" 이름 "_s}, {"exp", laterSecs}}), -1,
        u"user@example.com"_s, u"이름"_s, later);
    // ">>>" and "???" in the payload come out as "-" and "_" in base64url, and
    // a payload of 7 bytes needs padding that the token leaves out.
    row("base64url alphabet and no padding",
        FakeIdToken::fromPayload(R"({"email":"a@b",">>>":"???","exp":)" + QByteArray::number(qint64(laterSecs)) + "}"), -1,
        u"a@b"_s, u"<absent>"_s, later);
    row("exp as a text of digits",
        FakeIdToken::make({{"email", u"a@b"_s}, {"exp", QString::number(qint64(laterSecs))}}), -1, u"a@b"_s,
        u"<absent>"_s, later);
    row("exp with a fraction", FakeIdToken::make({{"email", u"a@b"_s}, {"exp", laterSecs + 0.25}}), -1, u"a@b"_s,
        u"<absent>"_s, later.addMSecs(250));
    row("blank name", FakeIdToken::make({{"email", u"a@b"_s}, {"name", u"  "_s}, {"exp", laterSecs}}), -1,
        u"a@b"_s, u"<absent>"_s, later);
    row("exp as an object", FakeIdToken::make({{"email", u"a@b"_s}, {"exp", QJsonObject{{"v", 1}}}}),
        int(Kind::invalidIDToken));
    row("exp as a text with blanks", FakeIdToken::make({{"email", u"a@b"_s}, {"exp", u" 1999999999"_s}}),
        int(Kind::invalidIDToken));
    row("exp now is expired",
        FakeIdToken::make({{"email", u"a@b"_s}, {"exp", double(now.toSecsSinceEpoch())}}), int(Kind::idTokenExpired));
    row("exp before now", FakeIdToken::make({{"email", u"a@b"_s}, {"exp", 1000.0}}), int(Kind::idTokenExpired));
    row("blank email", FakeIdToken::make({{"email", u"  "_s}, {"exp", laterSecs}}), int(Kind::emailMissing));
    row("no email and no exp: the email is checked first", FakeIdToken::make({{"name", u"n"_s}}),
        int(Kind::emailMissing));
    row("no exp", FakeIdToken::make({{"email", u"a@b"_s}}), int(Kind::invalidIDToken));
    row("one piece", u"eyJlbWFpbCI6ImFAYiJ9"_s, int(Kind::invalidIDToken));
    row("payload not base64url", u"h.pay load.s"_s, int(Kind::invalidIDToken));
    row("payload not an object", FakeIdToken::fromPayload("[1,2]"), int(Kind::invalidIDToken));
    row("payload not JSON", FakeIdToken::fromPayload("email=a@b"), int(Kind::invalidIDToken));
    row("empty pieces are dropped", u".."_s + FakeIdToken::make({{"email", u"a@b"_s}, {"exp", laterSecs}}), -1,
        u"a@b"_s, u"<absent>"_s, later);
}

void TestTokenEndpoint::identity()
{
    QFETCH(QString, token);
    QFETCH(int, outcome);
    try {
        const GoogleIDTokenIdentity identity = GoogleIdToken::decodeIdentity(token, now);
        QCOMPARE(outcome, -1);
        QTEST(identity.email, "email");
        QTEST(identity.displayName.value_or(u"<absent>"_s), "name");
        QTEST(identity.expiresAt, "expiresAt");
    } catch (const GoogleSignInError& error) {
        QCOMPARE(int(error.kind()), outcome);
    }
}

void TestTokenEndpoint::result_data()
{
    QTest::addColumn<GoogleSignInTokenResponse>("response");
    QTest::addColumn<std::optional<QString>>("fallback");
    QTest::addColumn<int>("outcome"); // -1: a result
    QTest::addColumn<std::optional<QString>>("refreshToken");

    const QString token = validToken();
    const auto response = [&](std::optional<QString> idToken, std::optional<QString> refresh) {
        GoogleSignInTokenResponse r;
        r.idToken = std::move(idToken);
        r.refreshToken = std::move(refresh);
        return r;
    };
    using Kind = GoogleSignInError::Kind;
    QTest::newRow("answer's refresh token, trimmed")
        << response(token, u" new-refresh "_s) << std::optional<QString>(u"old"_s) << -1
        << std::optional<QString>(u"new-refresh"_s);
    QTest::newRow("no refresh token: the fallback") << response(token, std::nullopt)
                                                    << std::optional<QString>(u"old"_s) << -1
                                                    << std::optional<QString>(u"old"_s);
    QTest::newRow("blank refresh token: the fallback") << response(token, u"  "_s)
                                                       << std::optional<QString>(u"old"_s) << -1
                                                       << std::optional<QString>(u"old"_s);
    QTest::newRow("code exchange without refresh token: none")
        << response(token, std::nullopt) << std::optional<QString>() << -1 << std::optional<QString>();
    QTest::newRow("ID token of blanks") << response(u"  \n"_s, u"r"_s) << std::optional<QString>() << int(Kind::idTokenUnavailable)
                                        << std::optional<QString>();
    QTest::newRow("no ID token") << response(std::nullopt, u"r"_s) << std::optional<QString>()
                                 << int(Kind::idTokenUnavailable) << std::optional<QString>();
}

void TestTokenEndpoint::result()
{
    QFETCH(GoogleSignInTokenResponse, response);
    QFETCH(std::optional<QString>, fallback);
    QFETCH(int, outcome);
    try {
        const GoogleSignInResult result = GoogleSignInService::makeResult(response, fallback, now);
        QCOMPARE(outcome, -1);
        QTEST(result.refreshToken, "refreshToken");
        QCOMPARE(result.idToken, response.idToken->trimmed());
        QCOMPARE(result.email, u"user@example.com"_s);
        QCOMPARE(result.displayName, u"User Name"_s);
        QCOMPARE(result.idTokenExpiresAt, now.addSecs(3600));
    } catch (const GoogleSignInError& error) {
        QCOMPARE(int(error.kind()), outcome);
    }
}

void TestTokenEndpoint::codeExchangeForm()
{
    auto service = makeService();
    m_backend->enqueue("POST", u"/token"_s, {.body = tokenAnswer({{"id_token", validToken()}, {"expires_in", 3599}})});
    const auto outcome = RunTask::run(service->exchangeCode(u"client-id.apps.example"_s,
                                                            u"http://127.0.0.1:4242/oauth2redirect/"_s,
                                                            u"verifier-1"_s, u"4/0A+code="_s));
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(outcome.value->expiresIn, 3599);

    QCOMPARE(m_backend->requestCount(), 1);
    const TestBackend::Request request = m_backend->requests().first();
    QCOMPARE(request.method, "POST");
    QCOMPARE(request.header("Content-Type"), "application/x-www-form-urlencoded");
    QVERIFY(!request.hasHeader("Authorization"));
    QCOMPARE(request.body, "client_id=client-id.apps.example&code=4/0A%2Bcode%3D&code_verifier=verifier-1"
                           "&redirect_uri=http://127.0.0.1:4242/oauth2redirect/&grant_type=authorization_code"
                           "&client_secret=the+secret");
}

void TestTokenEndpoint::refreshKeepsSentToken_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("refreshToken");
    QTest::newRow("without refresh_token") << QJsonObject{{"id_token", validToken()}} << u"sent-refresh"_s;
    QTest::newRow("blank refresh_token") << QJsonObject{{"id_token", validToken()}, {"refresh_token", u" "_s}}
                                         << u"sent-refresh"_s;
    QTest::newRow("a new refresh_token") << QJsonObject{{"id_token", validToken()}, {"refresh_token", u"rotated"_s}}
                                         << u"rotated"_s;
}

void TestTokenEndpoint::refreshKeepsSentToken()
{
    QFETCH(QJsonObject, answer);
    auto service = makeService();
    m_backend->enqueue("POST", u"/token"_s, {.body = tokenAnswer(answer)});
    const auto outcome = RunTask::run(service->refresh(u"  sent-refresh \n"_s));
    QVERIFY2(outcome.value, outcome.what().constData());
    QTEST(*outcome.value->refreshToken, "refreshToken");
    QCOMPARE(outcome.value->email, u"user@example.com"_s);
    const QUrlQuery form(QString::fromUtf8(m_backend->requests().first().body));
    QCOMPARE(form.queryItemValue(u"refresh_token"_s), u"sent-refresh"_s);
    QCOMPARE(form.queryItemValue(u"grant_type"_s), u"refresh_token"_s);
    QCOMPARE(form.queryItemValue(u"client_id"_s), u"client-id.apps.example"_s);
    QVERIFY(form.hasQueryItem(u"client_secret"_s));
}

void TestTokenEndpoint::failedAnswers_data()
{
    QTest::addColumn<TestBackend::Answer>("answer");
    QTest::addColumn<GoogleSignInError::Kind>("kind");
    QTest::addColumn<QString>("description");

    using Kind = GoogleSignInError::Kind;
    const QString invalid = u"Google 응답 형식이 올바르지 않습니다."_s;
    QTest::newRow("refused refresh token")
        << TestBackend::Answer{.status = 400,
                               .body = R"({"error":"invalid_grant","error_description":"Bad Request"})"}
        << Kind::http << u"Google API 실패: HTTP 400 Bad Request"_s;
    QTest::newRow("server error without a body") << TestBackend::Answer{.status = 503} << Kind::http
                                                 << u"Google API 실패: HTTP 503 (empty error body)"_s;
    QTest::newRow("not JSON") << TestBackend::Answer{.body = "<html>ok</html>", .contentType = "text/html"}
                              << Kind::invalidResponse << invalid;
    QTest::newRow("empty 200") << TestBackend::Answer{} << Kind::invalidResponse << invalid;
    QTest::newRow("expires_in as text")
        << TestBackend::Answer{.body = tokenAnswer({{"id_token", validToken()}, {"expires_in", u"3599"_s}})}
        << Kind::invalidResponse << invalid;
    QTest::newRow("id_token of the wrong kind")
        << TestBackend::Answer{.body = tokenAnswer({{"id_token", 12}})} << Kind::invalidResponse << invalid;
    QTest::newRow("no id_token") << TestBackend::Answer{.body = tokenAnswer({{"access_token", u"ya29"_s}})}
                                 << Kind::idTokenUnavailable << u"Google ID 토큰을 받지 못했습니다."_s;
    QTest::newRow("ID token not three pieces")
        << TestBackend::Answer{.body = tokenAnswer({{"id_token", u"just-one-piece"_s}})} << Kind::invalidIDToken
        << u"Google ID 토큰 형식이 올바르지 않습니다."_s;
    QTest::newRow("claims of the wrong kind")
        << TestBackend::Answer{.body = tokenAnswer({{"id_token", FakeIdToken::make({{"email", 5}, {"exp", 2e9}})}})}
        << Kind::emailMissing << u"Google ID 토큰에서 이메일을 찾지 못했습니다."_s;
    QTest::newRow("expiry in the past")
        << TestBackend::Answer{.body = tokenAnswer({{"id_token", FakeIdToken::make(u"a@b"_s, now.addSecs(-1))}})}
        << Kind::idTokenExpired << u"Google ID 토큰이 이미 만료되었습니다."_s;
}

void TestTokenEndpoint::failedAnswers()
{
    QFETCH(TestBackend::Answer, answer);
    QFETCH(GoogleSignInError::Kind, kind);
    auto service = makeService();
    m_backend->enqueue("POST", u"/token"_s, answer);
    const auto outcome = RunTask::run(service->refresh(u"refresh"_s));
    QVERIFY(outcome.finished);
    const auto error = outcome.failure<GoogleSignInError>();
    QVERIFY2(error, outcome.what().constData());
    QCOMPARE(error->kind(), kind);
    QTEST(error->description(), "description");
    // The sent refresh token and secret never reach the error's text.
    QVERIFY(!error->description().contains(u"refresh"_s));
    QVERIFY(!error->description().contains(u"secret"_s));
}

void TestTokenEndpoint::nothingSentWithoutConfiguration_data()
{
    QTest::addColumn<QByteArray>("unset");
    QTest::addColumn<QString>("refreshToken");
    QTest::addColumn<GoogleSignInError::Kind>("kind");
    QTest::newRow("no secret") << QByteArray("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET") << u"r"_s
                               << GoogleSignInError::Kind::clientSecretMissing;
    QTest::newRow("blank refresh token") << QByteArray() << u" \n"_s << GoogleSignInError::Kind::refreshTokenMissing;
    if (GoogleSignInService::defaultClientId().isEmpty())
        QTest::newRow("no client") << QByteArray("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID") << u"r"_s
                                   << GoogleSignInError::Kind::notConfigured;
}

void TestTokenEndpoint::nothingSentWithoutConfiguration()
{
    QFETCH(QByteArray, unset);
    QFETCH(QString, refreshToken);
    if (!unset.isEmpty())
        qunsetenv(unset.constData());
    auto service = makeService();
    const auto refreshed = RunTask::run(service->refresh(refreshToken));
    QTEST(refreshed.failure<GoogleSignInError>()->kind(), "kind");
    if (unset.endsWith("SECRET")) {
        const auto exchanged = RunTask::run(service->exchangeCode(u"c"_s, u"http://127.0.0.1:1/"_s, u"v"_s, u"x"_s));
        QCOMPARE(kindOf(exchanged.error), GoogleSignInError::Kind::clientSecretMissing);
    }
    // Both calls have ended, and each awaits every request it makes.
    QCOMPARE(m_backend->requestCount(), 0);
}

void TestTokenEndpoint::transportFailure()
{
    auto service = makeService();
    m_backend->setRefusing(true);
    const auto outcome = RunTask::run(service->refresh(u"r"_s));
    const auto error = outcome.failure<GoogleSignInTransportError>();
    QVERIFY2(error, outcome.what().constData());
    QCOMPARE(error->code(), QNetworkReply::ConnectionRefusedError);
    m_backend->setRefusing(false);
    // A redirect elsewhere would carry the secret: refused.
    TestBackend other;
    m_backend->enqueue("POST", u"/token"_s,
                       {.status = 307, .headers = {{"Location", other.originUrl().toEncoded() + "/token"}}});
    const auto redirected = RunTask::run(service->refresh(u"r"_s));
    QVERIFY(redirected.failure<GoogleSignInTransportError>());
    QCOMPARE(other.requestCount(), 0);
}

QTEST_GUILESS_MAIN(TestTokenEndpoint)
#include "test_token_endpoint.moc"
