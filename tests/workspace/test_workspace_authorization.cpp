// The Workspace accounts' values and texts, and the parts of connecting an
// account that end before anything is stored: the consent page, the
// receiver's failures, the refresh grant.
#include "support/FakeBrowser.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Service = GoogleWorkspaceSyncService;
using Kind = GoogleWorkspaceError::Kind;

} // namespace

class TestWorkspaceAuthorization : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void errorTexts_data();
    void errorTexts();
    void accountIdentity();
    void pagesAndAuthorizationUrl();
    void receiverFailures_data();
    void receiverFailures();
    void forgedStateLeavesTheAttemptWaiting();
    void refreshGrant();

private:
    std::unique_ptr<Service> makeService(Service::BrowserOpener opener, int timeoutMs = 10'000);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_google;
    QNetworkAccessManager m_network;
};

void TestWorkspaceAuthorization::init()
{
    m_home = std::make_unique<TempHome>();
    m_google = std::make_unique<TestBackend>();
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-secret");
}

void TestWorkspaceAuthorization::cleanup()
{
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
    m_google.reset();
    m_home.reset();
}

std::unique_ptr<Service> TestWorkspaceAuthorization::makeService(Service::BrowserOpener opener, int timeoutMs)
{
    Service::Options options;
    options.endpoints.authorization = m_google->originUrl().resolved(QUrl(u"/o/oauth2/v2/auth"_s));
    options.endpoints.token = m_google->originUrl().resolved(QUrl(u"/token"_s));
    options.endpoints.userInfo = m_google->originUrl().resolved(QUrl(u"/v1/userinfo"_s));
    options.openBrowser = std::move(opener);
    options.receiverTimeoutMs = timeoutMs;
    return std::make_unique<Service>(&m_network, options);
}

void TestWorkspaceAuthorization::errorTexts_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text");

    const auto row = [](const char* name, const GoogleWorkspaceError& error, const QString& text) {
        QTest::newRow(name) << error.description() << text;
    };
    row("authorizationFailed, empty message keeps the blank", GoogleWorkspaceError::authorizationFailed({}),
        u"Google OAuth 실패: "_s);
    row("authorizationFailed", GoogleWorkspaceError::authorizationFailed(u"access_denied"_s),
        u"Google OAuth 실패: access_denied"_s);
    row("http, empty message keeps the blank", GoogleWorkspaceError::http(500, {}), u"Google API 실패: HTTP 500 "_s);
    row("notConfigured", GoogleWorkspaceError(Kind::notConfigured), u"Google OAuth Client ID가 설정되지 않았습니다."_s);
    row("clientSecretMissing", GoogleWorkspaceError(Kind::clientSecretMissing),
        u"Google OAuth Client Secret가 없습니다. 설정에서 저장하거나 google-oauth-credentials.json을 "
        u"~/.local/share/tavik-app에 넣어 주세요."_s);
    row("notConnected", GoogleWorkspaceError(Kind::notConnected), u"연결된 Google 계정이 없습니다."_s);
    row("refreshTokenMissing", GoogleWorkspaceError(Kind::refreshTokenMissing),
        u"Google refresh token이 없습니다. 계정을 다시 연결해 주세요."_s);
    row("tokenUnavailable", GoogleWorkspaceError(Kind::tokenUnavailable), u"Google access token을 받지 못했습니다."_s);
    row("invalidAuthorizationURL", GoogleWorkspaceError(Kind::invalidAuthorizationURL),
        u"Google 인증 URL을 만들지 못했습니다."_s);
    row("invalidResponse", GoogleWorkspaceError(Kind::invalidResponse), u"Google API 응답 형식이 올바르지 않습니다."_s);
    row("invalidRedirect", GoogleWorkspaceError(Kind::invalidRedirect),
        u"Google OAuth 리디렉션 요청을 읽지 못했습니다."_s);
    row("stateMismatch", GoogleWorkspaceError(Kind::stateMismatch), u"Google OAuth state 값이 일치하지 않습니다."_s);
    row("authorizationCodeMissing", GoogleWorkspaceError(Kind::authorizationCodeMissing),
        u"Google OAuth authorization code가 없습니다."_s);
    row("authorizationTimedOut", GoogleWorkspaceError(Kind::authorizationTimedOut),
        u"Google OAuth 대기 시간이 초과되었습니다."_s);
    row("listenerFailed", GoogleWorkspaceError(Kind::listenerFailed), u"로컬 OAuth 수신기를 시작하지 못했습니다."_s);
    row("openBrowserFailed", GoogleWorkspaceError(Kind::openBrowserFailed),
        u"Google OAuth 동의 화면을 열지 못했습니다."_s);
    row("randomFailed", GoogleWorkspaceError(Kind::randomFailed), u"보안 난수 생성에 실패했습니다."_s);
    row("tokenStoreFailed", GoogleWorkspaceError(Kind::tokenStoreFailed),
        u"Google 계정 정보를 보안 저장소에서 읽거나 쓰지 못했습니다."_s);
}

void TestWorkspaceAuthorization::errorTexts()
{
    QFETCH(QString, description);
    QTEST(description, "text");
}

void TestWorkspaceAuthorization::accountIdentity()
{
    const GoogleWorkspaceAccountState a{.accountEmail = u"user@example.com"_s, .isSelected = false};
    const GoogleWorkspaceAccountState b{.accountEmail = u"user@example.com"_s, .isSelected = true};
    QCOMPARE(a.id(), b.id());
    QVERIFY(a != b);
}

void TestWorkspaceAuthorization::pagesAndAuthorizationUrl()
{
    // Titled, so the tab is not named after the redirect's code and state.
    const auto title = [](const QByteArray& page) {
        return QString::fromUtf8(page).section(u"<title>"_s, 1, 1).section(u"</title>"_s, 0, 0);
    };
    QCOMPARE(title(Service::successPage()), u"Google connection completed."_s);
    QCOMPARE(title(Service::failurePage()), u"Google connection failed."_s);
    QVERIFY(GoogleEndpoints().isAllowed());

    const QUrl url = Service::buildAuthorizationURL(GoogleEndpoints().authorization, u"id.apps"_s,
                                                    u"http://127.0.0.1:50123/oauth2redirect/"_s,
                                                    u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s, u"St4te_-x"_s);
    QCOMPARE(url.toEncoded(),
             "https://accounts.google.com/o/oauth2/v2/auth?client_id=id.apps"
             "&redirect_uri=http://127.0.0.1:50123/oauth2redirect/&response_type=code"
             "&scope=openid%20email%20profile%20https://www.googleapis.com/auth/gmail.readonly"
             "%20https://www.googleapis.com/auth/calendar.readonly"
             "&access_type=offline&prompt=consent&state=St4te_-x"
             "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256");
    try {
        Service::buildAuthorizationURL(QUrl(u"http://accounts.example/auth"_s), u"i"_s, u"r"_s, u"v"_s, u"s"_s);
        QFAIL("accepted");
    } catch (const GoogleWorkspaceError& error) {
        QCOMPARE(error.kind(), Kind::invalidAuthorizationURL);
    }
}

void TestWorkspaceAuthorization::receiverFailures_data()
{
    QTest::addColumn<QString>("query"); // what the browser comes back with; "{state}" is replaced; empty: never
    QTest::addColumn<bool>("opens");    // what the opener reports
    QTest::addColumn<QString>("description");

    QTest::newRow("the user declines") << u"state={state}&error=access_denied"_s << true
                                       << u"Google OAuth 실패: access_denied"_s;
    QTest::newRow("Google's text stays plain text in the error, never in the page")
        << u"state={state}&error=%3Cscript%3E"_s << true << u"Google OAuth 실패: <script>"_s;
    QTest::newRow("no code") << u"state={state}"_s << true << u"Google OAuth authorization code가 없습니다."_s;
    QTest::newRow("no browser") << QString() << false << u"Google OAuth 동의 화면을 열지 못했습니다."_s;
    QTest::newRow("the user never comes back") << QString() << true << u"Google OAuth 대기 시간이 초과되었습니다."_s;
}

void TestWorkspaceAuthorization::receiverFailures()
{
    QFETCH(QString, query);
    QFETCH(bool, opens);
    FakeBrowser browser;
    browser.query = query;
    auto service = makeService(
        [&](const QUrl& url) {
            if (!query.isEmpty())
                browser.open(url);
            return opens;
        },
        200);
    const auto outcome = RunTask::run(service->connect());
    const auto error = outcome.failure<GoogleWorkspaceError>();
    QVERIFY2(error, outcome.what().constData());
    QTEST(error->description(), "description");
    if (!query.isEmpty())
        QTRY_COMPARE(browser.page, Service::failurePage());
    QCOMPARE(m_google->requestCount(), 0);
}

void TestWorkspaceAuthorization::forgedStateLeavesTheAttemptWaiting()
{
    // Another local program's request is answered; the browser's own, after
    // it, is the one exchanged.
    FakeBrowser browser;
    browser.forgedFirst = true;
    m_google->enqueue("POST", u"/token"_s, {.status = 400, .body = R"({"error":"invalid_grant"})"});
    auto service = makeService([&](const QUrl& url) { return browser.open(url); });
    const auto outcome = RunTask::run(service->connect());
    QVERIFY(outcome.failure<GoogleWorkspaceError>());
    QCOMPARE(browser.forgedPage, Service::failurePage());
    QTRY_COMPARE(browser.page, Service::successPage());
    const QList<TestBackend::Request> exchanged = m_google->requests(u"/token"_s);
    QCOMPARE(exchanged.size(), 1);
    QVERIFY(!exchanged.first().body.contains("forged"));
}

void TestWorkspaceAuthorization::refreshGrant()
{
    auto service = makeService({});
    m_google->enqueue("POST", u"/token"_s, {.body = R"({"access_token":"ya29.new","expires_in":3599})"});
    const auto outcome = RunTask::run(service->refreshAccessToken(u"id.apps"_s, u"1//re fresh+&="_s));
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(outcome.value->accessToken, u"ya29.new"_s);
    QCOMPARE(outcome.value->refreshToken, std::nullopt);
    QCOMPARE(outcome.value->expiresIn, 3599);
    const TestBackend::Request sent = m_google->requests().first();
    QCOMPARE(sent.header("Content-Type"), "application/x-www-form-urlencoded");
    QCOMPARE(sent.body,
             "client_id=id.apps&refresh_token=1//re+fresh%2B%26%3D&grant_type=refresh_token"
             "&client_secret=GOCSPX-secret");

    // Without a secret nothing is sent.
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
    const auto refused = RunTask::run(service->refreshAccessToken(u"id.apps"_s, u"1//r"_s));
    QCOMPARE(refused.failure<GoogleWorkspaceError>()->kind(), Kind::clientSecretMissing);
    QCOMPARE(m_google->requestCount(), 1);
}

QTEST_GUILESS_MAIN(TestWorkspaceAuthorization)
#include "test_workspace_authorization.moc"
