#include "SocketServer.h"

#include "TavikApp/Services/SecurityPolicy.h"
#include "TavikApp/Services/VQLog.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

static_assert(SocketServer::pathCapacity == sizeof(sockaddr_un::sun_path));

namespace {

constexpr qsizetype chunkSize = 4096;
constexpr int backlog = 4;
// A failing accept (out of descriptors, say) waits this long before the next try.
constexpr int acceptBackoffMs = 100;

struct Client
{
    int fd;
    QByteArray buffer;
    // Bytes of `buffer` already searched for a line feed.
    qsizetype scanned = 0;
};

QString errnoText(int error)
{
    return QString::number(error);
}

// Whether a server listens at `path`: a stale socket refuses, a live one
// takes the connection (or, with a full backlog, asks to wait).
bool someoneListens(const sockaddr_un& address)
{
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return false;
    const bool live =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    ::close(probe);
    return live;
}

bool peerIsOwnUser(int fd, uid_t* peerUid)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    *peerUid = credentials.uid;
    return credentials.uid == ::geteuid();
}

// Cuts the complete lines off the front of the client's buffer; empty ones are skipped.
void cutLines(Client& client, std::vector<QByteArray>& out)
{
    QByteArray& buffer = client.buffer;
    qsizetype start = 0;
    qsizetype at = client.scanned;
    while (true) {
        const qsizetype feed = buffer.indexOf('\n', at);
        if (feed < 0)
            break;
        const qsizetype length = feed - start;
        if (length > 0) {
            VQLog::write(u"socket got "_s + QString::number(length) + u" bytes"_s);
            out.push_back(buffer.mid(start, length));
        }
        start = feed + 1;
        at = start;
    }
    if (start > 0)
        buffer.remove(0, start);
    client.scanned = buffer.size();
}

} // namespace

SocketServer::SocketServer(QString socketPath, EventHandler onEvent, QObject* parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
    , m_onEvent(std::move(onEvent))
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
    m_worker = std::thread([this, wakeFd = m_wakeFd] { runLoop(wakeFd); });
}

void SocketServer::stop()
{
    m_running.store(false);
    if (m_wakeFd >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_worker.joinable())
        m_worker.join();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    if (m_bound.exchange(false))
        ::unlink(QFile::encodeName(m_socketPath).constData());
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

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const bool fits = path.size() + 1 <= pathCapacity;
    if (fits)
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);

    // A file left by an earlier run goes; a socket someone listens on stays,
    // and this server does not start.
    if (fits && someoneListens(address)) {
        VQLog::write(u"SocketServer another server is listening at "_s + m_socketPath + u"; not starting"_s);
        cleanupSetupFailure(-1);
        return false;
    }
    ::unlink(path.constData());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        VQLog::write(u"socket() failed errno="_s + errnoText(errno));
        cleanupSetupFailure(-1);
        return false;
    }
    m_listenFd.store(fd);

    if (!fits) {
        VQLog::write(u"socket path too long bytes="_s + QString::number(path.size() + 1) + u" capacity="_s
                     + QString::number(pathCapacity));
        cleanupSetupFailure(fd);
        return false;
    }

    // The file is born 0600: no moment in which others could connect.
    // The umask is the process's; for this instant other new files are
    // made narrower, never wider.
    const mode_t previousMask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0) {
        VQLog::write(u"bind failed errno="_s + errnoText(bindError));
        cleanupSetupFailure(fd);
        return false;
    }
    m_bound.store(true);

    if (::listen(fd, backlog) != 0) {
        VQLog::write(u"listen failed errno="_s + errnoText(errno));
        cleanupSetupFailure(fd);
        return false;
    }
    ::chmod(path.constData(), 0600);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return true;
}

void SocketServer::runLoop(int wakeFd)
{
    VQLog::write(u"SocketServer.runLoop begin path="_s + m_socketPath);
    if (!setUp())
        return;
    const int listenFd = m_listenFd.load();
    VQLog::write(u"SocketServer listening, entering accept loop"_s);
    m_listening.store(true);

    std::vector<Client> clients;
    std::vector<pollfd> polled;
    std::vector<QByteArray> lines;
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    bool acceptFailing = false;
    std::chrono::steady_clock::time_point acceptPausedUntil{};

    while (m_running.load()) {
        const auto now = std::chrono::steady_clock::now();
        const bool acceptPaused = now < acceptPausedUntil;
        polled.clear();
        polled.push_back({wakeFd, POLLIN, 0});
        polled.push_back({acceptPaused ? -1 : listenFd, POLLIN, 0});
        for (const Client& client : clients)
            polled.push_back({client.fd, POLLIN, 0});
        const int timeout =
            acceptPaused ? int(std::chrono::ceil<std::chrono::milliseconds>(acceptPausedUntil - now).count()) : -1;
        if (::poll(polled.data(), nfds_t(polled.size()), timeout) < 0) {
            if (errno == EINTR)
                continue;
            VQLog::write(u"SocketServer poll failed errno="_s + errnoText(errno));
            break;
        }
        if (!m_running.load())
            break;

        // Clients first: the ones accepted below are not in `polled`.
        std::vector<Client> kept;
        kept.reserve(clients.size());
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            if (!(polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) {
                kept.push_back(std::move(client));
                continue;
            }
            const ssize_t got = ::read(client.fd, chunk.data(), size_t(chunk.size()));
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                kept.push_back(std::move(client));
                continue;
            }
            if (got <= 0) { // end of stream or error: the unterminated rest goes
                ::close(client.fd);
                continue;
            }
            client.buffer.append(chunk.constData(), got);
            if (client.buffer.size() > SecurityPolicy::maxIPCMessageBytes) {
                VQLog::write(u"socket client message exceeded max bytes="_s + QString::number(client.buffer.size()));
                ::close(client.fd);
                continue;
            }
            cutLines(client, lines);
            kept.push_back(std::move(client));
        }
        clients = std::move(kept);
        if (!lines.empty()) {
            hand(std::move(lines));
            lines.clear();
        }

        if (acceptPaused || !(polled[1].revents & POLLIN))
            continue;
        while (true) {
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
                acceptPausedUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(acceptBackoffMs);
                break;
            }
            acceptFailing = false;
            uid_t peerUid = uid_t(-1);
            if (!peerIsOwnUser(fd, &peerUid)) {
                VQLog::write(u"SocketServer refused client uid="_s
                             + (peerUid == uid_t(-1) ? u"unknown"_s : QString::number(peerUid)));
                ::close(fd);
                continue;
            }
            VQLog::write(u"SocketServer accepted client fd="_s + QString::number(fd));
            clients.push_back({fd, {}, 0});
        }
    }

    for (const Client& client : clients)
        ::close(client.fd);
    m_listening.store(false);
    m_listenFd.store(-1);
    ::close(listenFd);
    m_running.store(false);
    VQLog::write(u"SocketServer accept loop exited (running=false)"_s);
}

void SocketServer::hand(std::vector<QByteArray>&& lines)
{
    bool wasEmpty = false;
    {
        const std::lock_guard lock(m_pendingLock);
        wasEmpty = m_pending.empty();
        if (wasEmpty)
            m_pending = std::move(lines);
        else
            std::move(lines.begin(), lines.end(), std::back_inserter(m_pending));
    }
    // One queued call takes everything gathered until it runs.
    if (wasEmpty)
        QMetaObject::invokeMethod(this, "deliverPending", Qt::QueuedConnection);
}

void SocketServer::deliverPending()
{
    std::vector<QByteArray> lines;
    {
        const std::lock_guard lock(m_pendingLock);
        lines.swap(m_pending);
    }
    for (const QByteArray& line : lines)
        m_onEvent(line);
}
