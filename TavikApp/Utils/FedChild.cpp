#include "FedChild.h"

#include "ChildProcessDetail.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace ChildProcess::detail;
using std::chrono::milliseconds;

namespace ChildProcess {

namespace {

constexpr qsizetype kErrorKept = 64 * 1024;

// write(2) to a pipe whose reader is gone raises SIGPIPE, which would end
// the program: block it on this thread for the call and take a pending one.
ssize_t writeNoSignal(int fd, const char* data, size_t size)
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    const ssize_t n = ::write(fd, data, size);
    const int error = errno;
    if (n < 0 && error == EPIPE) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

} // namespace

struct FedChild::Handles
{
    Fd input;  // our end, non-blocking
    Fd errors; // our end, non-blocking
    Fd pidFd;
};

std::unique_ptr<FedChild> FedChild::start(const QString& path, const QStringList& arguments,
                                          const QStringList& environment)
{
    Pipe input = makePipe(Keep::writeEnd);
    Pipe errors = makePipe(Keep::readEnd);
    const Fd devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    const pid_t pid = spawn(path, arguments, environment, input.read.get(), devNull.get(), errors.write.get());
    auto handles = std::make_unique<Handles>();
    handles->input = std::move(input.write);
    handles->errors = std::move(errors.read);
    handles->pidFd.reset(openPidFd(pid));
    return std::unique_ptr<FedChild>(new FedChild(pid, std::move(handles)));
}

FedChild::FedChild(qint64 pid, std::unique_ptr<Handles> handles)
    : m_pid(pid)
    , m_handles(std::move(handles))
{
}

FedChild::~FedChild()
{
    if (m_ended)
        return;
    ::kill(pid_t(m_pid), SIGKILL);
    reap(pid_t(m_pid), true);
}

void FedChild::readErrors()
{
    char buffer[4096];
    while (m_handles->errors.isOpen()) {
        const ssize_t n = ::read(m_handles->errors.get(), buffer, sizeof buffer);
        if (n > 0) {
            m_error.append(buffer, std::min<qsizetype>(n, kErrorKept - m_error.size()));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN)
            m_handles->errors.reset();
        return;
    }
}

void FedChild::flush()
{
    while (!m_waiting.isEmpty() && !m_broken && m_handles->input.isOpen()) {
        const ssize_t n = writeNoSignal(m_handles->input.get(), m_waiting.constData(), size_t(m_waiting.size()));
        if (n > 0) {
            m_waiting.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            m_broken = true;
        return;
    }
}

bool FedChild::write(const QByteArray& data)
{
    readErrors();
    if (m_broken)
        return false;
    m_waiting.append(data);
    flush();
    return !m_broken;
}

std::optional<int> FedChild::finish(milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto left = [&] {
        const auto rest = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        return int(std::max<qint64>(0, rest.count()));
    };
    for (flush(); !m_waiting.isEmpty() && !m_broken && left() > 0; flush()) {
        pollfd fd{m_handles->input.get(), POLLOUT, 0};
        ::poll(&fd, 1, std::min(left(), 100));
        readErrors();
    }
    m_handles->input.reset();
    for (;;) {
        readErrors();
        if (const std::optional<int> status = reap(pid_t(m_pid), false)) {
            m_ended = true;
            readErrors();
            return status;
        }
        if (left() == 0)
            break;
        pollfd fds[2] = {{m_handles->pidFd.get(), POLLIN, 0}, {m_handles->errors.get(), POLLIN, 0}};
        ::poll(fds, 2, std::min(left(), m_handles->pidFd.isOpen() ? 1000 : 20));
    }
    ::kill(pid_t(m_pid), SIGKILL);
    reap(pid_t(m_pid), true);
    m_ended = true;
    return std::nullopt;
}

} // namespace ChildProcess
