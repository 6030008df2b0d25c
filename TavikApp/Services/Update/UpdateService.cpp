#include "TavikApp/Services/Update/UpdateService.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Update/UpdateCache.h"
#include "TavikApp/Utils/HttpExchange.h"
#include "TavikApp/Utils/NetworkErrorText.h"
#include "TavikApp/Utils/NetworkManagers.h"
#include "TavikAppCore/Support/Clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

const QString kCheckSource = u"UpdateService.Check"_s;
// No manifest to judge: not JSON, unusable, or past the cap.
const QString kUnreadable = u"업데이트 정보를 읽을 수 없습니다."_s;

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
    , m_network(NetworkManagers::make(this))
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
    m_lastCheckFailure.reset();
    Q_EMIT changed();
}

void UpdateService::setLastCheckedAt(std::optional<QDateTime> value)
{
    m_lastCheckedAt = std::move(value);
    Q_EMIT changed();
}

void UpdateService::setLastCheckFailure(std::optional<QString> value)
{
    m_lastCheckFailure = std::move(value);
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
    std::optional<QString> why; // the check got no usable answer: why, for the user
    if (!url.isValid()) {
        AppLogService::logInterfaceError(kCheckSource, u"Invalid macOS OTA manifest URL."_s, url.toString());
        why = u"업데이트 주소가 올바르지 않습니다."_s;
    } else {
        HttpExchange::Request request{.url = url,
                                      .headers = {{"Accept", "application/json"},
                                                  {"User-Agent", userAgentHeader().toUtf8()},
                                                  {"Accept-Encoding", "identity"}}};
        const HttpExchange::Limits limits{
            .deadlineMs = 15'000, .deadlineJob = u"UpdateService.checkTimeout"_s, .maxBodyBytes = manifestCapBytes};
        HttpExchange::Response answer;
        bool broken = false; // the transfer failed, perhaps after a status
        std::optional<QString> tooLarge;
        try {
            answer = co_await HttpExchange::send(m_network, std::move(request), limits);
        } catch (const HttpTransportError& failure) {
            broken = true;
            answer.status = failure.status();
            answer.error = failure.code();
        } catch (const HttpTooLargeError& failure) {
            tooLarge = failure.description();
        }
        if (!self)
            co_return std::nullopt;
        const int code = answer.status.value_or(0);
        const bool answered = answer.status && !(code >= 300 && code < 400);
        if (tooLarge) {
            AppLogService::logClientError(kCheckSource, u"macOS OTA check failed."_s, *tooLarge);
            why = kUnreadable;
        } else if (!answered || (broken && code >= 200 && code < 300)) {
            AppLogService::logClientError(kCheckSource, u"macOS OTA check failed."_s,
                                          NetworkErrorText::describe(answer.error));
            why = code >= 300 && code < 400 ? NetworkErrorText::shown(QNetworkReply::InsecureRedirectError)
                                            : NetworkErrorText::shown(answer.error);
        } else if (code < 200 || code > 299) {
            AppLogService::logApiError(kCheckSource, code, u"Failed to fetch macOS OTA manifest."_s, url.toString());
            why = u"업데이트 서버가 오류(HTTP %1)로 답했습니다."_s.arg(code);
        } else {
            ManifestVerdict verdict = ManifestVerdict::unusable;
            found = parseManifest(answer.body, m_options.host, &verdict);
            if (verdict == ManifestVerdict::unusable)
                why = kUnreadable;
            setAvailableUpdate(found);
            if (!found) {
                AppLogService::logEvent(kCheckSource, u"No applicable macOS OTA update found."_s,
                                        u"current="_s + currentVersion());
            } else {
                AppLogService::logEvent(kCheckSource, u"macOS OTA update available."_s,
                                        u"current="_s + currentVersion() + u"; latest="_s + found->version
                                            + u"; file="_s + found->fileName);
            }
            if (found && !failedToStart(*found)) {
                m_offerLine = u"새 버전 "_s + found->version + u"을(를) 사용할 수 있습니다."_s;
                setStatusMessage(m_offerLine);
            } else if (m_statusMessage && m_offerLine && *m_statusMessage == *m_offerLine) {
                // An offer this check no longer makes is not left on show.
                setStatusMessage(std::nullopt);
            }
        }
    }
    setChecking(false);
    // Last: every write of the status message clears it.
    setLastCheckFailure(why);
    setLastCheckedAt(Clock::now());
    co_return found;
}
