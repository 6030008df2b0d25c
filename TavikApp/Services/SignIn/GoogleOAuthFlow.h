#pragma once

#include "GoogleOAuthError.h"
#include "LoopbackOAuthReceiver.h"
#include "TavikApp/Utils/FormEncoding.h"
#include "TavikApp/Utils/HttpExchange.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <optional>

class QNetworkAccessManager;

// Google's OAuth for a desktop client, as the sign-in and the Workspace
// accounts run it: the client in force, the authorization code with PKCE
// through a loopback receiver, both grants of the token endpoint and every
// request to Google. Fails with GoogleOAuthError or HttpTransportError.
namespace GoogleOAuthFlow {

// Google's endpoints.
QUrl defaultAuthorizationEndpoint();
QUrl defaultTokenEndpoint();
// The built-in desktop client identifier (the build setting
// TAVIK_GOOGLE_DESKTOP_CLIENT_ID); empty when the build sets none.
QString defaultClientId();
// The OAuth client, read afresh at every call (GoogleOAuthClientFiles).
std::optional<QString> clientId();
std::optional<QString> clientSecret();

constexpr int requestTimeoutMs = 60'000;
// The most of a token endpoint's answer taken (tokens of a few KiB).
constexpr qint64 answerCapBytes = 256 * 1024;

// What one service asks of the flow.
struct Settings
{
    QNetworkAccessManager* network = nullptr; // outlives every call
    QUrl authorizationEndpoint;
    QUrl tokenEndpoint;
    QString scopes;         // blank-separated
    QByteArray successPage; // the browser's pages at the end (UTF-8 HTML)
    QByteArray failurePage;
    int receiverTimeoutMs = 180'000;
    LoopbackOAuthReceiver::BrowserOpener openBrowser; // empty: the desktop's browser, by a ForwardingPage
    // Refused answers filed as API-error records under this source; absent: none.
    std::optional<QString> logSource;
};

// The consent page: the endpoint with the nine query items. Fails with
// invalidAuthorizationURL.
QUrl authorizationURL(const QUrl& endpoint, const QString& clientId, const QString& redirectUri,
                      const QString& codeVerifier, const QString& state, const QString& scopes);

// A receiver failure as a flow case.
GoogleOAuthError translate(const LoopbackOAuthReceiver::Error& error);

// The whole connection in the browser, then the code grant: fails with
// notConfigured or clientSecretMissing before anything listens or opens,
// then with randomFailed, the receiver's failure or the grant's. Gives the
// token endpoint's 2xx body.
QCoro::Task<QByteArray> authorize(Settings settings);

// The two grants; each gives the token endpoint's 2xx body. The client
// secret is read at the call (clientSecretMissing).
QCoro::Task<QByteArray> exchangeCode(Settings settings, QString clientId, QString redirectUri, QString codeVerifier,
                                     QString code);
QCoro::Task<QByteArray> refreshToken(Settings settings, QString clientId, QString refreshToken);
// One form POST to the token endpoint.
QCoro::Task<QByteArray> postTokenForm(Settings settings, FormEncoding::Fields form);

// One request to Google: an address SecurityPolicy refuses, or no
// HTTP answer, is invalidResponse; a status outside 2xx is http with
// GoogleErrorBody's message (filed under logSource, the body as detail).
// Gives the 2xx body.
QCoro::Task<QByteArray> send(QNetworkAccessManager* network, HttpExchange::Request request, HttpExchange::Limits limits,
                             std::optional<QString> logSource);

// The body `call` gives, its GoogleOAuthError thrown as the service's error.
template <typename ServiceError>
QCoro::Task<QByteArray> failingAs(QCoro::Task<QByteArray> call)
{
    try {
        const QByteArray body = co_await std::move(call);
        co_return body;
    } catch (const GoogleOAuthError& error) {
        throw ServiceError(error);
    }
}

} // namespace GoogleOAuthFlow
