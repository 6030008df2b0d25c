#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// A file written whole or not at all. Not QSaveFile: it keeps a small write
// in its buffer, and on a full disk or under a file-size limit commits a
// file emptied or cut short and reports success.
namespace AtomicFile {

// Writes `bytes` to a new file beside `path` with `mode` (whatever the umask),
// syncs it and renames it over `path`. Empty on success; else the reason,
// and `path` is as it was: a full disk or a file-size limit never leaves it
// emptied or cut short, and no temporary file stays behind.
QString replace(const QString& path, const QByteArray& bytes, mode_t mode = 0600);

} // namespace AtomicFile
