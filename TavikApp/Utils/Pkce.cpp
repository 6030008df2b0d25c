#include "Pkce.h"

#include "Base64Url.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cerrno>
#include <sys/random.h>

namespace Pkce {

std::optional<QString> randomBase64URL(int byteCount)
{
    if (byteCount < 0)
        return std::nullopt;
    QByteArray bytes(byteCount, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = getrandom(bytes.data() + filled, size_t(bytes.size() - filled), 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        filled += n;
    }
    return Base64Url::encode(bytes);
}

QString codeChallenge(const QString& codeVerifier)
{
    return Base64Url::encode(QCryptographicHash::hash(codeVerifier.toUtf8(), QCryptographicHash::Sha256));
}

} // namespace Pkce
