#pragma once

#include <QCoro/QCoroTask>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkRequest;

// Where the backend is and how a request to it says who sends it: the base
// URL and the identity headers, shared by the API client, the chat hub and
// the log upload.
struct BackendEndpoint
{
    // Where a request's key and bearer token come from. The key and the
    // environment's token are fixed; `sessionToken` gives the sign-in
    // session's current token (empty when there is none) and may wait for a
    // refresh. A blank session token gives way to the environment's.
    struct TokenSource
    {
        QString apiKey;
        QString environmentToken;
        std::function<QCoro::Task<QString>()> sessionToken;

        // "TAVIK_APP_API_KEY" untrimmed; the first of "TAVIK_APP_GOOGLE_ID_TOKEN",
        // "TAVIK_APP_SUPABASE_ACCESS_TOKEN" and "TAVIK_APP_ACCESS_TOKEN" that is
        // set, even when set to empty. No session.
        static TokenSource fromEnvironment(const QProcessEnvironment& environment);
        // The same from the process's environment, read once.
        static const TokenSource& process();
    };

    QUrl baseURL;
    QString apiKey;
    QString environmentToken;

    // defaultBaseURL() and the process's key and token.
    static BackendEndpoint process();

    // requestURL(baseURL, path).
    std::optional<QUrl> url(const QString& path) const;
    // The identity headers of the user at hand, with the session's token
    // (the environment's when it is blank).
    void setIdentityHeaders(QNetworkRequest& request, const QString& sessionToken = {}) const;

    // The built-in base URL, used when "TAVIK_APP_API_BASE_URL" is unset or refused.
    static QUrl builtInBaseURL();
    // "TAVIK_APP_API_BASE_URL" when resolveBaseURL accepts it; read once per process.
    static QUrl defaultBaseURL();

    // The base URL chosen for a variable value (absent: not set): the value
    // when it parses, passes SecurityPolicy::isAllowedAPIBaseURL and has no
    // query (the join would put every path into it); else the built-in one.
    static QUrl resolveBaseURL(const std::optional<QString>& variable);

    // The URL of a request: the base URL's text and the path, each without
    // slashes at its ends, joined by one slash. Absent when the path fails
    // SecurityPolicy::isSafeRelativeAPIPath or the result does not parse or
    // fails SecurityPolicy::isAllowedAPIBaseURL (a "#" in the path, say).
    static std::optional<QUrl> requestURL(const QUrl& baseURL, const QString& path);

    // "Authorization"'s token: the session's unchanged, or the environment's
    // when the session's is blank.
    static QString bearerToken(const QString& sessionToken, const QString& environmentToken);

    // Sets "X-User-Email" (sanitised, the fallback address when unusable),
    // then "X-Api-Key" and "Authorization" where their sanitised values are
    // not empty. Request headers are never logged.
    static void setIdentityHeaders(QNetworkRequest& request, const QString& email, const QString& apiKey,
                                   const QString& bearerToken);
};
