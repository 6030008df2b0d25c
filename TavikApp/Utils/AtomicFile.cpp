#include "AtomicFile.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace AtomicFile {

QString replace(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const auto reason = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    // Made 0600 under a name of its own, never through a link.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return reason();
    QString failure;
    // Set before the file takes its name: it never shows another mode.
    if (mode != 0600 && ::fchmod(fd, mode) != 0)
        failure = reason();
    for (qsizetype written = 0; failure.isEmpty() && written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0)
            written += n;
        else if (n == 0)
            failure = u"nothing written"_s;
        else if (errno != EINTR)
            failure = reason();
    }
    if (failure.isEmpty() && ::fsync(fd) != 0)
        failure = reason();
    // A close may report what the write only queued.
    if (::close(fd) != 0 && failure.isEmpty())
        failure = reason();
    if (failure.isEmpty() && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        failure = reason();
    if (!failure.isEmpty())
        ::unlink(temporary.constData());
    return failure;
}

} // namespace AtomicFile
