#include "UnixSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

static_assert(UnixSocket::pathCapacity == sizeof(sockaddr_un::sun_path));

namespace UnixSocket {

namespace {

bool addressOf(const QByteArray& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() + 1 > pathCapacity)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    return true;
}

} // namespace

Listener listen(const QByteArray& path, int backlog)
{
    Listener result;
    const auto fail = [&](Listener::Failure failure, int error) {
        if (result.fd >= 0)
            ::close(result.fd);
        return Listener{-1, failure, error};
    };
    sockaddr_un address;
    if (!addressOf(path, address))
        return fail(Listener::Failure::pathTooLong, ENAMETOOLONG);
    result.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (result.fd < 0)
        return fail(Listener::Failure::socket, errno);
    // The umask is the process's; for this instant other new files are made
    // narrower, never wider.
    const mode_t previousMask = ::umask(0177);
    const int bound = ::bind(result.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0)
        return fail(Listener::Failure::bind, bindError);
    if (::listen(result.fd, backlog) != 0)
        return fail(Listener::Failure::listen, errno);
    ::chmod(path.constData(), 0600);
    return result;
}

bool someoneListens(const QByteArray& path)
{
    sockaddr_un address;
    if (!addressOf(path, address))
        return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0)
        return false;
    const bool live =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    ::close(probe);
    return live;
}

std::optional<uid_t> peerUid(int fd)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

} // namespace UnixSocket
