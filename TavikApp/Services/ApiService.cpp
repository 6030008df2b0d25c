#include "ApiService.h"

#include "CommunityIdentity.h"
#include "SecurityPolicy.h"

#include <QNetworkRequest>
#include <QtGlobal>

namespace {

std::optional<QString> environmentValue(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

QUrl ApiService::builtInBaseURL()
{
    return QUrl(QStringLiteral("https://api.tavik-app.com/api"));
}

QUrl ApiService::resolveBaseURL(const std::optional<QString>& variable)
{
    if (variable) {
        const QUrl url(*variable, QUrl::StrictMode);
        if (url.isValid() && SecurityPolicy::isAllowedAPIBaseURL(url))
            return url;
    }
    return builtInBaseURL();
}

QUrl ApiService::defaultBaseURL()
{
    static const QUrl url = resolveBaseURL(environmentValue("TAVIK_APP_API_BASE_URL"));
    return url;
}

QString ApiService::defaultApiKey()
{
    static const QString key = environmentValue("TAVIK_APP_API_KEY").value_or(QString());
    return key;
}

QString ApiService::defaultAccessToken()
{
    static const QString token = [] {
        for (const char* name : {"TAVIK_APP_GOOGLE_ID_TOKEN", "TAVIK_APP_SUPABASE_ACCESS_TOKEN",
                                 "TAVIK_APP_ACCESS_TOKEN"}) {
            if (auto value = environmentValue(name))
                return *value;
        }
        return QString();
    }();
    return token;
}

void ApiService::setIdentityHeaders(QNetworkRequest& request, const QString& sessionToken)
{
    const QString token = sessionToken.trimmed().isEmpty() ? defaultAccessToken() : sessionToken;
    setIdentityHeaders(request, CommunityIdentity::resolveEmail(), defaultApiKey(), token);
}

void ApiService::setIdentityHeaders(QNetworkRequest& request, const QString& email,
                                    const QString& apiKey, const QString& bearerToken)
{
    request.setRawHeader("X-User-Email",
                         SecurityPolicy::sanitizedHTTPHeaderValue(email, CommunityIdentity::fallbackEmail).toUtf8());
    if (const QString key = SecurityPolicy::sanitizedHTTPHeaderValue(apiKey); !key.isEmpty())
        request.setRawHeader("X-Api-Key", key.toUtf8());
    if (const QString token = SecurityPolicy::sanitizedHTTPHeaderValue(bearerToken); !token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
}
