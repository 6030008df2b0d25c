#include "TempFolder.h"

#include "DescribedError.h"
#include "FolderRemoval.h"
#include "SupportFolder.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Whether anyone but this user and root could rename or replace something
// on the way to the folder `path`: a folder or link of another user, or a
// folder others may write to without the sticky bit. Links are followed,
// and the folders they lead through are looked at too.
bool othersCanRedirect(const QString& path)
{
    const auto isOurs = [](const struct stat& st) { return st.st_uid == 0 || st.st_uid == ::geteuid(); };
    const auto isSafeFolder = [&isOurs](const struct stat& st) {
        return S_ISDIR(st.st_mode) && isOurs(st)
            && ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0);
    };
    struct stat st;
    if (::lstat("/", &st) != 0 || !isSafeFolder(st))
        return true;
    QStringList pending = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).split(u'/', Qt::SkipEmptyParts);
    QString resolved; // the folders taken so far, without links: "" is the root
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeFirst();
        if (part == "."_L1)
            continue;
        if (part == ".."_L1) {
            resolved.truncate(qMax(0, resolved.lastIndexOf(u'/')));
            continue;
        }
        const QString next = resolved + u'/' + part;
        const QByteArray native = QFile::encodeName(next);
        if (::lstat(native.constData(), &st) != 0)
            return true;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t length = ::readlink(native.constData(), target, sizeof target);
            if (!isOurs(st) || length <= 0 || length == ssize_t(sizeof target) || ++links > 40)
                return true;
            const QString text = QFile::decodeName(QByteArray(target, length));
            if (text.startsWith(u'/'))
                resolved.clear();
            pending = text.split(u'/', Qt::SkipEmptyParts) + pending;
            continue;
        }
        if (!isSafeFolder(st))
            return true;
        resolved = next;
    }
    return false;
}

QString baseFolder(QString* why)
{
    const QString temporary = QFileInfo(QDir::tempPath()).absoluteFilePath();
    if (!othersCanRedirect(temporary))
        return temporary;
    return SupportFolder::cacheSubfolder(u"tmp"_s, why);
}

} // namespace

TempFolder::TempFolder(const QString& prefix)
{
    QString why;
    const QString base = baseFolder(&why);
    if (base.isEmpty())
        throw PlatformError(u"no temporary folder: "_s + why);
    const QString name = prefix + UuidText::format(QUuid::createUuid());
    const QString path = base + u'/' + name;
    m_parent.reset(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_parent.isOpen())
        throw PlatformError::fromErrno(u"cannot open folder "_s + base, errno);
    m_name = QFile::encodeName(name);
    if (::mkdirat(m_parent.get(), m_name.constData(), 0700) != 0)
        throw PlatformError::fromErrno(u"cannot create folder "_s + path, errno);
    m_folder.reset(::openat(m_parent.get(), m_name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // 0700 whatever the umask left.
    if (!m_folder.isOpen() || ::fchmod(m_folder.get(), 0700) != 0) {
        const int error = errno;
        ::unlinkat(m_parent.get(), m_name.constData(), AT_REMOVEDIR);
        throw PlatformError::fromErrno(u"cannot create folder "_s + path, error);
    }
    m_path = path;
}

TempFolder::~TempFolder()
{
    if (m_kept)
        return;
    FolderRemoval::removeContents(m_folder.get());
    // The entry goes only while it is still this folder.
    struct stat made;
    struct stat there;
    if (::fstat(m_folder.get(), &made) == 0
        && ::fstatat(m_parent.get(), m_name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
        && made.st_dev == there.st_dev && made.st_ino == there.st_ino)
        ::unlinkat(m_parent.get(), m_name.constData(), AT_REMOVEDIR);
}
