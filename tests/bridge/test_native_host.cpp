// The native host TavikAppHost as the browser runs it: a child process
// spoken to over pipes in the browser's framing, handing lines to the
// program's socket server or its journal, and passing on its commands.
#include "bridge/NativeHostHarness.h"

#include "TavikApp/Services/Bridge/JournalDrainer.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikAppCore/Models/BrowserEvent.h"
#include "support/FakeClock.h"
#include "support/UnixSocketClient.h"

#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>

using namespace NativeHostTest;

namespace {

// The host's tries of the journal, each one an open of the file at its path.
class JournalTries
{
public:
    JournalTries() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, QFile::encodeName(SupportFolder::path()).constData(), IN_OPEN);
    }
    ~JournalTries() { ::close(m_fd); }
    JournalTries(const JournalTries&) = delete;
    JournalTries& operator=(const JournalTries&) = delete;

    int count()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(m_fd, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && qstrcmp(event->name, "pending.jsonl") == 0)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_count;
    }
    bool reach(int count)
    {
        return TestWait::until([&] { return this->count() >= count; });
    }

private:
    int m_fd;
    int m_count = 0;
};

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
        host.send(QByteArray(29, 'f')); // it would fit, but comes after
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.exitCode(), 0);
        // In order or not at all: what waited when the host ended, the closing line too.
        QCOMPARE(journal(), filled);
        QCOMPARE(host.errors(), u"TavikAppHost: dropped 3 messages: the journal is full\n"_s);

        // The program reads it whole.
        int lines = 0;
        JournalDrainer drainer(supportFile(u"pending.jsonl"_s));
        QVERIFY(drainer.open());
        for (QByteArray line; drainer.next(&line);)
            ++lines;
        QCOMPARE(lines, int(filled.count('\n')));
    }

    void aJournalThatTakesNothingKeepsTheLines_data()
    {
        QTest::addColumn<bool>("journalFull");
        QTest::newRow("the journal full") << true;
        QTest::newRow("no room on the disk") << false;
    }
    void aJournalThatTakesNothingKeepsTheLines()
    {
        QFETCH(bool, journalFull);
        // Nobody listens, and the journal takes no line: at its limit, or
        // its file at the size the disk leaves it (a file-size limit).
        const QByteArray before = pageEvent(u"https://before.example/"_s) + '\n';
        QByteArray filled = before;
        if (journalFull)
            filled += QByteArray(10 * 1024 * 1024 - filled.size() - 20, 'j') + '\n';
        QFile file(supportFile(u"pending.jsonl"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(filled), filled.size());
        file.close();
        Host host(journalFull ? -1 : filled.size());
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages().size(), 1);
        QList<QByteArray> sent;
        for (int i = 0; i < 3; ++i) {
            sent.append(pageEvent(u"https://p%1.example/"_s.arg(i)));
            host.send(sent.last());
        }
        QVERIFY(host.flush());
        // The host has tried the journal: its loop has gone round since.
        QVERIFY(commandPassedOn(host, 1));
        QVERIFY(commandPassedOn(host, 2));
        QCOMPARE(journal().size(), filled.size());

        // The program starts and reads the journal: the lines come on, in order.
        Program program;
        QVERIFY(program.listening());
        JournalDrainer drainer(supportFile(u"pending.jsonl"_s));
        QVERIFY(drainer.open());
        for (QByteArray line; drainer.next(&line);) {
        }
        QVERIFY(!drainer.finishFile(std::nullopt));
        QTRY_COMPARE(program.lines, sent);
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.errors(), QString());
    }

    void aLineTriedAgainCarriesOneDropCount()
    {
        // Nobody listens, the journal is full: the first line and those
        // behind it wait, and what comes past what may wait is dropped.
        QFile file(supportFile(u"pending.jsonl"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(10 * 1024 * 1024 - 20, 'j') + '\n') > 0);
        file.close();
        JournalTries tries;
        Host host;
        QVERIFY(host.started());
        const QByteArray first = pageEvent(u"https://first.example/"_s);
        host.send(first);
        QList<QByteArray> sent{first};
        for (int i = 0; i < 8; ++i) {
            sent.append(pageEvent(u"https://fill.example/%1?%2"_s.arg(i).arg(QString(1'000'000, u'f'))));
            host.send(sent.last());
        }
        // Less than 400 kB more may wait: each of these is dropped.
        const auto dropBurst = [&](int count) {
            for (int i = 0; i < count; ++i)
                host.send(pageEvent(u"https://dropped.example/?"_s + QString(400'000, u'd')));
            // Once all of it is in the host's pipe, read whole by its second try after.
            return TestWait::until([&] { return host.bytesToWrite() == 0; }) && tries.reach(tries.count() + 2);
        };
        QVERIFY(dropBurst(3));
        // The journal cannot take a line for another reason now.
        const QString fifo = supportFile(u"pending.fifo"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
        const auto closeReader = qScopeGuard([reader] { ::close(reader); });
        QVERIFY(::rename(QFile::encodeName(fifo).constData(),
                         QFile::encodeName(supportFile(u"pending.jsonl"_s)).constData())
                == 0);
        QVERIFY(tries.reach(tries.count() + 1));
        QVERIFY(dropBurst(2));

        // The program listens: the first line carries one count, the sum,
        // with the first reason.
        Program program;
        QVERIFY(program.listening());
        QTRY_COMPARE(program.lines.size(), sent.size());
        const QByteArray report = program.lines.first();
        QCOMPARE(report.count("\"hostDropped\""), 1);
        QCOMPARE(report.count("\"hostDropReason\""), 1);
        BrowserEvent::Origin origin;
        QString error;
        QVERIFY2(BrowserEvent::fromJsonLine(report, &error, &origin), qPrintable(error));
        QCOMPARE(origin.hostDropped, 5);
        QCOMPARE(origin.hostDropReason, u"the journal is full"_s);
        QJsonObject event = QJsonDocument::fromJson(report).object();
        event.remove("hostDropped"_L1);
        event.remove("hostDropReason"_L1);
        QCOMPARE(event, QJsonDocument::fromJson(first).object());
        QCOMPARE(program.lines.mid(1), sent.mid(1));
        QCOMPARE(host.errors(), u"TavikAppHost: dropped 5 messages: the journal is full\n"_s);
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QCOMPARE(host.exitCode(), 0);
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
