#include "TestConfig.h"
#include "support/FakeBrowser.h"
#include "support/FakeIdToken.h"
#include "support/ForeignPeer.h"
#include "support/RunTask.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/SignIn/GoogleSignInService.h"
#include "TavikApp/Utils/Pkce.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QScopeGuard>
#include <QUrlQuery>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

// The arguments of the fake opener's first run, empty before it ran.
QJsonArray openerArguments(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = file.readLine();
    return QJsonDocument::fromJson(line).object().value("arguments"_L1).toArray();
}

// Where a page the browser was given sends it on (its refresh address).
QUrl forwardedBy(const QString& page)
{
    QFile file(page);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch match = QRegularExpression(u"http-equiv=\"refresh\" content=\"0;url=([^\"]+)\""_s)
                                              .match(QString::fromUtf8(file.readAll()));
    return QUrl(match.captured(1).replace(u"&amp;"_s, u"&"_s), QUrl::StrictMode);
}

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

class TestInteractiveSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void codeChallengeOfRfc7636();
    void randomTexts();
    void authorizationUrlBytes();
    void wholeSignIn();
    void noClientSecret_data();
    void noClientSecret();
    void signInsDoNotShareSecrets();
    void failuresEndTheSignIn();
    void stateInNoCommandLine();

private:
    std::unique_ptr<GoogleSignInService> makeService(int receiverTimeoutMs = 10'000);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_google;
    std::unique_ptr<FakeBrowser> m_browser;
    QNetworkAccessManager m_network;
};

void TestInteractiveSignIn::init()
{
    m_home = std::make_unique<TempHome>();
    m_google = std::make_unique<TestBackend>();
    m_browser = std::make_unique<FakeBrowser>();
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-secret");
}

void TestInteractiveSignIn::cleanup()
{
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
    m_browser.reset();
    m_google.reset();
    m_home.reset();
}

std::unique_ptr<GoogleSignInService> TestInteractiveSignIn::makeService(int receiverTimeoutMs)
{
    GoogleSignInService::Options options;
    options.authorizationEndpoint = m_google->originUrl().resolved(QUrl(u"/o/oauth2/v2/auth"_s));
    options.tokenEndpoint = m_google->originUrl().resolved(QUrl(u"/token"_s));
    options.openBrowser = [this](const QUrl& url) { return m_browser->open(url); };
    options.receiverTimeoutMs = receiverTimeoutMs;
    options.now = [] { return now; };
    return std::make_unique<GoogleSignInService>(&m_network, options);
}

void TestInteractiveSignIn::codeChallengeOfRfc7636()
{
    // RFC 7636, appendix B.
    QCOMPARE(Pkce::codeChallenge(u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s),
             u"E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"_s);
}

void TestInteractiveSignIn::randomTexts()
{
    const QRegularExpression alphabet(uR"(\A[A-Za-z0-9_-]*\z)"_s);
    const QString verifier = *Pkce::randomBase64URL(Pkce::verifierBytes);
    const QString state = *Pkce::randomBase64URL(Pkce::stateBytes);
    const QString challenge = Pkce::codeChallenge(verifier);
    QCOMPARE(verifier.size(), 43);
    QCOMPARE(state.size(), 22);
    QCOMPARE(challenge.size(), 43);
    for (const QString& text : {verifier, state, challenge})
        QVERIFY2(alphabet.match(text).hasMatch(), qPrintable(text));
}

void TestInteractiveSignIn::authorizationUrlBytes()
{
    const QString verifier = u"dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"_s;
    const QUrl url = GoogleSignInService::buildAuthorizationURL(GoogleSignInService::defaultAuthorizationEndpoint(),
                                                                u"id.apps"_s,
                                                                u"http://127.0.0.1:50123/oauth2redirect/"_s,
                                                                verifier, u"St4te_-x"_s);
    QCOMPARE(url.toEncoded(),
             "https://accounts.google.com/o/oauth2/v2/auth?client_id=id.apps"
             "&redirect_uri=http://127.0.0.1:50123/oauth2redirect/&response_type=code"
             "&scope=openid%20email%20profile&access_type=offline&prompt=consent&state=St4te_-x"
             "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256");
    // Outside text cannot add parameters of its own.
    const QUrl odd = GoogleSignInService::buildAuthorizationURL(GoogleSignInService::defaultAuthorizationEndpoint(),
                                                                u"id&prompt=none#x"_s, u"http://127.0.0.1:1/"_s,
                                                                verifier, u"s"_s);
    QCOMPARE(QUrlQuery(odd).queryItemValue(u"client_id"_s, QUrl::FullyDecoded), u"id&prompt=none#x"_s);
    QCOMPARE(QUrlQuery(odd).allQueryItemValues(u"prompt"_s), QStringList{u"consent"_s});
    QVERIFY(!odd.hasFragment());
    for (const QUrl& endpoint : {QUrl(u"http://accounts.example/auth"_s), QUrl(u"https://a.example/auth?x=1"_s)}) {
        try {
            GoogleSignInService::buildAuthorizationURL(endpoint, u"i"_s, u"r"_s, verifier, u"s"_s);
            QFAIL("accepted");
        } catch (const GoogleSignInError& error) {
            QCOMPARE(error.kind(), GoogleSignInError::Kind::invalidAuthorizationURL);
        }
    }
}

void TestInteractiveSignIn::wholeSignIn()
{
    const QString idToken = FakeIdToken::make(u"user@example.com"_s, now.addSecs(3600), u"김 사용자"_s);
    m_google->enqueue("POST", u"/token"_s,
                      {.body = QJsonDocument(QJsonObject{{"id_token", idToken},
                                                         {"refresh_token", u"1//refresh"_s},
                                                         {"access_token", u"ya29.x"_s},
                                                         {"expires_in", 3599},
                                                         {"scope", u"openid email profile"_s}})
                                   .toJson(QJsonDocument::Compact)});
    auto service = makeService();
    const auto outcome = RunTask::run(service->signIn());
    QVERIFY2(outcome.value, outcome.what().constData());

    // The browser was handed the nine parameters, in order.
    QCOMPARE(m_browser->opened.size(), 1);
    const QUrl opened = m_browser->opened.first();
    QCOMPARE(opened.path(), u"/o/oauth2/v2/auth"_s);
    const QList<QPair<QString, QString>> items = QUrlQuery(opened).queryItems(QUrl::FullyDecoded);
    QStringList names;
    for (const auto& item : items)
        names.append(item.first);
    QCOMPARE(names, (QStringList{u"client_id"_s, u"redirect_uri"_s, u"response_type"_s, u"scope"_s, u"access_type"_s,
                                 u"prompt"_s, u"state"_s, u"code_challenge"_s, u"code_challenge_method"_s}));
    const QUrlQuery query(opened);
    const QString redirectUri = query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded);
    QVERIFY(QRegularExpression(uR"(\Ahttp://127\.0\.0\.1:[0-9]+/oauth2redirect/\z)"_s).match(redirectUri).hasMatch());
    QVERIFY(opened.toEncoded().contains("&redirect_uri=" + redirectUri.toLatin1() + '&'));
    QCOMPARE(query.queryItemValue(u"client_id"_s), u"1234-abc.apps.googleusercontent.com"_s);
    QCOMPARE(query.queryItemValue(u"response_type"_s), u"code"_s);
    QVERIFY(opened.toEncoded().contains("&scope=openid%20email%20profile&"));
    QCOMPARE(query.queryItemValue(u"access_type"_s), u"offline"_s);
    QCOMPARE(query.queryItemValue(u"prompt"_s), u"consent"_s);
    QCOMPARE(query.queryItemValue(u"code_challenge_method"_s), u"S256"_s);
    QTRY_COMPARE(m_browser->page, GoogleSignInService::successPage());

    // One form POST with the same redirect address and a verifier that hashes to the challenge.
    QCOMPARE(m_google->requestCount(), 1);
    const TestBackend::Request exchange = m_google->requests().first();
    QCOMPARE(exchange.method, "POST");
    QCOMPARE(exchange.path, u"/token"_s);
    const QUrlQuery form(QString::fromUtf8(exchange.body).replace(u'+', u' '));
    QCOMPARE(form.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded), redirectUri);
    QCOMPARE(form.queryItemValue(u"code"_s, QUrl::FullyDecoded), m_browser->code);
    QCOMPARE(form.queryItemValue(u"grant_type"_s), u"authorization_code"_s);
    QCOMPARE(form.queryItemValue(u"client_secret"_s), u"GOCSPX-secret"_s);
    const QString verifier = form.queryItemValue(u"code_verifier"_s, QUrl::FullyDecoded);
    QCOMPARE(verifier.size(), 43);
    QCOMPARE(Pkce::codeChallenge(verifier), query.queryItemValue(u"code_challenge"_s));

    const GoogleSignInResult& result = *outcome.value;
    QCOMPARE(result.idToken, idToken);
    QCOMPARE(result.refreshToken, u"1//refresh"_s);
    QCOMPARE(result.email, u"user@example.com"_s);
    QCOMPARE(result.displayName, u"김 사용자"_s);
    QCOMPARE(result.idTokenExpiresAt, now.addSecs(3600));
}

void TestInteractiveSignIn::noClientSecret_data()
{
    QTest::addColumn<bool>("dataHomeInHome");
    QTest::newRow("data folder in the home folder") << true;
    QTest::newRow("data folder elsewhere") << false;
}

// The message names the folder the secret is read from.
void TestInteractiveSignIn::noClientSecret()
{
    QFETCH(bool, dataHomeInHome);
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
    if (!dataHomeInHome) {
        QVERIFY(QDir().mkpath(m_home->path() + u"/user"_s));
        qputenv("HOME", QFile::encodeName(m_home->path() + u"/user"_s));
    }
    const QString folder = dataHomeInHome ? u"~/.local/share/tavik-app"_s : m_home->dataHome() + u"/tavik-app"_s;
    auto service = makeService();
    const auto outcome = RunTask::run(service->signIn());
    const auto error = outcome.failure<GoogleSignInError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), GoogleSignInError::Kind::clientSecretMissing);
    QCOMPARE(error->description(), u"Google OAuth Client Secret가 없습니다. 설정에서 저장하거나 "
                                   u"google-oauth-credentials.json을 "_s
                                       + folder + u"에 넣어 주세요."_s);
    QVERIFY(m_browser->opened.isEmpty());
    QCOMPARE(m_google->requestCount(), 0);
}

void TestInteractiveSignIn::signInsDoNotShareSecrets()
{
    auto service = makeService();
    QStringList states, challenges;
    for (int i = 0; i < 2; ++i) {
        m_google->enqueue("POST", u"/token"_s, {.status = 400, .body = R"({"error":"invalid_grant"})"});
        const auto outcome = RunTask::run(service->signIn());
        QCOMPARE(outcome.failure<GoogleSignInError>()->description(), u"Google API 실패: HTTP 400 invalid_grant"_s);
        const QUrlQuery query(m_browser->opened.last());
        states.append(query.queryItemValue(u"state"_s));
        challenges.append(query.queryItemValue(u"code_challenge"_s));
    }
    QVERIFY(states.at(0) != states.at(1));
    QVERIFY(challenges.at(0) != challenges.at(1));
}

void TestInteractiveSignIn::failuresEndTheSignIn()
{
    // A forged redirect gets the failure page and leaves the sign-in
    // waiting: the browser's own comes next and is exchanged.
    m_browser->forgedFirst = true;
    m_google->enqueue("POST", u"/token"_s, {.status = 400, .body = R"({"error":"invalid_grant"})"});
    auto service = makeService();
    const auto refused = RunTask::run(service->signIn());
    QCOMPARE(refused.failure<GoogleSignInError>()->description(), u"Google API 실패: HTTP 400 invalid_grant"_s);
    QCOMPARE(m_browser->forgedPage, GoogleSignInService::failurePage());
    QTRY_COMPARE(m_browser->page, GoogleSignInService::successPage());
    QCOMPARE(m_google->requestCount(), 1);
    QVERIFY(!m_google->requests().first().body.contains("forged"));

    // A user who never comes back.
    GoogleSignInService::Options options;
    options.openBrowser = [](const QUrl&) { return true; };
    options.receiverTimeoutMs = 100;
    GoogleSignInService patient(&m_network, options);
    const auto abandoned = RunTask::run(patient.signIn());
    QCOMPARE(abandoned.failure<GoogleSignInError>()->kind(), GoogleSignInError::Kind::authorizationTimedOut);
}

void TestInteractiveSignIn::stateInNoCommandLine()
{
    if (::geteuid() != 0)
        QSKIP("needs root to read the command lines as another user");
    // The desktop's opener: a fake "xdg-open" that logs what it is given and
    // runs on, as the real one does while the browser starts, until released.
    const QString bin = m_home->path() + u"/bin"_s;
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QFile::link(QStringLiteral(TAVIK_TEST_PROGRAM_DIR "/fake_opener"), bin + u"/xdg-open"_s));
    const QString log = m_home->path() + u"/opened.jsonl"_s;
    const QByteArray hold = QFile::encodeName(m_home->path() + u"/hold"_s);
    QVERIFY(::mkfifo(hold.constData(), 0600) == 0);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    qputenv("FAKE_OPENER_LOG", QFile::encodeName(log));
    qputenv("FAKE_OPENER_HOLD", hold);
    const auto restore = qScopeGuard([&] {
        // The opener waits for a writer: one that closes at once lets it end.
        ::close(::open(hold.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        qputenv("PATH", path);
        qunsetenv("FAKE_OPENER_LOG");
        qunsetenv("FAKE_OPENER_HOLD");
    });
    m_google->enqueue(
        "POST", u"/token"_s,
        {.body = QJsonDocument(
                     QJsonObject{{"id_token", FakeIdToken::make(u"user@example.com"_s, now.addSecs(3600), u"김"_s)},
                                 {"refresh_token", u"1//refresh"_s}})
                     .toJson(QJsonDocument::Compact)});
    GoogleSignInService::Options options;
    options.authorizationEndpoint = m_google->originUrl().resolved(QUrl(u"/o/oauth2/v2/auth"_s));
    options.tokenEndpoint = m_google->originUrl().resolved(QUrl(u"/token"_s));
    options.now = [] { return now; };
    GoogleSignInService desktop(&m_network, options);
    const auto outcome = RunTask::start(desktop.signIn());

    QJsonArray arguments;
    QVERIFY(TestWait::until([&] { return !(arguments = openerArguments(log)).isEmpty(); }));
    QCOMPARE(arguments.size(), 1);
    const QUrl opened(arguments.first().toString());
    // Where the browser goes: the address itself, or where a page sends it.
    const QUrl consent = opened.isLocalFile() ? forwardedBy(opened.toLocalFile()) : opened;
    const QUrlQuery query(consent);
    const QString state = query.queryItemValue(u"state"_s);
    const QUrl redirect(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded));
    QCOMPARE(state.size(), 22);
    QVERIFY(redirect.port() > 0);
    // While the opener runs, another user reads every process's command line.
    const QList<QByteArray> secrets = {state.toLatin1(), query.queryItemValue(u"code_challenge"_s).toLatin1(),
                                       "127.0.0.1:" + QByteArray::number(redirect.port())};
    QCOMPARE(ForeignPeer::seesInCommandLines(secrets), std::optional(false));

    // The page is this user's alone, and goes when the sign-in ends.
    const QString page = opened.toLocalFile();
    QCOMPARE(modeOf(QFileInfo(page).path()), mode_t(0700));
    QCOMPARE(modeOf(page), mode_t(0600));
    QVERIFY(m_browser->open(consent));
    QVERIFY(RunTask::wait(outcome));
    QVERIFY2(outcome->value, outcome->what().constData());
    QVERIFY(!QFileInfo::exists(QFileInfo(page).path()));
}

QTEST_GUILESS_MAIN(TestInteractiveSignIn)
#include "test_interactive_signin.moc"
