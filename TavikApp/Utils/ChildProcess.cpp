#include "ChildProcess.h"

#include "ChildProcessDetail.h"
#include "DescribedError.h"
#include "TavikAppCore/Support/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

Q_LOGGING_CATEGORY(lcChild, "tavik.child", QtInfoMsg)

using namespace Qt::StringLiterals;
using std::chrono::milliseconds;

using namespace ChildProcess::detail;

namespace {

constexpr milliseconds kBatchPause{2};
constexpr qint64 kBatchBelow = 256 * 1024;

// Every variable the program reads a key, a token or a client secret from.
bool isSecret(const QString& name)
{
    return name.startsWith(u"TAVIK_APP_"_s) || name == u"GEMINI_API_KEY"_s || name == u"GOOGLE_API_KEY"_s
        || name == u"GOOGLE_OAUTH_CLIENT_SECRET"_s || name == u"GOOGLE_CLIENT_SECRET"_s;
}

// PATH's absolute folders: an empty entry means the working folder, and a
// relative one a folder in it, so either runs whatever is planted there.
QStringList absolutePathFolders(const QString& path)
{
    QStringList folders;
    for (const QString& folder : path.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(folder))
            folders.append(folder);
    }
    return folders;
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
    QStringList path = absolutePathFolders(system.value(u"PATH"_s));
    path.append(pathFolders);
    if (system.contains(u"PATH"_s) || !pathFolders.isEmpty())
        out.append(u"PATH="_s + path.join(u':'));
    return out;
}

std::optional<QString> findOnPath(const QString& name)
{
    for (const QString& folder : absolutePathFolders(qEnvironmentVariable("PATH"))) {
        const QFileInfo info(folder + u'/' + name);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return std::nullopt;
}

Outcome run(const Run& run)
{
    Pipe out = makePipe(Keep::readEnd);
    Pipe err = makePipe(Keep::readEnd);
    const pid_t pid = spawn(run.path, run.arguments, run.environment, -1, out.write.get(), err.write.get());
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
            // What it wrote before its time is counted, read or not.
            if (out.read.isOpen())
                drain(out.read, keptOutput, sink.get(), outcome.standardOutputBytes);
            if (err.read.isOpen())
                drain(err.read, &outcome.standardError, -1, errorBytes);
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

qint64 startDetached(const QString& path, const QStringList& arguments)
{
    const Fd devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    const pid_t pid = spawn(path, arguments, environment(), devNull.get(), devNull.get(), devNull.get());
    std::thread([pid] { reap(pid, true); }).detach();
    return pid;
}

} // namespace ChildProcess
