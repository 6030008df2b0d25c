#include "TempFolder.h"

#include "DescribedError.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

TempFolder::TempFolder(const QString& prefix)
{
    const QString path = QDir::tempPath() + u'/' + prefix + UuidText::format(QUuid::createUuid());
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        throw PlatformError::fromErrno(QStringLiteral("cannot create folder ") + path, errno);
    m_path = path;
}

TempFolder::~TempFolder()
{
    QDir(m_path).removeRecursively();
}
