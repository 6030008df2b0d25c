// The token endpoint: the code exchange, the refresh, the form post, and
// reading its answers.
#include "GoogleIdToken.h"
#include "GoogleSignInService.h"
#include "SecurityPolicy.h"
#include "TavikApp/Utils/ReplyTimeout.h"
#include "TavikAppCore/Support/Graphemes.h"
#include "TavikAppCore/Support/JsonTree.h"
#include "TavikAppCore/Support/Json.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// Failures of the network layer (1-99) and of proxies (101-199); with an
// HTTP status at hand, the status counts.
bool isNetworkFailure(QNetworkReply::NetworkError error)
{
    const int code = error;
    return code >= 1 && code <= 199;
}

QString secretOrThrow()
{
    const std::optional<QString> secret = GoogleSignInService::clientSecret();
    if (!secret)
        throw GoogleSignInError(GoogleSignInError::Kind::clientSecretMissing);
    return *secret;
}

std::optional<QString> nonBlankText(const Json::Object& object, QLatin1StringView key)
{
    const auto value = object.find(key);
    if (!value || !value->isString())
        return std::nullopt;
    const QString text = value->toString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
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
    if (isNetworkFailure(error))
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
    if (body.isEmpty())
        return u"(empty error body)"_s;
    if (const auto tree = Json::Tree::parse(body); tree && tree->node(Json::Tree::root()).kind == Json::Tree::Kind::Object) {
        const Json::Object object(&*tree, Json::Tree::root());
        if (const auto description = nonBlankText(object, "error_description"_L1))
            return *description;
        if (const auto error = nonBlankText(object, "error"_L1))
            return *error;
        if (const auto error = object.find("error"_L1); error && error->type() == QJsonValue::Object) {
            if (const auto message = nonBlankText(error->toObject(), "message"_L1))
                return *message;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(body);
    if (decoder.hasError())
        return u"(binary error body)"_s;
    return Graphemes::prefix(text, 500);
}
