#pragma once

#include <QString>
#include <QStringList>

// Lists stored as one joined text: split at every separator, empty pieces
// dropped, nothing trimmed; joined with the separator, nothing escaped.
namespace BlobList {

QStringList split(const QString& blob, QChar separator);
QString join(const QStringList& list, QChar separator);
// One entry per line; a carriage return and line feed form one line break,
// which does not cut.
QStringList splitLines(const QString& blob);

} // namespace BlobList
