#include "SupportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

bool fail(const QByteArray& path, int error, QString* why)
{
    if (why)
        *why = QFile::decodeName(path) + u": "_s + QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool isDirectory(const QByteArray& path)
{
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder and its missing parents (these with the usual mode), then
// makes it 0700. On failure `why` names the path and the cause.
bool ensurePrivateFolder(const QString& path, QString* why)
{
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    for (qsizetype i = 1; i <= native.size(); ++i) {
        if (i < native.size() && native.at(i) != '/')
            continue;
        const QByteArray prefix = native.left(i);
        if (::mkdir(prefix.constData(), i == native.size() ? 0700 : 0777) != 0) {
            if (errno != EEXIST)
                return fail(prefix, errno, why);
            if (!isDirectory(prefix))
                return fail(prefix, ENOTDIR, why);
        }
    }
    if (::chmod(native.constData(), 0700) != 0)
        return fail(native, errno, why);
    if (::access(native.constData(), R_OK | W_OK | X_OK) != 0)
        return fail(native, errno, why);
    return true;
}

} // namespace

namespace SupportFolder {

QString path(QString* why)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        if (why)
            *why = u"no data folder (HOME is not set)"_s;
        return {};
    }
    const QString folder = base + QStringLiteral("/tavik-app");
    return ensurePrivateFolder(folder, why) ? folder : QString();
}

QString filePath(const QString& name, QString* why)
{
    const QString folder = path(why);
    return folder.isEmpty() ? QString() : folder + u'/' + name;
}

QString subfolder(const QString& name)
{
    const QString folder = filePath(name);
    if (folder.isEmpty())
        return {};
    return ensurePrivateFolder(folder, nullptr) ? folder : QString();
}

QString cacheSubfolder(const QString& name, QString* why)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) {
        if (why)
            *why = u"no cache folder (HOME is not set)"_s;
        return {};
    }
    const QString own = base + QStringLiteral("/tavik-app");
    const QString folder = own + u'/' + name;
    return ensurePrivateFolder(own, why) && ensurePrivateFolder(folder, why) ? folder : QString();
}

} // namespace SupportFolder
