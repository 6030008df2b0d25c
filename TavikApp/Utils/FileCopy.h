#pragma once

#include "TavikApp/Utils/DescribedError.h"

#include <QString>

// Copying a user's file into a folder of the program without following
// links, overwriting or blocking on a pipe.
namespace FileCopy {

// `preferredName` in `directory`, or once suffixed with the seconds when
// that is taken. Writes nothing.
QString uniqueDestination(const QString& directory, const QString& preferredName);
// Copies a regular file to `target`, which must not exist yet; a partial
// copy is removed. Throws PlatformError naming the target.
void copyRegularFile(const QString& sourcePath, const QString& target);
// The name of what failed and the system's text for errno, in the user's
// language (the C library follows the locale Qt set).
PlatformError fileError(const QString& name, int errorNumber);

} // namespace FileCopy
