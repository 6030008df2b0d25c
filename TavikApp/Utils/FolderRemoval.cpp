#include "FolderRemoval.h"

#include "UniqueFd.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace FolderRemoval {

QByteArrayList entries(int folder)
{
    QByteArrayList names;
    // The listing has a descriptor of its own: closedir closes it.
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

bool removeContents(int folder)
{
    bool removed = true;
    for (const QByteArray& name : entries(folder))
        removed = removeAt(folder, name) && removed;
    return removed;
}

bool removeAt(int parent, const QByteArray& name)
{
    if (::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    // A folder: opened without following a link, emptied through its
    // descriptor, then removed (a link put in its place meanwhile is not a
    // folder, and another folder there is not empty).
    const UniqueFd folder(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        return errno == ENOENT;
    const bool emptied = removeContents(folder.get());
    return (::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT) && emptied;
}

} // namespace FolderRemoval
