#include "GoogleOAuthFlow.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "GoogleErrorBody.h"
#include "GoogleOAuthClientFiles.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Utils/OAuthAuthorizationUrl.h"
#include "TavikApp/Utils/Pkce.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QStringDecoder>
#include <functional>
#include <memory>

#ifndef TAVIK_GOOGLE_DESKTOP_CLIENT_ID
#define TAVIK_GOOGLE_DESKTOP_CLIENT_ID ""
#endif

using namespace Qt::StringLiterals;
using Kind = GoogleOAuthErrorKind;

QString GoogleOAuthError::describe(Kind kind, int statusCode, const QString& message)
{
    switch (kind) {
    case Kind::authorizationFailed: return u"Google OAuth 실패: "_s + message;
    case Kind::http: return u"Google API 실패: HTTP %1 "_s.arg(statusCode) + message;
    case Kind::notConfigured: return u"Google OAuth Client ID가 설정되지 않았습니다."_s;
    case Kind::clientSecretMissing:
        return u"Google OAuth Client Secret가 없습니다. 설정에서 저장하거나 google-oauth-credentials.json을 "_s
            + SupportFolder::shownLocation() + u"에 넣어 주세요."_s;
    case Kind::invalidAuthorizationURL: return u"Google 인증 URL을 만들지 못했습니다."_s;
    case Kind::invalidResponse: return u"Google 응답 형식이 올바르지 않습니다."_s;
    case Kind::invalidRedirect: return u"Google OAuth 리디렉션 요청을 읽지 못했습니다."_s;
    case Kind::stateMismatch: return u"Google OAuth state 값이 일치하지 않습니다."_s;
    case Kind::authorizationCodeMissing: return u"Google OAuth authorization code가 없습니다."_s;
    case Kind::authorizationTimedOut: return u"Google OAuth 대기 시간이 초과되었습니다."_s;
    case Kind::listenerFailed: return u"로컬 OAuth 수신기를 시작하지 못했습니다."_s;
    case Kind::openBrowserFailed: return u"Google 동의 화면을 열지 못했습니다."_s;
    case Kind::randomFailed: return u"보안 난수 생성에 실패했습니다."_s;
    }
    return {};
}

namespace GoogleOAuthFlow {

QUrl defaultAuthorizationEndpoint()
{
    return QUrl(u"https://accounts.google.com/o/oauth2/v2/auth"_s);
}

QUrl defaultTokenEndpoint()
{
    return QUrl(u"https://oauth2.googleapis.com/token"_s);
}

QString defaultClientId()
{
    return QStringLiteral(TAVIK_GOOGLE_DESKTOP_CLIENT_ID);
}

std::optional<QString> clientId()
{
    return GoogleOAuthClientFiles::resolveClientId(defaultClientId());
}

std::optional<QString> clientSecret()
{
    return GoogleOAuthClientFiles::resolveClientSecret();
}

namespace {

QString secretOrThrow()
{
    const std::optional<QString> secret = clientSecret();
    if (!secret)
        throw GoogleOAuthError(Kind::clientSecretMissing);
    return *secret;
}

} // namespace

QUrl authorizationURL(const QUrl& endpoint, const QString& clientId, const QString& redirectUri,
                      const QString& codeVerifier, const QString& state, const QString& scopes)
{
    const std::optional<QUrl> url =
        OAuthAuthorizationUrl::build(endpoint, clientId, redirectUri, codeVerifier, state, scopes);
    if (!url)
        throw GoogleOAuthError(Kind::invalidAuthorizationURL);
    return *url;
}

GoogleOAuthError translate(const LoopbackOAuthReceiver::Error& error)
{
    using Failure = LoopbackOAuthReceiver::Failure;
    switch (error.failure()) {
    case Failure::listenerFailed: return GoogleOAuthError(Kind::listenerFailed);
    case Failure::openBrowserFailed: return GoogleOAuthError(Kind::openBrowserFailed);
    case Failure::stateMismatch: return GoogleOAuthError(Kind::stateMismatch);
    case Failure::authorizationFailed: return GoogleOAuthError::authorizationFailed(error.message());
    case Failure::authorizationCodeMissing: return GoogleOAuthError(Kind::authorizationCodeMissing);
    case Failure::timedOut: return GoogleOAuthError(Kind::authorizationTimedOut);
    }
    return GoogleOAuthError(Kind::invalidRedirect);
}

QCoro::Task<QByteArray> authorize(Settings settings)
{
    const std::optional<QString> client = clientId();
    if (!client)
        throw GoogleOAuthError(Kind::notConfigured);
    // Checked before anything listens or opens; the exchange reads it again.
    if (!clientSecret())
        throw GoogleOAuthError(Kind::clientSecretMissing);
    const std::optional<QString> verifier = Pkce::randomBase64URL(Pkce::verifierBytes);
    const std::optional<QString> state = Pkce::randomBase64URL(Pkce::stateBytes);
    if (!verifier || !state)
        throw GoogleOAuthError(Kind::randomFailed);

    LoopbackOAuthReceiver::Options receiverOptions;
    receiverOptions.successPage = settings.successPage;
    receiverOptions.failurePage = settings.failurePage;
    receiverOptions.timeoutMs = settings.receiverTimeoutMs;
    receiverOptions.openBrowser = settings.openBrowser;
    // Kept until the attempt ends, so the browser's page is written out whole.
    auto receiver = std::make_unique<LoopbackOAuthReceiver>(std::move(receiverOptions));
    const QUrl endpoint = settings.authorizationEndpoint;
    const QString scopes = settings.scopes;
    const QString clientText = *client;
    const QString verifierText = *verifier;
    const QString stateText = *state;
    std::function<QUrl(const QString&)> builder = [endpoint, clientText, verifierText, stateText,
                                                   scopes](const QString& uri) {
        return authorizationURL(endpoint, clientText, uri, verifierText, stateText, scopes);
    };
    LoopbackOAuthReceiver::Received received;
    try {
        received = co_await receiver->receiveCode(stateText, std::move(builder));
    } catch (const LoopbackOAuthReceiver::Error& error) {
        throw translate(error);
    }
    const QByteArray body =
        co_await exchangeCode(std::move(settings), clientText, received.redirectUri, verifierText, received.code);
    co_return body;
}

QCoro::Task<QByteArray> exchangeCode(Settings settings, QString clientId, QString redirectUri, QString codeVerifier,
                                     QString code)
{
    FormEncoding::Fields form = {
        {u"client_id"_s, clientId},
        {u"code"_s, code},
        {u"code_verifier"_s, codeVerifier},
        {u"redirect_uri"_s, redirectUri},
        {u"grant_type"_s, u"authorization_code"_s},
    };
    form.append({u"client_secret"_s, secretOrThrow()});
    const QByteArray body = co_await postTokenForm(std::move(settings), std::move(form));
    co_return body;
}

QCoro::Task<QByteArray> refreshToken(Settings settings, QString clientId, QString refreshToken)
{
    FormEncoding::Fields form = {
        {u"client_id"_s, clientId},
        {u"refresh_token"_s, refreshToken},
        {u"grant_type"_s, u"refresh_token"_s},
    };
    form.append({u"client_secret"_s, secretOrThrow()});
    const QByteArray body = co_await postTokenForm(std::move(settings), std::move(form));
    co_return body;
}

QCoro::Task<QByteArray> postTokenForm(Settings settings, FormEncoding::Fields form)
{
    HttpExchange::Request request;
    request.method = "POST";
    request.url = settings.tokenEndpoint;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    request.body = FormEncoding::encode(form).toUtf8();
    HttpExchange::Limits limits;
    limits.deadlineMs = requestTimeoutMs;
    limits.maxBodyBytes = answerCapBytes;
    const QByteArray body = co_await send(settings.network, std::move(request), limits, settings.logSource);
    co_return body;
}

QCoro::Task<QByteArray> send(QNetworkAccessManager* network, HttpExchange::Request request, HttpExchange::Limits limits,
                             std::optional<QString> logSource)
{
    if (!request.url.isValid() || !SecurityPolicy::isAllowedAPIBaseURL(request.url))
        throw GoogleOAuthError(Kind::invalidResponse);
    const HttpExchange::Response response = co_await HttpExchange::send(network, std::move(request), limits);
    if (!response.status)
        throw GoogleOAuthError(Kind::invalidResponse);
    const int code = *response.status;
    if (code >= 200 && code <= 299)
        co_return response.body;

    const QString message = GoogleErrorBody::message(response.body);
    if (logSource) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(response.body);
        std::optional<QString> detail;
        if (!decoder.hasError())
            detail = text;
        AppLogService::logApiError(*logSource, code, message, detail);
    }
    throw GoogleOAuthError::http(code, message);
}

} // namespace GoogleOAuthFlow
