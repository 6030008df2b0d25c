#include "ApiMultipart.h"

#include "TavikAppCore/Support/UuidText.h"

using namespace Qt::StringLiterals;

namespace Api::Multipart {

QByteArray newBoundary()
{
    return "TavikBoundary-" + QUuid::createUuid().toByteArray(QUuid::Id128).toUpper();
}

QString fileName(const QString& path)
{
    QString name = path.sliced(path.lastIndexOf(u'/') + 1);
    for (QChar& c : name) {
        if (c == u'"' || c == u'\r' || c == u'\n')
            c = u'_';
    }
    return name;
}

QString pathExtension(const QString& path)
{
    const QString name = path.sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.sliced(dot + 1);
}

QByteArray body(const QByteArray& boundary, const QString& fileName, const QString& contentType,
                const QByteArray& content, const std::optional<QUuid>& taskId)
{
    static const QByteArray crlf = "\r\n";
    QByteArray out;
    out.reserve(content.size() + 512);
    out += "--" + boundary + crlf;
    out += "Content-Disposition: form-data; name=\"File\"; filename=\"" + fileName.toUtf8() + "\"" + crlf;
    out += "Content-Type: " + contentType.toUtf8() + crlf + crlf;
    out += content;
    out += crlf;
    if (taskId) {
        out += "--" + boundary + crlf;
        out += "Content-Disposition: form-data; name=\"TaskId\"" + crlf + crlf;
        out += UuidText::format(*taskId).toLatin1() + crlf;
    }
    out += "--" + boundary + "--" + crlf;
    return out;
}

} // namespace Api::Multipart
