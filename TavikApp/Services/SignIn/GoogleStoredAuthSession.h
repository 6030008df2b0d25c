#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <optional>

// The sign-in session's record, as held and as kept in the Secret Service
// (one compact JSON object; the expiry in seconds since 2001-01-01 UTC).
// The signed-out record has an empty ID token and nothing else.
struct GoogleStoredAuthSession
{
    QString idToken;
    std::optional<QString> refreshToken;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QDateTime> idTokenExpiresAt;

    bool operator==(const GoogleStoredAuthSession&) const = default;

    QByteArray toJson() const;
    // Absent unless a JSON object with a string "idToken" whose other members
    // are of their kinds (null and missing are absent).
    static std::optional<GoogleStoredAuthSession> fromJson(QByteArrayView json);
};
