#include "TavikApp/Services/UpdateService.h"

#include "TavikApp/Services/AppLogService.h"
#include "TavikApp/Services/UpdateCache.h"
#include "TavikApp/Utils/NetworkErrorText.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikAppCore/Support/Clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QCoro/QCoroNetworkReply>

using namespace Qt::StringLiterals;

namespace {

const QString kCheckSource = u"UpdateService.Check"_s;

} // namespace

QString UpdateInstallError::description() const
{
    switch (m_case) {
    case Case::archiveExtractionFailed: return u"archiveExtractionFailed"_s;
    case Case::replacementAppNotFound: return u"replacementAppNotFound"_s;
    }
    return {};
}

UpdateService::UpdateService(QObject* parent) : UpdateService(Options{}, parent) {}

UpdateService::UpdateService(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
{
    // A kept package of this version or an older one has been installed.
    UpdateCache::prune(currentVersion());
}

UpdateService::~UpdateService() = default;

void UpdateService::setAvailableUpdate(std::optional<UpdateInfo> value)
{
    m_availableUpdate = std::move(value);
    Q_EMIT changed();
}

void UpdateService::setChecking(bool value)
{
    m_isChecking = value;
    Q_EMIT changed();
}

void UpdateService::setInstalling(bool value)
{
    m_isInstalling = value;
    Q_EMIT changed();
}

void UpdateService::setDownloadProgress(int value)
{
    m_downloadProgress = value;
    Q_EMIT changed();
}

void UpdateService::setStatusMessage(std::optional<QString> value)
{
    m_statusMessage = std::move(value);
    Q_EMIT changed();
}

void UpdateService::setLastCheckedAt(std::optional<QDateTime> value)
{
    m_lastCheckedAt = std::move(value);
    Q_EMIT changed();
}

QUrl UpdateService::manifestURL() const
{
    QUrl url;
    url.setScheme(u"https"_s);
    url.setHost(m_options.host);
    url.setPort(m_options.port);
    url.setPath(u"/version-linux.json"_s);
    return url;
}

QString UpdateService::userAgentHeader() const
{
    return u"tavik-app/"_s + currentVersion();
}

QCoro::Task<std::optional<UpdateInfo>> UpdateService::checkForUpdate()
{
    QPointer<UpdateService> self(this);
    setChecking(true);
    const QUrl url = manifestURL();
    std::optional<UpdateInfo> found;
    if (!url.isValid()) {
        AppLogService::logInterfaceError(kCheckSource, u"Invalid macOS OTA manifest URL."_s, url.toString());
    } else {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("User-Agent", userAgentHeader().toUtf8());
        request.setRawHeader("Accept-Encoding", "identity");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        QPointer<QNetworkReply> reply = m_network->get(request);
        auto timedOut = std::make_shared<bool>(false);
        Scheduler::instance().singleShot(u"UpdateService.checkTimeout"_s, std::chrono::seconds(15), reply,
                                         [reply, timedOut] {
                                             *timedOut = true;
                                             reply->abort();
                                         });
        co_await qCoro(reply.data()).waitForFinished();
        if (!self || !reply)
            co_return std::nullopt;
        reply->deleteLater();
        const QNetworkReply::NetworkError error = reply->error();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int code = status.toInt();
        const bool answered = status.isValid() && !(code >= 300 && code < 400);
        if (!answered || (NetworkErrorText::isTransportFailure(error) && code >= 200 && code < 300)) {
            const QString why =
                *timedOut ? NetworkErrorText::describe(QNetworkReply::TimeoutError) : NetworkErrorText::describe(error);
            AppLogService::logClientError(kCheckSource, u"macOS OTA check failed."_s, why);
        } else if (code < 200 || code > 299) {
            AppLogService::logApiError(kCheckSource, code, u"Failed to fetch macOS OTA manifest."_s, url.toString());
        } else {
            found = parseManifest(reply->readAll(), m_options.host);
            setAvailableUpdate(found);
            if (!found) {
                AppLogService::logEvent(kCheckSource, u"No applicable macOS OTA update found."_s,
                                        u"current="_s + currentVersion());
                // An offer this check no longer finds is not left on show.
                if (m_statusMessage && m_offerLine && *m_statusMessage == *m_offerLine)
                    setStatusMessage(std::nullopt);
            } else {
                AppLogService::logEvent(kCheckSource, u"macOS OTA update available."_s,
                                        u"current="_s + currentVersion() + u"; latest="_s + found->version
                                            + u"; file="_s + found->fileName);
                m_offerLine = u"새 버전 "_s + found->version + u"을(를) 사용할 수 있습니다."_s;
                setStatusMessage(m_offerLine);
            }
        }
    }
    setChecking(false);
    setLastCheckedAt(Clock::now());
    co_return found;
}
