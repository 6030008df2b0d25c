#pragma once

#include "TavikApp/Utils/HttpFailure.h"

#include <QString>

// The cases of the OAuth flow. Each service's error kind lists them first,
// in this order, then its own, so a flow failure maps onto it by value.
#define GOOGLE_OAUTH_FLOW_KINDS                                                                              \
    authorizationFailed, http, notConfigured, clientSecretMissing, invalidAuthorizationURL, invalidResponse, \
        invalidRedirect, stateMismatch, authorizationCodeMissing, authorizationTimedOut, listenerFailed,     \
        openBrowserFailed, randomFailed

class GoogleOAuthError;

// The shape of the flow's error and of each service's: a case, and for
// authorizationFailed and http the status and Google's message. `KindT`
// starts with GOOGLE_OAUTH_FLOW_KINDS. None holds a token, a code or the
// client secret.
template <typename Derived, typename KindT>
class GoogleOAuthErrorOf : public HttpFailure
{
public:
    using Kind = KindT;

    explicit GoogleOAuthErrorOf(Kind kind) : m_kind(kind) {}
    // The flow's failure as this service's.
    explicit GoogleOAuthErrorOf(const GoogleOAuthError& failure);

    static Derived authorizationFailed(QString message)
    {
        Derived error(Kind::authorizationFailed);
        error.m_message = std::move(message);
        return error;
    }
    static Derived http(int statusCode, QString message)
    {
        Derived error(Kind::http);
        error.m_statusCode = statusCode;
        error.m_message = std::move(message);
        return error;
    }

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }      // http
    const QString& message() const { return m_message; } // authorizationFailed, http
    // http: the status and Google's message.
    std::optional<Status> httpStatus() const override
    {
        if (m_kind != Kind::http)
            return std::nullopt;
        return Status{.code = m_statusCode, .body = m_message};
    }

protected:
    // The text both services give a flow case; empty for their own cases.
    QString flowDescription() const;

private:
    Kind m_kind;
    int m_statusCode = 0;
    QString m_message;
};

enum class GoogleOAuthErrorKind { GOOGLE_OAUTH_FLOW_KINDS };

// The flow's one failure type; each service turns it into its own error.
class GoogleOAuthError final : public GoogleOAuthErrorOf<GoogleOAuthError, GoogleOAuthErrorKind>
{
public:
    using GoogleOAuthErrorOf::GoogleOAuthErrorOf;
    QString description() const override { return flowDescription(); }

    static QString describe(Kind kind, int statusCode, const QString& message);
};

template <typename Derived, typename KindT>
GoogleOAuthErrorOf<Derived, KindT>::GoogleOAuthErrorOf(const GoogleOAuthError& failure)
    : m_kind(Kind(int(failure.kind())))
    , m_statusCode(failure.statusCode())
    , m_message(failure.message())
{
    static_assert(int(KindT::randomFailed) == int(GoogleOAuthErrorKind::randomFailed));
}

template <typename Derived, typename KindT>
QString GoogleOAuthErrorOf<Derived, KindT>::flowDescription() const
{
    if (int(m_kind) > int(GoogleOAuthErrorKind::randomFailed))
        return {};
    return GoogleOAuthError::describe(GoogleOAuthErrorKind(int(m_kind)), m_statusCode, m_message);
}
