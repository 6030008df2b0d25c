// Connecting an account: Google's OAuth flow, its token answers read as the
// Workspace's, and the account's e-mail.
#include "TavikApp/Services/SignIn/GoogleIdToken.h"
#include "GoogleWorkspaceSyncService.h"
#include "TavikApp/Utils/StringExtras.h"
#include "TavikAppCore/Support/Clock.h"

#include <algorithm>

using namespace Qt::StringLiterals;

GoogleOAuthFlow::Settings GoogleWorkspaceSyncService::flowSettings() const
{
    GoogleOAuthFlow::Settings settings;
    settings.network = m_network;
    settings.authorizationEndpoint = m_options.endpoints.authorization;
    settings.tokenEndpoint = m_options.endpoints.token;
    settings.scopes = scopes.join(u' ');
    settings.successPage = successPage();
    settings.failurePage = failurePage();
    settings.receiverTimeoutMs = m_options.receiverTimeoutMs;
    settings.openBrowser = m_options.openBrowser;
    settings.logSource = logSource;
    return settings;
}

QUrl GoogleWorkspaceSyncService::buildAuthorizationURL(const QUrl& endpoint, const QString& clientId,
                                                       const QString& redirectUri, const QString& codeVerifier,
                                                       const QString& state)
{
    try {
        return GoogleOAuthFlow::authorizationURL(endpoint, clientId, redirectUri, codeVerifier, state,
                                                 scopes.join(u' '));
    } catch (const GoogleOAuthError& error) {
        throw GoogleWorkspaceError(error);
    }
}

GoogleWorkspaceError GoogleWorkspaceSyncService::translate(const LoopbackOAuthReceiver::Error& error)
{
    return GoogleWorkspaceError(GoogleOAuthFlow::translate(error));
}

QDateTime GoogleWorkspaceSyncService::expiryAfter(const QDateTime& now, qint64 expiresIn)
{
    return GoogleIdToken::secondsSince(now, double(std::max<qint64>(60, expiresIn)));
}

QCoro::Task<GoogleWorkspaceConnectionState> GoogleWorkspaceSyncService::connect()
{
    const GoogleTokenResponse response = co_await readTokenAnswer(GoogleOAuthFlow::authorize(flowSettings()));
    GoogleStoredToken token = storedToken(response);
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
    const GoogleTokenResponse response = co_await readTokenAnswer(
        GoogleOAuthFlow::exchangeCode(flowSettings(), clientId, redirectUri, codeVerifier, code));
    co_return storedToken(response);
}

GoogleStoredToken GoogleWorkspaceSyncService::storedToken(const GoogleTokenResponse& response)
{
    if (!response.accessToken || response.accessToken->isEmpty())
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::tokenUnavailable);
    GoogleStoredToken token;
    token.accessToken = *response.accessToken;
    token.refreshToken = response.refreshToken;
    token.scope = response.scope;
    token.expiresAtUtc = expiryAfter(Clock::now(), response.expiresIn);
    return token;
}

QCoro::Task<GoogleTokenResponse> GoogleWorkspaceSyncService::refreshAccessToken(QString clientId, QString refreshToken)
{
    return readTokenAnswer(GoogleOAuthFlow::refreshToken(flowSettings(), clientId, refreshToken));
}

QCoro::Task<GoogleTokenResponse> GoogleWorkspaceSyncService::postTokenForm(FormEncoding::Fields form)
{
    return readTokenAnswer(GoogleOAuthFlow::postTokenForm(flowSettings(), std::move(form)));
}

QCoro::Task<GoogleTokenResponse> GoogleWorkspaceSyncService::readTokenAnswer(QCoro::Task<QByteArray> call)
{
    const QByteArray body = co_await GoogleOAuthFlow::failingAs<GoogleWorkspaceError>(std::move(call));
    const GoogleTokenResponse response = decodeAnswer<GoogleTokenResponse>(body);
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
