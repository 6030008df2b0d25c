#pragma once

#include <QString>
#include <QUrl>
#include <optional>

class QNetworkRequest;

// The client of the program's backend (a JSON REST API under a base URL
// ending in "/api"). So far only its configuration from the environment and
// the identity headers that every backend request carries.
class ApiService
{
public:
    // The built-in base URL, used when "TAVIK_APP_API_BASE_URL" is unset or refused.
    static QUrl builtInBaseURL();

    // "TAVIK_APP_API_BASE_URL" when it parses and passes
    // SecurityPolicy::isAllowedAPIBaseURL, else the built-in one. Read once per process.
    static QUrl defaultBaseURL();
    // "TAVIK_APP_API_KEY" untrimmed, or empty. Read once per process.
    static QString defaultApiKey();
    // The first of "TAVIK_APP_GOOGLE_ID_TOKEN", "TAVIK_APP_SUPABASE_ACCESS_TOKEN"
    // and "TAVIK_APP_ACCESS_TOKEN" that is set, even when set to empty. Read once per process.
    static QString defaultAccessToken();

    // The base URL chosen for a variable value (absent: the variable is not set).
    static QUrl resolveBaseURL(const std::optional<QString>& variable);

    // Sets "X-User-Email" (always), then "X-Api-Key" and "Authorization"
    // where their sanitised values are not empty. An empty `sessionToken`
    // (trimmed) gives way to the environment's token.
    static void setIdentityHeaders(QNetworkRequest& request, const QString& sessionToken = {});

    // The same from explicit values: `email` falls back to CommunityIdentity::fallbackEmail.
    static void setIdentityHeaders(QNetworkRequest& request, const QString& email,
                                   const QString& apiKey, const QString& bearerToken);
};
