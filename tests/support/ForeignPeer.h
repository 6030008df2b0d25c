#pragma once

#include "support/UnixSocketClient.h"

#include <QByteArray>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

// A process of another user (nobody, 65534) at one of the program's sockets:
// a forked child that connects, writes its bytes and ends with 0 when the
// server closed the connection without a word within 30 s. Root only; the
// socket and its folders must let that user in.
namespace ForeignPeer {

// The child's pid, or -1.
inline pid_t start(const QByteArray& socketPath, const QByteArray& bytes)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // Only system calls between fork and _exit: other threads may hold the allocator's lock.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(10);
    UnixSocketClient stranger;
    if (!stranger.connectToNative(socketPath))
        ::_exit(11);
    stranger.write(bytes);
    ::_exit(stranger.closedByServer(30'000) ? 0 : 12);
}

// Its exit code once it has ended (reaped), waiting for nothing; -1 for a signal.
class Exit
{
public:
    explicit Exit(pid_t child) : m_child(child) {}
    bool ended()
    {
        int status = 0;
        if (!m_code && ::waitpid(m_child, &status, WNOHANG) == m_child)
            m_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_code.has_value();
    }
    int code() const { return m_code.value_or(-1); }

private:
    pid_t m_child;
    std::optional<int> m_code;
};

} // namespace ForeignPeer
