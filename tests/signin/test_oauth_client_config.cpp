#include "support/TempHome.h"

#include "TavikApp/Services/SignIn/GoogleOAuthClientFiles.h"
#include "TavikApp/Services/SignIn/GoogleSignInService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const char* const kVariables[] = {
    "TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID",     "GOOGLE_OAUTH_CLIENT_ID",     "GOOGLE_CLIENT_ID",
    "TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOOGLE_OAUTH_CLIENT_SECRET", "GOOGLE_CLIENT_SECRET",
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class TestOAuthClientConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void precedence_data();
    void precedence();
    void clientIdFile_data();
    void clientIdFile();
    void secretFromConfigFile_data();
    void secretFromConfigFile();
    void credentialsJson_data();
    void credentialsJson();
    void supportFolderMadeEvenWhenEnvironmentDecides();
    void noResourcesFolder();

private:
    QString resources() const { return m_systemData + u"/tavik-app"_s; }
    QString support() const { return m_home->dataHome() + u"/tavik-app"_s; }
    QString scratch(const QString& name) const { return m_home->path() + u'/' + name; }

    std::unique_ptr<TempHome> m_home;
    QString m_systemData;
    QByteArray m_savedDataDirs;
};

void TestOAuthClientConfig::init()
{
    m_home = std::make_unique<TempHome>();
    for (const char* name : kVariables)
        qunsetenv(name);
    m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
    m_systemData = m_home->path() + u"/system-data"_s;
    QDir().mkpath(m_systemData);
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home->path() + u"/no-such-folder:"_s + m_systemData));
}

void TestOAuthClientConfig::cleanup()
{
    for (const char* name : kVariables)
        qunsetenv(name);
    qunsetenv("CLIENT_SECRET");
    qputenv("XDG_DATA_DIRS", m_savedDataDirs);
    m_home.reset();
}

// Every source at once; each row takes one away (or blanks it) and names the winner.
void TestOAuthClientConfig::precedence_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QByteArray>("resourceConfig");
    QTest::addColumn<QByteArray>("supportConfig");
    QTest::addColumn<QByteArray>("resourceCredentials");
    QTest::addColumn<QByteArray>("supportCredentials");
    QTest::addColumn<QString>("builtIn");
    QTest::addColumn<QString>("clientId");     // empty: absent
    QTest::addColumn<QString>("clientSecret"); // empty: absent

    const QStringList allVariables = {
        u"TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID=env-1"_s,     u"GOOGLE_OAUTH_CLIENT_ID=env-2"_s,
        u"GOOGLE_CLIENT_ID=env-3"_s,                     u"TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET=secret-1"_s,
        u"GOOGLE_OAUTH_CLIENT_SECRET=secret-2"_s,        u"GOOGLE_CLIENT_SECRET=secret-3"_s,
    };
    const QByteArray resourceConfig = "CLIENT_ID=res-id\nCLIENT_SECRET=res-secret\n";
    const QByteArray supportConfig = "CLIENT_ID=sup-id\nCLIENT_SECRET=sup-secret\n";
    const QByteArray resourceJson = R"({"installed":{"client_id":"x","client_secret":"res-json"}})";
    const QByteArray supportJson = R"({"web":{"client_secret":"sup-json"}})";
    auto row = [&](const char* name, const QStringList& environment, const QByteArray& rc, const QByteArray& sc,
                   const QByteArray& rj, const QByteArray& sj, const QString& builtIn, const QString& id,
                   const QString& secret) {
        QTest::newRow(name) << environment << rc << sc << rj << sj << builtIn << id << secret;
    };
    const QString builtIn = u"built-in-id"_s;
    row("first variables win", allVariables, resourceConfig, supportConfig, resourceJson, supportJson, builtIn,
        u"env-1"_s, u"secret-1"_s);
    row("second variables", allVariables.mid(1, 2) + allVariables.mid(4), resourceConfig, supportConfig,
        resourceJson, supportJson, builtIn, u"env-2"_s, u"secret-2"_s);
    row("third variables", {allVariables.at(2), allVariables.at(5)}, resourceConfig, supportConfig, resourceJson,
        supportJson, builtIn, u"env-3"_s, u"secret-3"_s);
    row("blank variables pass on, spaces trimmed",
        {u"TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID=   "_s, u"GOOGLE_CLIENT_ID=  spaced-id \t"_s,
         u"TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET= "_s},
        resourceConfig, supportConfig, resourceJson, supportJson, builtIn, u"spaced-id"_s, u"res-secret"_s);
    row("resource config file", {}, resourceConfig, supportConfig, resourceJson, supportJson, builtIn, u"res-id"_s,
        u"res-secret"_s);
    row("support config file", {}, {}, supportConfig, resourceJson, supportJson, builtIn, u"sup-id"_s,
        u"sup-secret"_s);
    row("empty resource value passes on to the support file", {}, "CLIENT_ID=\nCLIENT_ID=never-read\n",
        supportConfig, resourceJson, supportJson, builtIn, u"sup-id"_s, u"sup-secret"_s);
    row("resource credentials download", {}, {}, "CLIENT_ID=sup-id\n", resourceJson, supportJson, builtIn,
        u"sup-id"_s, u"res-json"_s);
    row("support credentials download", {}, {}, {}, {}, supportJson, builtIn, u"built-in-id"_s, u"sup-json"_s);
    row("nothing but the built-in identifier", {}, {}, {}, {}, {}, builtIn, u"built-in-id"_s, QString());
    row("nothing at all", {}, {}, {}, {}, {}, QString(), QString(), QString());
    row("a secret variable is no CLIENT_SECRET", {u"CLIENT_SECRET=nope"_s}, {}, {}, {}, {}, QString(), QString(),
        QString());
}

void TestOAuthClientConfig::precedence()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, resourceConfig);
    QFETCH(QByteArray, supportConfig);
    QFETCH(QByteArray, resourceCredentials);
    QFETCH(QByteArray, supportCredentials);
    QFETCH(QString, builtIn);
    QFETCH(QString, clientId);
    QFETCH(QString, clientSecret);

    for (const QString& assignment : environment) {
        const qsizetype eq = assignment.indexOf(u'=');
        qputenv(assignment.left(eq).toLatin1().constData(), assignment.mid(eq + 1).toUtf8());
    }
    const auto put = [](const QString& path, const QByteArray& bytes) {
        if (!bytes.isNull())
            writeFile(path, bytes);
    };
    put(resources() + u"/google-oauth-config.txt"_s, resourceConfig);
    put(support() + u"/google-oauth-config.txt"_s, supportConfig);
    put(resources() + u"/google-oauth-credentials.json"_s, resourceCredentials);
    put(support() + u"/google-oauth-credentials.json"_s, supportCredentials);
    QDir().mkpath(resources());

    QCOMPARE(GoogleOAuthClientFiles::resolveClientId(builtIn).value_or(QString()), clientId);
    QCOMPARE(GoogleOAuthClientFiles::resolveClientSecret().value_or(QString()), clientSecret);
}

void TestOAuthClientConfig::clientIdFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("clientId"); // "<absent>" for none

    QTest::newRow("comment, secret, spaced identifier")
        << QByteArray("# written by hand\nCLIENT_SECRET=s\n  CLIENT_ID=  my-id  \n") << u"my-id"_s;
    QTest::newRow("bare identifier before a key line") << QByteArray("bare-id\nCLIENT_ID=keyed\n") << u"bare-id"_s;
    QTest::newRow("space before the equals sign is no key")
        << QByteArray("CLIENT_ID = spaced\nCLIENT_ID=after\n") << u"after"_s;
    QTest::newRow("lower-case key is no key") << QByteArray("client_id=lower\n") << u"<absent>"_s;
    QTest::newRow("quotes stay") << QByteArray("CLIENT_ID=\"quoted\"\n") << u"\"quoted\""_s;
    QTest::newRow("hash after the value stays") << QByteArray("CLIENT_ID=id # note\n") << u"id # note"_s;
    QTest::newRow("equals inside the value stays") << QByteArray("CLIENT_ID=a=b\n") << u"a=b"_s;
    QTest::newRow("indented comment") << QByteArray("   # CLIENT_ID=no\nCLIENT_ID=yes\n") << u"yes"_s;
    QTest::newRow("carriage returns and line feeds")
        << QByteArray("# c\r\nCLIENT_SECRET=s\r\nCLIENT_ID=crlf\r\n") << u"crlf"_s;
    QTest::newRow("carriage returns alone") << QByteArray("# c\rCLIENT_ID=cr\r") << u"cr"_s;
    QTest::newRow("Unicode line separator") << QByteArray("# c\xE2\x80\xA8" "CLIENT_ID=ls") << u"ls"_s;
    QTest::newRow("first key line decides, even empty") << QByteArray("CLIENT_ID=\nCLIENT_ID=later\n") << QString();
    QTest::newRow("other keys only") << QByteArray("CLIENT_SECRET=s\nOTHER=x\n") << u"<absent>"_s;
    QTest::newRow("not UTF-8") << QByteArray("CLIENT_ID=\xFF\xFE\n") << u"<absent>"_s;
    QTest::newRow("empty file") << QByteArray("") << u"<absent>"_s;
}

void TestOAuthClientConfig::clientIdFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, clientId);
    const QString path = scratch(u"config.txt"_s);
    writeFile(path, text);
    QCOMPARE(GoogleOAuthClientFiles::readClientIdFile(path).value_or(u"<absent>"_s), clientId);
}

void TestOAuthClientConfig::secretFromConfigFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("secret");

    QTest::newRow("after the identifier") << QByteArray("CLIENT_ID=i\nCLIENT_SECRET= s3cr=t \n") << u"s3cr=t"_s;
    QTest::newRow("bare lines count for nothing") << QByteArray("bare\nCLIENT_SECRET=s\n") << u"s"_s;
    QTest::newRow("empty value") << QByteArray("CLIENT_SECRET=\nCLIENT_SECRET=later\n") << QString();
    QTest::newRow("none") << QByteArray("CLIENT_ID=i\n") << u"<absent>"_s;
}

void TestOAuthClientConfig::secretFromConfigFile()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, secret);
    const QString path = scratch(u"config.txt"_s);
    writeFile(path, text);
    QCOMPARE(GoogleOAuthClientFiles::readConfigValueFile(path, u"CLIENT_SECRET"_s).value_or(u"<absent>"_s), secret);
}

void TestOAuthClientConfig::credentialsJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("secret");

    QTest::newRow("installed") << QByteArray(R"({"installed":{"client_secret":" s1 "}})") << u"s1"_s;
    QTest::newRow("web") << QByteArray(R"({"web":{"client_secret":"s2"}})") << u"s2"_s;
    QTest::newRow("installed without a secret does not fall back to web")
        << QByteArray(R"({"installed":{"client_id":"x"},"web":{"client_secret":"s3"}})") << u"<absent>"_s;
    QTest::newRow("installed as text, web used")
        << QByteArray(R"({"installed":"text","web":{"client_secret":"s4"}})") << u"s4"_s;
    QTest::newRow("secret not a string") << QByteArray(R"({"installed":{"client_secret":5}})") << u"<absent>"_s;
    QTest::newRow("blank secret") << QByteArray(R"({"installed":{"client_secret":"  "}})") << u"<absent>"_s;
    QTest::newRow("top level an array") << QByteArray(R"([{"installed":{"client_secret":"s"}}])") << u"<absent>"_s;
    QTest::newRow("not JSON") << QByteArray("client_secret=s") << u"<absent>"_s;
}

void TestOAuthClientConfig::credentialsJson()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, secret);
    const QString path = scratch(u"credentials.json"_s);
    writeFile(path, json);
    QCOMPARE(GoogleOAuthClientFiles::readClientSecretFromCredentialsJson(path).value_or(u"<absent>"_s), secret);
    QVERIFY(!GoogleOAuthClientFiles::readClientSecretFromCredentialsJson(scratch(u"missing.json"_s)));
}

void TestOAuthClientConfig::supportFolderMadeEvenWhenEnvironmentDecides()
{
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "from-env");
    QVERIFY(!QFileInfo::exists(support()));
    QCOMPARE(GoogleSignInService::clientId(), u"from-env"_s);
    QVERIFY(GoogleSignInService::isConfigured());
    QVERIFY(QFileInfo(support()).isDir());
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(support()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);
}

void TestOAuthClientConfig::noResourcesFolder()
{
    // A system data folder without "tavik-app", and the user's own data
    // folder (the support folder) is never taken for the resources.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_systemData + u':' + m_home->dataHome()));
    writeFile(support() + u"/google-oauth-config.txt"_s, "CLIENT_ID=sup\n");
    QVERIFY(!GoogleOAuthClientFiles::resourcesFolder());
    QCOMPARE(GoogleOAuthClientFiles::resolveClientId(QString()), u"sup"_s);
}

QTEST_GUILESS_MAIN(TestOAuthClientConfig)
#include "test_oauth_client_config.moc"
