#include "BackendEndpoint.h"

#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Utils/SecurityPolicy.h"

#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

std::optional<QString> environmentValue(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QStringView withoutEndSlashes(QStringView text)
{
    while (text.startsWith(u'/'))
        text = text.sliced(1);
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace

BackendEndpoint::TokenSource BackendEndpoint::TokenSource::fromEnvironment(const QProcessEnvironment& environment)
{
    TokenSource source{.apiKey = environment.value(u"TAVIK_APP_API_KEY"_s)};
    for (const QString& name :
         {u"TAVIK_APP_GOOGLE_ID_TOKEN"_s, u"TAVIK_APP_SUPABASE_ACCESS_TOKEN"_s, u"TAVIK_APP_ACCESS_TOKEN"_s}) {
        if (environment.contains(name)) {
            source.environmentToken = environment.value(name);
            break;
        }
    }
    return source;
}

const BackendEndpoint::TokenSource& BackendEndpoint::TokenSource::process()
{
    static const TokenSource source = fromEnvironment(QProcessEnvironment::systemEnvironment());
    return source;
}

BackendEndpoint BackendEndpoint::process()
{
    const TokenSource& tokens = TokenSource::process();
    return {.baseURL = defaultBaseURL(), .apiKey = tokens.apiKey, .environmentToken = tokens.environmentToken};
}

std::optional<QUrl> BackendEndpoint::url(const QString& path) const
{
    return requestURL(baseURL, path);
}

void BackendEndpoint::setIdentityHeaders(QNetworkRequest& request, const QString& sessionToken) const
{
    setIdentityHeaders(request, CommunityIdentity::resolveEmail(), apiKey, bearerToken(sessionToken, environmentToken));
}

QUrl BackendEndpoint::builtInBaseURL()
{
    return QUrl(u"https://api.tavik-app.com/api"_s);
}

QUrl BackendEndpoint::defaultBaseURL()
{
    static const QUrl url = resolveBaseURL(environmentValue("TAVIK_APP_API_BASE_URL"));
    return url;
}

QUrl BackendEndpoint::resolveBaseURL(const std::optional<QString>& variable)
{
    if (variable) {
        const QUrl url(*variable, QUrl::StrictMode);
        if (url.isValid() && SecurityPolicy::isAllowedAPIBaseURL(url) && !url.hasQuery())
            return url;
    }
    return builtInBaseURL();
}

std::optional<QUrl> BackendEndpoint::requestURL(const QUrl& baseURL, const QString& path)
{
    if (!SecurityPolicy::isSafeRelativeAPIPath(path))
        return std::nullopt;
    const QString base = baseURL.toString(QUrl::FullyEncoded);
    QString text = withoutEndSlashes(base).toString();
    text += u'/';
    text += withoutEndSlashes(path);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !SecurityPolicy::isAllowedAPIBaseURL(url))
        return std::nullopt;
    return url;
}

QString BackendEndpoint::bearerToken(const QString& sessionToken, const QString& environmentToken)
{
    return sessionToken.trimmed().isEmpty() ? environmentToken : sessionToken;
}

void BackendEndpoint::setIdentityHeaders(QNetworkRequest& request, const QString& email, const QString& apiKey,
                                         const QString& bearerToken)
{
    request.setRawHeader("X-User-Email",
                         SecurityPolicy::sanitizedHTTPHeaderValue(email, CommunityIdentity::fallbackEmail).toUtf8());
    if (const QString key = SecurityPolicy::sanitizedHTTPHeaderValue(apiKey); !key.isEmpty())
        request.setRawHeader("X-Api-Key", key.toUtf8());
    if (const QString token = SecurityPolicy::sanitizedHTTPHeaderValue(bearerToken); !token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
}
