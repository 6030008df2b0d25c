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
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/UnixSocketClient.h"
#include "TestConfig.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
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

// The host's last line, sent when the browser has gone.
bool isClosingLine(const QByteArray& line)
{
    const QJsonObject event = QJsonDocument::fromJson(line).object();
    return event.value("type"_L1) == u"windowFocusLost"_s && event.size() == 2
        && IsoDate::parse(event.value("timestamp"_L1).toString()).has_value();
}

QString supportFile(const QString& name)
{
    return SupportFolder::filePath(name);
}

QByteArray journal()
{
    QFile file(supportFile(u"pending.jsonl"_s));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    void send(const QByteArray& message) { write(frame(message)); }
    void closeInput() { m_process.closeWriteChannel(); }
    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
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
    Program() : m_server(supportFile(u"host.sock"_s), [this](const QByteArray& line) { lines.append(line); })
    {
        m_server.start();
    }
    bool listening()
    {
        return TestWait::until([this] { return m_server.isListening(); });
    }
    SocketServer& server() { return m_server; }

    QList<QByteArray> lines;

private:
    SocketServer m_server;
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
        QTRY_COMPARE(journal(), a + '\n' + d + '\n');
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
        TempHome::setTimeZone(TempHome::middayZone()); // the page lies inside one work day
        auto store = openStore(m_home->path() + u"/tavik.store"_s);
        AppState state;
        state.attach(*store);
        state.start();
        QTRY_VERIFY(state.socketServer()->isListening());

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
