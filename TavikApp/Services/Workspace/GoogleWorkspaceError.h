#pragma once

#include "TavikApp/Services/SignIn/GoogleOAuthError.h"

#include <QString>

// The failures of the Workspace accounts. Callers catch GoogleWorkspaceFailure
// and show or log description() (as plain text: it may hold Google's own
// words). No description holds a token, a code or the client secret.
using GoogleWorkspaceFailure = HttpFailure;

enum class GoogleWorkspaceErrorKind {
    GOOGLE_OAUTH_FLOW_KINDS,
    notConnected,
    refreshTokenMissing,
    tokenUnavailable,
    // The Secret Service could not be read or written (none, locked, refused).
    tokenStoreFailed,
};

// The service's own cases, with their Korean texts.
class GoogleWorkspaceError final : public GoogleOAuthErrorOf<GoogleWorkspaceError, GoogleWorkspaceErrorKind>
{
public:
    using GoogleOAuthErrorOf::GoogleOAuthErrorOf;
    QString description() const override;
};

// A request to Google did not complete (no connection, TLS, the 60 s bound,
// a redirect to another origin, an answer cut short).
using GoogleWorkspaceTransportError = HttpTransportError;

// A 2xx answer that is not the JSON the request expects.
class GoogleWorkspaceDecodingError final : public HttpDecodingError
{
public:
    using HttpDecodingError::HttpDecodingError;
    QString description() const override;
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
