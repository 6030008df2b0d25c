#pragma once

// The main window's outside calls for its tests: a quiet set that reaches
// nothing, and a recorder that writes each call's name before passing it on.
#include "support/TestBackend.h"

#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/UI/MainWindow/ContentView.h"

#include <QNetworkAccessManager>
#include <QStringList>
#include <memory>

namespace windowcalls {

// The backend on loopback and a client of the window's own for it.
struct Backend
{
    TestBackend server;
    QNetworkAccessManager network;
    ApiService api{&network, server.baseUrl(), ApiService::TokenSource{}};
};

// Nothing leaves the process: no import, a connected extension (no prompt),
// a backend minimum of "0", no update, no quit.
inline ContentView::Calls quiet()
{
    ContentView::Calls c = ContentView::Calls::real();
    c.importSnapshot = [](RecordContext&, ApiService*) -> QCoro::Task<void> { co_return; };
    c.ensureExtensionDirectory = []() -> QCoro::Task<void> { co_return; };
    c.setupState = [] {
        ChromeExtensionSetupState s;
        s.hasExtensionDirectory = s.isExtensionInstalled = s.isNativeHostAuthorized = s.isFullyConnected = true;
        return s;
    };
    c.tryCompleteSetup = []() -> QCoro::Task<ChromeExtensionSetupState> {
        ChromeExtensionSetupState s;
        s.isFullyConnected = true;
        co_return s;
    };
    c.installState = [] { return ChromeExtensionInstallState{}; };
    c.openInstallTargets = [](const ChromeExtensionInstallState&,
                              std::function<void(const ChromeExtensionInstallService::InstallOpening&)>) {};
    c.openExtensionsPage = [] {};
    c.requestNotificationPermission = [] {};
    c.notifyUpdateAvailable = [](const QString&, const QString&, bool) {};
    c.checkVersion = [](ApiService*) -> QCoro::Task<Api::VersionResponse> {
        Api::VersionResponse v{QStringLiteral("0"), QStringLiteral("0"), QString()};
        co_return v;
    };
    c.checkForUpdate = [](UpdateService&) -> QCoro::Task<std::optional<UpdateInfo>> { co_return std::nullopt; };
    c.wasOffered = [](const UpdateInfo&) { return false; };
    c.downloadAndInstall = [](UpdateService&, UpdateInfo) -> QCoro::Task<UpdateService::InstallOutcome> {
        co_return UpdateService::InstallOutcome::failed;
    };
    c.quit = [] {};
    return c;
}

// Wraps `inner`: each call appends its name to `log`, then runs as before.
inline ContentView::Calls recorded(ContentView::Calls inner, std::shared_ptr<QStringList> log)
{
    ContentView::Calls c = inner;
    c.importSnapshot = [f = inner.importSnapshot, log](RecordContext& context, ApiService* api) {
        log->append(QStringLiteral("import"));
        return f(context, api);
    };
    c.ensureExtensionDirectory = [f = inner.ensureExtensionDirectory, log] {
        log->append(QStringLiteral("folder"));
        return f();
    };
    c.tryCompleteSetup = [f = inner.tryCompleteSetup, log] {
        log->append(QStringLiteral("setup"));
        return f();
    };
    c.setupState = [f = inner.setupState, log] {
        log->append(QStringLiteral("setupState"));
        return f();
    };
    c.installState = [f = inner.installState, log] {
        log->append(QStringLiteral("state"));
        return f();
    };
    c.openInstallTargets = [f = inner.openInstallTargets,
                            log](const ChromeExtensionInstallState& s,
                                 std::function<void(const ChromeExtensionInstallService::InstallOpening&)> done) {
        log->append(QStringLiteral("openTargets"));
        f(s, std::move(done));
    };
    c.openExtensionsPage = [f = inner.openExtensionsPage, log] {
        log->append(QStringLiteral("extensionsPage"));
        f();
    };
    c.requestNotificationPermission = [f = inner.requestNotificationPermission, log] {
        log->append(QStringLiteral("permission"));
        f();
    };
    c.notifyUpdateAvailable = [f = inner.notifyUpdateAvailable, log](const QString& v, const QString& n, bool a) {
        log->append(QStringLiteral("notify ") + v + (a ? QStringLiteral(" auto") : QString()));
        f(v, n, a);
    };
    c.checkVersion = [f = inner.checkVersion, log](ApiService* api) {
        log->append(QStringLiteral("version"));
        return f(api);
    };
    c.checkForUpdate = [f = inner.checkForUpdate, log](UpdateService& s) {
        log->append(QStringLiteral("check"));
        return f(s);
    };
    c.downloadAndInstall = [f = inner.downloadAndInstall, log](UpdateService& s, UpdateInfo info) {
        log->append(QStringLiteral("install ") + info.version);
        return f(s, std::move(info));
    };
    c.quit = [f = inner.quit, log] {
        log->append(QStringLiteral("quit"));
        f();
    };
    return c;
}

// The names in `log` that are in `names`, in order.
inline QStringList only(const QStringList& log, const QStringList& names)
{
    QStringList out;
    for (const QString& entry : log) {
        if (names.contains(entry.section(u' ', 0, 0)))
            out.append(entry);
    }
    return out;
}

} // namespace windowcalls
