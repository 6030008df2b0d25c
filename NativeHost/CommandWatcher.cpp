#include "CommandWatcher.h"

#include "HostLog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Far more than a command takes.
constexpr qint64 maxCommandBytes = 64 * 1024;

} // namespace

CommandWatcher::CommandWatcher(const QString& path) : m_path(QFile::encodeName(path)), m_seen(look()) {}

CommandWatcher::Identity CommandWatcher::look() const
{
    struct stat info = {};
    if (::stat(m_path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return {true, info.st_dev, info.st_ino, qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
            qint64(info.st_size)};
}

std::optional<QByteArray> CommandWatcher::poll()
{
    const Identity now = look();
    if (now == m_seen)
        return std::nullopt;
    m_seen = now;
    if (!now.exists)
        return std::nullopt;
    QFile file(QFile::decodeName(m_path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(maxCommandBytes + 1));
    const QJsonObject command = document.object();
    if (command.value("type"_L1) != QJsonValue(u"reload"_s)) {
        hostLog("command.json holds no command this host knows");
        return std::nullopt;
    }
    QJsonObject message{{"type"_L1, u"reload"_s}};
    if (command.value("requestedAt"_L1).isString())
        message.insert("requestedAt"_L1, command.value("requestedAt"_L1));
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}
