#include "GoogleWorkspaceSyncService.h"

#include "TavikApp/Services/SignIn/GoogleSignInService.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Utils/NetworkManagers.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>

using namespace Qt::StringLiterals;

bool GoogleEndpoints::isAllowed() const
{
    for (const QUrl& url : {authorization, token, userInfo, gmailApi, calendarApi, gmailWeb}) {
        if (!url.isValid() || !SecurityPolicy::isAllowedAPIBaseURL(url))
            return false;
    }
    return true;
}

const QStringList GoogleWorkspaceSyncService::scopes = {
    u"openid"_s,
    u"email"_s,
    u"profile"_s,
    u"https://www.googleapis.com/auth/gmail.readonly"_s,
    u"https://www.googleapis.com/auth/calendar.readonly"_s,
};

QString GoogleWorkspaceSyncService::defaultClientId()
{
    return GoogleSignInService::defaultClientId();
}

// Titled for the reason the sign-in's pages are (GoogleSignInService::successPage).
QByteArray GoogleWorkspaceSyncService::successPage()
{
    return "<html><head><title>Google connection completed.</title></head>"
           "<body><h2>Google connection completed.</h2><p>You can close this window.</p></body></html>";
}

QByteArray GoogleWorkspaceSyncService::failurePage()
{
    return "<html><head><title>Google connection failed.</title></head>"
           "<body><h2>Google connection failed.</h2><p>Return to the app and try again.</p></body></html>";
}

GoogleWorkspaceSyncService::GoogleWorkspaceSyncService(QNetworkAccessManager* network, Options options, QObject* parent)
    : QObject(parent)
    , m_network(network)
    , m_options(std::move(options))
    , m_secrets(keychainService, keychainAccount)
{
}

GoogleWorkspaceSyncService& GoogleWorkspaceSyncService::shared()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
    static GoogleWorkspaceSyncService* const instance = [] {
        auto* network = NetworkManagers::make();
        auto* service = new GoogleWorkspaceSyncService(network, Options(), QCoreApplication::instance());
        network->setParent(service);
        return service;
    }();
    return *instance;
}
