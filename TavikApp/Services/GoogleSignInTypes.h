#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QNetworkReply>
#include <QString>
#include <exception>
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
class GoogleSignInFailure : public std::exception
{
public:
    virtual QString description() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// The sign-in's own failures, with their Korean texts. None of them holds
// a token, a code or the client secret.
class GoogleSignInError final : public GoogleSignInFailure
{
public:
    enum class Kind {
        authorizationFailed,
        http,
        notConfigured,
        clientSecretMissing,
        refreshTokenMissing,
        idTokenUnavailable,
        invalidAuthorizationURL,
        invalidResponse,
        invalidRedirect,
        invalidIDToken,
        idTokenExpired,
        emailMissing,
        stateMismatch,
        authorizationCodeMissing,
        authorizationTimedOut,
        listenerFailed,
        openBrowserFailed,
        randomFailed,
    };

    explicit GoogleSignInError(Kind kind) : m_kind(kind) {}
    static GoogleSignInError authorizationFailed(QString message);
    static GoogleSignInError http(int statusCode, QString message);

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; } // http
    const QString& message() const { return m_message; } // authorizationFailed, http
    QString description() const override;

private:
    Kind m_kind;
    int m_statusCode = 0;
    QString m_message;
};

// The request did not complete (no connection, TLS, the 60 s time-out, a
// redirect to another origin).
class GoogleSignInTransportError final : public GoogleSignInFailure
{
public:
    explicit GoogleSignInTransportError(QNetworkReply::NetworkError code) : m_code(code) {}
    QNetworkReply::NetworkError code() const { return m_code; }
    QString description() const override;

private:
    QNetworkReply::NetworkError m_code;
};
