// The browser bridge's local socket: framing, limits, set-up and the peers it lets in.
#include "support/FakeClock.h"
#include "support/ForeignPeer.h"
#include "support/LogLines.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/TraceLines.h"
#include "support/UnixSocketClient.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Bridge/SocketServer.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray bystanderLine = R"({"from":"bystander"})";

// A line of `length` bytes: JSON-ish text, no line feed.
QByteArray lineOf(qsizetype length)
{
    QByteArray line(length, 'x');
    line[0] = '"';
    line[length - 1] = '"';
    return line;
}

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The lowest descriptor number not in use.
int lowestFreeFd()
{
    const QStringList open = QDir(u"/proc/self/fd"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    QList<int> numbers;
    for (const QString& name : open)
        numbers.append(name.toInt());
    int fd = 0;
    while (numbers.contains(fd))
        ++fd;
    return fd;
}

} // namespace

class TestSocketServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void framing_data();
    void framing();
    void staleSocketReplacedLiveOneKept();
    void pathLimit_data();
    void pathLimit();
    void stopEndsWorkerAndRemovesFile();
    void startTwiceRunsOneLoop();
    void otherUsersAreClosed();
    void failingAcceptBacksOff();
    void theLongestSilentClientMakesRoom();
    void stopKeepsWhatClientsAndTheBacklogWrote();
    void silentClientWithAPartialLineIsClosed();
    void fullQueueStopsTheReads_data();
    void fullQueueStopsTheReads();
    void aMarkPutsWhatWasSentBeforeItFirst();

private:
    std::unique_ptr<SocketServer> makeServer(const QString& path);
    QString socketPath() const { return m_folder + u"/host.sock"_s; }

    std::unique_ptr<TestBackend> m_logBackend;
    std::unique_ptr<TempHome> m_home;
    QString m_folder;
    QList<QByteArray> m_lines;
};

void TestSocketServer::initTestCase()
{
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
}

void TestSocketServer::init()
{
    m_home = std::make_unique<TempHome>();
    m_folder = m_home->path() + u"/tavik-app"_s;
    QVERIFY(QDir().mkpath(m_folder));
    m_lines.clear();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestSocketServer::cleanup()
{
    m_home.reset();
}

std::unique_ptr<SocketServer> TestSocketServer::makeServer(const QString& path)
{
    return std::make_unique<SocketServer>(path, [this](const QByteArray& line) { m_lines.append(line); });
}

void TestSocketServer::framing_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QList<QByteArray>>("delivered");
    QTest::addColumn<bool>("closedByServer");

    const QByteArray a = R"({"type":"heartbeat","timestamp":"2026-12-15T10:00:00Z"})";
    const QByteArray b = R"({"type":"userActive","timestamp":"2026-12-15T10:00:01Z"})";
    QTest::newRow("two lines in one write") << QList{a + '\n' + b + '\n'} << QList{a, b} << false;
    QTest::newRow("a line split across writes")
        << QList{a.left(10), a.mid(10, 20), a.mid(30) + '\n'} << QList{a} << false;
    QTest::newRow("CRLF: the carriage return stays") << QList{a + "\r\n"} << QList{a + '\r'} << false;
    QTest::newRow("empty lines") << QList<QByteArray>{"\n\n\n", a + "\n\n"} << QList{a} << false;
    const QByteArray longest = lineOf(SecurityPolicy::maxIPCMessageBytes - 1);
    QTest::newRow("1,048,575 bytes delivered") << QList{longest + '\n'} << QList{longest} << false;
    QTest::newRow("two of 1,048,575 bytes in one write")
        << QList{longest + '\n' + longest + '\n'} << QList{longest, longest} << false;
    QTest::newRow("1,048,576 bytes close the connection")
        << QList{a + '\n', lineOf(SecurityPolicy::maxIPCMessageBytes) + '\n'} << QList{a} << true;
    QTest::newRow("unterminated last line dropped") << QList{a + '\n' + b} << QList{a} << false;
}

void TestSocketServer::framing()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QList<QByteArray>, delivered);
    QFETCH(bool, closedByServer);

    TraceLines trace(u"tavik.bridge.socket"_s);
    auto server = makeServer(socketPath());
    server->start();
    QTRY_VERIFY(server->isListening());
    UnixSocketClient bystander(socketPath());
    QVERIFY(bystander.isConnected());
    {
        UnixSocketClient client(socketPath());
        QVERIFY(client.isConnected());
        for (const QByteArray& bytes : writes)
            client.write(bytes);
        if (closedByServer) {
            QTRY_VERIFY(client.closedByServer(50));
            const QStringList exceeded = LogLines::messages(u"socket client message exceeded max bytes="_s);
            QCOMPARE(exceeded.size(), 1);
            QVERIFY(exceeded.first().mid(exceeded.first().indexOf(u'=') + 1).toLongLong()
                    > SecurityPolicy::maxIPCMessageBytes);
        }
    }
    // The other client goes on whatever happened to this one.
    QVERIFY(bystander.write(bystanderLine + '\n'));
    QTRY_VERIFY(m_lines.contains(bystanderLine));
    m_lines.removeAll(bystanderLine);
    QTRY_COMPARE(m_lines, delivered);
    const auto traced = [](qsizetype size) { return u"socket got "_s + QString::number(size) + u" bytes"_s; };
    QStringList expected;
    for (const QByteArray& line : delivered)
        expected << traced(line.size());
    QStringList lines = trace.lines(u"socket got "_s);
    lines.removeOne(traced(bystanderLine.size()));
    QCOMPARE(lines, expected);
}

void TestSocketServer::staleSocketReplacedLiveOneKept()
{
    {
        // A crashed run leaves its socket file behind.
        auto crashed = makeServer(socketPath());
        crashed->start();
        QTRY_VERIFY(crashed->isListening());
        const QString kept = socketPath() + u".kept"_s;
        QVERIFY(::link(QFile::encodeName(socketPath()).constData(), QFile::encodeName(kept).constData()) == 0);
        crashed->stop();
        QVERIFY(::rename(QFile::encodeName(kept).constData(), QFile::encodeName(socketPath()).constData()) == 0);
    }
    QVERIFY(QFileInfo::exists(socketPath()));

    auto first = makeServer(socketPath());
    first->start();
    QTRY_VERIFY(first->isListening());

    // A second server on the same path refuses while the first listens.
    auto second = makeServer(socketPath());
    second->start();
    QTRY_VERIFY(!second->isRunning());
    QVERIFY(!second->isListening());
    QCOMPARE(LogLines::messages(u"SocketServer another server is listening at "_s).size(), 1);
    second->stop();
    QVERIFY(QFileInfo::exists(socketPath())); // not the second's to remove

    UnixSocketClient client(socketPath());
    QVERIFY(client.write("{}\n"));
    QTRY_COMPARE(m_lines, QList<QByteArray>{"{}"});
}

void TestSocketServer::pathLimit_data()
{
    QTest::addColumn<qsizetype>("pathBytes");
    QTest::addColumn<bool>("listens");
    QTest::newRow("107 bytes bind") << qsizetype(107) << true;
    QTest::newRow("108 bytes are refused") << qsizetype(108) << false;
}

void TestSocketServer::pathLimit()
{
    QFETCH(qsizetype, pathBytes);
    QFETCH(bool, listens);
    const QString tail = u"/host.sock"_s;
    const qsizetype padding = pathBytes - QFile::encodeName(m_folder).size() - 1 - tail.size();
    QVERIFY(padding > 0);
    const QString folder = m_folder + u'/' + QString(padding, u'd');
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + tail;
    QCOMPARE(QFile::encodeName(path).size(), pathBytes);

    auto server = makeServer(path);
    server->start();
    if (listens) {
        QTRY_VERIFY(server->isListening());
        QVERIFY(UnixSocketClient(path).isConnected());
    } else {
        QTRY_VERIFY(!server->isRunning());
        QCOMPARE(LogLines::messages(u"socket path too long"_s),
                 QStringList{u"socket path too long bytes=109 capacity=108"_s});
        QVERIFY(!QFileInfo::exists(path));
    }
}

void TestSocketServer::stopEndsWorkerAndRemovesFile()
{
    auto server = makeServer(socketPath());
    server->start();
    QTRY_VERIFY(server->isListening());
    QCOMPARE(modeOf(m_folder), mode_t(0700));
    QCOMPARE(modeOf(socketPath()), mode_t(0600));
    UnixSocketClient client(socketPath());
    QVERIFY(client.write("{\"a\":1}\n"));

    server->stop(); // joins the worker
    QVERIFY(!server->isRunning());
    QVERIFY(!QFileInfo::exists(socketPath()));
    QVERIFY(client.closedByServer(1000));
    QVERIFY(!UnixSocketClient(socketPath()).isConnected());
    QTRY_VERIFY(LogLines::messages().contains(u"SocketServer accept loop exited (running=false)"_s));
}

void TestSocketServer::startTwiceRunsOneLoop()
{
    auto server = makeServer(socketPath());
    server->start();
    server->start();
    QTRY_VERIFY(server->isListening());
    server->stop(); // joins every loop it started
    QCOMPARE(LogLines::messages(u"SocketServer.runLoop begin"_s).size(), 1);
    // And it starts again after a stop.
    server->start();
    QTRY_VERIFY(server->isListening());
    QTRY_COMPARE(LogLines::messages(u"SocketServer.runLoop begin"_s).size(), 2);
    QVERIFY(UnixSocketClient(socketPath()).isConnected());
}

void TestSocketServer::otherUsersAreClosed()
{
    if (::geteuid() != 0)
        QSKIP("needs root to connect as another user");
    auto server = makeServer(socketPath());
    server->start();
    QTRY_VERIFY(server->isListening());
    // Let the other user reach the socket at all: only the peer check is left.
    QVERIFY(::chmod(QFile::encodeName(m_home->path()).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(socketPath()).constData(), 0666) == 0);

    const pid_t child = ForeignPeer::start(QFile::encodeName(socketPath()), "{\"from\":\"stranger\"}\n");
    QVERIFY(child > 0);
    ForeignPeer::Exit stranger(child);
    QTRY_VERIFY(stranger.ended());
    QCOMPARE(stranger.code(), 0);
    QTRY_COMPARE(LogLines::messages(u"SocketServer refused client uid="_s),
                 QStringList{u"SocketServer refused client uid=65534"_s});
    QVERIFY(m_lines.isEmpty());

    UnixSocketClient own(socketPath());
    QVERIFY(own.write("{}\n"));
    QTRY_COMPARE(m_lines, QList<QByteArray>{"{}"});
}

void TestSocketServer::failingAcceptBacksOff()
{
    TraceLines trace(u"tavik.bridge.socket"_s);
    auto server = makeServer(socketPath());
    server->start();
    QTRY_VERIFY(server->isListening());

    // Three connections made while the process has no descriptor to spare:
    // the clients' own are made first, and each accept fails.
    std::vector<UnixSocketClient> clients(3);
    for (UnixSocketClient& client : clients)
        QVERIFY(client.makeSocket());
    rlimit saved = {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFreeFd());
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &tight) == 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &saved); });
    for (UnixSocketClient& client : clients) {
        QVERIFY(client.connectTo(socketPath()));
        QVERIFY(client.write("{}\n"));
    }
    // Several attempts while descriptors are short.
    QTRY_VERIFY(trace.lines(u"accept failed, pausing"_s).size() >= 3);
    const QStringList failures = LogLines::messages(u"accept failed errno="_s);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &saved) == 0);
    QCOMPARE(failures, QStringList{u"accept failed errno=24"_s}); // EMFILE, once for the burst

    // Once descriptors are back, the waiting clients get in.
    QTRY_COMPARE(m_lines.size(), 3);
}

void TestSocketServer::theLongestSilentClientMakesRoom()
{
    FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    auto server = makeServer(socketPath());
    server->start();
    QTRY_VERIFY(server->isListening());
    // A host that last wrote a while ago; what it wrote is read.
    UnixSocketClient host(socketPath());
    QVERIFY(host.write("{\"n\":1}\n"));
    QTRY_COMPARE(m_lines, QList<QByteArray>{"{\"n\":1}"});
    clock.advance(1000);

    // Silent clients, as many as a careless or hostile program opens: each
    // beyond the cap takes the place of the one silent longest.
    std::vector<UnixSocketClient> silent(200);
    for (UnixSocketClient& client : silent)
        QVERIFY(client.connectTo(socketPath()));
    const auto closed = [&] {
        return std::count_if(silent.begin(), silent.end(), [](UnixSocketClient& c) { return c.closedByServer(0); });
    };
    QTRY_COMPARE(closed(), qsizetype(200 - 64));
    QVERIFY(host.closedByServer(0));
    QCOMPARE(server->clientCount(), server->limits().maxClients);
    QVERIFY(std::all_of(silent.end() - 64, silent.end(), [](UnixSocketClient& c) { return !c.closedByServer(0); }));
    // One line for the burst.
    QCOMPARE(LogLines::messages(u"SocketServer closed the longest-silent"_s),
             QStringList{u"SocketServer closed the longest-silent client: 64 connected"_s});

    // The host is told at its next write, and its line goes on a new connection.
    QVERIFY(!host.write("{\"n\":2}\n"));
    UnixSocketClient again(socketPath());
    QVERIFY(again.write("{\"n\":2}\n"));
    QTRY_COMPARE(m_lines, (QList<QByteArray>{"{\"n\":1}", "{\"n\":2}"}));
    QTRY_COMPARE(closed(), qsizetype(200 - 63));
}

void TestSocketServer::stopKeepsWhatClientsAndTheBacklogWrote()
{
    SocketServer::Limits limits;
    limits.maxClients = 1;
    limits.maxQueuedLines = 1;
    // Nothing is taken: the queue stays full, and the server reads no more.
    SocketServer server(
        socketPath(), [] {}, limits);
    server.start();
    QTRY_VERIFY(server.isListening());
    UnixSocketClient client(socketPath());
    QVERIFY(client.write("{\"a\":1}\n"));
    QTRY_COMPARE(server.queuedLines(), 1);
    QVERIFY(client.write("{\"a\":2}\n{\"a\":3}\n"));
    // One more, waiting in the backlog while the server is at its cap.
    UnixSocketClient waiting(socketPath());
    QVERIFY(waiting.write("{\"b\":1}\n"));

    server.stop();
    QList<QByteArray> taken;
    for (QByteArray line; server.takeLine(&line);)
        taken.append(line);
    QCOMPARE(taken, (QList<QByteArray>{"{\"a\":1}", "{\"a\":2}", "{\"a\":3}", "{\"b\":1}"}));
    // What comes later is refused, never lost unseen.
    QVERIFY(!client.write("{\"a\":4}\n"));
    QVERIFY(!waiting.write("{\"b\":2}\n"));
}

void TestSocketServer::silentClientWithAPartialLineIsClosed()
{
    FakeClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    auto server = makeServer(socketPath());
    server->start();
    QTRY_VERIFY(server->isListening());
    // Its line is read with the partial one that follows in the same write.
    UnixSocketClient partial(socketPath());
    QVERIFY(partial.write("{\"a\":1}\n{\"type\":\"tab"));
    UnixSocketClient idle(socketPath()); // nothing half-sent: not silent
    UnixSocketClient marker(socketPath());
    QTRY_COMPARE(m_lines, QList<QByteArray>{"{\"a\":1}"});

    // A line read after the clock moved shows that the server looked at it.
    const auto markAfter = [&](std::chrono::milliseconds step) {
        clock.advance(step.count());
        const qsizetype before = m_lines.size();
        QVERIFY(marker.write("{}\n"));
        QTRY_COMPARE(m_lines.size(), before + 1);
    };
    markAfter(std::chrono::seconds(59));
    QVERIFY(!partial.closedByServer(0));
    markAfter(std::chrono::seconds(1));
    QTRY_VERIFY(partial.closedByServer(0));
    QCOMPARE(LogLines::messages(u"SocketServer closed a client silent"_s),
             QStringList{u"SocketServer closed a client silent with a partial line bytes=12"_s});
    QVERIFY(!idle.closedByServer(0));
    QVERIFY(!marker.closedByServer(0));
}

void TestSocketServer::fullQueueStopsTheReads_data()
{
    QTest::addColumn<qsizetype>("lineBytes");
    QTest::addColumn<qsizetype>("lines");
    QTest::addColumn<qsizetype>("queueHolds"); // when nobody takes
    // The queue's bounds here: 200 lines, 2 MiB. Each row sends more than
    // the queue and the kernel's buffers hold, so the sender has to wait.
    QTest::newRow("1,000 lines of 4 KiB: 200 lines") << qsizetype(4096) << qsizetype(1'000) << qsizetype(200);
    QTest::newRow("16 lines of 512 KiB: 2 MiB") << qsizetype(512 * 1024) << qsizetype(16) << qsizetype(4);
}

void TestSocketServer::fullQueueStopsTheReads()
{
    QFETCH(qsizetype, lineBytes);
    QFETCH(qsizetype, lines);
    QFETCH(qsizetype, queueHolds);
    SocketServer server(
        socketPath(), [] {}, SocketServer::Limits{.maxQueuedLines = 200, .maxQueuedBytes = 2 * 1024 * 1024});
    server.start();
    QTRY_VERIFY(server.isListening());

    const auto lineNumber = [&](qsizetype i) {
        QByteArray line = QByteArray::number(i);
        return line + QByteArray(lineBytes - line.size(), ' ');
    };
    std::atomic<bool> written{false};
    std::thread sender([&] {
        UnixSocketClient client(socketPath());
        QByteArray all;
        for (qsizetype i = 0; i < lines; ++i)
            all += lineNumber(i) + '\n';
        written = client.write(all); // blocks while the server reads nobody
    });
    const auto stopSender = qScopeGuard([&] { sender.join(); });

    QTRY_COMPARE(server.queuedLines(), queueHolds);
    QVERIFY(!written.load());
    QCOMPARE(server.peakQueuedLines(), queueHolds);
    QVERIFY(server.peakQueuedBytes() <= server.limits().maxQueuedBytes);

    // Taking makes room; every line arrives, in order.
    qsizetype taken = 0;
    qsizetype misplaced = 0;
    const auto takeWhatWaits = [&] {
        QByteArray line;
        while (server.takeLine(&line))
            misplaced += line == lineNumber(taken++) ? 0 : 1;
        return taken;
    };
    QVERIFY(TestWait::until([&] { return takeWhatWaits() == lines; }));
    QCOMPARE(misplaced, 0);
    QTRY_VERIFY(written.load());
    QVERIFY(server.peakQueuedLines() <= server.limits().maxQueuedLines);
    QVERIFY(server.peakQueuedBytes() <= server.limits().maxQueuedBytes);
}

void TestSocketServer::aMarkPutsWhatWasSentBeforeItFirst()
{
    SocketServer::Limits limits;
    limits.maxClients = 1;
    limits.maxQueuedLines = 2;
    SocketServer server(
        socketPath(), [] {}, limits);
    server.start();
    QTRY_VERIFY(server.isListening());
    // Sent before the mark: in the queue, unread in the connection, and in
    // a connection that waits in the backlog while the server is at its cap.
    UnixSocketClient client(socketPath());
    QVERIFY(client.write("{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n{\"a\":"));
    QTRY_COMPARE(server.queuedLines(), 2);
    UnixSocketClient waiting(socketPath());
    QVERIFY(waiting.write("{\"b\":1}\n"));
    QVERIFY(!server.holdsLinesAhead());

    server.markSent();
    QVERIFY(server.holdsLinesAhead());
    // After it: the rest of a line begun before, a new line, a newcomer's.
    QVERIFY(client.write("4}\n{\"a\":5}\n"));
    UnixSocketClient newcomer(socketPath());
    QVERIFY(newcomer.write("{\"c\":1}\n"));

    QList<QByteArray> ahead;
    QList<QByteArray> after;
    QVERIFY(TestWait::until([&] {
        QByteArray line;
        while (server.holdsLinesAhead() && server.takeLine(&line))
            ahead.append(line);
        while (!server.holdsLinesAhead() && server.takeLine(&line))
            after.append(line);
        return after.size() == 3;
    }));
    QCOMPARE(ahead.size(), 4);
    QCOMPARE(ahead.mid(0, 2), (QList<QByteArray>{"{\"a\":1}", "{\"a\":2}"}));
    QVERIFY(ahead.indexOf("{\"a\":3}") >= 2);
    QVERIFY(ahead.indexOf("{\"b\":1}") >= 2);
    QVERIFY(after.indexOf("{\"a\":4}") >= 0 && after.indexOf("{\"a\":4}") < after.indexOf("{\"a\":5}"));
    QVERIFY(after.contains("{\"c\":1}"));
}

QTEST_GUILESS_MAIN(TestSocketServer)
#include "test_socket_server.moc"
