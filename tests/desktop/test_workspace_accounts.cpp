// The Workspace accounts against the real gnome-keyring of the headless
// session (Secret Service) and loopback stand-ins for Google and a browser.
#include "TestConfig.h"
#include "support/FakeBrowser.h"
#include "support/FakeClock.h"
#include "support/LogUploads.h"
#include "support/RunTask.h"
#include "support/SecretTool.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"
#include "TavikApp/Utils/Pkce.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

using Service = GoogleWorkspaceSyncService;

const SecretTool keyring(Service::keychainService, Service::keychainAccount);
const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

// Texts that no log record, error text or user default may hold.
const QString clientSecret = u"GOCSPX-planted-secret"_s;
const QString browserCode = u"4/planted-code"_s;
const QString accessToken = u"ya29.planted-access"_s;
const QString refreshToken = u"1//planted-refresh"_s;

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A stored token object: the e-mail, its refresh token ("" for none).
QJsonObject token(const QString& email, const QString& refresh = {}, const QString& access = u"ya29.stored"_s)
{
    QJsonObject object{{"accessToken", access}, {"accountEmail", email}, {"expiresAtUtc", 820000000.5}};
    if (!refresh.isEmpty())
        object.insert("refreshToken"_L1, refresh);
    return object;
}

QByteArray item(const QList<QJsonObject>& accounts, const QString& selected = {})
{
    QJsonArray list;
    for (const QJsonObject& account : accounts)
        list.append(account);
    QJsonObject object{{"accounts", list}};
    if (!selected.isEmpty())
        object.insert("selectedAccountEmail"_L1, selected);
    return compact(object);
}

// The same item, written with blanks: a rewrite shows as the compact form.
QByteArray loose(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).toJson(QJsonDocument::Indented);
}

QByteArray tokenAnswer(const QJsonObject& object)
{
    return compact(object);
}

// "email" or "email*" (selected), in row order.
QStringList rows(const GoogleWorkspaceConnectionState& state)
{
    QStringList out;
    for (const GoogleWorkspaceAccountState& row : state.accounts)
        out.append(row.accountEmail + (row.isSelected ? u"*"_s : QString()));
    return out;
}

} // namespace

class TestWorkspaceAccounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void connectStoresTheAccount();
    void exchangeAnswers_data();
    void exchangeAnswers();
    void tokenStore_data();
    void tokenStore();
    void statusLines_data();
    void statusLines();
    void overlappingChangesBothHold();
    void noSecretServiceFailsLoudly();
    void noSecretInAnyRecord();

private:
    std::unique_ptr<Service> makeService();
    QJsonObject runChild(const QStringList& arguments);
    GoogleWorkspaceConnectionState state(Service& service);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<TestBackend> m_logIntake;
    std::unique_ptr<TestBackend> m_google;
    std::unique_ptr<FakeBrowser> m_browser;
    QNetworkAccessManager m_network;
    QList<QJsonObject> m_earlierRecords;
    QStringList m_errorTexts;
};

void TestWorkspaceAccounts::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_clock = std::make_unique<FakeClock>();
    m_logIntake = std::make_unique<TestBackend>();
    m_google = std::make_unique<TestBackend>();
    qputenv("TAVIK_APP_API_BASE_URL", m_logIntake->baseUrl().toEncoded());
}

void TestWorkspaceAccounts::init()
{
    QVERIFY(keyring.clear());
    QCOMPARE(keyring.lookup(), QByteArray());
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", clientSecret.toUtf8());
    m_google->clearRequests();
    m_browser = std::make_unique<FakeBrowser>();
    m_browser->code = browserCode;
    QTRY_VERIFY(!AppLogService::Testing::busy());
    m_logIntake->setRefusing(true); // records stay queued, where the tests read them
    m_earlierRecords += AppLogService::Testing::pendingEntries();
    AppLogService::Testing::clear();
}

void TestWorkspaceAccounts::cleanupTestCase()
{
    keyring.clear();
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
}

std::unique_ptr<Service> TestWorkspaceAccounts::makeService()
{
    Service::Options options;
    options.endpoints.authorization = m_google->originUrl().resolved(QUrl(u"/o/oauth2/v2/auth"_s));
    options.endpoints.token = m_google->originUrl().resolved(QUrl(u"/token"_s));
    options.endpoints.userInfo = m_google->originUrl().resolved(QUrl(u"/v1/userinfo"_s));
    options.openBrowser = [this](const QUrl& url) { return m_browser->open(url); };
    return std::make_unique<Service>(&m_network, options);
}

GoogleWorkspaceConnectionState TestWorkspaceAccounts::state(Service& service)
{
    const auto outcome = RunTask::run(service.getConnectionState());
    return outcome.value.value_or(GoogleWorkspaceConnectionState{.status = u"<unfinished>"_s});
}

QJsonObject TestWorkspaceAccounts::runChild(const QStringList& arguments)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(TAVIK_TEST_PROGRAM_DIR "/workspace_store_child"), arguments);
    // The stand-in for Google answers in this thread: wait by turning the event loop.
    if (!child.waitForStarted(TestWait::eventuallyMs)
        || !TestWait::until([&] { return child.state() == QProcess::NotRunning; }))
        return {};
    return QJsonDocument::fromJson(child.readAllStandardOutput()).object();
}

void TestWorkspaceAccounts::connectStoresTheAccount()
{
    m_google->enqueue("POST", u"/token"_s,
                      {.body = tokenAnswer({{"access_token", accessToken},
                                            {"refresh_token", refreshToken},
                                            {"expires_in", 3599},
                                            {"scope", u"openid email"_s},
                                            {"token_type", u"Bearer"_s}})});
    m_google->enqueue("GET", u"/v1/userinfo"_s, {.body = R"({"email":" User@Example.com \n","name":"N"})"});
    auto service = makeService();
    const auto outcome = RunTask::run(service->connect());
    QVERIFY2(outcome.value, outcome.what().constData());

    // The consent page: nine items in order, byte for byte.
    QCOMPARE(m_browser->opened.size(), 1);
    const QUrl opened = m_browser->opened.first();
    const QUrlQuery query(opened);
    const QString redirectUri = query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded);
    QVERIFY(QRegularExpression(uR"(\Ahttp://127\.0\.0\.1:[0-9]+/oauth2redirect/\z)"_s).match(redirectUri).hasMatch());
    const QString state = query.queryItemValue(u"state"_s);
    const QString challenge = query.queryItemValue(u"code_challenge"_s);
    QCOMPARE(state.size(), 22);
    QCOMPARE(opened.toEncoded(),
             m_google->originUrl().toEncoded()
                 + "/o/oauth2/v2/auth?client_id=1234-abc.apps.googleusercontent.com&redirect_uri="
                 + redirectUri.toLatin1()
                 + "&response_type=code&scope=openid%20email%20profile%20https://www.googleapis.com/auth/gmail.readonly"
                   "%20https://www.googleapis.com/auth/calendar.readonly&access_type=offline&prompt=consent&state="
                 + state.toLatin1() + "&code_challenge=" + challenge.toLatin1() + "&code_challenge_method=S256");
    QTRY_COMPARE(m_browser->page, Service::successPage());

    // The code exchange, then the user info with the new token.
    const QList<TestBackend::Request> requests = m_google->requests();
    QCOMPARE(requests.size(), 2);
    const TestBackend::Request& exchange = requests.at(0);
    QCOMPARE(exchange.method, "POST");
    QCOMPARE(exchange.header("Content-Type"), "application/x-www-form-urlencoded");
    QStringList names;
    QHash<QString, QString> form;
    for (const QString& pair : QString::fromUtf8(exchange.body).split(u'&')) {
        const QString name = pair.section(u'=', 0, 0);
        names.append(name);
        form.insert(name, QUrl::fromPercentEncoding(pair.section(u'=', 1).replace(u'+', u' ').toUtf8()));
    }
    QCOMPARE(names,
             (QStringList{u"client_id"_s, u"code"_s, u"code_verifier"_s, u"redirect_uri"_s, u"grant_type"_s,
                          u"client_secret"_s}));
    QCOMPARE(form.value(u"client_id"_s), u"1234-abc.apps.googleusercontent.com"_s);
    QCOMPARE(form.value(u"code"_s), browserCode);
    QCOMPARE(form.value(u"redirect_uri"_s), redirectUri);
    QCOMPARE(form.value(u"grant_type"_s), u"authorization_code"_s);
    QCOMPARE(form.value(u"client_secret"_s), clientSecret);
    QCOMPARE(Pkce::codeChallenge(form.value(u"code_verifier"_s)), challenge);
    const TestBackend::Request& userInfo = requests.at(1);
    QCOMPARE(userInfo.method, "GET");
    QCOMPARE(userInfo.path, u"/v1/userinfo"_s);
    QCOMPARE(userInfo.header("Authorization"), "Bearer " + accessToken.toUtf8());

    // secret-tool finds the item: the account, selected, its expiry in seconds since 2001.
    const QJsonObject stored = QJsonDocument::fromJson(keyring.lookup()).object();
    QCOMPARE(stored.value("selectedAccountEmail"_L1).toString(), u"User@Example.com"_s);
    const QJsonArray accounts = stored.value("accounts"_L1).toArray();
    QCOMPARE(accounts.size(), 1);
    const QJsonObject account = accounts.first().toObject();
    QCOMPARE(account.value("accountEmail"_L1).toString(), u"User@Example.com"_s);
    QCOMPARE(account.value("accessToken"_L1).toString(), accessToken);
    QCOMPARE(account.value("refreshToken"_L1).toString(), refreshToken);
    QCOMPARE(account.value("scope"_L1).toString(), u"openid email"_s);
    QCOMPARE(account.value("expiresAtUtc"_L1).toDouble(), double(reference.secsTo(Clock::now().addSecs(3599))));
    QVERIFY(!account.contains("lastSyncAtUtc"_L1));

    const GoogleWorkspaceConnectionState& connected = *outcome.value;
    QVERIFY(connected.isConfigured && connected.isConnected);
    QCOMPARE(connected.accountEmail, u"User@Example.com"_s);
    QCOMPARE(rows(connected), QStringList{u"User@Example.com*"_s});
    QCOMPARE(connected.status, u"Google 계정이 연결되어 있습니다."_s);
}

void TestWorkspaceAccounts::exchangeAnswers_data()
{
    QTest::addColumn<QByteArray>("tokenBody"); // null: the token endpoint is never asked
    QTest::addColumn<int>("userInfoStatus");   // 0: never asked
    QTest::addColumn<QByteArray>("userInfoBody");
    QTest::addColumn<QByteArray>("unset");  // an environment variable taken away
    QTest::addColumn<QByteArray>("before"); // the stored item; null: none
    QTest::addColumn<QString>("error");     // empty: connects
    QTest::addColumn<QString>("email");     // the account stored; "google-account-" gets the clock's seconds
    QTest::addColumn<qint64>("lifetime");   // seconds to the expiry
    QTest::addColumn<QString>("refresh");   // of the stored account; empty: none

    const auto answer = [](const QJsonObject& extra) {
        QJsonObject object{{"access_token", u"ya29.planted-access-2"_s}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            object.insert(it.key(), it.value());
        return tokenAnswer(object);
    };
    const QByteArray mail = R"({"email":"u@example.com"})";
    const QByteArray none;
    const QString decoding = u"Google API 응답을 읽지 못했습니다: \"expires_in\": missing"_s;
    QTest::newRow("expires_in 0 counts 60 s") << answer({{"expires_in", 0}}) << 200 << mail << none << none << QString()
                                              << u"u@example.com"_s << qint64(60) << QString();
    QTest::newRow("expires_in 30 counts 60 s") << answer({{"expires_in", 30}}) << 200 << mail << none << none
                                               << QString() << u"u@example.com"_s << qint64(60) << QString();
    QTest::newRow("expires_in 3599") << answer({{"expires_in", 3599}, {"refresh_token", refreshToken}}) << 200 << mail
                                     << none << none << QString() << u"u@example.com"_s << qint64(3599) << refreshToken;
    QTest::newRow("no expires_in: a decoding error, nothing stored")
        << answer({}) << 0 << none << none << item({token(u"old@example.com"_s)}) << decoding << QString() << qint64(0)
        << QString();
    QTest::newRow("no refresh_token keeps the stored one of that e-mail")
        << answer({{"expires_in", 3599}}) << 200 << mail << none
        << item({token(u"U@Example.COM"_s, refreshToken)}, u"U@Example.COM"_s) << QString() << u"u@example.com"_s
        << qint64(3599) << refreshToken;
    QTest::newRow("user info 401: http 401, nothing stored")
        << answer({{"expires_in", 3599}}) << 401
        << QByteArray(R"({"error":{"message":"Request had invalid authentication credentials."}})") << none << none
        << u"Google API 실패: HTTP 401 Request had invalid authentication credentials."_s << QString() << qint64(0)
        << QString();
    QTest::newRow("no e-mail") << answer({{"expires_in", 3599}}) << 200 << QByteArray(R"({"sub":"1"})") << none << none
                               << QString() << u"google-account-"_s << qint64(3599) << QString();
    QTest::newRow("an e-mail of blanks") << answer({{"expires_in", 3599}}) << 200 << QByteArray(R"({"email":" \t"})")
                                         << none << none << QString() << u"google-account-"_s << qint64(3599)
                                         << QString();
    QTest::newRow("no client id: no port, no browser")
        << QByteArray() << 0 << none << QByteArray("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID") << none
        << u"Google OAuth Client ID가 설정되지 않았습니다."_s << QString() << qint64(0) << QString();
    QTest::newRow("no client secret: no port, no browser")
        << QByteArray() << 0 << none << QByteArray("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET") << none
        << GoogleWorkspaceError(GoogleWorkspaceError::Kind::clientSecretMissing).description() << QString() << qint64(0)
        << QString();
}

void TestWorkspaceAccounts::exchangeAnswers()
{
    QFETCH(QByteArray, tokenBody);
    QFETCH(int, userInfoStatus);
    QFETCH(QByteArray, userInfoBody);
    QFETCH(QByteArray, unset);
    QFETCH(QByteArray, before);
    QFETCH(QString, error);
    QFETCH(QString, email);
    if (!unset.isEmpty()) {
        if (unset == "TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID" && !Service::defaultClientId().isEmpty())
            QSKIP("this build has a client identifier of its own");
        qunsetenv(unset.constData());
    }
    if (!before.isNull())
        QVERIFY(keyring.store(before));
    if (!tokenBody.isNull())
        m_google->enqueue("POST", u"/token"_s, {.body = tokenBody});
    if (userInfoStatus != 0)
        m_google->enqueue("GET", u"/v1/userinfo"_s, {.status = userInfoStatus, .body = userInfoBody});
    auto service = makeService();
    const auto outcome = RunTask::run(service->connect());
    QCOMPARE(m_google->requestCount(), qsizetype(tokenBody.isNull() ? 0 : userInfoStatus == 0 ? 1 : 2));
    if (!error.isEmpty()) {
        QVERIFY(outcome.error);
        const QString description = QString::fromUtf8(outcome.what()); // what() is the description
        QCOMPARE(description, error);
        m_errorTexts.append(description);
        QCOMPARE(keyring.lookup(), before); // nothing stored
        if (tokenBody.isNull())
            QVERIFY(m_browser->opened.isEmpty());
        return;
    }
    QVERIFY2(outcome.value, outcome.what().constData());
    const auto stored = GoogleStoredTokenStore::decode(keyring.lookup());
    QVERIFY(stored);
    QCOMPARE(stored->accounts.size(), 1);
    const GoogleStoredToken& account = stored->accounts.first();
    const QString key =
        email == u"google-account-"_s ? email + QString::number(Clock::now().toSecsSinceEpoch()) : email;
    QCOMPARE(account.accountEmail, key);
    QCOMPARE(stored->selectedAccountEmail, key);
    QFETCH(qint64, lifetime);
    QCOMPARE(account.expiresAtUtc, Clock::now().addSecs(lifetime));
    QFETCH(QString, refresh);
    QCOMPARE(account.refreshToken.value_or(QString()), refresh);

    if (email == u"google-account-"_s) {
        // Each such attempt adds another account.
        m_clock->advance(1000);
        m_google->enqueue("POST", u"/token"_s, {.body = tokenBody});
        m_google->enqueue("GET", u"/v1/userinfo"_s, {.body = userInfoBody});
        const auto again = RunTask::run(service->connect());
        QVERIFY2(again.value, again.what().constData());
        QCOMPARE(again.value->accounts.size(), 2);
    }
}

void TestWorkspaceAccounts::tokenStore_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no item
    QTest::addColumn<QString>("operation"); // "upsert EMAIL", "select EMAIL", "disconnect EMAIL", "" for none
    QTest::addColumn<QByteArray>("after");  // "<same>": byte for byte what was stored; null: no item
    QTest::addColumn<QStringList>("rows");  // "*" marks the selected row
    QTest::addColumn<QString>("chosen");    // the snapshot's account; empty: none

    const QString a = u"a@x.example"_s, b = u"b@x.example"_s, c = u"c@x.example"_s;
    const QByteArray same = "<same>";
    const QByteArray twoSelected = item({token(a, u"r-a"_s), token(b, u"r-b"_s)}, b);
    QTest::newRow("a case-only replace keeps the position and carries the refresh token")
        << twoSelected << u"upsert A@X.EXAMPLE"_s
        << item({token(u"A@X.EXAMPLE"_s, u"r-a"_s, u"ya29.new"_s), token(b, u"r-b"_s)}, u"A@X.EXAMPLE"_s)
        << QStringList{u"A@X.EXAMPLE*"_s, b} << u"A@X.EXAMPLE"_s;
    QTest::newRow("an unstored e-mail selects nothing")
        << loose(twoSelected) << u"select zz@x.example"_s << same << QStringList{a, b + u'*'} << b;
    QTest::newRow("a selection keeps the e-mail as given")
        << item({token(a), token(b)}) << u"select A@X.example"_s << item({token(a), token(b)}, u"A@X.example"_s)
        << QStringList{a + u'*', b} << a;
    QTest::newRow("no selection: the first account is used, no row marked")
        << item({token(c), token(a)}) << QString() << same << QStringList{a, c} << c;
    QTest::newRow("rows sort a, B, c") << item({token(c), token(u"B@x.example"_s), token(a)}, u"B@x.example"_s)
                                       << QString() << same << QStringList{a, u"B@x.example*"_s, c} << u"B@x.example"_s;
    QTest::newRow("disconnect of a padded e-mail removes nothing, yet rewrites")
        << loose(item({token(a)}, a)) << u"disconnect  a@x.example "_s << item({token(a)}, a) << QStringList{a + u'*'}
        << a;
    QTest::newRow("disconnect of blanks does nothing")
        << loose(item({token(a)}, a)) << u"disconnect  \n"_s << same << QStringList{a + u'*'} << a;
    QTest::newRow("disconnect of the selected one of three selects the first remaining")
        << item({token(a), token(b), token(c)}, b) << u"disconnect B@X.example"_s << item({token(a), token(c)}, a)
        << QStringList{a + u'*', c} << a;
    QTest::newRow("disconnect of the only one deletes the item")
        << item({token(a)}, a) << u"disconnect a@x.example"_s << QByteArray() << QStringList() << QString();
    QTest::newRow("an undecodable item reads as empty and stays")
        << QByteArray("not the accounts") << QString() << same << QStringList() << QString();
    QTest::newRow("the next save replaces an undecodable item")
        << QByteArray(R"({"accounts":[{"accessToken":"t","accountEmail":"a@x.example"}]})") << u"upsert n@x.example"_s
        << item({token(u"n@x.example"_s, {}, u"ya29.new"_s)}, u"n@x.example"_s) << QStringList{u"n@x.example*"_s}
        << u"n@x.example"_s;
}

void TestWorkspaceAccounts::tokenStore()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, operation);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        QVERIFY(keyring.store(before));
    auto service = makeService();
    const QString verb = operation.section(u' ', 0, 0);
    const QString argument = operation.section(u' ', 1);
    RunTask::Outcome<void> outcome{.finished = true, .value = std::monostate()};
    if (verb == u"upsert"_s) {
        GoogleStoredToken next;
        next.accessToken = u"ya29.new"_s;
        next.accountEmail = argument;
        next.expiresAtUtc = reference.addMSecs(820000000500);
        outcome = RunTask::run(service->upsertToken(next));
    } else if (verb == u"select"_s) {
        outcome = RunTask::run(service->selectAccount(argument));
    } else if (verb == u"disconnect"_s) {
        outcome = RunTask::run(service->disconnect(argument));
    }
    QVERIFY2(outcome.value, outcome.what().constData());
    QCOMPARE(keyring.lookup(), after == "<same>" ? before : after);

    const GoogleWorkspaceConnectionState snapshot = state(*service);
    QTEST(rows(snapshot), "rows");
    QFETCH(QString, chosen);
    QCOMPARE(snapshot.accountEmail.value_or(QString()), chosen);
    QCOMPARE(snapshot.isConnected, !snapshot.accounts.isEmpty());
}

void TestWorkspaceAccounts::statusLines_data()
{
    QTest::addColumn<QByteArray>("unset");
    QTest::addColumn<int>("accounts");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("status");

    QTest::newRow("no client id") << QByteArray("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID") << 1 << false
                                  << u"Google 연동 설정이 없습니다. OAuth Client ID를 저장해 주세요."_s;
    QTest::newRow("no client secret") << QByteArray("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET") << 1 << false
                                      << u"Google OAuth Client Secret가 없습니다. 설정에서 저장하거나 "
                                         u"~/.local/share/tavik-app/google-oauth-credentials.json을 넣어 주세요."_s;
    QTest::newRow("no account") << QByteArray() << 0 << true << u"Google 계정 연결 전입니다."_s;
    QTest::newRow("one account") << QByteArray() << 1 << true << u"Google 계정이 연결되어 있습니다."_s;
    QTest::newRow("three accounts") << QByteArray() << 3 << true << u"Google 계정 3개가 연결되어 있습니다."_s;
}

void TestWorkspaceAccounts::statusLines()
{
    QFETCH(QByteArray, unset);
    QFETCH(int, accounts);
    if (unset == "TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID" && !Service::defaultClientId().isEmpty())
        QSKIP("this build has a client identifier of its own");
    if (!unset.isEmpty())
        qunsetenv(unset.constData());
    QList<QJsonObject> tokens;
    for (int i = 0; i < accounts; ++i)
        tokens.append(token(u"user%1@example.com"_s.arg(i)));
    if (accounts > 0)
        QVERIFY(keyring.store(item(tokens)));
    auto service = makeService();
    const GoogleWorkspaceConnectionState snapshot = state(*service);
    QTEST(snapshot.isConfigured, "configured");
    QCOMPARE(snapshot.isConnected, accounts > 0);
    QCOMPARE(snapshot.accounts.size(), accounts);
    QTEST(snapshot.status, "status");
}

void TestWorkspaceAccounts::overlappingChangesBothHold()
{
    QVERIFY(keyring.store(item({token(u"a@x.example"_s), token(u"b@x.example"_s)})));
    auto service = makeService();
    GoogleStoredToken next;
    next.accessToken = u"ya29.c"_s;
    next.accountEmail = u"c@x.example"_s;
    next.expiresAtUtc = reference.addMSecs(820000000500);
    // All three read the item before any has written it, unless they run one at a time.
    const auto added = RunTask::start(service->upsertToken(next));
    const auto removed = RunTask::start(service->disconnect(u"a@x.example"_s));
    const auto selected = RunTask::start(service->selectAccount(u"b@x.example"_s));
    QVERIFY(RunTask::wait(added) && RunTask::wait(removed) && RunTask::wait(selected));
    QVERIFY(added->value && removed->value && selected->value);
    const auto stored = GoogleStoredTokenStore::decode(keyring.lookup());
    QVERIFY(stored);
    QStringList emails;
    for (const GoogleStoredToken& account : stored->accounts)
        emails.append(account.accountEmail.value_or(QString()));
    QCOMPARE(emails, (QStringList{u"b@x.example"_s, u"c@x.example"_s}));
    QCOMPARE(stored->selectedAccountEmail, u"b@x.example"_s);
}

void TestWorkspaceAccounts::noSecretServiceFailsLoudly()
{
    const QByteArray stored = item({token(u"a@x.example"_s, refreshToken)}, u"a@x.example"_s);
    QVERIFY(keyring.store(stored));
    const QString failed = GoogleWorkspaceError(GoogleWorkspaceError::Kind::tokenStoreFailed).description();

    // Not an empty store: no account, and the status line says why.
    const QJsonObject snapshot = runChild({u"state"_s});
    QCOMPARE(snapshot.value("status"_L1).toString(), failed);
    QCOMPARE(snapshot.value("connected"_L1).toBool(true), false);
    QVERIFY(snapshot.value("accounts"_L1).toArray().isEmpty());

    // Every change tells its caller; connecting never succeeds with nothing stored.
    for (const QStringList& arguments :
         {QStringList{u"disconnect"_s, u"a@x.example"_s}, QStringList{u"disconnectAll"_s},
          QStringList{u"select"_s, u"a@x.example"_s}, QStringList{u"upsert"_s, u"n@x"_s}}) {
        const QJsonObject outcome = runChild(arguments);
        QCOMPARE(outcome.value("ok"_L1).toBool(true), false);
        QCOMPARE(outcome.value("error"_L1).toString(), failed);
    }
    m_google->enqueue("POST", u"/token"_s,
                      {.body = tokenAnswer({{"access_token", accessToken}, {"expires_in", 3599}})});
    m_google->enqueue("GET", u"/v1/userinfo"_s, {.body = R"({"email":"n@example.com"})"});
    const QJsonObject connected = runChild({u"connect"_s, QString::fromLatin1(m_google->originUrl().toEncoded())});
    QCOMPARE(connected.value("ok"_L1).toBool(true), false);
    QCOMPARE(connected.value("error"_L1).toString(), failed);
    QCOMPARE(m_google->requestCount(), 2); // the flow ran; storing it failed
    QCOMPARE(keyring.lookup(), stored);
}

void TestWorkspaceAccounts::noSecretInAnyRecord()
{
    // A refused exchange and a refused user info beside the flows above.
    auto service = makeService();
    m_google->enqueue("POST", u"/token"_s,
                      {.status = 400, .body = R"({"error":"invalid_grant","error_description":"Bad Request"})"});
    const auto refused = RunTask::run(service->connect());
    QVERIFY(refused.error);
    m_errorTexts.append(QString::fromUtf8(refused.what()));

    m_logIntake->setRefusing(false);
    AppLogService::flush();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    QByteArray everything;
    for (const TestBackend::Request& request : LogUploads::requests(*m_logIntake))
        everything += request.body;
    for (const QJsonObject& entry : m_earlierRecords + AppLogService::Testing::pendingEntries())
        everything += QJsonDocument(entry).toJson();
    QVERIFY(everything.contains("GoogleWorkspaceSync")); // the refusals were logged
    everything += m_errorTexts.join(u'\n').toUtf8();
    QDirIterator defaults(m_home->configHome(), QDir::Files, QDirIterator::Subdirectories);
    while (defaults.hasNext()) {
        QFile file(defaults.next());
        if (file.open(QIODevice::ReadOnly))
            everything += file.readAll();
    }
    for (const QString& planted : {clientSecret, browserCode, accessToken, refreshToken, u"ya29.planted-access-2"_s})
        QVERIFY2(!everything.contains(planted.toUtf8()), qPrintable(planted));
}

QTEST_MAIN(TestWorkspaceAccounts)
#include "test_workspace_accounts.moc"
