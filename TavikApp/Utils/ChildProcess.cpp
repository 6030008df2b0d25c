#include "ChildProcess.h"

#include "DescribedError.h"
#include "TavikAppCore/Support/Clock.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcChild, "tavik.child", QtInfoMsg)

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

namespace {

bool isSecret(const QString& name)
{
    return name.startsWith(u"TAVIK_APP_"_s) || name == u"GEMINI_API_KEY"_s || name == u"GOOGLE_API_KEY"_s;
}

// A file descriptor closed when it goes.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

struct Pipe
{
    Fd read;
    Fd write;
};

Pipe makePipe()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw PlatformError::fromErrno(u"pipe"_s, errno);
    Pipe p;
    p.read.reset(fds[0]);
    p.write.reset(fds[1]);
    fcntl(p.read.get(), F_SETFL, fcntl(p.read.get(), F_GETFL) | O_NONBLOCK);
    // A larger pipe lets a chatty child write on while we are away.
    fcntl(p.read.get(), F_SETPIPE_SZ, 1 << 20);
    return p;
}

constexpr milliseconds kBatchPause{2};
constexpr qint64 kBatchBelow = 256 * 1024;

int openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

// Reads what is there now into `keep`, or moves it to `sink` unread (splice)
// and only counts it. False once the writer has closed its end.
bool drain(Fd& fd, QByteArray* keep, int sink, qint64& count)
{
    constexpr qsizetype kStep = 1 << 20;
    char scratch[65536];
    for (;;) {
        ssize_t n;
        if (keep) {
            const qsizetype size = keep->size();
            if (keep->capacity() - size < kStep)
                keep->reserve(std::max(keep->capacity() * 2, size + kStep));
            keep->resize(size + kStep);
            n = ::read(fd.get(), keep->data() + size, size_t(kStep));
            keep->resize(size + std::max<ssize_t>(n, 0));
        } else if (sink >= 0) {
            n = ::splice(fd.get(), nullptr, sink, nullptr, size_t(kStep), SPLICE_F_MOVE | SPLICE_F_NONBLOCK);
            if (n < 0 && errno == EINVAL)
                n = ::read(fd.get(), scratch, sizeof scratch);
        } else {
            n = ::read(fd.get(), scratch, sizeof scratch);
        }
        if (n > 0) {
            count += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return true;
        fd.reset();
        return false;
    }
}

int statusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return -1;
}

// Our child has ended: its status. Not yet ended: nothing.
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

pid_t spawn(const ChildProcess::Run& run, int outFd, int errFd)
{
    const QByteArray path = QFile::encodeName(run.path);
    std::vector<QByteArray> argStore{path};
    for (const QString& a : run.arguments)
        argStore.push_back(a.toUtf8());
    std::vector<QByteArray> envStore;
    for (const QString& e : run.environment)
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
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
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
        throw PlatformError::fromErrno(u"cannot start "_s + run.path, rc);
    return pid;
}

} // namespace

namespace ChildProcess {

QStringList environment(const QStringList& pathFolders)
{
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    QStringList out;
    for (const QString& name : system.keys()) {
        if (isSecret(name) || name == u"PATH"_s)
            continue;
        out.append(name + u'=' + system.value(name));
    }
    QStringList path = system.value(u"PATH"_s).split(u':', Qt::SkipEmptyParts);
    path.append(pathFolders);
    if (system.contains(u"PATH"_s) || !pathFolders.isEmpty())
        out.append(u"PATH="_s + path.join(u':'));
    return out;
}

Outcome run(const Run& run)
{
    Pipe out = makePipe();
    Pipe err = makePipe();
    const pid_t pid = spawn(run, out.write.get(), err.write.get());
    out.write.reset();
    err.write.reset();
    // Readable once the child has ended, so its end is seen at once.
    Fd pidFd(openPidFd(pid));

    Outcome outcome;
    qint64 errorBytes = 0;
    // Output that is only counted goes here without being copied to us.
    const Fd sink(run.keepStandardOutput ? -1 : ::open("/dev/null", O_WRONLY | O_CLOEXEC));
    QByteArray* const keptOutput = run.keepStandardOutput ? &outcome.standardOutput : nullptr;
    const QDateTime started = Clock::now();
    const std::optional<QDateTime> deadline = run.timeoutSeconds
        ? std::optional(started.addMSecs(qint64(*run.timeoutSeconds * 1000.0)))
        : std::nullopt;

    std::optional<int> status;
    for (;;) {
        status = reap(pid, false);
        if (status)
            break;
        const QDateTime now = Clock::now();
        if (deadline && now > *deadline) {
            ::kill(pid, SIGTERM);
            collectLater(pid, terminateGrace);
            outcome.timedOut = true;
            return outcome;
        }
        if (run.onWake)
            run.onWake(outcome.standardOutputBytes, errorBytes);

        milliseconds wait = run.pollInterval;
        if (deadline)
            wait = std::min(wait, milliseconds(std::max<qint64>(0, now.msecsTo(*deadline)) + 1));
        pollfd fds[3];
        nfds_t count = 0;
        for (int fd : {out.read.get(), err.read.get(), pidFd.get()}) {
            if (fd >= 0)
                fds[count++] = {fd, POLLIN, 0};
        }
        if (::poll(fds, count, int(wait.count())) < 0 && errno != EINTR)
            qCWarning(lcChild) << "poll failed" << errno;
        const qint64 before = outcome.standardOutputBytes + errorBytes;
        if (out.read.isOpen())
            drain(out.read, keptOutput, sink.get(), outcome.standardOutputBytes);
        if (err.read.isOpen())
            drain(err.read, &outcome.standardError, -1, errorBytes);
        // A child writing in small pieces would wake us for each one; the
        // pipes hold a megabyte, so let it write a while before we look
        // again. One that fills them is read at once.
        const qint64 drained = outcome.standardOutputBytes + errorBytes - before;
        if (drained > 0 && drained < kBatchBelow)
            std::this_thread::sleep_for(kBatchPause);
    }

    // What the child wrote before it ended is in the pipes; a grandchild
    // that still holds them is not waited for.
    if (out.read.isOpen())
        drain(out.read, keptOutput, sink.get(), outcome.standardOutputBytes);
    if (err.read.isOpen())
        drain(err.read, &outcome.standardError, -1, errorBytes);
    outcome.status = *status;
    return outcome;
}

void collectLater(qint64 pid, milliseconds grace)
{
    const QDateTime killAt = Clock::now().addMSecs(grace.count());
    std::thread([pid = pid_t(pid), killAt] {
        for (;;) {
            if (reap(pid, false))
                return;
            if (Clock::now() >= killAt) {
                qCInfo(lcChild) << "child" << pid << "outlived its time-out: SIGKILL";
                ::kill(pid, SIGKILL);
                reap(pid, true);
                return;
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
    }).detach();
}

} // namespace ChildProcess
