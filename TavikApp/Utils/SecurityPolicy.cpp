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

bool hasControlOrFormat(const QString& text)
{
    const QList<uint> scalars = text.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(), [](uint scalar) { return isControlOrFormat(scalar); });
}

// The seven steps shared by the backend and the WebSocket checks.
bool isAllowedURL(const QUrl& url, QStringView secureScheme, QStringView plainScheme)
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
    if (scheme == secureScheme)
        return true;
    if (scheme == plainScheme)
        return isLoopbackHost(host);
    return false;
}

} // namespace

bool isLoopbackHost(const QString& host)
{
    const QString lower = host.toLower();
    return lower == u"localhost" || lower == u"127.0.0.1" || lower == u"::1";
}

bool isAllowedAPIBaseURL(const QUrl& url)
{
    return isAllowedURL(url, u"https", u"http");
}

bool isAllowedWebSocketURL(const QUrl& url)
{
    return isAllowedURL(url, u"wss", u"ws");
}

bool isTrustedUpdateURL(const QUrl& url)
{
    return isTrustedUpdateURL(url, trustedUpdateHost);
}

bool isTrustedUpdateURL(const QUrl& url, const QString& host)
{
    if (!url.isValid() || !hasNoEmbeddedCredentials(url))
        return false;
    if (url.scheme().toLower() != u"https")
        return false;
    if (url.host(QUrl::FullyDecoded).toLower() != host.toLower())
        return false;
    if (url.hasFragment())
        return false;
    const QString last = url.fileName(QUrl::FullyDecoded).toLower();
    return last.endsWith(u".zip") || last.endsWith(u".dmg");
}

bool isSafeRelativeAPIPath(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || trimmed.contains(u"://") || trimmed.startsWith(u"//"))
        return false;
    return !hasControlOrFormat(trimmed);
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
