#include "SecurityPolicy.h"

namespace SecurityPolicy {

namespace {

// QUrl drops an empty user name from userName(), but the authority still
// shows the "@" that introduced it; inside the user info an "@" is encoded.
bool hasNoEmbeddedCredentials(const QUrl& url)
{
    return !url.authority(QUrl::FullyEncoded).contains(u'@');
}

bool isControlOrFormat(char32_t scalar)
{
    const auto category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

bool isLoopbackHost(const QString& host)
{
    const QString lower = host.toLower();
    return lower == u"localhost" || lower == u"127.0.0.1" || lower == u"::1";
}

bool isAllowedAPIBaseURL(const QUrl& url)
{
    if (!url.isValid() || !hasNoEmbeddedCredentials(url))
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        return false;
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (host.isEmpty())
        return false;
    if (url.hasFragment())
        return false;
    if (scheme == u"https")
        return true;
    if (scheme == u"http")
        return isLoopbackHost(host);
    return false;
}

QString sanitizedHTTPHeaderValue(const QString& value, const QString& fallback)
{
    // QString::trimmed() removes exactly the Unicode white space and line
    // breaks (Zs, U+2028, U+2029, U+0009-U+000D, U+0085).
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    QList<char32_t> kept;
    for (char32_t scalar : trimmed.toUcs4()) {
        if (!isControlOrFormat(scalar))
            kept.append(scalar);
    }
    if (kept.isEmpty())
        return fallback;
    QString cleaned = QString::fromUcs4(kept.constData(), kept.size());
    if (cleaned.toUtf8().size() > maxHTTPHeaderValueBytes)
        return fallback;
    return cleaned;
}

} // namespace SecurityPolicy
