#include "HostFolder.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace HostFolder {

QByteArray refusal(const struct stat& folder)
{
    if (S_ISLNK(folder.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(folder.st_mode))
        return QByteArray(std::strerror(ENOTDIR));
    if (folder.st_uid != ::getuid())
        return "belongs to another user";
    return {};
}

} // namespace HostFolder
