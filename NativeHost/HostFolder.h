#pragma once

#include <QByteArray>
#include <sys/stat.h>

// The support folder as the program itself would use it: the host writes its
// journal to it and takes commands from it only then.
namespace HostFolder {

// Why the folder that `lstat` (or `fstat`) described is not used: a link, no
// directory, another user's. Empty when it is used.
QByteArray refusal(const struct stat& folder);

} // namespace HostFolder
