// The token endpoint's answers read as the sign-in's: the two grants, the
// refresh, and the ID token's claims.
#include "GoogleErrorBody.h"
#include "GoogleIdToken.h"
#include "GoogleSignInService.h"

using namespace Qt::StringLiterals;

QCoro::Task<GoogleSignInTokenResponse> GoogleSignInService::readTokenAnswer(QCoro::Task<QByteArray> call)
{
    const QByteArray body = co_await GoogleOAuthFlow::failingAs<GoogleSignInError>(std::move(call));
    const auto response = GoogleSignInTokenResponse::decode(body);
    if (!response)
        throw GoogleSignInError(GoogleSignInError::Kind::invalidResponse);
    co_return *response;
}

QCoro::Task<GoogleSignInTokenResponse> GoogleSignInService::exchangeCode(QString clientId, QString redirectUri,
                                                                         QString codeVerifier, QString code)
{
    return readTokenAnswer(GoogleOAuthFlow::exchangeCode(flowSettings(), clientId, redirectUri, codeVerifier, code));
}

QCoro::Task<GoogleSignInTokenResponse> GoogleSignInService::refreshIDToken(QString clientId, QString refreshToken)
{
    return readTokenAnswer(GoogleOAuthFlow::refreshToken(flowSettings(), clientId, refreshToken));
}

QCoro::Task<GoogleSignInTokenResponse> GoogleSignInService::postTokenForm(FormEncoding::Fields form)
{
    return readTokenAnswer(GoogleOAuthFlow::postTokenForm(flowSettings(), std::move(form)));
}

QCoro::Task<GoogleSignInResult> GoogleSignInService::refresh(QString refreshToken)
{
    const std::optional<QString> client = clientId();
    if (!client)
        throw GoogleSignInError(GoogleSignInError::Kind::notConfigured);
    const QString trimmed = refreshToken.trimmed();
    if (trimmed.isEmpty())
        throw GoogleSignInError(GoogleSignInError::Kind::refreshTokenMissing);
    const GoogleSignInTokenResponse response = co_await refreshIDToken(*client, trimmed);
    co_return makeResult(response, trimmed, now());
}

GoogleSignInResult GoogleSignInService::makeResult(const GoogleSignInTokenResponse& response,
                                                   const std::optional<QString>& fallbackRefreshToken,
                                                   const QDateTime& now)
{
    const QString idToken = response.idToken.value_or(QString()).trimmed();
    if (idToken.isEmpty())
        throw GoogleSignInError(GoogleSignInError::Kind::idTokenUnavailable);
    const GoogleIDTokenIdentity identity = GoogleIdToken::decodeIdentity(idToken, now);
    std::optional<QString> refreshToken = fallbackRefreshToken;
    if (const QString given = response.refreshToken.value_or(QString()).trimmed(); !given.isEmpty())
        refreshToken = given;
    return GoogleSignInResult{
        .idToken = idToken,
        .refreshToken = refreshToken,
        .email = identity.email,
        .displayName = identity.displayName,
        .idTokenExpiresAt = identity.expiresAt,
    };
}

QString GoogleSignInService::extractGoogleError(const QByteArray& body)
{
    return GoogleErrorBody::message(body);
}
