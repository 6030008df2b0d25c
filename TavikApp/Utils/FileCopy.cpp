#include "FileCopy.h"

#include "TavikAppCore/Support/Clock.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool writeAll(int fd, const char* data, ssize_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

} // namespace

namespace FileCopy {

PlatformError fileError(const QString& name, int errorNumber)
{
    char buffer[256];
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    return PlatformError(name + u": "_s + QString::fromLocal8Bit(text), errorNumber);
}

QString uniqueDestination(const QString& directory, const QString& preferredName)
{
    const QString candidate = directory + u'/' + preferredName;
    if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink())
        return candidate;
    const QFileInfo name(preferredName);
    const QString base = name.completeBaseName();
    const QString extension = name.suffix();
    const QString seconds = QString::number(Clock::now().toSecsSinceEpoch());
    return directory + u'/' + base + u'-' + seconds + (extension.isEmpty() ? QString() : u'.' + extension);
}

void copyRegularFile(const QString& sourcePath, const QString& target)
{
    const QString targetName = QFileInfo(target).fileName();
    // Non-blocking, so a FIFO does not hold the open; only regular files go on.
    Descriptor source(::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (source.get() < 0)
        throw fileError(QFileInfo(sourcePath).fileName(), errno);
    struct stat info;
    if (::fstat(source.get(), &info) != 0)
        throw fileError(QFileInfo(sourcePath).fileName(), errno);
    if (!S_ISREG(info.st_mode))
        throw fileError(QFileInfo(sourcePath).fileName(), S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    const int flags = ::fcntl(source.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(source.get(), F_SETFL, flags & ~O_NONBLOCK);

    const QByteArray targetPath = QFile::encodeName(target);
    // O_EXCL: a name taken meanwhile fails, nothing is overwritten.
    Descriptor out(::open(targetPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0)
        throw fileError(targetName, errno);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || !writeAll(out.get(), buffer, got)) {
            const int error = errno;
            ::unlink(targetPath.constData());
            throw fileError(targetName, error);
        }
    }
    if (::close(out.release()) != 0) {
        const int error = errno;
        ::unlink(targetPath.constData());
        throw fileError(targetName, error);
    }
}

} // namespace FileCopy
