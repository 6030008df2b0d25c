#include "support/TempHome.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Utils/UserDefaults.h"

#include "TavikAppCore/Support/UuidText.h"

#include <QNetworkRequest>
#include <QProcessEnvironment>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

using IdentityAction = std::function<void()>;
Q_DECLARE_METATYPE(IdentityAction)

class TestRequestPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void policyChecks_data();
    void policyChecks();
    void sanitizedHeaderValue_data();
    void sanitizedHeaderValue();
    void baseURLFromEnvironment_data();
    void baseURLFromEnvironment();
    void environmentTokens_data();
    void environmentTokens();
    void identity_data();
    void identity();
    void identityHeaders_data();
    void identityHeaders();
};

void TestRequestPolicy::policyChecks_data()
{
    QTest::addColumn<QString>("check"); // api, ws, update, path
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allowed");

    // One row maker per check: api("name", text, allowed).
    const auto rowsOf = [](const QString& check) {
        return [check](const char* name, const QString& text, bool allowed) {
            QTest::newRow(name) << check << text << allowed;
        };
    };
    const auto api = rowsOf(u"api"_s);
    api("https any host", u"https://api.example.com/api"_s, true);
    api("https upper case", u"HTTPS://API.Example.COM/api"_s, true);
    api("https port and query", u"https://api.example.com:8443/api?x=1"_s, true);
    api("https fragment", u"https://api.example.com/api#top"_s, false);
    api("https empty fragment", u"https://api.example.com/api#"_s, false);
    api("http localhost", u"http://localhost/api"_s, true);
    api("http LocalHost port", u"http://LocalHost:8080/api"_s, true);
    api("http 127.0.0.1", u"http://127.0.0.1:5000/api"_s, true);
    api("http ::1", u"http://[::1]:5000/api"_s, true);
    api("http localhost.", u"http://localhost./api"_s, false);
    api("http 127.0.0.2", u"http://127.0.0.2/api"_s, false);
    api("http local network", u"http://192.168.1.10/api"_s, false);
    api("http named host", u"http://api.example.com/api"_s, false);
    api("user", u"https://user@api.example.com/api"_s, false);
    api("user and password", u"https://user:pw@api.example.com/api"_s, false);
    api("empty user with password", u"https://:pw@api.example.com/api"_s, false);
    api("empty user", u"http://@localhost/api"_s, false);
    api("other scheme", u"ftp://api.example.com/api"_s, false);
    api("no scheme", u"api.example.com/api"_s, false);
    api("no host", u"https:///api"_s, false);

    const auto ws = rowsOf(u"ws"_s);
    ws("wss any host", u"wss://chat.example.com/hubs/chat?id=1"_s, true);
    ws("ws loopback", u"ws://127.0.0.1:5000/hubs/chat"_s, true);
    ws("ws [::1]", u"ws://[::1]/hubs/chat"_s, true);
    ws("ws named host", u"ws://chat.example.com/hubs/chat"_s, false);
    ws("https is no websocket", u"https://chat.example.com/hubs/chat"_s, false);
    ws("http is no websocket", u"http://localhost/hubs/chat"_s, false);
    ws("wss with user", u"wss://me@chat.example.com/hubs/chat"_s, false);
    ws("wss with fragment", u"wss://chat.example.com/hubs/chat#x"_s, false);

    const auto update = rowsOf(u"update"_s);
    update("zip on the trusted host", u"https://tavik-app.com/releases/tavik-app-0.2.0.zip"_s, true);
    update("ZIP in capitals", u"https://TAVIK-APP.com/releases/TAVIK.ZIP"_s, true);
    update("dmg with a query", u"https://tavik-app.com/releases/tavik.dmg?sig=1"_s, true);
    update("subdomain", u"https://www.tavik-app.com/releases/tavik.zip"_s, false);
    update("trailing dot", u"https://tavik-app.com./releases/tavik.zip"_s, false);
    update("plain http", u"http://tavik-app.com/releases/tavik.zip"_s, false);
    update("other extension", u"https://tavik-app.com/releases/tavik.exe"_s, false);
    update("zip followed by letters", u"https://tavik-app.com/releases/tavik.zipx"_s, false);
    update("fragment", u"https://tavik-app.com/releases/tavik.zip#x"_s, false);
    update("credentials", u"https://u:p@tavik-app.com/releases/tavik.zip"_s, false);

    const auto path = rowsOf(u"path"_s);
    path("plain path", u"tasks"_s, true);
    path("one leading slash", u"/tasks"_s, true);
    path("blanks around", u"  tasks \n"_s, true);
    path("query", u"board/posts?take=30&skip=0"_s, true);
    path("dots pass", u"tasks/../x"_s, true);
    path("empty", QString(), false);
    path("blanks only", u" \t "_s, false);
    path("begins with //", u"//evil.example/api"_s, false);
    path("contains ://", u"tasks/http://evil.example"_s, false);
    path("tab inside", u"ta\tsks"_s, false);
    path("U+200D inside", u"ta\u200dsks"_s, false);
}

void TestRequestPolicy::policyChecks()
{
    QFETCH(QString, check);
    QFETCH(QString, text);
    const QUrl url(text, QUrl::StrictMode);
    bool allowed = false;
    if (check == u"api")
        allowed = SecurityPolicy::isAllowedAPIBaseURL(url);
    else if (check == u"ws")
        allowed = SecurityPolicy::isAllowedWebSocketURL(url);
    else if (check == u"update")
        allowed = SecurityPolicy::isTrustedUpdateURL(url);
    else
        allowed = SecurityPolicy::isSafeRelativeAPIPath(text);
    QTEST(allowed, "allowed");
}

void TestRequestPolicy::sanitizedHeaderValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("result");

    const QString hangul = u"가"_s; // three bytes of UTF-8
    QTest::newRow("blanks around") << u"  a@b.c \n"_s << u"F"_s << u"a@b.c"_s;
    QTest::newRow("white space only") << u" \t\u00a0\u2028"_s << u"F"_s << u"F"_s;
    QTest::newRow("controls only") << u"\u0001\u200d\ufeff"_s << u"F"_s << u"F"_s;
    QTest::newRow("controls removed inside") << u"to\u0000k\u00adén\u200d"_s << QString() << u"tokén"_s;
    QTest::newRow("blank beside a removed control stays") << u"\u0007 a"_s << QString() << u" a"_s;
    QTest::newRow("2048 bytes") << QString(2048, u'x') << u"F"_s << QString(2048, u'x');
    QTest::newRow("2049 bytes") << QString(2049, u'x') << u"F"_s << u"F"_s;
    QTest::newRow("700 hangul") << hangul.repeated(700) << u"F"_s << u"F"_s;
    QTest::newRow("default fallback") << u"   "_s << QString() << QString();
    QTest::newRow("fallback as given") << QString() << u" F "_s << u" F "_s;
}

void TestRequestPolicy::sanitizedHeaderValue()
{
    QFETCH(QString, value);
    QFETCH(QString, fallback);
    QTEST(SecurityPolicy::sanitizedHTTPHeaderValue(value, fallback), "result");
}

void TestRequestPolicy::baseURLFromEnvironment_data()
{
    QTest::addColumn<std::optional<QString>>("variable");
    QTest::addColumn<bool>("used");

    QTest::newRow("unset") << std::optional<QString>() << false;
    QTest::newRow("not a URL") << std::optional(u"not a url"_s) << false;
    QTest::newRow("leading blank") << std::optional(u" https://api.example.com/api"_s) << false;
    QTest::newRow("http named host") << std::optional(u"http://api.example.com/api"_s) << false;
    QTest::newRow("user name") << std::optional(u"https://me@api.example.com/api"_s) << false;
    QTest::newRow("fragment") << std::optional(u"https://api.example.com/api#x"_s) << false;
    // The join would put every path into the query ("…/api?x=1/tasks").
    QTest::newRow("query") << std::optional(u"https://api.example.com/api?x=1"_s) << false;
    QTest::newRow("empty query") << std::optional(u"http://127.0.0.1:5000/api?"_s) << false;
    QTest::newRow("http localhost with port") << std::optional(u"http://localhost:5080/api"_s) << true;
    QTest::newRow("https") << std::optional(u"https://staging.example.com/api"_s) << true;
}

void TestRequestPolicy::baseURLFromEnvironment()
{
    QFETCH(std::optional<QString>, variable);
    QFETCH(bool, used);
    const QUrl chosen = BackendEndpoint::resolveBaseURL(variable);
    QCOMPARE(chosen, used ? QUrl(*variable) : BackendEndpoint::builtInBaseURL());
    QCOMPARE(BackendEndpoint::builtInBaseURL().scheme(), u"https"_s);
    QCOMPARE(BackendEndpoint::builtInBaseURL().path(), u"/api"_s);
}

void TestRequestPolicy::environmentTokens_data()
{
    QTest::addColumn<QStringList>("variables"); // name, value, ...
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("token");

    QTest::newRow("nothing set") << QStringList() << QString() << QString();
    QTest::newRow("key untrimmed") << QStringList{u"TAVIK_APP_API_KEY"_s, u" k-1 "_s} << u" k-1 "_s << QString();
    QTest::newRow("Google token first")
        << QStringList{u"TAVIK_APP_GOOGLE_ID_TOKEN"_s, u"g"_s, u"TAVIK_APP_SUPABASE_ACCESS_TOKEN"_s, u"s"_s,
                       u"TAVIK_APP_ACCESS_TOKEN"_s, u"a"_s}
        << QString() << u"g"_s;
    QTest::newRow("Google token set empty wins")
        << QStringList{u"TAVIK_APP_GOOGLE_ID_TOKEN"_s, QString(), u"TAVIK_APP_ACCESS_TOKEN"_s, u"a"_s} << QString()
        << QString();
    QTest::newRow("then the Supabase token")
        << QStringList{u"TAVIK_APP_SUPABASE_ACCESS_TOKEN"_s, u"s"_s, u"TAVIK_APP_ACCESS_TOKEN"_s, u"a"_s} << QString()
        << u"s"_s;
    QTest::newRow("then the access token") << QStringList{u"TAVIK_APP_ACCESS_TOKEN"_s, u"a"_s} << QString() << u"a"_s;
}

void TestRequestPolicy::environmentTokens()
{
    QFETCH(QStringList, variables);
    QProcessEnvironment environment;
    for (qsizetype i = 0; i + 1 < variables.size(); i += 2)
        environment.insert(variables.at(i), variables.at(i + 1));
    const auto tokens = ApiService::TokenSource::fromEnvironment(environment);
    QTEST(tokens.apiKey, "apiKey");
    QTEST(tokens.environmentToken, "token");
    QVERIFY(!tokens.sessionToken);
}

void TestRequestPolicy::identity_data()
{
    QTest::addColumn<QStringList>("defaults"); // key, value, ... stored first
    QTest::addColumn<IdentityAction>("action"); // then run, when set
    QTest::addColumn<QString>("email");         // resolveEmail()
    QTest::addColumn<QString>("label");         // accountLabel()
    QTest::addColumn<QString>("profileId");     // myProfileId(), empty when absent
    QTest::addColumn<QString>("nickname");      // myNickname(), "-" when absent
    QTest::addColumn<QStringList>("stored");    // "key=value", or "key" for a removed entry

    const QString fallback = CommunityIdentity::fallbackEmail;
    const QString local = u"로그인 필요"_s;
    const IdentityAction none;
    const QString profile = u"4E5F6A7B-8C9D-4E0F-A1B2-C3D4E5F6A7B8"_s;
    const QStringList google = {u"loginMode"_s, u"google"_s};
    const QStringList signedIn = {u"loginMode"_s, u"google"_s, u"loggedInEmail"_s, u"me@example.com"_s,
                                  u"communityDisplayName"_s, u"Me"_s, u"communityProfileId"_s, profile,
                                  u"communityNickname"_s, u"하늘"_s};

    QTest::newRow("fresh installation") << QStringList() << none << fallback << local << QString() << u"-"_s
                                        << QStringList();
    QTest::newRow("local mode keeps the stored address out")
        << QStringList{u"loginMode"_s, u"local"_s, u"loggedInEmail"_s, u"me@example.com"_s} << none << fallback << local
        << QString() << u"-"_s << QStringList();
    QTest::newRow("Google with capital G is local")
        << QStringList{u"loginMode"_s, u"Google"_s, u"loggedInEmail"_s, u"me@example.com"_s} << none << fallback
        << local << QString() << u"-"_s << QStringList();
    QTest::newRow("signed-in address trimmed")
        << (google + QStringList{u"loggedInEmail"_s, u"  me@example.com "_s}) << none << u"me@example.com"_s
        << u"me@example.com"_s << QString() << u"-"_s << QStringList();
    QTest::newRow("address without at sign, display name")
        << (google + QStringList{u"loggedInEmail"_s, u"me"_s, u"communityDisplayName"_s, u"Blue Sky-Team"_s}) << none
        << u"blue.sky.team@tavik-app.local"_s << u"blue.sky.team@tavik-app.local"_s << QString() << u"-"_s
        << QStringList();
    QTest::newRow("hangul display name") << (google + QStringList{u"communityDisplayName"_s, u"김하늘"_s}) << none
                                         << u"김하늘@tavik-app.local"_s << u"김하늘@tavik-app.local"_s << QString()
                                         << u"-"_s << QStringList();
    QTest::newRow("greek display name ends its words in final sigma")
        << (google + QStringList{u"communityDisplayName"_s, u"ΟΔΟΣ ΣΟΦΙΑΣ"_s}) << none
        << u"οδος.σοφιας@tavik-app.local"_s << u"οδος.σοφιας@tavik-app.local"_s << QString() << u"-"_s
        << QStringList();
    QTest::newRow("punctuation between words")
        << (google + QStringList{u"communityDisplayName"_s, u"  --Ann,,  Lee!! "_s}) << none
        << u"ann.lee@tavik-app.local"_s << u"ann.lee@tavik-app.local"_s << QString() << u"-"_s << QStringList();
    QTest::newRow("punctuation only display name")
        << (google + QStringList{u"communityDisplayName"_s, u"-- !!"_s}) << none << fallback << fallback << QString()
        << u"-"_s << QStringList();
    QTest::newRow("stored profile read, lower case too")
        << QStringList{u"communityProfileId"_s, profile.toLower(), u"communityNickname"_s, u"하늘"_s} << none
        << fallback << local << profile << u"하늘"_s << QStringList();
    QTest::newRow("profile identifier that is no UUID")
        << QStringList{u"communityProfileId"_s, u"not-a-uuid"_s} << none << fallback << local << QString() << u"-"_s
        << QStringList();

    QTest::newRow("startGoogle") << (signedIn + QStringList{u"loginMode"_s, u"local"_s})
                                 << IdentityAction([] { CommunityIdentity::startGoogle(u" new@example.com "_s, u"  Sky  "_s); })
                                 << u"new@example.com"_s << u"new@example.com"_s << QString() << u"-"_s
                                 << QStringList{u"loginMode=google"_s, u"loggedInEmail= new@example.com "_s,
                                                u"communityDisplayName=Sky"_s, u"communityProfileId"_s,
                                                u"communityNickname"_s};
    QTest::newRow("startGoogle with a blank name") << signedIn
                                                   << IdentityAction([] { CommunityIdentity::startGoogle(u"a@b.c"_s, u"  "_s); })
                                                   << u"a@b.c"_s << u"a@b.c"_s << QString() << u"-"_s
                                                   << QStringList{u"communityDisplayName"_s};
    QTest::newRow("reset keeps the display name") << signedIn << IdentityAction([] { CommunityIdentity::reset(); })
                                                  << fallback << local << QString() << u"-"_s
                                                  << QStringList{u"loginMode=local"_s, u"loggedInEmail"_s,
                                                                 u"communityDisplayName=Me"_s, u"communityProfileId"_s,
                                                                 u"communityNickname"_s};
    QTest::newRow("setDisplayName trims, blank removes")
        << google << IdentityAction([] { CommunityIdentity::setDisplayName(u"  Blue Sky "_s); }) << u"blue.sky@tavik-app.local"_s
        << u"blue.sky@tavik-app.local"_s << QString() << u"-"_s << QStringList{u"communityDisplayName=Blue Sky"_s};
    QTest::newRow("setProfile stores each part")
        << google
        << IdentityAction([profile] {
               CommunityIdentity::setProfile(UuidText::parse(profile.toLower()), u" 하늘 "_s, u" me@example.com "_s);
           })
        << u"me@example.com"_s << u"me@example.com"_s << profile << u"하늘"_s
        << QStringList{u"communityProfileId="_s + profile, u"communityNickname=하늘"_s, u"loggedInEmail=me@example.com"_s};
    QTest::newRow("setProfile with nothing keeps the e-mail")
        << signedIn << IdentityAction([] { CommunityIdentity::setProfile(std::nullopt, u"  "_s, std::nullopt); })
        << u"me@example.com"_s << u"me@example.com"_s << QString() << u"-"_s
        << QStringList{u"communityProfileId"_s, u"communityNickname"_s, u"loggedInEmail=me@example.com"_s};
    QTest::newRow("setProfile with an address without at sign")
        << signedIn << IdentityAction([profile] { CommunityIdentity::setProfile(UuidText::parse(profile), u"바다"_s, u"nobody"_s); })
        << u"me@example.com"_s << u"me@example.com"_s << profile << u"바다"_s
        << QStringList{u"loggedInEmail=me@example.com"_s};
}

void TestRequestPolicy::identity()
{
    QFETCH(QStringList, defaults);
    QFETCH(IdentityAction, action);
    QFETCH(QString, profileId);
    QFETCH(QString, nickname);
    QFETCH(QStringList, stored);
    TempHome home;
    for (qsizetype i = 0; i + 1 < defaults.size(); i += 2)
        UserDefaults::setString(defaults.at(i), defaults.at(i + 1));
    if (action)
        action();
    QTEST(CommunityIdentity::resolveEmail(), "email");
    QTEST(CommunityIdentity::accountLabel(), "label");
    const auto id = CommunityIdentity::myProfileId();
    QCOMPARE(id ? UuidText::format(*id) : QString(), profileId);
    QCOMPARE(CommunityIdentity::myNickname().value_or(u"-"_s), nickname);
    for (const QString& entry : stored) {
        const qsizetype equals = entry.indexOf(u'=');
        const QString key = equals < 0 ? entry : entry.left(equals);
        const std::optional<QString> expected = equals < 0 ? std::nullopt : std::optional(entry.mid(equals + 1));
        QCOMPARE(UserDefaults::string(key), expected);
    }
}

void TestRequestPolicy::identityHeaders_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("sessionToken");
    QTest::addColumn<QString>("environmentToken");
    QTest::addColumn<QByteArrayList>("headers"); // name, value, ...

    const QByteArray fallback = CommunityIdentity::fallbackEmail.toUtf8();
    QTest::newRow("all three") << u"me@example.com"_s << u" key-1 "_s << u"tok"_s << u"env"_s
                               << QByteArrayList{"X-User-Email", "me@example.com", "X-Api-Key", "key-1",
                                                 "Authorization", "Bearer tok"};
    QTest::newRow("none set") << u"me@example.com"_s << QString() << QString() << QString()
                              << QByteArrayList{"X-User-Email", "me@example.com"};
    QTest::newRow("blank key and tokens") << u"me@example.com"_s << u"   "_s << u"\t"_s << u" "_s
                                          << QByteArrayList{"X-User-Email", "me@example.com"};
    QTest::newRow("no session: the environment's token") << u"me@example.com"_s << QString() << u"  "_s << u"env"_s
                                                         << QByteArrayList{"X-User-Email", "me@example.com",
                                                                           "Authorization", "Bearer env"};
    QTest::newRow("unusable e-mail falls back") << u"\u0001"_s << QString() << QString() << QString()
                                                << QByteArrayList{"X-User-Email", fallback};
    QTest::newRow("token too long") << u"me@example.com"_s << QString() << QString(2049, u't') << QString()
                                    << QByteArrayList{"X-User-Email", "me@example.com"};
}

void TestRequestPolicy::identityHeaders()
{
    QFETCH(QString, email);
    QFETCH(QString, apiKey);
    QFETCH(QString, sessionToken);
    QFETCH(QString, environmentToken);
    QFETCH(QByteArrayList, headers);
    QNetworkRequest request(QUrl(u"https://api.example.com/api/app-logs"_s));
    BackendEndpoint::setIdentityHeaders(request, email, apiKey,
                                        BackendEndpoint::bearerToken(sessionToken, environmentToken));
    QByteArrayList sent;
    for (const QByteArray& name : request.rawHeaderList())
        sent << name << request.rawHeader(name);
    QCOMPARE(sent, headers);
}

QTEST_GUILESS_MAIN(TestRequestPolicy)
#include "test_request_policy.moc"
