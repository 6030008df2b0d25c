// The native host TavikAppHost as the browser runs it: a child process
// spoken to over pipes in the browser's framing, handing lines to the
// program's socket server or its journal, and passing on its commands.
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Bridge/JournalDrainer.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "support/FakeClock.h"
#include "support/LogLines.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/UnixSocketClient.h"
#include "TestConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <QScopeGuard>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QByteArray frame(const QByteArray& message)
{
    const quint32 length = quint32(message.size());
    return QByteArray(reinterpret_cast<const char*>(&length), 4) + message;
}

QByteArray pageEvent(const QString& url, const QDateTime& at = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC))
{
    return u"{\"type\":\"tabActivated\",\"timestamp\":\"%1\",\"url\":\"%2\"}"_s.arg(IsoDate::format(at), url).toUtf8();
}

// The run a host stamps its lines with, or empty.
QByteArray hostOf(const QByteArray& line)
{
    static const QRegularExpression stamp(u"^\\{\"host\":\"([0-9a-f]{16})\""_s);
    const QRegularExpressionMatch match = stamp.match(QString::fromUtf8(line));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// The line as the extension sent it, without the host's stamp.
QByteArray unstamped(const QByteArray& line)
{
    const QByteArray host = hostOf(line);
    if (host.isEmpty())
        return line;
    const qsizetype stamp = 10 + host.size();
    return '{' + line.mid(line.at(stamp) == ',' ? stamp + 1 : stamp);
}

// The host's last line, sent when the browser has gone.
bool isClosingLine(const QByteArray& line)
{
    // Stamped, or as unstamped() leaves it.
    const QJsonObject event = QJsonDocument::fromJson(line).object();
    return event.value("type"_L1) == u"windowFocusLost"_s && event.size() == (hostOf(line).isEmpty() ? 3 : 4)
        && event.value("hostEnded"_L1) == QJsonValue(true)
        && IsoDate::parse(event.value("timestamp"_L1).toString()).has_value();
}

QString supportFile(const QString& name)
{
    return SupportFolder::filePath(name);
}

// The journal, each line without the host's stamp.
QByteArray journal()
{
    QFile file(supportFile(u"pending.jsonl"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray out;
    for (const QByteArray& line : file.readAll().split('\n'))
        out += line.isEmpty() ? QByteArray() : unstamped(line) + '\n';
    return out;
}

// The program's central state on a store of the home, started; the
// pages of these tests lie inside one work day.
struct RunningState
{
    explicit RunningState(const QString& home, IntakeLimits limits = {}) : state(StateServices{.intakeLimits = limits})
    {
        TempHome::setTimeZone(TempHome::middayZone());
        store = openStore(home + u"/tavik.store"_s);
        state.attach(*store);
        state.start();
    }
    bool listening()
    {
        return TestWait::until([this] { return state.socketServer()->isListening(); });
    }

    std::unique_ptr<RecordStore> store;
    AppState state;
};

// The state's stored sessions, oldest first.
QList<std::shared_ptr<ActivitySessionModel>> sessionsOf(AppState& state)
{
    return state.recordContext()->fetch<ActivitySessionModel>(FetchDescriptor{Where::all(), {SortBy{u"startTime"_s}}});
}

// Every line of the hosts that have ended is taken: `clients` are left on
// the server, and its queue is empty.
bool allTaken(AppState& state, qsizetype clients)
{
    return TestWait::until(
        [&] { return state.socketServer()->clientCount() == clients && state.intake().queuedEventLines() == 0; });
}

// The host started as the browser starts it; its standard output is read
// as frames and nothing else.
class Host
{
public:
    Host()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_output += m_process.readAllStandardOutput();
            while (m_output.size() >= 4) {
                quint32 length = 0;
                std::memcpy(&length, m_output.constData(), 4);
                if (m_output.size() < 4 + qsizetype(length))
                    break;
                m_messages.append(m_output.mid(4, length));
                m_output.remove(0, 4 + length);
            }
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_errors += m_process.readAllStandardError(); });
        m_process.start(QStringLiteral(TAVIK_HOST_BINARY), {});
    }
    ~Host()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(TestWait::eventuallyMs);
        }
    }

    bool started() { return m_process.waitForStarted(TestWait::eventuallyMs); }
    void write(const QByteArray& bytes) { m_process.write(bytes); }
    // What was sent is in the host's standard input.
    bool flush() { return m_process.waitForBytesWritten(TestWait::eventuallyMs); }
    void send(const QByteArray& message) { write(frame(message)); }
    void closeInput() { m_process.closeWriteChannel(); }
    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }
    qint64 bytesToWrite() const { return m_process.bytesToWrite(); }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }

    QList<QByteArray> messages() const { return m_messages; }
    QList<QJsonObject> objects() const
    {
        QList<QJsonObject> out;
        for (const QByteArray& message : m_messages)
            out.append(QJsonDocument::fromJson(message).object());
        return out;
    }
    // Bytes on standard output that are not part of a whole frame.
    QByteArray strayOutput() const { return m_output; }
    QString errors() const { return QString::fromUtf8(m_errors); }

private:
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
    QList<QByteArray> m_messages;
};

// The program's socket server on "host.sock", keeping what it receives.
class Program
{
public:
    Program()
        : m_server(supportFile(u"host.sock"_s), [this](const QByteArray& line) {
            lines.append(unstamped(line));
            hosts.append(hostOf(line));
        })
    {
        m_server.start();
    }
    bool listening()
    {
        return TestWait::until([this] { return m_server.isListening(); });
    }
    SocketServer& server() { return m_server; }

    // Without the stamps, and the host of each.
    QList<QByteArray> lines;
    QList<QByteArray> hosts;

private:
    SocketServer m_server;
};

// A program's socket of the test's own, which takes connections and lines
// only when asked to.
class RawProgram
{
public:
    explicit RawProgram(int backlog)
    {
        const QByteArray path = QFile::encodeName(supportFile(u"host.sock"_s));
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        std::memcpy(m_address.sun_path, path.constData(), size_t(path.size()) + 1);
        m_listening = m_listener >= 0 && ::bind(m_listener, address(), sizeof m_address) == 0
            && ::listen(m_listener, backlog) == 0;
    }
    ~RawProgram()
    {
        for (const int fd : m_accepted)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    bool listening() const { return m_listening; }
    const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t addressSize() const { return sizeof m_address; }

    // Accepts what connected and reads what came; the lines whole so far,
    // without the stamps.
    QList<QByteArray> take()
    {
        for (int fd; (fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;)
            m_accepted.push_back(fd);
        char chunk[64 * 1024];
        for (const int fd : m_accepted) {
            for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
                m_partial.append(chunk, got);
                for (qsizetype end; (end = m_partial.indexOf('\n')) >= 0; m_partial.remove(0, end + 1))
                    m_lines.append(unstamped(m_partial.left(end)));
            }
        }
        return m_lines;
    }

private:
    int m_listener = -1;
    sockaddr_un m_address{.sun_family = AF_UNIX, .sun_path = {}};
    bool m_listening = false;
    std::vector<int> m_accepted;
    QByteArray m_partial; // of a line not yet whole
    QList<QByteArray> m_lines;
};

// A command passed on by the host shows that its loop has gone round since the file was written.
bool commandPassedOn(Host& host, qsizetype messagesBefore)
{
    QFile command(supportFile(u"command.json"_s));
    if (!command.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    command.write(
        u"{\"type\":\"reload\",\"requestedAt\":\"%1\"}"_s.arg(IsoDate::format(QDateTime::currentDateTimeUtc()))
            .toUtf8());
    command.close();
    return TestWait::until([&] { return host.messages().size() > messagesBefore; });
}

// Processor time the process has used, in clock ticks.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

} // namespace


class TestNativeHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The program's log lines stay queued.
        m_logBackend.setRefusing(true);
        qputenv("TAVIK_APP_API_BASE_URL", m_logBackend.baseUrl().toEncoded());
    }
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }

    void framingBothWays()
    {
        Program program;
        QVERIFY(program.listening());
        Host host;
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages(), QList<QByteArray>{R"({"type":"hostReady"})"});

        // Two messages in one write, then one cut across writes.
        host.write(frame(pageEvent(u"https://a.example/"_s)) + frame(pageEvent(u"https://b.example/"_s)));
        const QByteArray third = frame(pageEvent(u"https://c.example/페이지"_s));
        host.write(third.left(2));
        host.write(third.mid(2, 7));
        host.write(third.mid(9));
        QTRY_COMPARE(program.lines.size(), 3);
        QCOMPARE(program.lines,
                 (QList<QByteArray>{pageEvent(u"https://a.example/"_s), pageEvent(u"https://b.example/"_s),
                                    pageEvent(u"https://c.example/페이지"_s)}));
        // Each line says which host run it came through.
        QVERIFY(!program.hosts.first().isEmpty());
        QCOMPARE(program.hosts, QList<QByteArray>(3, program.hosts.first()));

        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.exitCode(), 0);
        QCOMPARE(host.messages().size(), 1);
        QCOMPARE(host.strayOutput(), QByteArray());
        QCOMPARE(journal(), QByteArray());
    }

    void messageSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("delivered");
        QTest::addColumn<QString>("complaint");
        // The program's socket takes a line of less than 1 MiB with its feed.
        QTest::newRow("the longest line") << 1024 * 1024 - 1 << true << QString();
        QTest::newRow("exactly 1 MiB: read, too long for a line")
            << 1024 * 1024 << false << u"dropped a message of 1048576 bytes: longer than a line"_s;
        QTest::newRow("over 1 MiB: skipped")
            << 1024 * 1024 + 1 << false << u"skipped a message of 1048577 bytes: over 1048576"_s;
    }
    void messageSizes()
    {
        QFETCH(int, size);
        QFETCH(bool, delivered);
        QFETCH(QString, complaint);
        Program program;
        QVERIFY(program.listening());
        Host host;
        QVERIFY(host.started());
        const QByteArray big(size, 'x');
        const QByteArray marker = pageEvent(u"https://after.example/"_s);
        host.send(big);
        host.send(marker);
        QTRY_VERIFY(program.lines.contains(marker));
        QCOMPARE(program.lines, delivered ? (QList<QByteArray>{big, marker}) : QList<QByteArray>{marker});
        if (!complaint.isEmpty())
            QVERIFY2(host.errors().contains(complaint), qPrintable(host.errors()));
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.exitCode(), 0);
    }

    void truncatedInput_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("length cut") << QByteArray("\x10\x00", 2);
        QTest::newRow("body cut") << frame(pageEvent(u"https://cut.example/"_s)).chopped(5);
    }
    void truncatedInput()
    {
        QFETCH(QByteArray, tail);
        // Nobody listens: the journal shows at once what was delivered.
        Host host;
        QVERIFY(host.started());
        const QByteArray whole = pageEvent(u"https://whole.example/"_s);
        host.write(frame(whole) + tail);
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.exitCode(), 0);
        const QList<QByteArray> lines = journal().split('\n');
        QCOMPARE(lines.size(), 3); // two lines, each with its feed
        QCOMPARE(lines.first(), whole);
        QVERIFY2(isClosingLine(lines.at(1)), lines.at(1).constData());
        QVERIFY2(host.errors().contains(u"standard input ended inside a message"_s), qPrintable(host.errors()));
    }

    void socketComesAndGoes()
    {
        Host host;
        QVERIFY(host.started());
        const QByteArray a = pageEvent(u"https://a.example/"_s);
        host.send(a);
        QTRY_COMPARE(journal(), a + '\n');

        const QByteArray b = pageEvent(u"https://b.example/"_s);
        const QByteArray c = pageEvent(u"https://c.example/"_s);
        {
            Program program;
            QVERIFY(program.listening());
            // As the program's start: the journal is set aside and read.
            JournalDrainer drainer(supportFile(u"pending.jsonl"_s));
            QVERIFY(drainer.open());
            QByteArray journaled;
            QVERIFY(drainer.next(&journaled));
            QCOMPARE(unstamped(journaled), a);
            QVERIFY(!drainer.next(&journaled));
            QVERIFY(!drainer.finishFile(std::nullopt));
            // Only then does the host's next line go to the socket: in order.
            host.send(b);
            QTRY_COMPARE(program.lines, QList<QByteArray>{b});
        }
        {
            // The program started again: the host's old connection is dead.
            Program program;
            QVERIFY(program.listening());
            host.send(c);
            QTRY_COMPARE(program.lines, QList<QByteArray>{c});
        }
        const QByteArray d = pageEvent(u"https://d.example/"_s);
        host.send(d);
        QTRY_COMPARE(journal(), d + '\n');
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.errors(), QString());
    }

    void journalOnlyInTheProgramsFolder()
    {
        // The support folder is a link to somewhere else.
        const QString folder = QFileInfo(supportFile(u"pending.jsonl"_s)).path();
        const QString elsewhere = m_home->path() + u"/elsewhere"_s;
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::link(elsewhere, folder));

        Host host;
        QVERIFY(host.started());
        host.send(pageEvent(u"https://a.example/"_s));
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.exitCode(), 0);
        // Neither its journal nor its commands: the report and the closing line are dropped.
        const QString refused = folder + u": is a symbolic link\n"_s;
        QCOMPARE(host.errors(),
                 u"TavikAppHost: command.json not read: "_s + refused + u"TavikAppHost: dropped 2 messages: "_s
                     + refused);
        QVERIFY(QDir(elsewhere).isEmpty());
    }

    void journalAtItsLimit()
    {
        // Filled up to 30 bytes below the limit with whole lines.
        const qint64 limit = 10 * 1024 * 1024;
        const QByteArray line = QByteArray(1023, 'j') + '\n';
        QByteArray filled = line.repeated(int((limit - 30) / line.size()));
        filled += QByteArray(int(limit - 30 - filled.size() - 1), 'k') + '\n';
        QFile file(supportFile(u"pending.jsonl"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(filled), limit - 30);
        file.close();

        Host host;
        QVERIFY(host.started());
        host.send(QByteArray(30, 'o')); // one byte more than there is room for
        const QByteArray fits(29, 'f');
        host.send(fits);
        host.send("1"); // the journal is full
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.exitCode(), 0);
        const QByteArray kept = journal();
        QCOMPARE(kept.size(), limit);
        QVERIFY(kept.endsWith('\n' + fits + '\n'));
        // The last, and the closing line, find it full too.
        QCOMPARE(host.errors(),
                 u"TavikAppHost: dropped 1 messages: the journal is full\n"
                 "TavikAppHost: dropped 2 messages: the journal is full\n"_s);

        // The program reads it whole.
        int lines = 0;
        JournalDrainer drainer(supportFile(u"pending.jsonl"_s));
        QVERIFY(drainer.open());
        for (QByteArray line; drainer.next(&line);)
            ++lines;
        QCOMPARE(lines, int(filled.count('\n')) + 1);
    }

    void hostAtTheServersCapLosesNothing()
    {
        Program program;
        QVERIFY(program.listening());
        // Connections that never send a byte, as many as the server keeps.
        std::vector<UnixSocketClient> idle(64);
        for (UnixSocketClient& client : idle)
            QVERIFY(client.connectTo(supportFile(u"host.sock"_s)));
        QTRY_COMPARE(program.server().clientCount(), 64);

        Host host;
        QVERIFY(host.started());
        QList<QByteArray> sent;
        for (int i = 0; i < 20; ++i) {
            sent.append(pageEvent(u"https://p%1.example/"_s.arg(i)));
            host.send(sent.last());
        }
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.exitCode(), 0);
        // Each one taken by the program or kept in the journal.
        const auto kept = [&] {
            QList<QByteArray> lines = program.lines + journal().split('\n');
            lines.removeIf([](const QByteArray& line) { return line.isEmpty() || isClosingLine(line); });
            std::sort(lines.begin(), lines.end());
            return lines;
        };
        std::sort(sent.begin(), sent.end());
        QTRY_COMPARE(kept(), sent);
        QCOMPARE(host.errors(), QString());
    }

    void endOfInputEndsTheOpenPage()
    {
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;

        Host host;
        QVERIFY(host.started());
        const QDateTime opened = QDateTime::currentDateTimeUtc().addSecs(-60);
        host.send(pageEvent(u"https://a.example/"_s, opened));
        const QDateTime before = QDateTime::currentDateTimeUtc();
        host.closeInput(); // the browser has gone
        QTRY_VERIFY(host.hasEnded());
        const QDateTime after = QDateTime::currentDateTimeUtc();

        // The page ends when the host did, not when the program stops.
        const auto sessions = [&] {
            return state.recordContext()->fetch<ActivitySessionModel>(FetchDescriptor{Where::all(), {}});
        };
        QTRY_COMPARE(sessions().size(), 1);
        const auto session = sessions().first();
        QCOMPARE(session->url().value_or(QString()), u"https://a.example/"_s);
        QCOMPARE(session->startTime(), opened);
        QVERIFY2(session->endTime() >= before && session->endTime() <= after,
                 qPrintable(IsoDate::format(session->endTime())));
        state.stop();
        QCOMPARE(sessions().size(), 1);
    }

    void aBusyProgramIsWaitedFor()
    {
        // A program that takes no connection now: its backlog is full.
        RawProgram program(1);
        QVERIFY(program.listening());
        std::vector<int> waiting;
        const auto closeWaiting = qScopeGuard([&] {
            for (const int fd : waiting)
                ::close(fd);
        });
        for (int i = 0; i < 16; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (::connect(fd, program.address(), program.addressSize()) != 0) {
                QCOMPARE(errno, EAGAIN);
                ::close(fd);
                break;
            }
            waiting.push_back(fd);
        }

        Host host;
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages().size(), 1);
        QList<QByteArray> sent;
        for (int i = 0; i < 5; ++i) {
            sent.append(pageEvent(u"https://p%1.example/"_s.arg(i)));
            host.send(sent.last());
        }
        QVERIFY(host.flush());
        // The host has read the lines and found the backlog full.
        QVERIFY(commandPassedOn(host, 1));
        for (const int fd : waiting)
            ::close(fd);
        waiting.clear();
        // Taken now: every line comes through the socket, in order.
        QList<QByteArray> lines;
        QVERIFY2(TestWait::until([&] { return (lines = program.take()).size() >= sent.size(); }),
                 journal().constData());
        QCOMPARE(lines, sent);
        QCOMPARE(journal(), QByteArray());
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.errors(), QString());
    }

    void aFloodWaitsForTheProgram()
    {
        // A program that takes the connection but reads nothing for now,
        // while the browser sends more than the host keeps waiting.
        RawProgram program(8);
        QVERIFY(program.listening());
        Host host;
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages().size(), 1);
        QList<QByteArray> sent;
        constexpr qsizetype total = 12 * 1024 * 1024;
        constexpr qsizetype hostKeeps = 8 * 1024 * 1024; // at most, waiting for the program
        const QString padding(256 * 1024, u'x');
        for (qsizetype bytes = 0; bytes < total; bytes += sent.last().size() + 4) {
            sent.append(pageEvent(u"https://flood.example/%1?%2"_s.arg(sent.size()).arg(padding)));
            host.send(sent.last());
        }
        // The host reads what it keeps, and no more: none of it goes to the journal.
        QVERIFY(TestWait::until([&] { return host.bytesToWrite() <= total - hostKeeps; }));
        QVERIFY(commandPassedOn(host, 1));
        QVERIFY2(host.bytesToWrite() > 1024 * 1024, qPrintable(QString::number(host.bytesToWrite())));
        QCOMPARE(journal(), QByteArray());
        // Once the program reads, every line comes through the socket, in order.
        QList<QByteArray> lines;
        const bool all = TestWait::until([&] { return (lines = program.take()).size() >= sent.size(); });
        QVERIFY2(all,
                 qPrintable(u"%1 of %2 lines; %3 bytes journaled; %4 bytes not read; %5"_s.arg(lines.size())
                                .arg(sent.size())
                                .arg(journal().size())
                                .arg(host.bytesToWrite())
                                .arg(host.errors())));
        QCOMPARE(lines.size(), sent.size());
        QVERIFY(lines == sent);
        QCOMPARE(journal(), QByteArray());
        // With nothing waiting, the host sleeps until the browser or the program needs it.
        const qint64 before = cpuTicks(host.pid());
        QVERIFY(before >= 0);
        QVERIFY(commandPassedOn(host, 2));
        QVERIFY(commandPassedOn(host, 3));
        QVERIFY2(cpuTicks(host.pid()) - before < 20, qPrintable(u"%1 ticks"_s.arg(cpuTicks(host.pid()) - before)));
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.errors(), QString());
    }

    void oneHostsEndLeavesAnothersPage()
    {
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;

        // Two browser profiles, each with its host: A showed a page, then B.
        Host a;
        Host b;
        QVERIFY(a.started());
        QVERIFY(b.started());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        a.send(pageEvent(u"https://a.example/"_s, now.addSecs(-120)));
        QTRY_VERIFY(state.intake().tracker().current().has_value());
        b.send(pageEvent(u"https://b.example/"_s, now.addSecs(-60)));
        QTRY_COMPARE(sessionsOf(state).size(), 1);

        // A's browser quits while B's page is being read.
        a.closeInput();
        QTRY_VERIFY(a.hasEnded());
        QVERIFY(allTaken(state, 1));
        QVERIFY(state.intake().tracker().current().has_value());
        QCOMPARE(state.intake().tracker().current()->url, u"https://b.example/"_s);
        QVERIFY(state.intake().tracker().isBrowserFocused());

        const QDateTime beforeBEnds = QDateTime::currentDateTimeUtc();
        b.closeInput();
        QTRY_VERIFY(b.hasEnded());
        QTRY_COMPARE(sessionsOf(state).size(), 2);
        const auto read = sessionsOf(state).at(1);
        QCOMPARE(read->url().value_or(QString()), u"https://b.example/"_s);
        QCOMPARE(read->startTime(), now.addSecs(-60));
        QVERIFY2(read->endTime() >= beforeBEnds, qPrintable(IsoDate::format(read->endTime())));
        state.stop();
    }

    void aRestartedHostReadsThePageOn_data()
    {
        QTest::addColumn<bool>("oldEndsFirst");
        // The extension's reload: the old host's last line and the new
        // host's first reports reach the program in either order.
        QTest::newRow("the old host's end first") << true;
        QTest::newRow("the new host's reports first") << false;
    }
    void aRestartedHostReadsThePageOn()
    {
        QFETCH(bool, oldEndsFirst);
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;

        const QString page = u"https://read.example/"_s;
        const QDateTime opened = QDateTime::currentDateTimeUtc().addSecs(-60);
        Host old;
        QVERIFY(old.started());
        old.send(pageEvent(page, opened));
        QTRY_VERIFY(state.intake().tracker().current().has_value());
        Host fresh;
        QVERIFY(fresh.started());
        // The new host connects with its first report.
        const auto endOld = [&] {
            old.closeInput();
            return TestWait::until([&] { return old.hasEnded(); }) && allTaken(state, oldEndsFirst ? 0 : 1);
        };
        if (oldEndsFirst)
            QVERIFY(endOld());
        // The extension's first reports to its new host: the focused window, then the page in front.
        const QDateTime reported = QDateTime::currentDateTimeUtc();
        fresh.send(
            u"{\"type\":\"windowFocusChanged\",\"timestamp\":\"%1\",\"windowId\":1}"_s.arg(IsoDate::format(reported))
                .toUtf8());
        fresh.send(
            u"{\"type\":\"heartbeat\",\"timestamp\":\"%1\",\"url\":\"%2\"}"_s.arg(IsoDate::format(reported), page)
                .toUtf8());
        QVERIFY(allTaken(state, oldEndsFirst ? 1 : 2));
        if (!oldEndsFirst)
            QVERIFY(endOld());
        QVERIFY(state.intake().tracker().current().has_value());

        const QDateTime beforeEnd = QDateTime::currentDateTimeUtc();
        fresh.closeInput();
        QTRY_VERIFY(fresh.hasEnded());
        QTRY_VERIFY(!state.intake().tracker().current().has_value());
        // Read from its opening to the new host's end, less at most the
        // moment between the old host's end and the new one's reports.
        const auto sessions = sessionsOf(state);
        QVERIFY(!sessions.isEmpty());
        QCOMPARE(sessions.first()->startTime(), opened);
        QVERIFY2(sessions.last()->endTime() >= beforeEnd, qPrintable(IsoDate::format(sessions.last()->endTime())));
        qint64 gaps = 0;
        for (qsizetype i = 1; i < sessions.size(); ++i)
            gaps += sessions.at(i - 1)->endTime().msecsTo(sessions.at(i)->startTime());
        QVERIFY2(gaps >= 0 && gaps < 5000, qPrintable(QString::number(gaps)));
        state.stop();
    }

    void whatAHostJournalsWhileTheProgramRunsIsTakenInOrder()
    {
        IntakeLimits limits;
        limits.socket.maxClients = 1;
        RunningState running(m_home->path(), limits);
        QVERIFY(running.listening());
        AppState& state = running.state;

        // Ten pages a second apart.
        const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-100);
        const auto page = [&](int i) { return pageEvent(u"https://p%1.example/"_s.arg(i), first.addSecs(i)); };
        Host host;
        QVERIFY(host.started());
        for (int i = 0; i < 3; ++i)
            host.send(page(i));
        QTRY_COMPARE(sessionsOf(state).size(), 2);

        // The host loses its connection and finds nobody at the socket's
        // path: it journals, while the program runs.
        const QByteArray socket = QFile::encodeName(supportFile(u"host.sock"_s));
        QCOMPARE(::rename(socket.constData(), (socket + ".away").constData()), 0);
        const auto replaced = [] { return LogLines::messages(u"SocketServer closed the longest-silent"_s).size(); };
        const qsizetype replacedBefore = replaced();
        UnixSocketClient newcomer;
        QVERIFY(newcomer.connectTo(QFile::decodeName(socket + ".away")));
        QTRY_COMPARE(replaced(), replacedBefore + 1);
        for (int i = 3; i < 6; ++i)
            host.send(page(i));
        // Taken while the program runs: the pages before the last are stored.
        QTRY_COMPARE_WITH_TIMEOUT(sessionsOf(state).size(), 5, TestWait::eventuallyMs);
        QCOMPARE(::rename((socket + ".away").constData(), socket.constData()), 0);
        newcomer.close();
        for (int i = 6; i < 10; ++i)
            host.send(page(i));
        const QDateTime beforeEnd = QDateTime::currentDateTimeUtc();
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());

        // Taken while the program runs and in order: each page counted once,
        // the last one ended by the host's end, nothing left for the next start.
        QTRY_COMPARE_WITH_TIMEOUT(sessionsOf(state).size(), 10, TestWait::eventuallyMs);
        QTRY_VERIFY(!state.intake().tracker().current().has_value());
        const auto sessions = sessionsOf(state);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(sessions.at(i)->url().value_or(QString()), u"https://p%1.example/"_s.arg(i));
            QCOMPARE(sessions.at(i)->startTime(), first.addSecs(i));
            if (i < 9)
                QCOMPARE(sessions.at(i)->endTime(), first.addSecs(i + 1));
        }
        QVERIFY(sessions.last()->endTime() >= beforeEnd);
        state.stop();
        QCOMPARE(sessionsOf(state).size(), 10);
        for (const QString& left : {u"pending.jsonl"_s, u"pending.jsonl.draining"_s, u"pending.jsonl.held"_s})
            QVERIFY2(QFileInfo(supportFile(left)).size() == 0, qPrintable(left));
    }

    void commandsOnlyFromTheProgramsFolder()
    {
        const QString folder = SupportFolder::path();
        const QString elsewhere = m_home->path() + u"/elsewhere"_s;
        QVERIFY(QDir().mkpath(elsewhere));
        QFile command(elsewhere + u"/command.json"_s);
        QVERIFY(command.open(QIODevice::WriteOnly));
        command.write(R"({"type":"reload","requestedAt":"2026-12-15T09:30:05Z"})");
        command.close();

        Host host;
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages().size(), 1);
        // The folder becomes a link to one holding a command.
        QVERIFY(QDir().rename(folder, folder + u".moved"_s));
        QVERIFY(QFile::link(elsewhere, folder));
        QTRY_VERIFY(host.errors().contains(u"command.json not read: "_s + folder + u": is a symbolic link"_s));
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.objects(), (QList<QJsonObject>{QJsonObject{{"type"_L1, u"hostReady"_s}}}));
    }

    void aFifoAsCommandHoldsNothingUp()
    {
        Host host;
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages().size(), 1);
        // "command.json" swapped with a FIFO over and over, so the host
        // finds the one where it has just seen the other; the command gets
        // a new time while it is away, and asks for a reload each time back.
        const QByteArray path = QFile::encodeName(supportFile(u"command.json"_s));
        const QByteArray away = path + ".away";
        QFile command(QFile::decodeName(path));
        QVERIFY(command.open(QIODevice::WriteOnly));
        command.write(R"({"type":"reload","requestedAt":"2026-12-15T09:30:05Z"})");
        command.close();
        QCOMPARE(::mkfifo(away.constData(), 0600), 0);
        std::atomic<bool> stop = false;
        std::thread swapper([&] {
            timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
            for (qint64 turn = 1; !stop.load(); ++turn) {
                ::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, away.constData(), RENAME_EXCHANGE);
                if (turn % 2 == 1) {
                    times[1].tv_sec = turn;
                    ::utimensat(AT_FDCWD, away.constData(), times, 0);
                }
            }
        });
        // Each reload passed on is a look at the file.
        const bool looked = TestWait::until([&] { return host.messages().size() >= 4; });
        stop.store(true);
        swapper.join();
        QVERIFY(looked);
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.exitCode(), 0);
    }

    void reloadCommand()
    {
        FakeClock clock(QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC));
        AppState state;
        // Left from before the host started: already acted on, or the
        // reload it asks for would start a host that reloads again.
        state.intake().requestChromeExtensionReload();
        clock.set(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5), Qt::UTC));

        Host host;
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages().size(), 1);
        const QJsonObject reload{{"type"_L1, u"reload"_s}, {"requestedAt"_L1, u"2026-12-15T09:30:05Z"_s}};
        state.intake().requestChromeExtensionReload();
        QTRY_COMPARE(host.messages().size(), 2);
        // A second request in the same second replaces the file again.
        state.intake().requestChromeExtensionReload();
        QTRY_COMPARE(host.messages().size(), 3);

        // A command it does not know is not passed on.
        QFile command(supportFile(EventIntakeController::commandFileName));
        QVERIFY(command.open(QIODevice::WriteOnly));
        command.write(R"({"type":"uninstall","requestedAt":"2026-12-15T09:30:06Z"})");
        command.close();
        QTRY_VERIFY(host.errors().contains(u"command.json holds no command this host knows"_s));
        clock.advance(1000);
        state.intake().requestChromeExtensionReload();
        QTRY_COMPARE(host.messages().size(), 4);

        const QJsonObject later{{"type"_L1, u"reload"_s}, {"requestedAt"_L1, u"2026-12-15T09:30:06Z"_s}};
        QCOMPARE(host.objects(), (QList<QJsonObject>{QJsonObject{{"type"_L1, u"hostReady"_s}}, reload, reload, later}));
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.strayOutput(), QByteArray());
    }

private:
    TestBackend m_logBackend;
    std::unique_ptr<TempHome> m_home;
};

QTEST_GUILESS_MAIN(TestNativeHost)
#include "test_native_host.moc"
