#include "SocketServer.h"

#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikAppCore/Support/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSocket, "tavik.bridge.socket", QtInfoMsg)

namespace {

constexpr qsizetype chunkSize = 4096;
// Room for the host of every browser profile connecting at once, and for
// those that wait while the queue is full at the client cap.
constexpr int backlog = 128;
// A failing accept (out of descriptors, say) waits this long before the next try.
constexpr int acceptBackoffMs = 100;
// While a client holds a partial line the loop looks at the clock at least
// this often, so a clock that jumps (a test's) is noticed too.
constexpr qint64 silenceCheckMs = 1000;

QString errnoText(int error)
{
    return QString::number(error);
}

qint64 clockMs()
{
    return Clock::now().toMSecsSinceEpoch();
}

// Closes a connection whose peer is another user's, with its line.
bool peerIsUser(int fd)
{
    const std::optional<uid_t> peer = UnixSocket::peerUid(fd);
    if (peer == ::geteuid())
        return true;
    VQLog::write(u"SocketServer refused client uid="_s + (peer ? QString::number(*peer) : u"unknown"_s));
    ::close(fd);
    return false;
}

void wake(int fd)
{
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

} // namespace

struct SocketServer::Client
{
    int fd;
    QByteArray buffer;
    // Bytes of `buffer` already searched for a line feed.
    qsizetype scanned = 0;
    // Clock time of the client's latest bytes.
    qint64 lastHeardMs = 0;
    // Complete lines wait in `buffer` for room in the queue.
    bool holdsLines = false;
    // Bytes of `buffer` after its last line feed: the line still coming.
    qsizetype openLine = 0;
    // Bytes still unread that the peer wrote before the latest mark.
    qint64 ahead = 0;
};

SocketServer::SocketServer(QString socketPath, EventHandler onEvent, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_onEvent(std::move(onEvent))
    , m_onReady([this] {
        QByteArray line;
        while (takeLine(&line))
            m_onEvent(line);
    })
{
}

SocketServer::SocketServer(QString socketPath, ReadyHandler onReady, Limits limits, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_onReady(std::move(onReady))
    , m_limits(limits)
{
}

SocketServer::~SocketServer()
{
    stop();
}

void SocketServer::start()
{
    if (m_running.load())
        return;
    if (m_worker.joinable()) // a set-up that failed earlier
        m_worker.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        VQLog::write(u"SocketServer eventfd() failed errno="_s + errnoText(errno));
        return;
    }
    m_running.store(true);
    // Listening when this returns: a host that finds nobody journals, and
    // the caller sets the journal aside only after this.
    VQLog::write(u"SocketServer.runLoop begin path="_s + m_socketPath);
    if (!setUp())
        return;
    m_listening.store(true);
    m_worker = std::thread([this, wakeFd = m_wakeFd] { runLoop(wakeFd); });
}

void SocketServer::stop()
{
    m_running.store(false);
    if (m_wakeFd >= 0)
        wake(m_wakeFd);
    if (m_worker.joinable())
        m_worker.join();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    if (m_bound.exchange(false))
        ::unlink(QFile::encodeName(m_socketPath).constData());
}

bool SocketServer::takeLine(QByteArray* line)
{
    bool resume = false;
    {
        const std::lock_guard lock(m_pendingLock);
        if (m_pending.empty()) {
            m_notified = false;
            return false;
        }
        *line = std::move(m_pending.front());
        m_pending.pop_front();
        m_pendingBytes -= line->size();
        ++m_takenTotal;
        if (m_pending.empty())
            m_notified = false;
        // Half empty before the clients are read again: a wake-up per line
        // taken would cost more than the lines.
        if (m_readPaused && qsizetype(m_pending.size()) <= m_limits.maxQueuedLines / 2
            && m_pendingBytes <= m_limits.maxQueuedBytes / 2) {
            m_readPaused = false;
            resume = true;
        }
    }
    if (resume && m_wakeFd >= 0)
        wake(m_wakeFd);
    return true;
}

qsizetype SocketServer::queuedLines() const
{
    const std::lock_guard lock(m_pendingLock);
    return qsizetype(m_pending.size());
}

void SocketServer::markSent()
{
    {
        const std::lock_guard clients(m_clientsLock);
        const int listenFd = m_listenFd.load();
        if (listenFd < 0 || !m_running.load())
            return;
        // A connection in the backlog may hold what its host wrote before.
        for (int fd;
             (fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0 || errno == EINTR;) {
            if (fd >= 0 && peerIsUser(fd))
                acceptClient(fd);
        }
        for (Client& client : m_clients) {
            int unread = 0;
            client.ahead = client.fd >= 0 && ::ioctl(client.fd, FIONREAD, &unread) == 0 ? unread : 0;
        }
        m_markReading = true;
        m_clientCount.store(qsizetype(m_clients.size()));
        const std::lock_guard lock(m_pendingLock);
        m_aheadPending = true;
    }
    if (m_wakeFd >= 0)
        wake(m_wakeFd);
}

bool SocketServer::holdsLinesAhead() const
{
    const std::lock_guard lock(m_pendingLock);
    return m_aheadPending || m_takenTotal < m_aheadEnd;
}

bool SocketServer::finishMark()
{
    for (const Client& client : m_clients) {
        if (client.fd >= 0 && (client.ahead > 0 || client.holdsLines))
            return false;
    }
    m_markReading = false;
    {
        const std::lock_guard lock(m_pendingLock);
        m_aheadEnd = m_queuedTotal;
        m_aheadPending = false;
    }
    // The taker may be waiting for the lines ahead, which may be none.
    QMetaObject::invokeMethod(this, "deliverPending", Qt::QueuedConnection);
    return true;
}

void SocketServer::queueMarkedBytes()
{
    if (!m_markReading)
        return;
    char chunk[chunkSize];
    for (Client& client : m_clients) {
        while (client.fd >= 0 && client.ahead > 0) {
            const ssize_t got = ::read(client.fd, chunk, size_t(std::min<qint64>(client.ahead, chunkSize)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 || !takeBytes(client, chunk, got)) {
                ::close(std::exchange(client.fd, -1));
                break;
            }
            client.ahead -= got;
        }
        cutLines(client, true);
    }
    finishMark();
}

void SocketServer::acceptClient(int fd)
{
    VQLog::write(u"SocketServer accepted client fd="_s + QString::number(fd));
    m_clients.push_back({fd, {}, 0, clockMs(), false});
}

qsizetype SocketServer::peakQueuedLines() const
{
    const std::lock_guard lock(m_pendingLock);
    return m_peakLines;
}

qsizetype SocketServer::peakQueuedBytes() const
{
    const std::lock_guard lock(m_pendingLock);
    return m_peakBytes;
}

void SocketServer::deliverPending()
{
    m_onReady();
}

bool SocketServer::queueHasRoom() const
{
    const std::lock_guard lock(m_pendingLock);
    return !m_readPaused;
}

bool SocketServer::cutLines(Client& client, bool ignoreLimits)
{
    QByteArray& buffer = client.buffer;
    qsizetype start = 0;
    qsizetype at = client.scanned;
    bool room = true;
    bool notify = false;
    {
        const std::lock_guard lock(m_pendingLock);
        while (true) {
            const qsizetype feed = buffer.indexOf('\n', at);
            if (feed < 0)
                break;
            const qsizetype length = feed - start;
            if (length > 0) {
                const bool fits = m_pending.empty()
                    || (qsizetype(m_pending.size()) < m_limits.maxQueuedLines
                        && m_pendingBytes + length <= m_limits.maxQueuedBytes);
                if (!fits && !ignoreLimits) {
                    m_readPaused = true;
                    room = false;
                    break;
                }
                qCDebug(lcSocket).noquote() << u"socket got "_s + QString::number(length) + u" bytes"_s;
                m_pending.push_back(buffer.mid(start, length));
                m_pendingBytes += length;
                ++m_queuedTotal;
                m_peakLines = std::max(m_peakLines, qsizetype(m_pending.size()));
                m_peakBytes = std::max(m_peakBytes, m_pendingBytes);
            }
            start = feed + 1;
            at = start;
        }
        if (!m_notified && !m_pending.empty())
            notify = m_notified = true;
    }
    if (start > 0)
        buffer.remove(0, start);
    client.scanned = room ? buffer.size() : 0;
    client.holdsLines = !room;
    // One queued call; the taker then takes until the queue is empty.
    if (notify)
        QMetaObject::invokeMethod(this, "deliverPending", Qt::QueuedConnection);
    return room;
}

bool SocketServer::takeBytes(Client& client, const char* bytes, qsizetype size)
{
    // The limit is a line's: a read may end one long line and begin the
    // next, and lines held for room are complete.
    const auto* firstFeed = static_cast<const char*>(std::memchr(bytes, '\n', size_t(size)));
    qsizetype longest = client.openLine + size;
    if (firstFeed) {
        const qsizetype lastFeed = QByteArrayView(bytes, size).lastIndexOf('\n');
        // A line counts with its feed.
        longest = std::max(client.openLine + (firstFeed - bytes) + 1, size - lastFeed - 1);
        client.openLine = size - lastFeed - 1;
    } else {
        client.openLine = longest;
    }
    if (longest > SecurityPolicy::maxIPCMessageBytes) {
        VQLog::write(u"socket client message exceeded max bytes="_s + QString::number(longest));
        return false;
    }
    client.buffer.append(bytes, size);
    return true;
}

void SocketServer::drainAndClose(Client& client)
{
    if (client.fd < 0)
        return;
    // From here the peer's writes fail (EPIPE), so nothing it sends is lost
    // unseen: what it wrote before stays readable, then the end shows.
    ::shutdown(client.fd, SHUT_RD);
    char chunk[chunkSize];
    for (;;) {
        const ssize_t got = ::read(client.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !takeBytes(client, chunk, got))
            break;
    }
    cutLines(client, true);
    ::close(std::exchange(client.fd, -1));
}

void SocketServer::cleanupSetupFailure(int fd)
{
    if (fd >= 0)
        ::close(fd);
    m_listenFd.store(-1);
    m_running.store(false);
    if (m_bound.exchange(false))
        ::unlink(QFile::encodeName(m_socketPath).constData());
}

bool SocketServer::setUp()
{
    const QByteArray path = QFile::encodeName(m_socketPath);
    ::chmod(QFile::encodeName(QFileInfo(m_socketPath).path()).constData(), 0700);

    // A file left by an earlier run goes; a socket someone listens on stays,
    // and this server does not start.
    if (UnixSocket::someoneListens(path)) {
        VQLog::write(u"SocketServer another server is listening at "_s + m_socketPath + u"; not starting"_s);
        cleanupSetupFailure(-1);
        return false;
    }
    ::unlink(path.constData());

    const UnixSocket::Listener listener = UnixSocket::listen(path, backlog);
    switch (listener.failure) {
    case UnixSocket::Listener::Failure::none: break;
    case UnixSocket::Listener::Failure::pathTooLong:
        VQLog::write(u"socket path too long bytes="_s + QString::number(path.size() + 1) + u" capacity="_s
                     + QString::number(pathCapacity));
        break;
    case UnixSocket::Listener::Failure::socket:
        VQLog::write(u"socket() failed errno="_s + errnoText(listener.error));
        break;
    case UnixSocket::Listener::Failure::bind: VQLog::write(u"bind failed errno="_s + errnoText(listener.error)); break;
    case UnixSocket::Listener::Failure::listen:
        m_bound.store(true); // bound before listen() failed
        VQLog::write(u"listen failed errno="_s + errnoText(listener.error));
        break;
    }
    if (listener.fd < 0) {
        cleanupSetupFailure(-1);
        return false;
    }
    m_bound.store(true);
    m_listenFd.store(listener.fd);
    return true;
}

void SocketServer::runLoop(int wakeFd)
{
    const int listenFd = m_listenFd.load();
    VQLog::write(u"SocketServer listening, entering accept loop"_s);

    std::vector<pollfd> polled;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    bool acceptFailing = false;
    bool replacingOverCap = false;
    bool wasPaused = false;
    size_t rotation = 0;
    std::chrono::steady_clock::time_point acceptPausedUntil{};
    const qint64 silenceMs = m_limits.silenceTimeout.count();
    std::unique_lock clientsLock(m_clientsLock);
    std::vector<Client>& clients = m_clients;

    while (m_running.load()) {
        bool paused = !queueHasRoom();
        if (!paused) {
            // Time spent waiting for room is no silence of the clients.
            if (wasPaused) {
                const qint64 now = clockMs();
                for (Client& client : clients)
                    client.lastHeardMs = now;
            }
            for (Client& client : clients) {
                if (client.holdsLines && !cutLines(client, false))
                    break;
            }
            paused = !queueHasRoom();
        }
        wasPaused = paused;
        // While a mark's bytes are read, nothing written after it is.
        if (m_markReading)
            finishMark();
        const bool marking = m_markReading;

        const auto now = std::chrono::steady_clock::now();
        const bool acceptPaused = now < acceptPausedUntil;
        polled.clear();
        polled.push_back({wakeFd, POLLIN, 0});
        // At the cap a newcomer takes the longest-silent client's place;
        // while the queue is full it waits in the backlog (or, that full, its
        // connect fails and its host keeps the line in the journal).
        const bool acceptable =
            !marking && !acceptPaused && (qsizetype(clients.size()) < m_limits.maxClients || !paused);
        polled.push_back({acceptable ? listenFd : -1, POLLIN, 0});
        qint64 untilSilent = -1;
        const qint64 clockNow = clockMs();
        for (const Client& client : clients) {
            const bool readable = !paused && !client.holdsLines && (!marking || client.ahead > 0);
            polled.push_back({readable ? client.fd : -1, POLLIN, 0});
            if (readable && !client.buffer.isEmpty()) {
                const qint64 left = std::clamp(client.lastHeardMs + silenceMs - clockNow, qint64(0), silenceCheckMs);
                untilSilent = untilSilent < 0 ? left : std::min(untilSilent, left);
            }
        }
        int timeout = int(untilSilent);
        if (acceptPaused) {
            const int acceptLeft = int(std::chrono::ceil<std::chrono::milliseconds>(acceptPausedUntil - now).count());
            timeout = timeout < 0 ? acceptLeft : std::min(timeout, acceptLeft);
        }
        // A mark may add clients meanwhile, after those polled.
        const size_t polledClients = clients.size();
        clientsLock.unlock();
        const int ready = ::poll(polled.data(), nfds_t(polled.size()), timeout);
        clientsLock.lock();
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            VQLog::write(u"SocketServer poll failed errno="_s + errnoText(errno));
            break;
        }
        if (polled[0].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd, &count, sizeof count);
        }
        if (!m_running.load())
            break;
        if (m_markReading != marking)
            continue; // a mark came while this turn waited: its bytes first

        // Clients first: the ones accepted below are not in `polled`. The
        // first one read moves round, so a queue that fills part-way through
        // a turn favours no one.
        const qint64 heardAt = clockMs();
        for (size_t k = 0; k < polledClients; ++k) {
            const size_t i = (rotation + k) % polledClients;
            Client& client = clients[i];
            if (!(polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            if (!queueHasRoom())
                break;
            const size_t size = marking ? size_t(std::min<qint64>(client.ahead, chunk.size())) : size_t(chunk.size());
            const ssize_t got = ::read(client.fd, chunk.data(), size);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                continue;
            if (got <= 0) { // end of stream or error: the unterminated rest goes
                ::close(std::exchange(client.fd, -1));
                continue;
            }
            client.lastHeardMs = heardAt;
            if (marking)
                client.ahead -= got;
            if (!takeBytes(client, chunk.constData(), got)) {
                ::close(std::exchange(client.fd, -1));
                continue;
            }
            cutLines(client, false);
        }
        ++rotation;
        if (queueHasRoom()) {
            for (Client& client : clients) {
                if (client.fd >= 0 && !client.holdsLines && !client.buffer.isEmpty()
                    && heardAt - client.lastHeardMs >= silenceMs) {
                    VQLog::write(u"SocketServer closed a client silent with a partial line bytes="_s
                                 + QString::number(client.buffer.size()));
                    ::close(std::exchange(client.fd, -1));
                }
            }
        }
        std::erase_if(clients, [](const Client& client) { return client.fd < 0; });

        if (acceptable && (polled[1].revents & POLLIN)) {
            while (true) {
                const bool full = qsizetype(clients.size()) >= m_limits.maxClients;
                const auto longestSilent =
                    std::min_element(clients.begin(), clients.end(), [](const Client& a, const Client& b) {
                        // Lines it holds for room would go with it.
                        return !a.holdsLines && (b.holdsLines || a.lastHeardMs < b.lastHeardMs);
                    });
                if (full && (!queueHasRoom() || longestSilent == clients.end() || longestSilent->holdsLines))
                    break;
                const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    const int error = errno;
                    if (error == EAGAIN || error == EWOULDBLOCK)
                        break;
                    if (error == EINTR || error == ECONNABORTED)
                        continue;
                    // Out of descriptors or memory: the connection waits in the
                    // backlog; one line for the whole burst, and a pause.
                    if (!std::exchange(acceptFailing, true))
                        VQLog::write(u"accept failed errno="_s + errnoText(error));
                    qCDebug(lcSocket) << "accept failed, pausing";
                    acceptPausedUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(acceptBackoffMs);
                    break;
                }
                acceptFailing = false;
                if (!peerIsUser(fd))
                    continue;
                if (full) {
                    // Its host finds the connection closed at its next write
                    // and sends that line on a new one; what it wrote before
                    // is read first.
                    if (!std::exchange(replacingOverCap, true))
                        VQLog::write(u"SocketServer closed the longest-silent client: "_s
                                     + QString::number(m_limits.maxClients) + u" connected"_s);
                    drainAndClose(*longestSilent);
                    clients.erase(longestSilent);
                } else {
                    replacingOverCap = false;
                }
                acceptClient(fd);
            }
        }
        m_clientCount.store(qsizetype(clients.size()));
    }

    // Nobody gets in any more (a connect is refused, so its host journals);
    // what the clients and those waiting in the backlog wrote is kept,
    // whatever the queue holds, a mark's bytes first.
    m_listenFd.store(-1);
    ::shutdown(listenFd, SHUT_RD);
    for (int fd; (fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0 || errno == EINTR;) {
        if (fd >= 0 && UnixSocket::peerUid(fd) == ::geteuid())
            clients.push_back({fd, {}, 0, clockMs(), false});
        else if (fd >= 0)
            ::close(fd);
    }
    queueMarkedBytes();
    for (Client& client : clients)
        drainAndClose(client);
    clients.clear();
    m_clientCount.store(0);
    m_listening.store(false);
    ::close(listenFd);
    m_running.store(false);
    VQLog::write(u"SocketServer accept loop exited (running=false)"_s);
}
