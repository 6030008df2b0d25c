#pragma once

#include <QByteArray>
#include <QString>

// A file written whole or not at all. Not QSaveFile: under a file-size
// limit it commits a file cut short and reports success.
namespace AtomicFile {

// Writes `bytes` to a new file beside `path` (mode 0600), syncs it and
// renames it over `path`. Empty on success; else the reason, and `path` is
// as it was: a full disk or a file-size limit never leaves it emptied or
// cut short, and no temporary file stays behind.
QString replace(const QString& path, const QByteArray& bytes);

} // namespace AtomicFile
