#include "EventSink.h"

#include "HostFolder.h"
#include "HostLog.h"
#include "NativeMessaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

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

EventSink::EventSink(const QString& supportFolder)
    : m_folder(supportFolder)
    , m_socketPath(QFile::encodeName(supportFolder + QStringLiteral("/host.sock")))
    , m_journalPath(QFile::encodeName(supportFolder + QStringLiteral("/pending.jsonl")))
{
}

EventSink::~EventSink()
{
    closeSocket();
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
    const QByteArray line = message + '\n';
    // A connection the program closed shows only when written to: then the
    // line goes whole on a new one (the program drops a line cut short).
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_socket < 0 && !connectSocket())
            break;
        if (NativeMessaging::writeAll(m_socket, line)) {
            finish();
            return;
        }
        closeSocket();
    }
    if (appendToJournal(line))
        finish();
}

void EventSink::finish()
{
    if (m_dropped == 0)
        return;
    hostLog("dropped " + QByteArray::number(m_dropped) + " messages: " + m_dropReason);
    m_dropped = 0;
    m_dropReason.clear();
}

bool EventSink::connectSocket()
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(m_socketPath.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, m_socketPath.constData(), size_t(m_socketPath.size()) + 1);
    // Not blocking while connecting: a full backlog fails at once.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    const timeval sendTimeout{5, 0};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0 || peer.uid != ::getuid()
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0
        || ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout) != 0) {
        ::close(fd);
        return false;
    }
    m_socket = fd;
    return true;
}

void EventSink::closeSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

bool EventSink::appendToJournal(const QByteArray& line)
{
    const auto drop = [this](const QByteArray& reason) {
        if (m_dropped++ == 0)
            m_dropReason = reason;
        return false;
    };
    const QByteArray folderPath = QFile::encodeName(m_folder);
    struct stat folder = {};
    if (::lstat(folderPath.constData(), &folder) != 0) {
        QDir().mkpath(QFileInfo(m_folder).path());
        if (::mkdir(folderPath.constData(), 0700) != 0 && errno != EEXIST)
            return drop(folderPath + ": " + errorText(errno));
        if (::lstat(folderPath.constData(), &folder) != 0)
            return drop(folderPath + ": " + errorText(errno));
    }
    // As the program: reports go into no folder it would not use itself.
    if (const QByteArray refused = HostFolder::refusal(folder); !refused.isEmpty())
        return drop(folderPath + ": " + refused);
    // The program sets the journal aside (renames it) before it reads it:
    // a line must go to the file at the path, not to one set aside.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Descriptor file;
        // O_NONBLOCK: a FIFO put there must not hold the host up.
        file.fd = ::open(m_journalPath.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                         0600);
        if (file.fd < 0)
            return drop(m_journalPath + ": " + errorText(errno));
        // Several hosts (one per browser profile) may append at once.
        while (::flock(file.fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return drop(m_journalPath + ": " + errorText(errno));
        }
        struct stat opened = {};
        struct stat atPath = {};
        if (::fstat(file.fd, &opened) != 0 || !S_ISREG(opened.st_mode))
            return drop(m_journalPath + ": not a regular file");
        if (::stat(m_journalPath.constData(), &atPath) != 0 || atPath.st_ino != opened.st_ino
            || atPath.st_dev != opened.st_dev)
            continue;
        if (opened.st_size + line.size() > maxJournalBytes)
            return drop("the journal is full");
        const ssize_t written = ::write(file.fd, line.constData(), size_t(line.size()));
        if (written != ssize_t(line.size())) {
            const int error = written < 0 ? errno : ENOSPC;
            // Never half a line: what did get in goes again.
            if (::ftruncate(file.fd, opened.st_size) != 0)
                hostLog(m_journalPath + ": could not take back a partial line: " + errorText(errno));
            return drop(m_journalPath + ": " + errorText(error));
        }
        return true;
    }
    return drop(m_journalPath + ": taken away while being written");
}
