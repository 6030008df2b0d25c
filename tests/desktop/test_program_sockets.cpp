// The program's two sockets as a user's machine sees them, with the real
// program: a journal survives kill -9 at any moment of its drain, a later
// start never waits for ever on a stopped program and runs when the one it
// found ends, and a crowd of silent clients on "host.sock" leaves both
// sockets serving.
#include "AppProcess.h"
#include "TestConfig.h"
#include "support/SqliteShell.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/UnixSocketClient.h"

#include "TavikApp/Utils/UnixSocket.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// One run of the program with its developer trace on stderr.
class Program
{
public:
    Program()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_LOGGING_RULES"_s, u"tavik.app.*.debug=true"_s);
        environment.remove(u"QT_QPA_PLATFORM"_s);
        m_process.setProcessEnvironment(environment);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_trace += QString::fromUtf8(m_process.readAllStandardError()); });
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            signal(SIGCONT);
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
    }

    bool start()
    {
        m_process.start(QStringLiteral(TAVIK_APP_BINARY), {});
        return m_process.waitForStarted(10'000);
    }
    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    bool exited(int timeoutMs = 60'000)
    {
        return TestWait::until([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    bool traced(const QString& line, int timeoutMs = 60'000)
    {
        return TestWait::until([&] { return m_trace.contains(line) || m_process.state() == QProcess::NotRunning; },
                               timeoutMs)
            && m_trace.contains(line);
    }
    QString trace() const { return m_trace; }

private:
    QProcess m_process;
    QString m_trace;
};

const QString started = u"tavik.app.launch: central state started"_s;
const QString askedToShow = u"tavik.app.instance: a later start asked for the windows"_s;

} // namespace

class TestProgramSockets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void journalSurvivesAKillDuringItsDrain_data();
    void journalSurvivesAKillDuringItsDrain();
    void laterStartEndsWhenTheProgramIsStopped();
    void laterStartRunsWhenTheProgramEnds();
    void silentClientsLeaveBothSocketsServing();

private:
    QString support() const { return m_home->dataHome() + u"/tavik-app"_s; }
    QString storePath() const { return support() + u"/default.store"_s; }
    QString hostSocket() const { return support() + u"/host.sock"_s; }
    QString sessions(const QString& select) const
    {
        return SqliteShell::query(storePath(), u"SELECT "_s + select + u" FROM ActivitySessionModel"_s).trimmed();
    }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
};

void TestProgramSockets::init()
{
    m_home = std::make_unique<TempHome>();
    m_backend = std::make_unique<TestBackend>();
    m_backend->setRefusing(true); // pushes and log uploads fail at once
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    QVERIFY(QDir().mkpath(support()));
}

void TestProgramSockets::cleanup()
{
    qunsetenv("TAVIK_APP_API_BASE_URL");
    m_backend.reset();
    m_home.reset();
}

void TestProgramSockets::journalSurvivesAKillDuringItsDrain_data()
{
    QTest::addColumn<int>("killAfterMs");
    QTest::newRow("0.3 s") << 300;
    QTest::newRow("0.6 s") << 600;
    QTest::newRow("1.0 s") << 1000;
}

void TestProgramSockets::journalSurvivesAKillDuringItsDrain()
{
    QFETCH(int, killAfterMs);
    QElapsedTimer wall;
    wall.start();
    // 2,000 pages a second apart, each closing the one before.
    constexpr int pages = 2000;
    const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-pages - 600);
    QByteArray journal;
    for (int i = 0; i < pages; ++i)
        journal += AppRuns::pageLine(first.addSecs(i), "https://p" + QByteArray::number(i) + ".example/");
    QFile file(support() + u"/pending.jsonl"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(journal), journal.size());
    file.close();

    {
        Program killed;
        QVERIFY(killed.start());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(hostSocket()), 60'000);
        // The moment is the test's input, not something it waits for: no
        // moment may lose a line.
        QThread::msleep(ulong(killAfterMs));
        killed.signal(SIGKILL);
        QVERIFY(killed.exited());
    }
    qInfo("killed %d ms after the socket appeared, with %s sessions stored", killAfterMs,
          qPrintable(sessions(u"count(*)"_s)));

    Program again;
    QVERIFY(again.start());
    QVERIFY2(again.traced(started), qPrintable(again.trace()));
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(support() + u"/pending.jsonl.draining"_s), 120'000);
    QVERIFY(!QFileInfo::exists(support() + u"/pending.jsonl"_s));
    again.signal(SIGTERM); // the last page is closed by the stop
    QVERIFY(again.exited());
    QCOMPARE(again.exitCode(), 0);
    // Only the page the stop ended, for a report of an earlier time that a host may still journal.
    QCOMPARE(QDir(support()).entryList({u"pending.jsonl*"_s}), QStringList{u"pending.jsonl.draining"_s});

    QCOMPARE(sessions(u"count(DISTINCT url)"_s), QString::number(pages));
    // A session crossing the work day's start is stored in two parts, each with a start of its own.
    QCOMPARE(sessions(u"count(*) - count(DISTINCT url || ' ' || startTime)"_s), u"0"_s);
    qInfo("wall time %lld ms", qint64(wall.elapsed()));
}

void TestProgramSockets::laterStartEndsWhenTheProgramIsStopped()
{
    Program running;
    QVERIFY(running.start());
    QVERIFY2(running.traced(started), qPrintable(running.trace()));
    running.signal(SIGSTOP);

    Program later;
    QVERIFY(later.start());
    QVERIFY(later.exited());
    QCOMPARE(later.exitCode(), 1);
    QVERIFY2(later.trace().contains(u"tavik-app: already running, but the running program does not answer"_s),
             qPrintable(later.trace()));

    // Going on, the program answers the next one.
    running.signal(SIGCONT);
    Program next;
    QVERIFY(next.start());
    QVERIFY(next.exited());
    QCOMPARE(next.exitCode(), 0);
    QVERIFY(running.traced(askedToShow));
    running.signal(SIGTERM);
    QVERIFY(running.exited());
}

void TestProgramSockets::laterStartRunsWhenTheProgramEnds()
{
    // A program that is ending, played by the test: the lock still held,
    // "instance.sock" still listening but answering no more.
    const int lock =
        ::open(QFile::encodeName(support() + u"/instance.lock"_s).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
    const QByteArray instanceSocket = QFile::encodeName(support() + u"/instance.sock"_s);
    const UnixSocket::Listener ending = UnixSocket::listen(instanceSocket, 4);
    QVERIFY(ending.fd >= 0);

    Program later;
    QVERIFY(later.start());
    int asking = -1;
    QVERIFY(TestWait::until(
        [&] { return (asking = ::accept4(ending.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0; }));
    // It ends: the connection, its socket, then the lock go.
    ::close(asking);
    ::close(ending.fd);
    ::unlink(instanceSocket.constData());
    ::close(lock);
    QVERIFY2(later.traced(started), qPrintable(later.trace()));

    // It is the program now: the next start is answered by it.
    Program next;
    QVERIFY(next.start());
    QVERIFY(next.exited());
    QCOMPARE(next.exitCode(), 0);
    QVERIFY(later.traced(askedToShow));
    later.signal(SIGTERM);
    QVERIFY(later.exited());
    QCOMPARE(later.exitCode(), 0);
}

void TestProgramSockets::silentClientsLeaveBothSocketsServing()
{
    TempHome::setTimeZone(TempHome::middayZone()); // the real event's session lies inside one work day
    Program running;
    QVERIFY(running.start());
    QVERIFY2(running.traced(started), qPrintable(running.trace()));
    // The server listens from its own thread, a moment after the line. Not
    // QTRY_VERIFY: it evaluates its expression again after success, and each
    // extra connect would take one of the server's places.
    std::vector<UnixSocketClient> silent(200);
    QVERIFY(TestWait::until([&] { return silent.front().connectTo(hostSocket()); }));
    for (UnixSocketClient& client : silent) {
        if (!client.isConnected())
            QVERIFY(client.connectTo(hostSocket()));
    }
    const auto closed = [&] {
        return std::count_if(silent.begin(), silent.end(), [](UnixSocketClient& c) { return c.closedByServer(0); });
    };
    // The newest keep their places.
    QTRY_COMPARE_WITH_TIMEOUT(closed(), qsizetype(200 - 64), 60'000);

    // A host coming now takes the place of the longest silent,
    UnixSocketClient host(hostSocket());
    QTRY_COMPARE_WITH_TIMEOUT(closed(), qsizetype(200 - 63), 60'000);
    // and a real event becomes a stored session,
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (int i = 0; i < 2; ++i)
        QVERIFY(
            host.write(AppRuns::pageLine(at.addSecs(10 * i), "https://host" + QByteArray::number(i) + ".example/")));
    QTRY_COMPARE_WITH_TIMEOUT(sessions(u"count(*)"_s), u"1"_s, 60'000);
    // and a later start still brings the program forward.
    Program later;
    QVERIFY(later.start());
    QVERIFY(later.exited());
    QCOMPARE(later.exitCode(), 0);
    QVERIFY(running.traced(askedToShow));

    running.signal(SIGTERM);
    QVERIFY(running.exited());
    QCOMPARE(running.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestProgramSockets)
#include "test_program_sockets.moc"
