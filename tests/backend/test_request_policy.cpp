#include "support/TempHome.h"

#include "TavikApp/Services/ApiService.h"
#include "TavikApp/Services/CommunityIdentity.h"
#include "TavikApp/Services/SecurityPolicy.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QNetworkRequest>
#include <QTest>

using namespace Qt::StringLiterals;

class TestRequestPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allowedBaseURL_data();
    void allowedBaseURL();
    void sanitizedHeaderValue_data();
    void sanitizedHeaderValue();
    void baseURLFromEnvironment_data();
    void baseURLFromEnvironment();
    void resolveEmail_data();
    void resolveEmail();
    void identityHeaders_data();
    void identityHeaders();
};

void TestRequestPolicy::allowedBaseURL_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("https any host") << u"https://api.example.com/api"_s << true;
    QTest::newRow("https upper case") << u"HTTPS://API.Example.COM/api"_s << true;
    QTest::newRow("https port and query") << u"https://api.example.com:8443/api?x=1"_s << true;
    QTest::newRow("https fragment") << u"https://api.example.com/api#top"_s << false;
    QTest::newRow("https empty fragment") << u"https://api.example.com/api#"_s << false;
    QTest::newRow("http localhost") << u"http://localhost/api"_s << true;
    QTest::newRow("http LocalHost port") << u"http://LocalHost:8080/api"_s << true;
    QTest::newRow("http 127.0.0.1") << u"http://127.0.0.1:5000/api"_s << true;
    QTest::newRow("http ::1") << u"http://[::1]:5000/api"_s << true;
    QTest::newRow("http localhost.") << u"http://localhost./api"_s << false;
    QTest::newRow("http 127.0.0.2") << u"http://127.0.0.2/api"_s << false;
    QTest::newRow("http local network") << u"http://192.168.1.10/api"_s << false;
    QTest::newRow("http named host") << u"http://api.example.com/api"_s << false;
    QTest::newRow("user") << u"https://user@api.example.com/api"_s << false;
    QTest::newRow("user and password") << u"https://user:pw@api.example.com/api"_s << false;
    QTest::newRow("empty user with password") << u"https://:pw@api.example.com/api"_s << false;
    QTest::newRow("empty user") << u"http://@localhost/api"_s << false;
    QTest::newRow("other scheme") << u"ftp://api.example.com/api"_s << false;
    QTest::newRow("no scheme") << u"api.example.com/api"_s << false;
    QTest::newRow("no host") << u"https:///api"_s << false;
}

void TestRequestPolicy::allowedBaseURL()
{
    QFETCH(QString, url);
    QTEST(SecurityPolicy::isAllowedAPIBaseURL(QUrl(url, QUrl::StrictMode)), "allowed");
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
    QTest::newRow("http localhost with port") << std::optional(u"http://localhost:5080/api"_s) << true;
    QTest::newRow("https") << std::optional(u"https://staging.example.com/api"_s) << true;
}

void TestRequestPolicy::baseURLFromEnvironment()
{
    QFETCH(std::optional<QString>, variable);
    QFETCH(bool, used);
    const QUrl chosen = ApiService::resolveBaseURL(variable);
    QCOMPARE(chosen, used ? QUrl(*variable) : ApiService::builtInBaseURL());
    QCOMPARE(ApiService::builtInBaseURL().scheme(), u"https"_s);
    QCOMPARE(ApiService::builtInBaseURL().path(), u"/api"_s);
}

void TestRequestPolicy::resolveEmail_data()
{
    QTest::addColumn<QStringList>("defaults"); // key, value, key, value, ...
    QTest::addColumn<QString>("email");

    const QString fallback = CommunityIdentity::fallbackEmail;
    QTest::newRow("fresh installation") << QStringList() << fallback;
    QTest::newRow("local mode keeps the stored address out")
        << QStringList{u"loginMode"_s, u"local"_s, u"loggedInEmail"_s, u"me@example.com"_s} << fallback;
    QTest::newRow("Google with capital G is local")
        << QStringList{u"loginMode"_s, u"Google"_s, u"loggedInEmail"_s, u"me@example.com"_s} << fallback;
    QTest::newRow("signed-in address trimmed")
        << QStringList{u"loginMode"_s, u"google"_s, u"loggedInEmail"_s, u"  me@example.com "_s} << u"me@example.com"_s;
    QTest::newRow("address without at sign, display name")
        << QStringList{u"loginMode"_s, u"google"_s, u"loggedInEmail"_s, u"me"_s, u"communityDisplayName"_s,
                       u"Blue Sky-Team"_s}
        << u"blue.sky.team@tavik-app.local"_s;
    QTest::newRow("hangul display name")
        << QStringList{u"loginMode"_s, u"google"_s, u"communityDisplayName"_s, u"김하늘"_s}
        << u"김하늘@tavik-app.local"_s;
    QTest::newRow("punctuation between words")
        << QStringList{u"loginMode"_s, u"google"_s, u"communityDisplayName"_s, u"  --Ann,,  Lee!! "_s}
        << u"ann.lee@tavik-app.local"_s;
    QTest::newRow("punctuation only display name")
        << QStringList{u"loginMode"_s, u"google"_s, u"communityDisplayName"_s, u"-- !!"_s} << fallback;
}

void TestRequestPolicy::resolveEmail()
{
    QFETCH(QStringList, defaults);
    TempHome home;
    for (qsizetype i = 0; i + 1 < defaults.size(); i += 2)
        UserDefaults::setString(defaults.at(i), defaults.at(i + 1));
    QTEST(CommunityIdentity::resolveEmail(), "email");
}

void TestRequestPolicy::identityHeaders_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QByteArrayList>("headers"); // name, value, ...

    const QByteArray fallback = CommunityIdentity::fallbackEmail.toUtf8();
    QTest::newRow("all three") << u"me@example.com"_s << u" key-1 "_s << u"tok"_s
                               << QByteArrayList{"X-User-Email", "me@example.com", "X-Api-Key", "key-1",
                                                 "Authorization", "Bearer tok"};
    QTest::newRow("none set") << u"me@example.com"_s << QString() << QString()
                              << QByteArrayList{"X-User-Email", "me@example.com"};
    QTest::newRow("blank key and token") << u"me@example.com"_s << u"   "_s << u"\t"_s
                                         << QByteArrayList{"X-User-Email", "me@example.com"};
    QTest::newRow("unusable e-mail falls back") << u"\u0001"_s << QString() << QString()
                                                << QByteArrayList{"X-User-Email", fallback};
    QTest::newRow("token too long") << u"me@example.com"_s << QString() << QString(2049, u't')
                                    << QByteArrayList{"X-User-Email", "me@example.com"};
}

void TestRequestPolicy::identityHeaders()
{
    QFETCH(QString, email);
    QFETCH(QString, apiKey);
    QFETCH(QString, token);
    QFETCH(QByteArrayList, headers);
    QNetworkRequest request(QUrl(u"https://api.example.com/api/app-logs"_s));
    ApiService::setIdentityHeaders(request, email, apiKey, token);
    QByteArrayList sent;
    for (const QByteArray& name : request.rawHeaderList())
        sent << name << request.rawHeader(name);
    QCOMPARE(sent, headers);
}

QTEST_GUILESS_MAIN(TestRequestPolicy)
#include "test_request_policy.moc"
