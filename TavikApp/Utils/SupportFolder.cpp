#include "SupportFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

bool ensurePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

namespace SupportFolder {

QString path()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/tavik-app");
    return ensurePrivateFolder(folder) ? folder : QString();
}

QString filePath(const QString& name)
{
    const QString folder = path();
    return folder.isEmpty() ? QString() : folder + u'/' + name;
}

QString subfolder(const QString& name)
{
    const QString folder = filePath(name);
    if (folder.isEmpty())
        return {};
    return ensurePrivateFolder(folder) ? folder : QString();
}

} // namespace SupportFolder
