// The program when its display goes: the X server it runs on dies during a
// burst of browser events, or while the snapshot import stores what it
// read. Qt ends the process at once; every line the program had taken from
// "host.sock" is stored by then, the open page with them, the import's
// worker has ended, and nothing of the program runs into the exit (no
// sanitizer report).
#include "AppProcess.h"
#include "support/BackendFixtures.h"
#include "support/SqliteShell.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/UnixSocketClient.h"

using namespace Qt::StringLiterals;

namespace {

// An X server of the test's own, so that it can die under the program.
class XServer
{
public:
    bool start()
    {
        m_process.start(
            u"Xvfb"_s,
            {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x900x24"_s, u"-nolisten"_s, u"tcp"_s, u"-ac"_s});
        if (!m_process.waitForStarted(TestWait::eventuallyMs))
            return false;
        // It writes its display number once it accepts connections.
        return TestWait::until([&] {
                   m_output += m_process.readAllStandardOutput();
                   return m_output.contains('\n') || m_process.state() == QProcess::NotRunning;
               })
            && m_output.contains('\n');
    }
    ~XServer()
    {
        m_process.kill();
        m_process.waitForFinished(TestWait::eventuallyMs);
    }
    QString display() const { return u':' + QString::fromLatin1(m_output.trimmed()); }
    void kill() { m_process.kill(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

constexpr int burst = 10'000;

// The program's environment, on `x`'s display.
QProcessEnvironment on(const XServer& x)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, x.display());
    return environment;
}

bool sanitizerQuiet(const QString& trace)
{
    return !trace.contains(u"Sanitizer"_s) && !trace.contains(u"runtime error:"_s);
}

} // namespace

class TestAppDisplayLoss : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SecretItems::clear(ZadeAuthSession::keychainService, ZadeAuthSession::keychainAccount); }
    void lineTakenBeforeTheDisplayWentIsStored();
    void importUnderWayWhenTheDisplayWent();
};

void TestAppDisplayLoss::lineTakenBeforeTheDisplayWentIsStored()
{
    TempHome home;
    TestBackend backend; // the pushes and the log intake, still answering at the end
    backend.setDefaultAnswer({.body = "{}"});
    qputenv("TAVIK_APP_API_BASE_URL", backend.baseUrl().toEncoded());
    AppRuns::signInForTheNextStart(true);
    XServer x;
    QVERIFY(x.start());
    AppProcess app(on(x));
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(u"tavik.app.launch: central state started"_s), qPrintable(app.trace()));

    const QString support = home.dataHome() + u"/tavik-app"_s;
    UnixSocketClient host;
    QVERIFY(TestWait::until([&] { return host.connectTo(support + u"/host.sock"_s); }));
    // Pages one after another, the last still open when the display goes.
    const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-3 * burst);
    QByteArray lines;
    for (int i = 0; i < burst; ++i)
        lines += AppRuns::pageLine(first.addSecs(2 * i), "https://site" + QByteArray::number(i) + ".example/page");
    QVERIFY(host.write(lines));
    // All of it taken from the socket, most of it still queued for the intake.
    QVERIFY(TestWait::until([&] { return host.unreadByServer() == 0; }));
    x.kill();

    QVERIFY(app.waitForExit());
    QVERIFY2(app.trace().contains(u"The X11 connection broke"_s), qPrintable(app.trace().right(2000)));
    // Counted by page: the open page runs up to now, and across the work-day
    // boundary when the test runs soon after it, stored then as two pieces.
    QCOMPARE(
        SqliteShell::query(support + u"/default.store"_s, u"SELECT count(DISTINCT url) FROM ActivitySessionModel"_s),
        QString::number(burst));
    QVERIFY2(sanitizerQuiet(app.trace()), qPrintable(app.trace().right(6000)));
    qunsetenv("TAVIK_APP_API_BASE_URL");
}

void TestAppDisplayLoss::importUnderWayWhenTheDisplayWent()
{
    constexpr int sessions = 1000;
    TempHome home;
    TestBackend backend;
    backend.setDefaultAnswer({.body = "{}"});
    for (const QString& path : {u"settings"_s, u"tasks"_s, u"memos"_s, u"work-punches"_s})
        backend.setAnswer("GET", u"/api/"_s + path, {.body = BackendFixtures::snapshot(path)});
    backend.setAnswer("GET", u"/api/activity-sessions"_s, {.body = BackendFixtures::sessionList(sessions)});
    qputenv("TAVIK_APP_API_BASE_URL", backend.baseUrl().toEncoded());
    AppRuns::signInForTheNextStart(true);
    XServer x;
    QVERIFY(x.start());
    QProcessEnvironment environment = on(x);
    environment.insert(u"QT_LOGGING_RULES"_s, u"tavik.sync.debug=true"_s);
    AppProcess app(environment);
    QVERIFY(app.start());
    // The snapshot is read; its matching and save are under way on a worker.
    QVERIFY2(app.waitFor(u"tavik.sync: import: storing %1 sessions on a worker"_s.arg(sessions)),
             qPrintable(app.trace().right(4000)));
    x.kill();

    QVERIFY(app.waitForExit());
    QVERIFY2(app.trace().contains(u"The X11 connection broke"_s), qPrintable(app.trace().right(2000)));
    // The worker ended before the exit, its one commit with it.
    QCOMPARE(SqliteShell::query(home.dataHome() + u"/tavik-app/default.store"_s,
                                u"SELECT count(*) FROM ActivitySessionModel WHERE url LIKE 'https://example.com/%'"_s),
             QString::number(sessions));
    QVERIFY2(sanitizerQuiet(app.trace()), qPrintable(app.trace().right(6000)));
    qunsetenv("TAVIK_APP_API_BASE_URL");
}

QTEST_GUILESS_MAIN(TestAppDisplayLoss)
#include "test_app_display_loss.moc"
