#include "CommandWatcher.h"

#include "HostFolder.h"
#include "HostLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Far more than a command takes.
constexpr qint64 maxCommandBytes = 64 * 1024;

const char* const commandName = "command.json";

} // namespace

CommandWatcher::CommandWatcher(const QString& supportFolder) : m_folder(QFile::encodeName(supportFolder))
{
    const int fd = openCommand(&m_seen);
    if (fd >= 0)
        ::close(fd);
}

int CommandWatcher::openCommand(Identity* identity)
{
    *identity = {};
    struct stat folder = {};
    if (::lstat(m_folder.constData(), &folder) != 0)
        return -1;
    const QByteArray refused = HostFolder::refusal(folder);
    if (refused != m_refused && !refused.isEmpty())
        hostLog(QByteArray(commandName) + " not read: " + m_folder + ": " + refused);
    m_refused = refused;
    if (!refused.isEmpty())
        return -1;
    // The folder that was looked at, and the file in it.
    const int directory = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (directory < 0)
        return -1;
    struct stat opened = {};
    int fd = -1;
    if (::fstat(directory, &opened) == 0 && opened.st_dev == folder.st_dev && opened.st_ino == folder.st_ino)
        fd = ::openat(directory, commandName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ::close(directory);
    if (fd < 0)
        return -1;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    *identity = {true, info.st_dev, info.st_ino, qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
                 qint64(info.st_size)};
    return fd;
}

std::optional<QByteArray> CommandWatcher::poll()
{
    Identity now;
    const int fd = openCommand(&now);
    if (now == m_seen) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    m_seen = now;
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    if (now.size <= maxCommandBytes) {
        bytes.resize(maxCommandBytes + 1);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
    }
    ::close(fd);
    const QJsonObject command = QJsonDocument::fromJson(bytes).object();
    if (command.value("type"_L1) != QJsonValue(u"reload"_s)) {
        hostLog("command.json holds no command this host knows");
        return std::nullopt;
    }
    QJsonObject message{{"type"_L1, u"reload"_s}};
    if (command.value("requestedAt"_L1).isString())
        message.insert("requestedAt"_L1, command.value("requestedAt"_L1));
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}
