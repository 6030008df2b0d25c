#pragma once

#include "support/UnixSocketClient.h"

#include <QByteArray>
#include <QList>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// A process of another user (nobody, 65534) at one of the program's sockets:
// a forked child that connects, writes its bytes and ends with 0 when the
// server closed the connection without a word within 30 s. Root only; the
// socket and its folders must let that user in.
namespace ForeignPeer {

// In a forked child: that user alone, without root's groups.
inline bool becomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// What `probe()` returns (0 to 124) when that user runs it in a forked
// child; -1 when the child could not become that user or did not end by
// itself. `probe` makes system calls alone. Blocks until it ends. Root only.
template <typename Probe>
int run(const Probe& probe)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(becomeNobody() ? probe() : 125);
    if (child < 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 124)
        return -1;
    return WEXITSTATUS(status);
}

// The child's pid, or -1.
inline pid_t start(const QByteArray& socketPath, const QByteArray& bytes)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    // Only system calls between fork and _exit: other threads may hold the allocator's lock.
    if (!becomeNobody())
        ::_exit(10);
    UnixSocketClient stranger;
    if (!stranger.connectToNative(socketPath))
        ::_exit(11);
    stranger.write(bytes);
    ::_exit(stranger.closedByServer(30'000) ? 0 : 12);
}

// Whether that user reads any of `needles` in the command line of a process
// (every /proc/<pid>/cmdline, its arguments joined by NUL bytes): true when
// one holds one, false when none does, absent when /proc could not be read.
// Blocks while the child reads. Root only.
inline std::optional<bool> seesInCommandLines(const QList<QByteArray>& needles)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // System calls alone, as above: no allocation after the fork.
        if (!becomeNobody())
            ::_exit(10);
        const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (proc < 0)
            ::_exit(11);
        static char entries[32768];
        static char line[262144];
        long n = 0;
        while ((n = ::syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0) {
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] < '1' || name[0] > '9' || std::strlen(name) > 20)
                    continue;
                char path[40] = "/proc/";
                std::strcat(path, name);
                std::strcat(path, "/cmdline");
                const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
                if (fd < 0)
                    continue; // ended meanwhile
                ssize_t size = 0;
                for (ssize_t got;
                     size < ssize_t(sizeof line) && (got = ::read(fd, line + size, sizeof line - size)) > 0;)
                    size += got;
                ::close(fd);
                for (const QByteArray& needle : needles) {
                    if (::memmem(line, size_t(size), needle.constData(), size_t(needle.size())))
                        ::_exit(1);
                }
            }
        }
        ::_exit(n < 0 ? 12 : 0);
    }
    if (child < 0)
        return std::nullopt;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return std::nullopt;
    return WEXITSTATUS(status) == 1;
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
