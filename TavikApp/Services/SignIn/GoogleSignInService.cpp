#include "GoogleSignInService.h"

#include "TavikApp/Utils/NetworkManagers.h"
#include "TavikAppCore/Support/Clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>

using namespace Qt::StringLiterals;

QUrl GoogleSignInService::defaultAuthorizationEndpoint()
{
    return GoogleOAuthFlow::defaultAuthorizationEndpoint();
}

QUrl GoogleSignInService::defaultTokenEndpoint()
{
    return GoogleOAuthFlow::defaultTokenEndpoint();
}

QString GoogleSignInService::defaultClientId()
{
    return GoogleOAuthFlow::defaultClientId();
}

// The pages have a title: without one the browser names the tab after the
// redirect's address, code and state included, and the tab's title is what
// the extension reports and the program stores.
QByteArray GoogleSignInService::successPage()
{
    return u"<html><head><title>Google 로그인 인증 완료</title></head>"
           u"<body><h2>Google 로그인 인증 완료</h2><p>이 창을 닫고 tavik-app으로 돌아가 주세요. "
           u"앱 메인 화면으로 전환될 때까지 잠시 기다려 주세요.</p></body></html>"_s.toUtf8();
}

QByteArray GoogleSignInService::failurePage()
{
    return u"<html><head><title>Google 로그인 실패</title></head>"
           u"<body><h2>Google 로그인 실패</h2><p>앱으로 돌아가 다시 시도해 주세요.</p></body></html>"_s.toUtf8();
}

std::optional<QString> GoogleSignInService::clientId()
{
    return GoogleOAuthFlow::clientId();
}

std::optional<QString> GoogleSignInService::clientSecret()
{
    return GoogleOAuthFlow::clientSecret();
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
        auto* network = NetworkManagers::make();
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

GoogleOAuthFlow::Settings GoogleSignInService::flowSettings() const
{
    GoogleOAuthFlow::Settings settings;
    settings.network = m_network;
    settings.authorizationEndpoint = m_options.authorizationEndpoint;
    settings.tokenEndpoint = m_options.tokenEndpoint;
    settings.scopes = scopes;
    settings.successPage = successPage();
    settings.failurePage = failurePage();
    settings.receiverTimeoutMs = m_options.receiverTimeoutMs;
    settings.openBrowser = m_options.openBrowser;
    return settings;
}

QUrl GoogleSignInService::buildAuthorizationURL(const QUrl& endpoint, const QString& clientId,
                                                const QString& redirectUri, const QString& codeVerifier,
                                                const QString& state)
{
    try {
        return GoogleOAuthFlow::authorizationURL(endpoint, clientId, redirectUri, codeVerifier, state, scopes);
    } catch (const GoogleOAuthError& error) {
        throw GoogleSignInError(error);
    }
}

GoogleSignInError GoogleSignInService::translate(const LoopbackOAuthReceiver::Error& error)
{
    return GoogleSignInError(GoogleOAuthFlow::translate(error));
}

QCoro::Task<GoogleSignInResult> GoogleSignInService::signIn()
{
    const GoogleSignInTokenResponse response = co_await readTokenAnswer(GoogleOAuthFlow::authorize(flowSettings()));
    co_return makeResult(response, std::nullopt, now());
}
