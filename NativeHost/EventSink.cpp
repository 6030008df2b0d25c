#include "EventSink.h"

#include "HostFolder.h"
#include "HostLog.h"
#include "Monotonic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Between tries of a journal that took no line.
constexpr qint64 journalRetryMs = 1000;
// Between connects to a program whose backlog is full.
constexpr qint64 firstBackoffMs = 20;
constexpr qint64 maxBackoffMs = 500;
// How often a host that journaled looks whether the program has taken that journal.
constexpr qint64 journalLookMs = 100;

QByteArray errorText(int error)
{
    return QByteArray(std::strerror(error));
}

// Holds a descriptor and closes it.
struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

EventSink::EventSink(const QString& supportFolder, QByteArray run, qint64 waitMs)
    : m_folder(supportFolder)
    , m_run(std::move(run))
    , m_waitMs(waitMs)
    , m_socketPath(QFile::encodeName(supportFolder + QStringLiteral("/host.sock")))
    , m_journalPath(QFile::encodeName(supportFolder + QStringLiteral("/pending.jsonl")))
{
}

EventSink::~EventSink()
{
    closeSocket();
}

QByteArray EventSink::line(const QByteArray& message) const
{
    const auto blank = [&](qsizetype at) {
        while (at < message.size() && (message[at] == ' ' || message[at] == '\t' || message[at] == '\r'))
            ++at;
        return at;
    };
    const qsizetype open = blank(0);
    if (open == message.size() || message[open] != '{')
        return message;
    const qsizetype first = blank(open + 1);
    const bool empty = first < message.size() && message[first] == '}';
    QByteArray out;
    out.reserve(message.size() + m_run.size() + 10);
    out.append(message.constData(), open + 1);
    out.append("\"host\":\"").append(m_run).append(empty ? "\"" : "\",");
    out.append(message.constData() + open + 1, message.size() - open - 1);
    return out.size() <= maxLineBytes ? out : message;
}

void EventSink::deliver(const QByteArray& message)
{
    if (message.isEmpty())
        return;
    if (message.size() > maxLineBytes) {
        hostLog("dropped a message of " + QByteArray::number(message.size()) + " bytes: longer than a line");
        return;
    }
    if (message.contains('\n')) {
        hostLog("dropped a message holding a line feed");
        return;
    }
    queue(line(message) + '\n');
    pump(Monotonic::nowMs());
}

void EventSink::deliverEnd(const QByteArray& timestamp)
{
    queue(R"({"host":")" + m_run + R"(","type":"windowFocusLost","timestamp":")" + timestamp + R"(","hostEnded":true})"
          + '\n');
    pump(Monotonic::nowMs());
}

void EventSink::queue(QByteArray line)
{
    // What the browser keeps sending while no journal takes it: the
    // newest go, so the browser is not held up for as long as that lasts.
    if (!m_journalFailure.isEmpty() && m_waitingBytes + line.size() > maxWaitingBytes) {
        drop(1, m_journalFailure);
        return;
    }
    if (m_lines.empty()) {
        m_retryAtMs = 0;
        m_backoffMs = 0;
    }
    m_waitingBytes += line.size();
    m_lines.push_back(std::move(line));
    m_waitedSinceMs = m_lines.size() == 1 ? Monotonic::nowMs() : m_waitedSinceMs;
}

void EventSink::pump(qint64 nowMs)
{
    while (!m_lines.empty()) {
        if (m_journaling) {
            if (nowMs < m_retryAtMs)
                return;
            if (journalStillWaiting()) {
                // The program reads that journal before the socket's lines:
                // while it runs, ours wait for it to take the journal, or
                // follow it there when it takes nothing for a while.
                if (!programListens() || nowMs - m_waitedSinceMs > m_waitMs) {
                    journalWaiting(nowMs);
                    return;
                }
                m_retryAtMs = nowMs + journalLookMs;
                return;
            }
            m_journaling = false; // the program has taken every line of ours
            m_retryAtMs = 0;
        }
        if (m_socket < 0) {
            if (nowMs < m_retryAtMs)
                return;
            switch (connectSocket()) {
            case Connect::connected: break;
            case Connect::absent: journalWaiting(nowMs); return;
            case Connect::busy:
                m_backoffMs = std::clamp(m_backoffMs * 2, firstBackoffMs, maxBackoffMs);
                m_retryAtMs = nowMs + m_backoffMs;
                return;
            }
        }
        if (m_sent == 0)
            reportDrops(m_lines.front());
        const QByteArray& first = m_lines.front();
        const ssize_t written =
            ::send(m_socket, first.constData() + m_sent, size_t(first.size() - m_sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0) {
            m_waitingForRoom = false;
            m_journalFailure.clear();
            m_sent += written;
            if (m_sent == first.size()) {
                m_waitingBytes -= first.size();
                m_lines.pop_front();
                m_sent = 0;
                m_broken = 0;
                m_backoffMs = 0;
                m_waitedSinceMs = nowMs;
                tellDrops();
            }
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_waitingForRoom = true;
            return;
        }
        // The program closed the connection (it drops a line cut short): the
        // line goes whole on a new one, at once the first time.
        closeSocket();
        m_sent = 0;
        if (++m_broken > 1) {
            m_retryAtMs = nowMs + firstBackoffMs;
            return;
        }
    }
}

void EventSink::finish(qint64 deadlineMs)
{
    for (qint64 now = Monotonic::nowMs(); !m_lines.empty() && now < deadlineMs; now = Monotonic::nowMs()) {
        pump(now);
        if (m_lines.empty())
            break;
        pollfd room{socketWaitingForRoom(), POLLOUT, 0};
        ::poll(&room, 1, int(std::max<qint64>(0, wakeAtMs(deadlineMs) - now)));
    }
    if (!m_lines.empty())
        journalWaiting(deadlineMs);
    // Nothing takes them any more.
    if (!m_lines.empty()) {
        drop(qint64(m_lines.size()), m_journalFailure.isEmpty() ? QByteArray("the host ended") : m_journalFailure);
        m_lines.clear();
        m_waitingBytes = 0;
    }
    tellDrops();
}

void EventSink::drop(qint64 count, const QByteArray& reason)
{
    if (m_dropped == 0)
        m_dropReason = reason;
    if (m_unreported == 0)
        m_unreportedReason = reason;
    m_dropped += count;
    m_unreported += count;
}

void EventSink::reportDrops(QByteArray& line)
{
    if (m_unreported == 0)
        return;
    // After the stamp, which only a line of ours has.
    constexpr QByteArrayView open("{\"host\":\"");
    const qsizetype stamp = open.size() + m_run.size() + 1;
    const QByteArrayView view(line);
    if (view.size() < stamp || !view.startsWith(open) || view.sliced(open.size(), m_run.size()) != m_run
        || view[stamp - 1] != '"')
        return;
    constexpr QByteArrayView counted(",\"hostDropped\":");
    constexpr QByteArrayView reasoned(",\"hostDropReason\":\"");
    // A line the journal did not take carries its report still: the program
    // reads one count, so that one becomes the sum, with the first reason.
    const qsizetype digits = stamp + counted.size();
    qsizetype end = digits;
    if (view.sliced(stamp).startsWith(counted)) {
        while (end < view.size() && view[end] >= '0' && view[end] <= '9')
            ++end;
    }
    if (end > digits && view.sliced(end).startsWith(reasoned)) {
        const QByteArray sum = QByteArray::number(view.sliced(digits, end - digits).toLongLong() + m_unreported);
        const qsizetype grown = sum.size() - (end - digits);
        if (line.size() + grown > maxLineBytes + 1)
            return;
        line.replace(digits, end - digits, sum);
        m_waitingBytes += grown;
    } else {
        QByteArray reason;
        for (const char c : std::as_const(m_unreportedReason)) {
            if (c == '"' || c == '\\')
                reason += '\\';
            if (uchar(c) >= 0x20)
                reason += c;
        }
        const QByteArray report =
            counted.toByteArray() + QByteArray::number(m_unreported) + reasoned.toByteArray() + reason + '"';
        if (line.size() + report.size() > maxLineBytes + 1)
            return;
        line.insert(stamp, report);
        m_waitingBytes += report.size();
    }
    m_unreported = 0;
    m_unreportedReason.clear();
}

void EventSink::tellDrops()
{
    if (m_dropped == 0)
        return;
    hostLog("dropped " + QByteArray::number(m_dropped) + " messages: " + m_dropReason);
    m_dropped = 0;
    m_dropReason.clear();
}

EventSink::Connect EventSink::connectSocket()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(m_socketPath.size()) >= sizeof address.sun_path)
        return Connect::absent;
    std::memcpy(address.sun_path, m_socketPath.constData(), size_t(m_socketPath.size()) + 1);
    // Not blocking: a full backlog fails at once, and the line waits.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Connect::busy;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EAGAIN ? Connect::busy : Connect::absent;
    }
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return Connect::absent;
    }
    m_socket = fd;
    return Connect::connected;
}

bool EventSink::programListens()
{
    if (m_socket >= 0) {
        // The program never writes to a host: an end of stream is its close.
        char byte = 0;
        const ssize_t got = ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return true;
        closeSocket();
    }
    return connectSocket() != Connect::absent;
}

void EventSink::closeSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_waitingForRoom = false;
}

void EventSink::journalWaiting(qint64 nowMs)
{
    // The program drops the rest of a line cut short when the connection ends.
    if (m_sent > 0) {
        closeSocket();
        m_sent = 0;
    }
    m_waitingForRoom = false;
    while (!m_lines.empty()) {
        reportDrops(m_lines.front());
        const QByteArray failure = appendToJournal(m_lines.front());
        if (!failure.isEmpty()) {
            // In order: it and those behind it wait for the next try.
            m_journalFailure = failure;
            m_retryAtMs = nowMs + journalRetryMs;
            return;
        }
        m_journalFailure.clear();
        m_waitingBytes -= m_lines.front().size();
        m_lines.pop_front();
        m_waitedSinceMs = nowMs;
        tellDrops();
    }
}

bool EventSink::journalStillWaiting() const
{
    struct stat atPath = {};
    return ::lstat(m_journalPath.constData(), &atPath) == 0 && atPath.st_dev == m_journalDevice
        && atPath.st_ino == m_journalInode;
}

QByteArray EventSink::appendToJournal(const QByteArray& line)
{
    const QByteArray folderPath = QFile::encodeName(m_folder);
    struct stat folder = {};
    if (::lstat(folderPath.constData(), &folder) != 0) {
        QDir().mkpath(QFileInfo(m_folder).path());
        if (::mkdir(folderPath.constData(), 0700) != 0 && errno != EEXIST)
            return folderPath + ": " + errorText(errno);
        if (::lstat(folderPath.constData(), &folder) != 0)
            return folderPath + ": " + errorText(errno);
    }
    // As the program: reports go into no folder it would not use itself.
    if (const QByteArray refused = HostFolder::refusal(folder); !refused.isEmpty())
        return folderPath + ": " + refused;
    // The program sets the journal aside (renames it) before it reads it:
    // a line must go to the file at the path, not to one set aside.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Descriptor file;
        // O_NONBLOCK: a FIFO put there must not hold the host up.
        file.fd = ::open(m_journalPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                         0600);
        if (file.fd < 0)
            return m_journalPath + ": " + errorText(errno);
        // Several hosts (one per browser profile) may append at once.
        while (::flock(file.fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return m_journalPath + ": " + errorText(errno);
        }
        struct stat opened = {};
        struct stat atPath = {};
        if (::fstat(file.fd, &opened) != 0 || !S_ISREG(opened.st_mode))
            return m_journalPath + ": not a regular file";
        if (::stat(m_journalPath.constData(), &atPath) != 0 || atPath.st_ino != opened.st_ino
            || atPath.st_dev != opened.st_dev)
            continue;
        if (opened.st_size + line.size() > maxJournalBytes)
            return "the journal is full";
        const ssize_t written = ::write(file.fd, line.constData(), size_t(line.size()));
        if (written != ssize_t(line.size())) {
            const int error = written < 0 ? errno : ENOSPC;
            // Never half a line: what did get in goes again.
            if (::ftruncate(file.fd, opened.st_size) != 0)
                hostLog(m_journalPath + ": could not take back a partial line: " + errorText(errno));
            return m_journalPath + ": " + errorText(error);
        }
        m_journaling = true;
        m_journalDevice = opened.st_dev;
        m_journalInode = opened.st_ino;
        return {};
    }
    return m_journalPath + ": taken away while being written";
}
