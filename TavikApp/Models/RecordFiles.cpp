#include "RecordFiles.h"

#include "TavikAppContainer.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

bool insideAllowedFolder(const QFileInfo& file)
{
    const QString support = SupportFolder::path();
    if (support.isEmpty())
        return false;
    const QString parent = QFileInfo(file.absolutePath()).canonicalFilePath() + u'/';
    for (const QString& name : {u"recordings"_s, u"shared-drive"_s}) {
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
    const QString path = storedPath.trimmed();
    if (path.isEmpty())
        return Removal::absent;
    const QFileInfo file(path);
    const bool present = file.exists() || file.isSymLink();
    if (present && file.isAbsolute() && !file.isSymLink() && file.isFile() && insideAllowedFolder(file)) {
        QFile f(path);
        if (f.remove())
            return Removal::removed;
        if (error)
            *error = f.errorString();
        return Removal::failed;
    }
    if (!present && file.isAbsolute())
        return Removal::absent;
    TavikAppContainer::log(u"refused to delete a file outside the recordings and shared-drive folders: "_s + path);
    if (error)
        *error = u"not a file of the support folder"_s;
    return Removal::refused;
}

} // namespace RecordFiles
