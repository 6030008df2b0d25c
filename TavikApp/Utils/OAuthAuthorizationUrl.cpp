#include "OAuthAuthorizationUrl.h"

#include "FormEncoding.h"
#include "Pkce.h"
#include "TavikApp/Utils/SecurityPolicy.h"

using namespace Qt::StringLiterals;

namespace OAuthAuthorizationUrl {

std::optional<QUrl> build(const QUrl& endpoint, const QString& clientId, const QString& redirectUri,
                          const QString& codeVerifier, const QString& state, const QString& scope)
{
    if (!endpoint.isValid() || endpoint.hasQuery() || !SecurityPolicy::isAllowedAPIBaseURL(endpoint))
        return std::nullopt;
    const FormEncoding::Fields items = {
        {u"client_id"_s, clientId},
        {u"redirect_uri"_s, redirectUri},
        {u"response_type"_s, u"code"_s},
        {u"scope"_s, scope},
        {u"access_type"_s, u"offline"_s},
        {u"prompt"_s, u"consent"_s},
        {u"state"_s, state},
        {u"code_challenge"_s, Pkce::codeChallenge(codeVerifier)},
        {u"code_challenge_method"_s, u"S256"_s},
    };
    QUrl url = endpoint;
    url.setQuery(FormEncoding::query(items), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace OAuthAuthorizationUrl
