// The token endpoint: the code exchange, the refresh, the form post, and
// reading its answers.
#include "GoogleErrorBody.h"
#include "GoogleIdToken.h"
#include "GoogleSignInService.h"
#include "SecurityPolicy.h"
#include "TavikApp/Utils/NetworkErrorText.h"
#include "TavikApp/Utils/ReplyTimeout.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

QString secretOrThrow()
{
    const std::optional<QString> secret = GoogleSignInService::clientSecret();
    if (!secret)
        throw GoogleSignInError(GoogleSignInError::Kind::clientSecretMissing);
    return *secret;
}

} // namespace

QCoro::Task<GoogleSignInTokenResponse> GoogleSignInService::exchangeCode(QString clientId, QString redirectUri,
                                                                         QString codeVerifier, QString code)
{
    FormEncoding::Fields form = {
        {u"client_id"_s, clientId},
        {u"code"_s, code},
        {u"code_verifier"_s, codeVerifier},
        {u"redirect_uri"_s, redirectUri},
        {u"grant_type"_s, u"authorization_code"_s},
    };
    form.append({u"client_secret"_s, secretOrThrow()});
    co_return co_await postTokenForm(std::move(form));
}

QCoro::Task<GoogleSignInTokenResponse> GoogleSignInService::refreshIDToken(QString clientId, QString refreshToken)
{
    FormEncoding::Fields form = {
        {u"client_id"_s, clientId},
        {u"refresh_token"_s, refreshToken},
        {u"grant_type"_s, u"refresh_token"_s},
    };
    form.append({u"client_secret"_s, secretOrThrow()});
    co_return co_await postTokenForm(std::move(form));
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

QCoro::Task<GoogleSignInTokenResponse> GoogleSignInService::postTokenForm(FormEncoding::Fields form)
{
    const QUrl endpoint = m_options.tokenEndpoint;
    if (!endpoint.isValid() || !SecurityPolicy::isAllowedAPIBaseURL(endpoint))
        throw GoogleSignInError(GoogleSignInError::Kind::invalidResponse);
    QNetworkRequest request(endpoint);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    // The form carries the client secret and a code or refresh token.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const QPointer<QNetworkReply> reply = m_network->post(request, FormEncoding::encode(form).toUtf8());
    const ReplyTimeout::LaterDeletion deletion{reply};
    const std::shared_ptr<bool> timedOut = ReplyTimeout::arm(reply.data(), tokenRequestTimeoutMs);

    co_await reply.data();
    if (!reply)
        throw GoogleSignInTransportError(QNetworkReply::OperationCanceledError);
    const QNetworkReply::NetworkError error = reply->error();
    if (*timedOut)
        throw GoogleSignInTransportError(QNetworkReply::TimeoutError);
    if (NetworkErrorText::isTransportFailure(error))
        throw GoogleSignInTransportError(error);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw GoogleSignInError(GoogleSignInError::Kind::invalidResponse);
    const QByteArray body = reply->readAll();
    const int code = status.toInt();
    if (code < 200 || code > 299)
        throw GoogleSignInError::http(code, extractGoogleError(body));
    const auto response = GoogleSignInTokenResponse::decode(body);
    if (!response)
        throw GoogleSignInError(GoogleSignInError::Kind::invalidResponse);
    co_return *response;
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
