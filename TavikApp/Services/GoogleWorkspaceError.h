#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <exception>

// The failures of the Workspace accounts. Callers catch GoogleWorkspaceFailure
// and show or log description() (as plain text: it may hold Google's own
// words). No description holds a token, a code or the client secret.
class GoogleWorkspaceFailure : public std::exception
{
public:
    virtual QString description() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// The service's own cases, with their Korean texts.
class GoogleWorkspaceError final : public GoogleWorkspaceFailure
{
public:
    enum class Kind {
        authorizationFailed,
        http,
        notConfigured,
        clientSecretMissing,
        notConnected,
        refreshTokenMissing,
        tokenUnavailable,
        invalidAuthorizationURL,
        invalidResponse,
        invalidRedirect,
        stateMismatch,
        authorizationCodeMissing,
        authorizationTimedOut,
        listenerFailed,
        openBrowserFailed,
        randomFailed,
        // The Secret Service could not be read or written (none, locked, refused).
        tokenStoreFailed,
    };

    explicit GoogleWorkspaceError(Kind kind) : m_kind(kind) {}
    static GoogleWorkspaceError authorizationFailed(QString message);
    static GoogleWorkspaceError http(int statusCode, QString message);

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }      // http
    const QString& message() const { return m_message; } // authorizationFailed, http
    QString description() const override;

private:
    Kind m_kind;
    int m_statusCode = 0;
    QString m_message;
};

// A request to Google did not complete (no connection, TLS, the 60 s bound,
// a redirect to another origin, an answer cut short).
class GoogleWorkspaceTransportError final : public GoogleWorkspaceFailure
{
public:
    explicit GoogleWorkspaceTransportError(QNetworkReply::NetworkError code) : m_code(code) {}
    QNetworkReply::NetworkError code() const { return m_code; }
    QString description() const override;

private:
    QNetworkReply::NetworkError m_code;
};

// A 2xx answer that is not the JSON the request expects.
class GoogleWorkspaceDecodingError final : public GoogleWorkspaceFailure
{
public:
    // `detail`: what the reader found, e.g. "\"expires_in\": missing".
    explicit GoogleWorkspaceDecodingError(QString detail) : m_detail(std::move(detail)) {}
    const QString& detail() const { return m_detail; }
    QString description() const override;

private:
    QString m_detail;
};

// The record store failed a sync's look-up or its save; the store's own
// words, passed on as they are.
class GoogleWorkspaceStoreError final : public GoogleWorkspaceFailure
{
public:
    explicit GoogleWorkspaceStoreError(QString reason) : m_reason(std::move(reason)) {}
    QString description() const override { return m_reason; }

private:
    QString m_reason;
};

// The OAuth client settings could not be saved.
class GoogleWorkspaceSettingsError final : public GoogleWorkspaceFailure
{
public:
    enum class Kind {
        invalidValue, // a line break or another control character
        writeFailed,
    };

    explicit GoogleWorkspaceSettingsError(Kind kind, QString reason = {}) : m_kind(kind), m_reason(std::move(reason)) {}
    Kind kind() const { return m_kind; }
    QString description() const override;

private:
    Kind m_kind;
    QString m_reason; // writeFailed: the system's words
};
