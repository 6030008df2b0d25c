#include "SharedDriveArea.h"

#include "TavikApp/Utils/DescribedError.h"
#include "TavikApp/Utils/FileCopy.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

QString SharedDriveArea::uploadDirectory(const QString& folderId)
{
    const QString base = SupportFolder::subfolder(u"shared-drive"_s);
    if (base.isEmpty()) {
        QString why;
        SupportFolder::path(&why);
        throw PlatformError(why.isEmpty() ? u"shared-drive: the support folder cannot be used"_s : why);
    }
    const QString directory = base + u'/' + folderId;
    const QByteArray encoded = QFile::encodeName(directory);
    if (::mkdir(encoded.constData(), 0700) != 0) {
        const int error = errno;
        struct stat info;
        if (error != EEXIST || ::stat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            throw FileCopy::fileError(folderId, error == EEXIST ? ENOTDIR : error);
    }
    return directory;
}

QString SharedDriveArea::copyForUpload(const QString& sourcePath, const QString& folderId)
{
    const QString target = FileCopy::uniqueDestination(uploadDirectory(folderId), QFileInfo(sourcePath).fileName());
    FileCopy::copyRegularFile(sourcePath, target);
    return target;
}
