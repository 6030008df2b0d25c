#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Unsigned ID tokens (JSON Web Tokens) for tests: a fixed header, the claims
// as base64url without padding, and a dummy signature.
namespace FakeIdToken {

inline QString fromPayload(const QByteArray& payload)
{
    const auto options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
    const QByteArray header = QByteArray(R"({"alg":"RS256","typ":"JWT"})").toBase64(options);
    return QString::fromLatin1(header + '.' + payload.toBase64(options) + ".c2lnbmF0dXJl");
}

inline QString make(const QJsonObject& claims)
{
    return fromPayload(QJsonDocument(claims).toJson(QJsonDocument::Compact));
}

// A token for `email` that expires at `expiresAt` (whole seconds).
inline QString make(const QString& email, const QDateTime& expiresAt, const QString& name = {})
{
    QJsonObject claims{{QStringLiteral("email"), email}, {QStringLiteral("exp"), double(expiresAt.toSecsSinceEpoch())}};
    if (!name.isEmpty())
        claims.insert(QStringLiteral("name"), name);
    return make(claims);
}

} // namespace FakeIdToken
