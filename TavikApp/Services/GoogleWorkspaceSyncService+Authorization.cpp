// Connecting an account: PKCE through the loopback receiver, the two grants
// of the token endpoint and the account's e-mail.
#include "GoogleIdToken.h"
#include "GoogleWorkspaceSyncService.h"
#include "TavikApp/Utils/OAuthAuthorizationUrl.h"
#include "TavikApp/Utils/Pkce.h"
#include "TavikApp/Utils/StringExtras.h"
#include "TavikAppCore/Support/Clock.h"

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString secretOrThrow()
{
    const std::optional<QString> secret = GoogleWorkspaceSyncService::clientSecret();
    if (!secret)
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::clientSecretMissing);
    return *secret;
}

} // namespace

QUrl GoogleWorkspaceSyncService::buildAuthorizationURL(const QUrl& endpoint, const QString& clientId,
                                                       const QString& redirectUri, const QString& codeVerifier,
                                                       const QString& state)
{
    const std::optional<QUrl> url =
        OAuthAuthorizationUrl::build(endpoint, clientId, redirectUri, codeVerifier, state, scopes.join(u' '));
    if (!url)
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::invalidAuthorizationURL);
    return *url;
}

GoogleWorkspaceError GoogleWorkspaceSyncService::translate(const LoopbackOAuthReceiver::Error& error)
{
    using Failure = LoopbackOAuthReceiver::Failure;
    using Kind = GoogleWorkspaceError::Kind;
    switch (error.failure()) {
    case Failure::listenerFailed: return GoogleWorkspaceError(Kind::listenerFailed);
    case Failure::openBrowserFailed: return GoogleWorkspaceError(Kind::openBrowserFailed);
    case Failure::stateMismatch: return GoogleWorkspaceError(Kind::stateMismatch);
    case Failure::authorizationFailed: return GoogleWorkspaceError::authorizationFailed(error.message());
    case Failure::authorizationCodeMissing: return GoogleWorkspaceError(Kind::authorizationCodeMissing);
    case Failure::timedOut: return GoogleWorkspaceError(Kind::authorizationTimedOut);
    }
    return GoogleWorkspaceError(Kind::invalidRedirect);
}

QDateTime GoogleWorkspaceSyncService::expiryAfter(const QDateTime& now, qint64 expiresIn)
{
    return GoogleIdToken::secondsSince(now, double(std::max<qint64>(60, expiresIn)));
}

QCoro::Task<GoogleWorkspaceConnectionState> GoogleWorkspaceSyncService::connect()
{
    const std::optional<QString> client = clientId();
    if (!client)
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::notConfigured);
    // Only tested here; the exchange reads it again.
    if (!clientSecret())
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::clientSecretMissing);
    const std::optional<QString> verifier = Pkce::randomBase64URL(Pkce::verifierBytes);
    const std::optional<QString> state = Pkce::randomBase64URL(Pkce::stateBytes);
    if (!verifier || !state)
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::randomFailed);

    LoopbackOAuthReceiver::Options receiverOptions;
    receiverOptions.successPage = successPage();
    receiverOptions.failurePage = failurePage();
    receiverOptions.timeoutMs = m_options.receiverTimeoutMs;
    receiverOptions.openBrowser = m_options.openBrowser;
    // Kept until the attempt ends, so the browser's page is written out whole.
    auto receiver = std::make_unique<LoopbackOAuthReceiver>(std::move(receiverOptions));
    const QUrl endpoint = m_options.endpoints.authorization;
    const QString clientText = *client;
    const QString verifierText = *verifier;
    const QString stateText = *state;
    std::function<QUrl(const QString&)> builder = [endpoint, clientText, verifierText, stateText](const QString& uri) {
        return buildAuthorizationURL(endpoint, clientText, uri, verifierText, stateText);
    };
    LoopbackOAuthReceiver::Received received;
    try {
        received = co_await receiver->receiveCode(stateText, std::move(builder));
    } catch (const LoopbackOAuthReceiver::Error& error) {
        throw translate(error);
    }
    GoogleStoredToken token = co_await exchangeCode(clientText, received.redirectUri, verifierText, received.code);
    const std::optional<QString> email = co_await resolveAccountEmail(token.accessToken);
    if (email)
        token.accountEmail = *email;
    else
        token.accountEmail = u"google-account-"_s + QString::number(Clock::now().toSecsSinceEpoch());
    co_await upsertToken(token);
    const GoogleWorkspaceConnectionState connected = co_await getConnectionState();
    co_return connected;
}

QCoro::Task<GoogleStoredToken> GoogleWorkspaceSyncService::exchangeCode(QString clientId, QString redirectUri,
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
    const GoogleTokenResponse response = co_await postTokenForm(std::move(form));
    if (!response.accessToken || response.accessToken->isEmpty())
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::tokenUnavailable);
    GoogleStoredToken token;
    token.accessToken = *response.accessToken;
    token.refreshToken = response.refreshToken;
    token.scope = response.scope;
    token.expiresAtUtc = expiryAfter(Clock::now(), response.expiresIn);
    co_return token;
}

QCoro::Task<GoogleTokenResponse> GoogleWorkspaceSyncService::refreshAccessToken(QString clientId, QString refreshToken)
{
    FormEncoding::Fields form = {
        {u"client_id"_s, clientId},
        {u"refresh_token"_s, refreshToken},
        {u"grant_type"_s, u"refresh_token"_s},
    };
    form.append({u"client_secret"_s, secretOrThrow()});
    const GoogleTokenResponse response = co_await postTokenForm(std::move(form));
    co_return response;
}

QCoro::Task<GoogleTokenResponse> GoogleWorkspaceSyncService::postTokenForm(FormEncoding::Fields form)
{
    Request request;
    request.method = "POST";
    request.url = m_options.endpoints.token;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    request.body = FormEncoding::encode(form).toUtf8();
    const GoogleTokenResponse response = co_await sendJSON<GoogleTokenResponse>(std::move(request));
    co_return response;
}

QCoro::Task<std::optional<QString>> GoogleWorkspaceSyncService::resolveAccountEmail(QString accessToken)
{
    Request request;
    request.url = m_options.endpoints.userInfo;
    request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + accessToken.toUtf8()));
    const GoogleUserInfoResponse response = co_await sendJSON<GoogleUserInfoResponse>(std::move(request));
    const std::optional<QString> email = nilIfEmpty(response.email.value_or(QString()).trimmed());
    co_return email;
}
