#pragma once

// The native host TavikAppHost as the browser runs it: a child process
// spoken to over pipes in the browser's framing, and what its lines look
// like when they reach the program.
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "TestConfig.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <cstring>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace NativeHostTest {

using namespace Qt::StringLiterals;

inline QByteArray frame(const QByteArray& message)
{
    const quint32 length = quint32(message.size());
    return QByteArray(reinterpret_cast<const char*>(&length), 4) + message;
}

inline QByteArray pageEvent(const QString& url,
                            const QDateTime& at = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC))
{
    return u"{\"type\":\"tabActivated\",\"timestamp\":\"%1\",\"url\":\"%2\"}"_s.arg(IsoDate::format(at), url).toUtf8();
}

// The extension's sign of life: the page its window shows, focused or not.
inline QByteArray heartbeatEvent(const QString& url, const QDateTime& at)
{
    return u"{\"type\":\"heartbeat\",\"timestamp\":\"%1\",\"url\":\"%2\"}"_s.arg(IsoDate::format(at), url).toUtf8();
}

// Any report of the extension: `type` at `at`, about `url` when given.
inline QByteArray report(const QString& type, const QDateTime& at, const QString& url = {})
{
    QJsonObject event{{u"type"_s, type}, {u"timestamp"_s, IsoDate::format(at)}};
    if (!url.isEmpty())
        event.insert(u"url"_s, url);
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

// The run a host stamps its lines with, or empty.
inline QByteArray hostOf(const QByteArray& line)
{
    static const QRegularExpression stamp(u"^\\{\"host\":\"([0-9a-f]{16})\""_s);
    const QRegularExpressionMatch match = stamp.match(QString::fromUtf8(line));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}

// The line as the extension sent it, without the host's stamp.
inline QByteArray unstamped(const QByteArray& line)
{
    const QByteArray host = hostOf(line);
    if (host.isEmpty())
        return line;
    const qsizetype stamp = 10 + host.size();
    return '{' + line.mid(line.at(stamp) == ',' ? stamp + 1 : stamp);
}

// The host's last line, sent when the browser has gone.
inline bool isClosingLine(const QByteArray& line)
{
    // Stamped, or as unstamped() leaves it.
    const QJsonObject event = QJsonDocument::fromJson(line).object();
    return event.value("type"_L1) == u"windowFocusLost"_s && event.size() == (hostOf(line).isEmpty() ? 3 : 4)
        && event.value("hostEnded"_L1) == QJsonValue(true)
        && IsoDate::parse(event.value("timestamp"_L1).toString()).has_value();
}

inline QString supportFile(const QString& name)
{
    return SupportFolder::filePath(name);
}

// The journal, each line without the host's stamp.
inline QByteArray journal()
{
    QFile file(supportFile(u"pending.jsonl"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray out;
    for (const QByteArray& line : file.readAll().split('\n'))
        out += line.isEmpty() ? QByteArray() : unstamped(line) + '\n';
    return out;
}

// The host started as the browser starts it; its standard output is read
// as frames and nothing else.
class Host
{
public:
    // `fileSizeLimit`: the most bytes a file the host writes may hold, as
    // when the disk is full; none when negative.
    explicit Host(qint64 fileSizeLimit = -1)
    {
        if (fileSizeLimit >= 0) {
            m_process.setChildProcessModifier([fileSizeLimit] {
                const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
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
    // Waits for its end without turning the event loop.
    bool waitForEnd() { return m_process.waitForFinished(TestWait::eventuallyMs); }
    qint64 pid() const { return m_process.processId(); }
    qint64 bytesToWrite() const { return m_process.bytesToWrite(); }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }

    // Waits for its next message without turning the event loop, so that a
    // program of this process takes nothing meanwhile.
    bool waitForMessages(qsizetype count)
    {
        QDeadlineTimer deadline(TestWait::eventuallyMs);
        while (m_messages.size() < count) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(int(deadline.remainingTime())))
                return false;
        }
        return true;
    }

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

// A command passed on by the host shows that its loop has gone round since
// the file was written. `turningTheLoop` false: without turning the event
// loop, as a program that takes nothing meanwhile.
inline bool commandPassedOn(Host& host, qsizetype messagesBefore, bool turningTheLoop = true)
{
    QFile command(supportFile(u"command.json"_s));
    if (!command.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    command.write(
        u"{\"type\":\"reload\",\"requestedAt\":\"%1\"}"_s.arg(IsoDate::format(QDateTime::currentDateTimeUtc()))
            .toUtf8());
    command.close();
    if (!turningTheLoop)
        return host.waitForMessages(messagesBefore + 1);
    return TestWait::until([&] { return host.messages().size() > messagesBefore; });
}

// Processor time the process has used, in clock ticks.
inline qint64 cpuTicks(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

} // namespace NativeHostTest
