#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

// The multipart form of a file upload, byte for byte as the backend reads it.
namespace Api::Multipart {

// "TavikBoundary-" and a new random UUID's 32 upper-case hexadecimal digits.
QByteArray newBoundary();
// The path's last component with every double quote, CR and LF made "_";
// nothing else changes (no percent-encoding).
QString fileName(const QString& path);
// The text after the last "." of the path's last component; empty without one.
QString pathExtension(const QString& path);
// The "File" part, then the "TaskId" part when there is a task, then the
// closing line; every line ends in CR LF.
QByteArray body(const QByteArray& boundary, const QString& fileName, const QString& contentType,
                const QByteArray& content, const std::optional<QUuid>& taskId);

} // namespace Api::Multipart
