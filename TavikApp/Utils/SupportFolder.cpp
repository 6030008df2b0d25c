#include "SupportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSupport, "tavik.files", QtInfoMsg)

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

// Why a folder is not one of ours: a link, not a folder, another user's.
QString refusal(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return u"is a symbolic link"_s;
    if (!S_ISDIR(st.st_mode))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    if (st.st_uid != ::geteuid())
        return u"belongs to user %1, not to this user (%2)"_s.arg(st.st_uid).arg(::geteuid());
    return {};
}

// Checks that the folder itself, never what a link points to, is a folder
// of ours, then makes it 0700: another user's folder, or a link to one,
// would get our socket, our journal and our files. The mode is changed
// through the open folder where it can be opened, so a folder swapped for
// a link or another's folder meanwhile is not the one changed.
bool makeOwnFolderPrivate(const QByteArray& path, QString* why)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return fail(path, errno, why);
    QString refused = refusal(st);
    if (refused.isEmpty() && (st.st_mode & 07777) != 0700) {
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno != EACCES) // EACCES: a folder of ours without read rights
            return fail(path, errno, why);
        if (fd >= 0 && ::fstat(fd, &st) == 0)
            refused = refusal(st);
        const int changed = !refused.isEmpty() ? 0 : fd >= 0 ? ::fchmod(fd, 0700) : ::chmod(path.constData(), 0700);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (changed != 0)
            return fail(path, error, why);
    }
    if (refused.isEmpty())
        return true;
    if (why)
        *why = QFile::decodeName(path) + u": "_s + refused + u"; not used as the support folder"_s;
    return false;
}

// Creates the folder and its missing parents (these with the usual mode),
// then checks that the folder is ours and makes it 0700. On failure `why`
// names the path and the cause.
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
            if (i < native.size() && !isDirectory(prefix))
                return fail(prefix, ENOTDIR, why);
        }
    }
    if (!makeOwnFolderPrivate(native, why))
        return false;
    if (::access(native.constData(), R_OK | W_OK | X_OK) != 0)
        return fail(native, errno, why);
    return true;
}

// One line for each cause, however often the folder is asked for.
void reportOnce(const QString& cause)
{
    static QMutex mutex;
    static QSet<QString> reported;
    const QMutexLocker lock(&mutex);
    if (!reported.contains(cause)) {
        reported.insert(cause);
        qCCritical(lcSupport, "the support folder cannot be used; the store runs in memory: %s", qPrintable(cause));
    }
}

} // namespace

namespace SupportFolder {

QString location()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/tavik-app");
}

QString shownLocation(const QString& name)
{
    QString shown = location();
    if (!name.isEmpty())
        shown += u'/' + name;
    const QString home = QDir::homePath();
    if (shown.startsWith(home + u'/'))
        shown = u'~' + shown.mid(home.size());
    return shown;
}

QString path(QString* why)
{
    const QString folder = location();
    if (folder.isEmpty()) {
        if (why)
            *why = u"no data folder (HOME is not set)"_s;
        return {};
    }
    QString cause;
    if (ensurePrivateFolder(folder, &cause))
        return folder;
    reportOnce(cause);
    if (why)
        *why = cause;
    return {};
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

QString existingCacheSubfolder(const QString& name)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    struct stat st;
    if (base.isEmpty() || ::lstat(QFile::encodeName(base + QStringLiteral("/tavik-app/") + name).constData(), &st) != 0)
        return {};
    return cacheSubfolder(name);
}

} // namespace SupportFolder
