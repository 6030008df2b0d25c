#include "AppDelegate.h"

#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Diagnostics/CrashLogger.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/WorkspaceSyncSource.h"
#include "TavikApp/UI/MenuBar/AppWindows.h"
#include "TavikApp/UI/MenuBar/MenuBarController.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcLaunch, "tavik.app.launch", QtInfoMsg)

namespace {

void assertMainThread()
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
}

// The Workspace connection reaches its service at the first sync, not at
// construction; it outlives the state, which keeps a plain pointer to it.
StateServices programServices()
{
    static GoogleWorkspaceSyncSource workspaceSync;
    return {.workspaceSync = &workspaceSync};
}

} // namespace

AppDelegate::AppDelegate(QObject* parent) : QObject(parent), m_appState(std::make_unique<AppState>(programServices()))
{
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    assertMainThread();
    CrashLogger::install();
    qCDebug(lcLaunch) << "crash capture installed";
    AppLogService::start();
    qCDebug(lcLaunch) << "log queue started";
    // The store's failure line goes to the log queue whoever opens it first.
    TavikAppContainer::setLogSink(&VQLog::write);
    m_appState->attach(TavikAppContainer::shared());
    qCDebug(lcLaunch) << "central state attached to the record store";
    m_menuBarController = std::make_unique<MenuBarController>(*m_appState);
    qCDebug(lcLaunch) << "tray item shown";
    m_appState->start();
    qCDebug(lcLaunch) << "central state started";
}

void AppDelegate::applicationWillTerminate()
{
    assertMainThread();
    if (m_terminated)
        return;
    m_terminated = true;
    m_appState->stop();
    qCDebug(lcLaunch) << "central state stopped";
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    assertMainThread();
    if (!hasVisibleWindows)
        AppWindows::bringForward();
    return true;
}
