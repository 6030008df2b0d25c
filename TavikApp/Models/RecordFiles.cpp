#include "RecordFiles.h"

#include "TavikAppContainer.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

bool insideAllowedFolder(const QFileInfo& file, const QStringList& folders)
{
    const QString support = SupportFolder::path();
    if (support.isEmpty())
        return false;
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath() + u'/';
    for (const QString& name : folders) {
        const QString root = QFileInfo(support + u'/' + name).canonicalFilePath();
        if (!root.isEmpty() && parent.startsWith(root + u'/'))
            return true;
    }
    return false;
}

} // namespace

namespace RecordFiles {

Removal remove(const QString& storedPath, QString* error)
{
    return remove(storedPath, {u"recordings"_s, u"shared-drive"_s}, error);
}

Removal remove(const QString& storedPath, const QStringList& folders, QString* error)
{
    const QString path = storedPath.trimmed();
    if (path.isEmpty())
        return Removal::absent;
    const QFileInfo file(path);
    const bool present = file.exists() || file.isSymLink();
    if (present && file.isAbsolute() && !file.isSymLink() && file.isFile() && insideAllowedFolder(file, folders)) {
        QFile f(path);
        if (f.remove())
            return Removal::removed;
        if (error)
            *error = f.errorString();
        return Removal::failed;
    }
    if (!present && file.isAbsolute())
        return Removal::absent;
    TavikAppContainer::log(u"refused to delete a file outside the "_s + folders.join(u" and "_s) + u" folders: "_s
                           + path);
    if (error)
        *error = u"not a file of the support folder"_s;
    return Removal::refused;
}

} // namespace RecordFiles
