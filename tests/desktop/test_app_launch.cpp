// The program itself, started as a user starts it, under the headless
// session (X, tray, keyring): first run, a second start, a session kept in
// the keyring, no network, no keyring, a store file it cannot use, SIGTERM.
#include "AppProcess.h"
#include "TestConfig.h"
#include "support/FakeIdToken.h"
#include "support/LogUploads.h"
#include "support/SecretItems.h"
#include "support/Settle.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/UnixSocketClient.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"

#include "TavikApp/Services/SignIn/GoogleStoredAuthSession.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString keyringService = ZadeAuthSession::keychainService;
const QString keyringAccount = ZadeAuthSession::keychainAccount;

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("TAVIK_SCREENSHOT_DIR", u"/tmp/tavik-app-shell"_s);
    QDir().mkpath(dir);
    return dir;
}

// The whole screen, as the user would see it. Shot to a file of this
// process's own, then renamed into place: another run of the suite on the
// same machine shoots to the same name.
bool screenshot(const QString& name)
{
    const QString path = screenshotDir() + u'/' + name + u".png"_s;
    const QString own = path + u".%1.png"_s.arg(QCoreApplication::applicationPid());
    QProcess import;
    import.start(u"import"_s, {u"-window"_s, u"root"_s, own});
    if (!import.waitForFinished(TestWait::eventuallyMs) || import.exitCode() != 0 || QFileInfo(own).size() == 0) {
        QFile::remove(own);
        return false;
    }
    return ::rename(QFile::encodeName(own).constData(), QFile::encodeName(path).constData()) == 0;
}

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// One run of the program with its developer trace on stderr.
using App = AppProcess;

const QString signInShown = u"tavik.app.window: gate: sign-in screen"_s;
const QString mainShown = u"tavik.app.window: gate: main content"_s;
const QString started = u"tavik.app.launch: central state started"_s;
const QString stopped = u"tavik.app.launch: central state stopped"_s;

// An environment whose messages say their level when it is a warning or worse.
QProcessEnvironment withLevels()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_MESSAGE_PATTERN"_s,
                       u"%{if-category}%{category}: %{endif}%{if-warning}warning: %{endif}"
                       u"%{if-critical}critical: %{endif}%{if-fatal}fatal: %{endif}%{message}"_s);
    return environment;
}

// Lines of the program's own categories on stderr that are neither the
// trace the run asked for (tavik.app.*) nor a warning.
QStringList notesBesideWarnings(const AppProcess& app)
{
    static const QRegularExpression note(u"^tavik\\.(?!app\\.)[^:]*: (?!warning: |critical: |fatal: )"_s);
    return app.lines().filter(note);
}

void storeSignedInSession()
{
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    GoogleStoredAuthSession record;
    record.idToken = FakeIdToken::make(u"user@example.com"_s, expiry);
    record.refreshToken = u"1//refresh"_s;
    record.email = u"user@example.com"_s;
    record.idTokenExpiresAt = expiry;
    QVERIFY(SecretItems::store(keyringService, keyringAccount, record.toJson()));
}

} // namespace

class TestAppLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void firstRun();
    void secondStartShowsTheRunningProgram();
    void sessionInTheKeyring();
    void noNetwork();
    void noKeyringKeepsTheLoginFlags();
    void unusableStoreIsToldOnce_data();
    void unusableStoreIsToldOnce();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
};

void TestAppLaunch::init()
{
    m_home = std::make_unique<TempHome>();
    m_backend = std::make_unique<TestBackend>();
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    SecretItems::clear(keyringService, keyringAccount);
}

void TestAppLaunch::cleanup()
{
    SecretItems::clear(keyringService, keyringAccount);
    qunsetenv("TAVIK_APP_API_BASE_URL");
    m_backend.reset();
    m_home.reset();
}

void TestAppLaunch::firstRun()
{
    App app(withLevels());
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(started), qPrintable(app.trace()));
    // A new store, no settings portal: nothing to warn about, so nothing said.
    QCOMPARE(notesBesideWarnings(app), QStringList());
    QVERIFY(app.lines().contains(signInShown));
    QVERIFY(!app.lines().contains(mainShown));
    // The first picture comes before the store opens.
    QStringList order = app.lines(u"tavik.app.launch"_s);
    order.prepend(app.lines(u"tavik.app.window"_s).filter(u"painted"_s).value(0));
    QCOMPARE(order,
             (QStringList{
                 u"tavik.app.window: main window painted"_s,
                 u"tavik.app.launch: crash capture installed"_s,
                 u"tavik.app.launch: log queue started"_s,
                 u"tavik.app.launch: central state attached to the record store"_s,
                 u"tavik.app.launch: tray item shown"_s,
                 started,
             }));

    const QString support = m_home->dataHome() + u"/tavik-app"_s;
    QCOMPARE(modeOf(support), mode_t(0700));
    QCOMPARE(modeOf(support + u"/default.store"_s), mode_t(0600));
    QTRY_VERIFY(LogUploads::values(LogUploads::entries(*m_backend), u"message"_s)
                    .contains(u"서버 진단 로그 수집이 시작되었습니다."_s));
    QVERIFY(Settle::managedWindowOf(app.pid()));
    QVERIFY(screenshot(u"first-run-sign-in"_s));

    app.terminate();
    QVERIFY(app.waitForExit());
    QCOMPARE(app.exitCode(), 0);
    QCOMPARE(app.lines().count(stopped), 1);
}

void TestAppLaunch::secondStartShowsTheRunningProgram()
{
    App first;
    QVERIFY(first.start());
    QVERIFY2(first.waitFor(started), qPrintable(first.trace()));

    App second;
    QVERIFY(second.start());
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(first.waitFor(u"tavik.app.instance: a later start asked for the windows"_s));
    // The later start built nothing and opened nothing of the program.
    QCOMPARE(second.lines(u"tavik.app.launch"_s), QStringList());
    QCOMPARE(second.lines(u"tavik.app.window"_s), QStringList());

    first.terminate();
    QVERIFY(first.waitForExit());
    QCOMPARE(first.exitCode(), 0);

    // What the first left behind does not stop the next start; a store at
    // its version says nothing.
    App third(withLevels());
    QVERIFY(third.start());
    QVERIFY2(third.waitFor(started), qPrintable(third.trace()));
    QCOMPARE(notesBesideWarnings(third), QStringList());
    third.terminate();
    QVERIFY(third.waitForExit());
}

void TestAppLaunch::sessionInTheKeyring()
{
    storeSignedInSession();
    UserDefaults::setBoolean(u"hasCompletedLogin"_s, true);
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    {
        App app;
        QVERIFY(app.start());
        QVERIFY2(app.waitFor(mainShown), qPrintable(app.trace()));
        QVERIFY(!app.lines().contains(signInShown));
        QVERIFY(app.waitFor(started));
        QVERIFY(Settle::managedWindowOf(app.pid()));
        QVERIFY(screenshot(u"signed-in-main-window"_s));
        app.terminate();
        QVERIFY(app.waitForExit());
    }
    QCOMPARE(UserDefaults::boolean(u"hasCompletedLogin"_s), true);

    // The user removes the item; the next start asks for a sign-in again.
    QVERIFY(SecretItems::clear(keyringService, keyringAccount));
    App again;
    QVERIFY(again.start());
    QVERIFY2(again.waitFor(signInShown), qPrintable(again.trace()));
    QVERIFY(!again.lines().contains(mainShown));
    QVERIFY(again.waitFor(u"tavik.app.gate: stale login flags cleared"_s));
    again.terminate();
    QVERIFY(again.waitForExit());
    QCOMPARE(again.exitCode(), 0);
    QCOMPARE(UserDefaults::boolean(u"hasCompletedLogin"_s), false);
    QCOMPARE(UserDefaults::string(u"loginMode"_s), u"local"_s);
}

void TestAppLaunch::noNetwork()
{
    m_backend->setRefusing(true);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID"_s);
    App app(environment);
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(started), qPrintable(app.trace()));
    QVERIFY(app.lines().contains(signInShown));
    // Still answering: a later start is served at once.
    App second(environment);
    QVERIFY(second.start());
    QVERIFY(second.waitForExit());
    QCOMPARE(second.exitCode(), 0);
    app.terminate();
    QVERIFY(app.waitForExit());
    QCOMPARE(app.exitCode(), 0);
    QCOMPARE(app.lines().count(stopped), 1);
}

void TestAppLaunch::noKeyringKeepsTheLoginFlags()
{
    storeSignedInSession();
    UserDefaults::setBoolean(u"hasCompletedLogin"_s, true);
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    UserDefaults::setString(u"loggedInEmail"_s, u"user@example.com"_s);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
    App app(environment);
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(signInShown), qPrintable(app.trace()));
    QVERIFY(app.waitFor(started));
    app.terminate();
    QVERIFY(app.waitForExit());
    // An unreadable keyring is not a signed-out user: nothing was reset.
    QCOMPARE(UserDefaults::boolean(u"hasCompletedLogin"_s), true);
    QCOMPARE(UserDefaults::string(u"loginMode"_s), u"google"_s);
    QCOMPARE(UserDefaults::string(u"loggedInEmail"_s), u"user@example.com"_s);
}

void TestAppLaunch::unusableStoreIsToldOnce_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed out") << false;
    QTest::newRow("signed in") << true;
}

void TestAppLaunch::unusableStoreIsToldOnce()
{
    QFETCH(bool, signedIn);
    const QString support = m_home->dataHome() + u"/tavik-app"_s;
    {
        auto store = openStore(TavikAppContainer::storePath());
        RecordContext context(*store);
        for (int i = 0; i < 3000; ++i) // pages enough for one to be damaged in the middle
            context.insert(TaskModel::make(u"a task whose title fills some of the page, number %1"_s.arg(i)));
        QVERIFY(context.save());
    }
    QVERIFY(damageLeafPage(TavikAppContainer::storePath(), u"TaskModel"_s));
    if (signedIn)
        AppRuns::signInForTheNextStart(true);
    const QString told = u"tavik.app.window: notice: the store is in memory"_s;

    App app;
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(told), qPrintable(app.trace()));
    QVERIFY(app.waitFor(signedIn ? mainShown : signInShown));
    // Over the window, which shares its title.
    QTRY_COMPARE(XWindows::shown(app.pid(), u"모르반 앱"_s).size(), 2);
    // Nobody listens: the hosts journal.
    QVERIFY(!UnixSocketClient(support + u"/host.sock"_s).isConnected());
    QVERIFY(screenshot(signedIn ? u"store-in-memory-signed-in"_s : u"store-in-memory-signed-out"_s));
    app.terminate();
    QVERIFY(app.waitForExit());
    QCOMPARE(app.lines().count(told), 1);
}

QTEST_GUILESS_MAIN(TestAppLaunch)
#include "test_app_launch.moc"
