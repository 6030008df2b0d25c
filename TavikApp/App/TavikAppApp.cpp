#include "TavikAppApp.h"

#include "AppDelegate.h"
#include "Application.h"
#include "DisplayLoss.h"
#include "LoginGate.h"
#include "MainWindow.h"
#include "SingleInstance.h"
#include "UnixSignals.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/MainWindow/ContentView.h"
#include "TavikApp/UI/Settings/SettingsView.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/MenuBar/AppWindows.h"
#include "TavikApp/Utils/NetworkManagers.h"
#include "TavikApp/Utils/PoolTask.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/ThemeMode.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Version.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcLaunch)
Q_DECLARE_LOGGING_CATEGORY(lcWindow)

namespace {

// A window that is never painted (never mapped) still gets its program.
constexpr int launchFallbackMs = 2000;
constexpr int reopenTimeoutMs = 3000;
// A thread still at work after this (a transcription) is left to it.
constexpr std::chrono::seconds poolEndBound{3};

// What works beyond the event loop ends before the static destruction
// begins, so that no thread of ours runs while Qt's globals go: the access
// managers (with their request threads), the log upload's thread, the
// worker pools (the store reader's among them), then the store (its
// checkpoint thread). Once; nothing of the program runs afterwards.
void endProcessWork()
{
    static bool ended = false;
    if (std::exchange(ended, true))
        return;
    NetworkManagers::endAll();
    AppLogService::stop();
    if (!PoolTask::endAll(poolEndBound))
        qCDebug(lcLaunch) << "a worker thread is still at work at the end";
    TavikAppContainer::closeShared();
}

void followThemeMode()
{
    ThemeController::shared().setThemeMode(ThemeModes::storedRaw());
}

// A later start: the running program shows its windows and this one ends,
// or, when that program ended meanwhile, this one runs (`run`).
void askRunningInstance(SingleInstance& instance, const std::function<void()>& run)
{
    QObject::connect(&instance, &SingleInstance::done, &instance, [](bool answered) {
        // The running program may show its windows on another display (a
        // headless session's, the desktop's): this start would end unseen.
        std::fputs(answered ? TavikAppApp::handedOverMessage
                            : "tavik-app: already running, but the running program does not answer\n",
                   stderr);
        QCoreApplication::exit(answered ? 0 : 1);
    });
    // Queued: the shell is not made inside the instance's own handler.
    QObject::connect(&instance, &SingleInstance::claimed, &instance, run, Qt::QueuedConnection);
    QTimer::singleShot(0, &instance, [&instance] { instance.askRunningToShow(reopenTimeoutMs); });
}

} // namespace

TavikAppApp::TavikAppApp(ZadeAuthSession& session, QObject* parent)
    : QObject(parent)
    , m_delegate(std::make_unique<AppDelegate>())
    , m_gate(std::make_unique<LoginGate>(session))
{
    // The palette is set before the first widget is made.
    followThemeMode();
    m_window = std::make_unique<MainWindow>(*m_gate);
    connect(&UserDefaultsChanges::shared(), &UserDefaultsChanges::changed, this, [](const QString& key) {
        if (key == ThemeModes::defaultsKey)
            followThemeMode();
    });
    connect(&AppNotifications::shared(), &AppNotifications::openSettings, this, &TavikAppApp::showSettings);
    connect(m_window.get(), &MainWindow::firstPainted, this, &TavikAppApp::finishLaunching, Qt::QueuedConnection);
}

TavikAppApp::~TavikAppApp() = default;

void TavikAppApp::launch()
{
    m_window->show();
    QTimer::singleShot(launchFallbackMs, this, &TavikAppApp::finishLaunching);
}

void TavikAppApp::finishLaunching()
{
    if (m_launched)
        return;
    m_launched = true;
    m_delegate->applicationDidFinishLaunching();
    AppState& state = m_delegate->appState();
    m_window->setMainContentFactory([&state]() -> QWidget* {
        RecordContext* context = state.recordContext();
        return context ? new ContentView(state, *context) : nullptr;
    });
    if (state.isStoreInMemory())
        tellStoreInMemory();
    Q_EMIT launched();
}

void TavikAppApp::tellStoreInMemory()
{
    // Over the window, whatever the gate shows in it: signed in or not.
    auto* box =
        new QMessageBox(QMessageBox::Warning, MainWindow::title, storeInMemoryMessage, QMessageBox::Ok, m_window.get());
    box->setObjectName(u"StoreInMemoryNotice"_s);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    qCDebug(lcWindow) << "notice: the store is in memory";
}

SettingsView* TavikAppApp::settingsWindow() const
{
    return m_settings;
}

void TavikAppApp::showSettings()
{
    RecordContext* context = m_launched ? m_delegate->appState().recordContext() : nullptr;
    if (!context)
        return;
    if (!m_settings) {
        m_settings = new SettingsView(m_delegate->appState(), *context);
        m_settings->setAttribute(Qt::WA_DeleteOnClose);
        m_settings->resize(SettingsView::idealScreenSize);
        auto* close = new QAction(m_settings);
        close->setShortcut(QKeySequence::Close);
        connect(close, &QAction::triggered, m_settings, &QWidget::close);
        m_settings->addAction(close);
        AppWindows::add(m_settings);
    }
    m_settings->show();
    m_settings->raise();
    m_settings->activateWindow();
}

void TavikAppApp::reopen()
{
    // The desktop does not bring a running program forward by itself.
    if (m_delegate->applicationShouldHandleReopen(AppWindows::hasVisible()))
        AppWindows::activateVisible();
}

int TavikAppApp::main(int argc, char* argv[])
{
    Application app(argc, argv);
    QApplication::setApplicationName(u"tavik-app"_s);
    QApplication::setOrganizationName(u"tavik-app"_s);
    QApplication::setApplicationVersion(TavikAppCore::version());
    QGuiApplication::setDesktopFileName(u"tavik-app"_s);
    QApplication::setWindowIcon(QIcon::fromTheme(u"tavik-app"_s, QIcon(u":/tavik-app/tavik-app.svg"_s)));
    // The tray item stays when the window closes.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SupportFolder::path());
    std::optional<TavikAppApp> shell;
    const auto run = [&app, &instance, &shell] {
        UnixSignals::quitOnTermination();
        TavikAppApp& live = shell.emplace(ZadeAuthSession::shared());
        QObject::connect(&instance, &SingleInstance::showRequested, &live, &TavikAppApp::reopen);
        QObject::connect(&app, &QCoreApplication::aboutToQuit, &live,
                         [&live] { live.delegate().applicationWillTerminate(); });
        // The desktop session is ending; it may still be cancelled.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &live,
                         [&live] { live.delegate().appState().storeHeld(); });
        // Qt ends the process itself right after: the quit's stop runs here.
        DisplayLoss::install([alive = QPointer<TavikAppApp>(&live)] {
            if (alive)
                alive->delegate().applicationWillTerminate();
            endProcessWork();
        });
        live.launch();
    };
    if (instance.claim() == SingleInstance::Role::secondary)
        askRunningInstance(instance, run);
    else
        run();
    const int status = app.exec();
    if (shell) {
        shell.reset();
        endProcessWork();
    }
    return status;
}
