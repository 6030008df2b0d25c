// The Workspace accounts' OAuth client settings: what the settings screen
// writes to "google-oauth-config.txt" and what it reads back.
#include "support/TempHome.h"

#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const char* const kVariables[] = {
    "TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID",     "GOOGLE_OAUTH_CLIENT_ID",     "GOOGLE_CLIENT_ID",
    "TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOOGLE_OAUTH_CLIENT_SECRET", "GOOGLE_CLIENT_SECRET",
};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

int modeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

using Service = GoogleWorkspaceSyncService;

} // namespace

class TestWorkspaceClientSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void writer_data();
    void writer();
    void refusesControlCharacters_data();
    void refusesControlCharacters();
    void failedWriteKeepsTheOldFile();
    void valuesInForceAfterASave_data();
    void valuesInForceAfterASave();

private:
    QString support() const { return m_home->dataHome() + u"/tavik-app"_s; }
    QString configFile() const { return support() + u"/google-oauth-config.txt"_s; }
    QString resources() const { return m_home->path() + u"/system-data/tavik-app"_s; }

    std::unique_ptr<TempHome> m_home;
    QByteArray m_savedDataDirs;
};

void TestWorkspaceClientSettings::init()
{
    m_home = std::make_unique<TempHome>();
    for (const char* name : kVariables)
        qunsetenv(name);
    m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
    QDir().mkpath(resources());
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_home->path() + u"/system-data"_s));
}

void TestWorkspaceClientSettings::cleanup()
{
    for (const char* name : kVariables)
        qunsetenv(name);
    qputenv("XDG_DATA_DIRS", m_savedDataDirs);
    m_home.reset();
}

void TestWorkspaceClientSettings::writer_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("clientSecret");
    QTest::addColumn<QByteArray>("after"); // null: no file

    const QByteArray old = "# mine\nCLIENT_ID=old\nCLIENT_SECRET=old-secret\nEXTRA=1\n";
    QTest::newRow("identifier alone, trimmed")
        << old << u"  id-1.apps \t"_s << u" \n"_s << QByteArray("CLIENT_ID=id-1.apps\n");
    QTest::newRow("both") << QByteArray() << u"id-2"_s << u"GOCSPX-s=2"_s
                          << QByteArray("CLIENT_ID=id-2\nCLIENT_SECRET=GOCSPX-s=2\n");
    QTest::newRow("secret alone") << old << QString() << u"\"quoted\""_s << QByteArray("CLIENT_SECRET=\"quoted\"\n");
    QTest::newRow("both empty delete the file") << old << u"  "_s << QString() << QByteArray();
    QTest::newRow("both empty without a file") << QByteArray() << QString() << QString() << QByteArray();
}

void TestWorkspaceClientSettings::writer()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, clientId);
    QFETCH(QString, clientSecret);
    QFETCH(QByteArray, after);
    if (!before.isNull()) {
        writeFile(configFile(), before);
        QFile::setPermissions(configFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    Service::saveOAuthCredentials(clientId, clientSecret);
    QCOMPARE(QFileInfo::exists(configFile()), !after.isNull());
    QCOMPARE(readFile(configFile()), after);
    if (!after.isNull())
        QCOMPARE(modeOf(configFile()), 0600);
    QCOMPARE(modeOf(support()), 0700);
    // No temporary file is left beside it.
    QCOMPARE(QDir(support()).entryList(QDir::Files | QDir::Hidden).size(), after.isNull() ? 0 : 1);
}

void TestWorkspaceClientSettings::refusesControlCharacters_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("clientSecret");

    QTest::newRow("a line feed adds a key line") << u"id\nCLIENT_SECRET=forged"_s << u"s"_s;
    QTest::newRow("a carriage return") << u"id"_s << u"s\rCLIENT_ID=x"_s;
    QTest::newRow("a tab inside") << u"i\td"_s << QString();
    QTest::newRow("a Unicode line separator") << u"id\u2028x"_s << QString();
}

void TestWorkspaceClientSettings::refusesControlCharacters()
{
    QFETCH(QString, clientId);
    QFETCH(QString, clientSecret);
    const QByteArray old = "CLIENT_ID=old\n";
    writeFile(configFile(), old);
    try {
        Service::saveOAuthCredentials(clientId, clientSecret);
        QFAIL("accepted");
    } catch (const GoogleWorkspaceSettingsError& error) {
        QCOMPARE(error.kind(), GoogleWorkspaceSettingsError::Kind::invalidValue);
        QCOMPARE(error.description(), u"Client ID와 Client Secret에는 줄바꿈이나 제어 문자를 넣을 수 없습니다."_s);
    }
    QCOMPARE(readFile(configFile()), old);
}

void TestWorkspaceClientSettings::failedWriteKeepsTheOldFile()
{
    const QByteArray old = "CLIENT_ID=old\n";
    writeFile(configFile(), old);
    // A file-size limit fails the write itself, also for root (CI), where
    // folder permissions would not.
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool thrown = false;
    try {
        Service::saveOAuthCredentials(u"a-client-identifier-longer-than-the-limit"_s, u"secret"_s);
    } catch (const GoogleWorkspaceSettingsError& error) {
        thrown = error.kind() == GoogleWorkspaceSettingsError::Kind::writeFailed
            && error.description().startsWith(u"google-oauth-config.txt 파일을 저장하지 못했습니다: "_s);
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(thrown);
    QCOMPARE(readFile(configFile()), old);
    QCOMPARE(QDir(support()).entryList(QDir::Files | QDir::Hidden), QStringList{u"google-oauth-config.txt"_s});
}

void TestWorkspaceClientSettings::valuesInForceAfterASave_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QByteArray>("resourceConfig");
    QTest::addColumn<QString>("shownId");
    QTest::addColumn<QString>("shownSecret");

    QTest::newRow("the saved values") << QStringList() << QByteArray() << u"saved-id"_s << u"saved-secret"_s;
    QTest::newRow("the environment wins")
        << QStringList{u"GOOGLE_CLIENT_ID=env-id"_s, u"GOOGLE_OAUTH_CLIENT_SECRET=env-secret"_s} << QByteArray()
        << u"env-id"_s << u"env-secret"_s;
    QTest::newRow("a resource file wins over the support folder")
        << QStringList() << QByteArray("CLIENT_ID=res-id\n") << u"res-id"_s << u"saved-secret"_s;
}

void TestWorkspaceClientSettings::valuesInForceAfterASave()
{
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, resourceConfig);
    // Nothing configured: the built-in identifier and no secret.
    QCOMPARE(Service::configuredClientId(), Service::defaultClientId());
    QCOMPARE(Service::configuredClientSecret(), QString());
    for (const QString& assignment : environment)
        qputenv(assignment.section(u'=', 0, 0).toLatin1().constData(), assignment.section(u'=', 1).toUtf8());
    if (!resourceConfig.isNull())
        writeFile(resources() + u"/google-oauth-config.txt"_s, resourceConfig);

    Service::saveOAuthCredentials(u" saved-id "_s, u"saved-secret\n"_s);
    QTEST(Service::configuredClientId(), "shownId");
    QTEST(Service::configuredClientSecret(), "shownSecret");
    // A new identifier keeps the secret in force beside it.
    Service::saveClientId(u"next-id"_s);
    QFETCH(QString, shownSecret);
    QCOMPARE(readFile(configFile()), "CLIENT_ID=next-id\nCLIENT_SECRET=" + shownSecret.toUtf8() + '\n');
}

QTEST_GUILESS_MAIN(TestWorkspaceClientSettings)
#include "test_workspace_client_settings.moc"
