#pragma once

#include "GoogleOAuthError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The values and failures of the Google sign-in (GoogleSignInService,
// ZadeAuthSession), without network or QObject.

// A sign-in or a refresh: the ID token (trimmed, never empty), the refresh
// token to keep, and the claims the ID token carried.
struct GoogleSignInResult
{
    QString idToken;
    std::optional<QString> refreshToken;
    QString email; // trimmed, never empty
    std::optional<QString> displayName;
    QDateTime idTokenExpiresAt;

    bool operator==(const GoogleSignInResult&) const = default;
};

// The token endpoint's JSON answer; every member optional, others ignored.
struct GoogleSignInTokenResponse
{
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<qint64> expiresIn;
    std::optional<QString> scope;
    std::optional<QString> idToken;

    bool operator==(const GoogleSignInTokenResponse&) const = default;

    // Absent when the body is not a JSON object or a member has the wrong kind.
    static std::optional<GoogleSignInTokenResponse> decode(QByteArrayView body);
};

// The claims read from an ID token.
struct GoogleIDTokenIdentity
{
    QString email;
    std::optional<QString> displayName;
    QDateTime expiresAt;

    bool operator==(const GoogleIDTokenIdentity&) const = default;
};

// Every failure of a sign-in or a refresh: the text the login screen shows
// (as plain text: it may hold Google's own words).
using GoogleSignInFailure = HttpFailure;

enum class GoogleSignInErrorKind {
    GOOGLE_OAUTH_FLOW_KINDS,
    refreshTokenMissing,
    idTokenUnavailable,
    invalidIDToken,
    idTokenExpired,
    emailMissing,
};

// The sign-in's own failures, with their Korean texts.
class GoogleSignInError final : public GoogleOAuthErrorOf<GoogleSignInError, GoogleSignInErrorKind>
{
public:
    using GoogleOAuthErrorOf::GoogleOAuthErrorOf;
    QString description() const override;
};

// The request did not complete (no connection, TLS, the 60 s time-out, a
// redirect to another origin).
using GoogleSignInTransportError = HttpTransportError;
