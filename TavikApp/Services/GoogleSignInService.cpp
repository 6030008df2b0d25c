#include "GoogleSignInService.h"

#include "GoogleOAuthClientFiles.h"
#include "TavikApp/Utils/OAuthAuthorizationUrl.h"
#include "TavikApp/Utils/Pkce.h"
#include "TavikAppCore/Support/Clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>
#include <memory>

#ifndef TAVIK_GOOGLE_DESKTOP_CLIENT_ID
#define TAVIK_GOOGLE_DESKTOP_CLIENT_ID ""
#endif

using namespace Qt::StringLiterals;

QUrl GoogleSignInService::defaultAuthorizationEndpoint()
{
    return QUrl(u"https://accounts.google.com/o/oauth2/v2/auth"_s);
}

QUrl GoogleSignInService::defaultTokenEndpoint()
{
    return QUrl(u"https://oauth2.googleapis.com/token"_s);
}

QString GoogleSignInService::defaultClientId()
{
    return QStringLiteral(TAVIK_GOOGLE_DESKTOP_CLIENT_ID);
}

QByteArray GoogleSignInService::successPage()
{
    return u"<html><body><h2>Google 로그인 인증 완료</h2><p>이 창을 닫고 tavik-app으로 돌아가 주세요. "
           u"앱 메인 화면으로 전환될 때까지 잠시 기다려 주세요.</p></body></html>"_s.toUtf8();
}

QByteArray GoogleSignInService::failurePage()
{
    return u"<html><body><h2>Google 로그인 실패</h2><p>앱으로 돌아가 다시 시도해 주세요.</p></body></html>"_s.toUtf8();
}

std::optional<QString> GoogleSignInService::clientId()
{
    return GoogleOAuthClientFiles::resolveClientId(defaultClientId());
}

std::optional<QString> GoogleSignInService::clientSecret()
{
    return GoogleOAuthClientFiles::resolveClientSecret();
}

bool GoogleSignInService::isConfigured()
{
    return clientId().has_value();
}

GoogleSignInService::GoogleSignInService(QNetworkAccessManager* network, Options options, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_options(std::move(options))
{
}

GoogleSignInService& GoogleSignInService::shared()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    static GoogleSignInService* const instance = [] {
        auto* network = new QNetworkAccessManager;
        auto* service = new GoogleSignInService(network, Options(), QCoreApplication::instance());
        network->setParent(service);
        return service;
    }();
    return *instance;
}

QDateTime GoogleSignInService::now() const
{
    return m_options.now ? m_options.now() : Clock::now();
}

QUrl GoogleSignInService::buildAuthorizationURL(const QUrl& endpoint, const QString& clientId,
                                                const QString& redirectUri, const QString& codeVerifier,
                                                const QString& state)
{
    const std::optional<QUrl> url =
        OAuthAuthorizationUrl::build(endpoint, clientId, redirectUri, codeVerifier, state, scopes);
    if (!url)
        throw GoogleSignInError(GoogleSignInError::Kind::invalidAuthorizationURL);
    return *url;
}

GoogleSignInError GoogleSignInService::translate(const LoopbackOAuthReceiver::Error& error)
{
    using Failure = LoopbackOAuthReceiver::Failure;
    using Kind = GoogleSignInError::Kind;
    switch (error.failure()) {
    case Failure::listenerFailed: return GoogleSignInError(Kind::listenerFailed);
    case Failure::openBrowserFailed: return GoogleSignInError(Kind::openBrowserFailed);
    case Failure::stateMismatch: return GoogleSignInError(Kind::stateMismatch);
    case Failure::authorizationFailed: return GoogleSignInError::authorizationFailed(error.message());
    case Failure::authorizationCodeMissing: return GoogleSignInError(Kind::authorizationCodeMissing);
    case Failure::timedOut: return GoogleSignInError(Kind::authorizationTimedOut);
    }
    return GoogleSignInError(Kind::invalidRedirect);
}

QCoro::Task<GoogleSignInResult> GoogleSignInService::signIn()
{
    const std::optional<QString> client = clientId();
    if (!client)
        throw GoogleSignInError(GoogleSignInError::Kind::notConfigured);
    // Checked before anything listens or opens; the exchange reads it again.
    if (!clientSecret())
        throw GoogleSignInError(GoogleSignInError::Kind::clientSecretMissing);
    const std::optional<QString> verifier = Pkce::randomBase64URL(Pkce::verifierBytes);
    const std::optional<QString> state = Pkce::randomBase64URL(Pkce::stateBytes);
    if (!verifier || !state)
        throw GoogleSignInError(GoogleSignInError::Kind::randomFailed);

    LoopbackOAuthReceiver::Options receiverOptions;
    receiverOptions.successPage = successPage();
    receiverOptions.failurePage = failurePage();
    receiverOptions.timeoutMs = m_options.receiverTimeoutMs;
    receiverOptions.openBrowser = m_options.openBrowser;
    // Kept until the sign-in ends, so the browser's page is written out whole.
    auto receiver = std::make_unique<LoopbackOAuthReceiver>(std::move(receiverOptions));
    const QUrl endpoint = m_options.authorizationEndpoint;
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
    const GoogleSignInTokenResponse response =
        co_await exchangeCode(clientText, received.redirectUri, verifierText, received.code);
    co_return makeResult(response, std::nullopt, now());
}
