// The window's start-up: snapshot import, extension setup, the install
// prompt, and the daily version gate and update check.
#include "ContentView.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Services/Update/UpdateNotifier.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/Utils/Scheduler.h"

#include <QCoreApplication>
#include <QHideEvent>
#include <QShowEvent>
#include <chrono>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

ContentView::Calls ContentView::Calls::real()
{
    Calls c;
    c.importSnapshot = [](RecordContext& context, ApiService* api) {
        return CloudDataSyncService::importSnapshot(context, api ? *api : ApiService::shared());
    };
    c.ensureExtensionDirectory = [] { return ChromeExtensionInstallService::ensureExtensionDirectory(); };
    c.tryCompleteSetup = [] { return ChromeExtensionInstallService::tryCompleteSetup(); };
    c.setupState = [] { return ChromeExtensionInstallService::setupState(); };
    c.installState = [] { return ChromeExtensionInstallService::state(); };
    c.openInstallTargets = [](const ChromeExtensionInstallState& state,
                              std::function<void(const ChromeExtensionInstallService::InstallOpening&)> done) {
        ChromeExtensionInstallService::openInstallTargets(state, std::move(done));
    };
    c.openExtensionsPage = [] { ChromeExtensionInstallService::openChromeExtensionsPage(); };
    c.requestNotificationPermission = [] { UpdateNotifier::requestAuthorizationIfNeeded(); };
    c.notifyUpdateAvailable = [](const QString& version, const QString& notes, bool autoInstall) {
        UpdateNotifier::notifyUpdateAvailable(version, notes, autoInstall);
    };
    c.checkVersion = [](ApiService* api) { return (api ? *api : ApiService::shared()).checkVersion(); };
    c.checkForUpdate = [](UpdateService& updater) { return updater.checkForUpdate(); };
    c.wasOffered = [](const UpdateInfo& info) { return UpdateService::wasOffered(info); };
    c.downloadAndInstall = [](UpdateService& updater, UpdateInfo info) { return updater.install(std::move(info)); };
    // Not quit(): that asks every window to close, and the sheets refuse.
    c.quit = [] { QCoreApplication::exit(0); };
    return c;
}

namespace {

// The texts already say "v": "v1.2" must not read "vv1.2".
QString withoutPrefix(QString version)
{
    if (version.startsWith(u'v') || version.startsWith(u'V'))
        version.remove(0, 1);
    return version;
}

} // namespace

QString ContentView::minimumVersionMessage(const std::optional<QString>& version)
{
    return u"서버가 최소 클라이언트 v"_s + withoutPrefix(version.value_or(QString()))
        + u" 이상을 요구합니다. 최신 설치 파일을 받은 뒤 다시 실행해 주세요."_s;
}

QString ContentView::startFailureMessage(const QString& version)
{
    // Unnamed when the mark of an older installer met an unreadable entry.
    const QString which = version.isEmpty() ? u"새 버전이"_s : u"새 버전 v"_s + withoutPrefix(version) + u"이(가)"_s;
    return which + u" 시작되지 않아 이전 버전으로 되돌렸습니다. 지금 실행 중인 버전은 v"_s
        + withoutPrefix(UpdateService::currentVersion()) + u"입니다."_s;
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        startStartup();
}

void ContentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising is spontaneous and keeps it running; hiding to the tray stops it.
    if (!event->spontaneous())
        stopStartup();
}

void ContentView::startStartup()
{
    if (m_startupRun)
        return;
    m_startupRun = new QObject(this);
    m_startupRun->setObjectName(u"ContentView.startup"_s);
    runStartup(QPointer<ContentView>(this), m_startupRun);
}

void ContentView::stopStartup()
{
    // Its daily timer goes with it; its tasks find it gone after their wait.
    delete m_startupRun.data();
}

QCoro::Task<void> ContentView::runStartup(QPointer<ContentView> self, QPointer<QObject> run)
{
    const Calls calls = self->m_calls;
    // The installer put this version back: said once, before anything waits.
    if (const std::optional<QString> failed = UpdateService::takeStartFailure()) {
        self->m_startFailureVersion = failed;
        self->updatePresentations();
    }
    if (!self->m_didImportCloudSnapshot) {
        // Set first: a failed import is not tried again by this content.
        self->m_didImportCloudSnapshot = true;
        // The import logs its own failure and throws none.
        co_await calls.importSnapshot(self->m_context, self->m_api.data());
        if (!self || !run)
            co_return;
    }
    // The extension's download logs its own too.
    co_await calls.ensureExtensionDirectory();
    if (!self || !run)
        co_return;
    try {
        co_await calls.tryCompleteSetup();
    } catch (const std::exception&) {
    }
    if (!self || !run)
        co_return;
    self->presentExtensionInstallPromptIfNeeded();
    calls.requestNotificationPermission();
    co_await versionPass(self, run);
}

QCoro::Task<void> ContentView::versionPass(QPointer<ContentView> self, QPointer<QObject> run)
{
    if (!self || !run)
        co_return;
    const Calls calls = self->m_calls;
    const bool blocked = co_await enforceBackendMinVersionIfNeeded(self, run);
    if (!self || !run || blocked)
        co_return;
    // The check never throws: a failure finds nothing.
    std::optional<UpdateInfo> update = co_await calls.checkForUpdate(self->m_appState.updates());
    if (!self || !run)
        co_return;
    if (update) {
        co_await handleStartupUpdate(self, run, *update);
        if (!self || !run || self->m_forceUpdate)
            co_return;
    }
    Scheduler::instance().singleShot(dailyCheckJobName, 24h, run, [self, run] { versionPass(self, run); });
}

QCoro::Task<bool> ContentView::enforceBackendMinVersionIfNeeded(QPointer<ContentView> self, QPointer<QObject> run)
{
    const Calls calls = self->m_calls;
    std::optional<QString> minVersion;
    try {
        Api::VersionResponse answer = co_await calls.checkVersion(self->m_api.data());
        minVersion = answer.minVersion;
    } catch (const HttpFailure&) {
        // Unreachable or unreadable: not blocked.
    }
    if (!self || !run)
        co_return true;
    if (!minVersion || !UpdateService::isNewer(*minVersion, UpdateService::currentVersion()))
        co_return false;
    std::optional<UpdateInfo> update = co_await calls.checkForUpdate(self->m_appState.updates());
    if (!self || !run)
        co_return true;
    if (update) {
        // Shown as forced whatever its own flag says; the sheet installs it.
        self->setForceUpdate(*update);
        co_return true;
    }
    self->m_backendRequiredMinVersion = minVersion;
    self->m_showBackendMinVersionAlert = true;
    self->updatePresentations();
    co_return true;
}

QCoro::Task<void> ContentView::handleStartupUpdate(QPointer<ContentView> self, QPointer<QObject> run, UpdateInfo info)
{
    const Calls calls = self->m_calls;
    const bool compulsory = info.isForceful(UpdateService::currentVersion());
    // Not one to install unasked: a compulsory one's sheet waits for the user.
    if (!UpdateService::installsByItself(info)) {
        if (compulsory)
            self->setForceUpdate(info);
        co_return;
    }
    // Offered once per version: a package left for a manual install is not
    // opened again at every launch, nor an installation that came back
    // retried. The settings install it on request.
    if (!compulsory && calls.wasOffered(info))
        co_return;
    // One installation at a time: while a settings screen installs this
    // update, the service has this wait for its outcome.
    calls.notifyUpdateAvailable(info.version, info.releaseNotes, true);
    UpdateService::InstallOutcome outcome = UpdateService::InstallOutcome::failed;
    try {
        outcome = co_await calls.downloadAndInstall(self->m_appState.updates(), info);
    } catch (const std::runtime_error&) {
        // The package's digest (Sha256): OpenSSL could not start one. The
        // install reports every other failure in its outcome.
    }
    // The installer waits for this process; a package opened by hand needs
    // the program gone only when it may not go on without the update.
    if (outcome == UpdateService::InstallOutcome::installerStarted
        || (outcome == UpdateService::InstallOutcome::packageOpened && compulsory)) {
        // It quits even when the content went.
        const std::function<void()> quit = calls.quit;
        Scheduler::instance().singleShot(quitJobName, 800ms, QCoreApplication::instance(), quit);
        co_return;
    }
    if (!self || !run || outcome == UpdateService::InstallOutcome::packageOpened)
        co_return;
    // Only a compulsory update blocks the window; otherwise the daily check goes on.
    if (compulsory)
        self->setForceUpdate(info);
    calls.notifyUpdateAvailable(info.version, info.releaseNotes, false);
}

void ContentView::setForceUpdate(const UpdateInfo& info)
{
    m_forceUpdate = info;
    updatePresentations();
}
