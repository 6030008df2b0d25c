#pragma once

#include <QString>
#include <QStringList>

// Deletion of a file that a record names (a recording's audio, an uploaded
// file's copy). A stored path is outside input: only a regular file inside
// the support folder's "recordings" or "shared-drive" folder is removed;
// anything else is left in place and logged.
namespace RecordFiles {

enum class Removal { removed, absent, refused, failed };

// The path is trimmed of white space first; an empty path is absent.
Removal remove(const QString& storedPath, QString* error = nullptr);
// The same with only the named folders of the support folder allowed
// (a recording's audio: "recordings" alone).
Removal remove(const QString& storedPath, const QStringList& folders, QString* error = nullptr);

} // namespace RecordFiles
