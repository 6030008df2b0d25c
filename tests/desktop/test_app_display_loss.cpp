// The program when its display goes: the X server it runs on dies during a
// burst of browser events. Qt ends the process at once; every line the
// program had taken from "host.sock" is stored by then, the open page with
// them, and nothing of the program runs into the exit (no sanitizer report).
#include "AppProcess.h"
#include "support/SqliteShell.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/UnixSocketClient.h"

#include "TavikAppCore/Support/IsoDate.h"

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

} // namespace

class TestAppDisplayLoss : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { SecretItems::clear(ZadeAuthSession::keychainService, ZadeAuthSession::keychainAccount); }
    void lineTakenBeforeTheDisplayWentIsStored();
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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, x.display());
    AppProcess app(environment);
    QVERIFY(app.start());
    QVERIFY2(app.waitFor(u"tavik.app.launch: central state started"_s), qPrintable(app.trace()));

    const QString support = home.dataHome() + u"/tavik-app"_s;
    UnixSocketClient host;
    QVERIFY(TestWait::until([&] { return host.connectTo(support + u"/host.sock"_s); }));
    // Pages one after another, the last still open when the display goes.
    const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-3 * burst);
    QByteArray lines;
    for (int i = 0; i < burst; ++i)
        lines += R"({"type":"tabActivated","timestamp":")" + IsoDate::format(first.addSecs(2 * i)).toUtf8()
            + R"(","url":"https://site)" + QByteArray::number(i) + ".example/page\"}\n";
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
    QVERIFY2(!app.trace().contains(u"Sanitizer"_s) && !app.trace().contains(u"runtime error:"_s),
             qPrintable(app.trace().right(6000)));
    qunsetenv("TAVIK_APP_API_BASE_URL");
}

QTEST_GUILESS_MAIN(TestAppDisplayLoss)
#include "test_app_display_loss.moc"
