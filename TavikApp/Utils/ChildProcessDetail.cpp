#include "ChildProcessDetail.h"

#include "DescribedError.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace ChildProcess::detail {

Pipe makePipe(Keep keep)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw PlatformError::fromErrno(u"pipe"_s, errno);
    Pipe p;
    p.read.reset(fds[0]);
    p.write.reset(fds[1]);
    const int kept = keep == Keep::readEnd ? p.read.get() : p.write.get();
    fcntl(kept, F_SETFL, fcntl(kept, F_GETFL) | O_NONBLOCK);
    // A larger pipe lets a chatty child write on (or a slow one read on)
    // while we are away.
    fcntl(kept, F_SETPIPE_SZ, 1 << 20);
    return p;
}

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

namespace {

int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return -1;
}

} // namespace

std::optional<int> reap(pid_t pid, bool block)
{
    int waitStatus = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &waitStatus, block ? 0 : WNOHANG);
        if (r == pid)
            return statusOf(waitStatus);
        if (r == 0)
            return std::nullopt;
        if (errno == EINTR)
            continue;
        // Collected elsewhere (ECHILD): it has ended, its status is lost.
        return -1;
    }
}

pid_t spawn(const QString& program, const QStringList& arguments, const QStringList& environment, int inFd, int outFd,
            int errFd)
{
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> argStore{path};
    for (const QString& a : arguments)
        argStore.push_back(a.toUtf8());
    std::vector<QByteArray> envStore;
    for (const QString& e : environment)
        envStore.push_back(e.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (inFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, inFd, STDIN_FILENO);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    if (errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, errFd, STDERR_FILENO);

    // The child starts with every signal at its default and none blocked,
    // whatever this thread has set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0)
        throw PlatformError::fromErrno(u"cannot start "_s + program, rc);
    return pid;
}

} // namespace ChildProcess::detail
