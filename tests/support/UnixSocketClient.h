#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// A plain blocking client of a Unix-domain stream socket, as the native
// host is one: connect, write bytes, see whether the server closed or what it answered.
class UnixSocketClient
{
public:
    UnixSocketClient() = default;
    explicit UnixSocketClient(const QString& path) { connectTo(path); }
    ~UnixSocketClient() { close(); }
    UnixSocketClient(UnixSocketClient&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UnixSocketClient(const UnixSocketClient&) = delete;
    UnixSocketClient& operator=(const UnixSocketClient&) = delete;

    // The client's own descriptor, made ahead of connectTo() (which makes it when missing).
    bool makeSocket()
    {
        if (m_fd < 0)
            m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        return m_fd >= 0;
    }

    bool connectTo(const QString& path) { return connectToNative(QFile::encodeName(path)); }

    // Allocates nothing: fit for a child between fork and exec.
    bool connectToNative(const QByteArray& native)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(native.size()) >= sizeof address.sun_path || !makeSocket())
            return false;
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()) + 1);
        if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close();
            return false;
        }
        return true;
    }

    bool isConnected() const { return m_fd >= 0; }

    // Bytes written that the server has not read yet (-1 unknown).
    qsizetype unreadByServer() const
    {
        int bytes = 0;
        return m_fd >= 0 && ::ioctl(m_fd, SIOCOUTQ, &bytes) == 0 ? qsizetype(bytes) : -1;
    }

    // All of `bytes`; false when the server went away meanwhile.
    bool write(const QByteArray& bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // Whether the server closed the connection within `timeoutMs` (it never writes).
    bool closedByServer(int timeoutMs)
    {
        pollfd polled{m_fd, POLLIN, 0};
        if (::poll(&polled, 1, timeoutMs) <= 0)
            return false;
        char byte;
        const ssize_t n = ::recv(m_fd, &byte, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

    // What the server wrote that has arrived by now; waits for nothing.
    QByteArray readAvailable()
    {
        QByteArray out;
        char bytes[4096];
        ssize_t n;
        while ((n = ::recv(m_fd, bytes, sizeof bytes, MSG_DONTWAIT)) > 0)
            out.append(bytes, n);
        return out;
    }

    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};
