#pragma once

#include "TavikApp/Services/Api/ApiAccountRecords.h"
#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"
#include "TavikApp/Services/Update/UpdateService.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class ApiService;
class AppNotificationModel;
class AppState;
class ChromeExtensionInstallPromptView;
class GlobalSearchView;

class QListView;
class ScheduledJob;
class QSplitter;
class RecordContext;
class SidebarModel;
template <typename T>
class TypedRecordListModel;

// The root of the main window's content: a split view of the sidebar (the
// app's name and twelve destinations in four groups) and the detail pane
// showing the chosen destination's screen, over the playful wallpaper, with
// the global search overlay above both. It holds the window-level state; a
// new one (after each sign-in and sign-out) starts from the initial values.
// Main thread.
class ContentView : public QWidget
{
    Q_OBJECT

public:
    // The destinations, in declaration order (the sidebar shows another).
    enum class SidebarItem {
        today,
        report,
        tasks,
        meetings,
        board,
        chat,
        sharedDrive,
        memos,
        notifications,
        illustrations,
        settings,
        manual,
    };
    Q_ENUM(SidebarItem)

    // Who writes the selection; every write passes one method, where the
    // community gate will act.
    enum class Writer { sidebar, search, illustrationsRequest, gate };

    // What the window calls outside itself at start-up and in the install
    // prompt; Calls::real() holds the program's operations, tests wrap them.
    // An ApiService* of nullptr is the process's client.
    struct Calls
    {
        std::function<QCoro::Task<void>(RecordContext&, ApiService*)> importSnapshot;
        std::function<QCoro::Task<void>()> ensureExtensionDirectory;
        std::function<QCoro::Task<ChromeExtensionSetupState>()> tryCompleteSetup;
        std::function<ChromeExtensionSetupState()> setupState;
        std::function<ChromeExtensionInstallState()> installState;
        // `done` hears what the desktop opened (once the file manager answered).
        std::function<void(const ChromeExtensionInstallState&,
                           std::function<void(const ChromeExtensionInstallService::InstallOpening&)> done)>
            openInstallTargets;
        std::function<void()> openExtensionsPage;
        std::function<void()> requestNotificationPermission;
        std::function<void(const QString& version, const QString& notes, bool autoInstall)> notifyUpdateAvailable;
        std::function<QCoro::Task<Api::VersionResponse>(ApiService*)> checkVersion;
        std::function<QCoro::Task<std::optional<UpdateInfo>>(UpdateService&)> checkForUpdate;
        // An earlier start-up (this run's or another's) already opened the
        // update's package for a manual install or started the installer.
        std::function<bool(const UpdateInfo&)> wasOffered;
        std::function<QCoro::Task<UpdateService::InstallOutcome>(UpdateService&, UpdateInfo)> downloadAndInstall;
        // Ends the program, as the shell's quit does (QCoreApplication::exit(0)).
        std::function<void()> quit;

        static Calls real();
    };
    // The update service is the central state's (AppState::updates()).
    struct Environment
    {
        ApiService* api = nullptr; // nullptr: ApiService::shared()
        Calls calls = Calls::real();
    };

    // Which sheet or alert is up; one at a time, the others wait in this order.
    enum class Presentation { none, forcedUpdate, minimumVersion, startFailure, installPrompt, nicknamePrompt };

    static inline const QString dailyCheckJobName = QStringLiteral("ContentView.dailyVersionCheck");
    static inline const QString quitJobName = QStringLiteral("ContentView.quitAfterInstall");
    static inline const QString monitorJobName = QStringLiteral("ContentView.extensionMonitor");
    static constexpr int monitorPolls = 60;

    static inline const QString extensionInstallPromptShownKey = QStringLiteral("extensionInstallPromptShown");

    // `appState` and `context` (the main record context) must outlive the view.
    ContentView(AppState& appState, RecordContext& context, QWidget* parent = nullptr);
    ContentView(AppState& appState, RecordContext& context, Environment environment, QWidget* parent = nullptr);
    ~ContentView() override;

    AppState& appState() const { return m_appState; }
    RecordContext& recordContext() const { return m_context; }

    std::optional<SidebarItem> selection() const { return m_selection; }
    void select(std::optional<SidebarItem> item, Writer writer);
    // What the detail pane shows: the selection, or today when there is none.
    SidebarItem shownDestination() const { return m_selection.value_or(SidebarItem::today); }
    QWidget* detail() const { return m_detail.data(); }

    bool showGlobalSearch() const { return m_showGlobalSearch; }
    void setShowGlobalSearch(bool show);
    GlobalSearchView* globalSearch() const;

    // The window state the gate, the start-up and the prompts will use.
    bool allowNextChatSelection() const { return m_allowNextChatSelection; }
    bool allowNextBoardSelection() const { return m_allowNextBoardSelection; }
    bool showChatNicknamePrompt() const { return m_showChatNicknamePrompt; }
    QString nicknamePromptFeature() const { return m_nicknamePromptFeature; }
    std::optional<QString> backendRequiredMinVersion() const { return m_backendRequiredMinVersion; }
    bool showBackendMinVersionAlert() const { return m_showBackendMinVersionAlert; }
    bool showExtensionInstallPrompt() const { return m_showExtensionInstallPrompt; }
    bool didImportCloudSnapshot() const { return m_didImportCloudSnapshot; }
    // The stored mark; false when the key is absent.
    static bool extensionInstallPromptShown();

    // Community gate, start-up and version gate, extension install prompt.
    std::optional<UpdateInfo> forceUpdate() const { return m_forceUpdate; }
    ChromeExtensionInstallState extensionInstallState() const { return m_extensionInstallState; }
    static void setExtensionInstallPromptShown(bool shown);
    bool isStartupRunning() const { return m_startupRun != nullptr; }
    bool isMonitoring() const { return m_monitorRunning; }
    Presentation presented() const { return m_presentedKind; }
    QDialog* presentedDialog() const { return m_presented.data(); }
    ChromeExtensionInstallPromptView* installPrompt() const;
    // The minimum-version alert's message for a version text.
    static QString minimumVersionMessage(const std::optional<QString>& version);
    // The notice, once after the installer put this version back, that
    // `version` did not start.
    static QString startFailureMessage(const QString& version);
    std::optional<QString> startFailureVersion() const { return m_startFailureVersion; }
    static QString nicknameMessage(const QString& feature);

    // The install prompt's actions and operations.
    void presentExtensionInstallPromptIfNeeded();
    void openInstallGuide();
    void checkInstall();
    void installLater();
    void monitorExtensionInstallAfterOpeningGuide();
    void autoCompleteExtensionInstallIfPossible(bool dismissWhenReady);

    QSplitter* splitter() const { return m_splitter; }
    QListView* sidebar() const { return m_sidebar; }
    SidebarModel* sidebarModel() const { return m_sidebarModel; }
    // The live count of unread notifications.
    int unreadNotificationCount() const;

Q_SIGNALS:
    void selectionChanged();
    void showGlobalSearchChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void apply(std::optional<SidebarItem> item);
    static QCoro::Task<void> activateCommunityIfReady(QPointer<ContentView> self, SidebarItem target,
                                                      quint64 generation);
    static QCoro::Task<bool> isCommunityReady(QPointer<ContentView> self);

    void startStartup();
    void stopStartup();
    static QCoro::Task<void> runStartup(QPointer<ContentView> self, QPointer<QObject> run);
    static QCoro::Task<void> versionPass(QPointer<ContentView> self, QPointer<QObject> run);
    static QCoro::Task<bool> enforceBackendMinVersionIfNeeded(QPointer<ContentView> self, QPointer<QObject> run);
    static QCoro::Task<void> handleStartupUpdate(QPointer<ContentView> self, QPointer<QObject> run, UpdateInfo info);
    void setForceUpdate(const UpdateInfo& info);

    static QCoro::Task<void> runMonitor(QPointer<ContentView> self);
    static QCoro::Task<void> runCompletion(QPointer<ContentView> self, bool dismissWhenReady,
                                           bool openPageWhenInstalled);
    void setExtensionInstallState(const ChromeExtensionInstallState& state);
    void setShowExtensionInstallPrompt(bool show);
    void setShowChatNicknamePrompt(bool show);

    void updatePresentations();
    void present(Presentation kind);
    void dismissPresented();
    QDialog* makeNicknameAlert();
    QDialog* makeMinimumVersionAlert();
    QDialog* makeStartFailureNotice();
    QDialog* makeInstallPrompt();
    ApiService& api() const;

private:
    QWidget* buildSidebar();
    void showDetail();
    void syncSidebar();
    void applyTint();

    AppState& m_appState;
    RecordContext& m_context;
    std::optional<SidebarItem> m_selection = SidebarItem::today;
    bool m_allowNextChatSelection = false;
    bool m_allowNextBoardSelection = false;
    bool m_showChatNicknamePrompt = false;
    QString m_nicknamePromptFeature = QStringLiteral("채팅");
    bool m_showGlobalSearch = false;
    std::optional<QString> m_backendRequiredMinVersion;
    bool m_showBackendMinVersionAlert = false;
    bool m_showExtensionInstallPrompt = false;
    bool m_didImportCloudSnapshot = false;
    std::optional<UpdateInfo> m_forceUpdate;
    std::optional<QString> m_startFailureVersion;
    ChromeExtensionInstallState m_extensionInstallState{
        true, {}, QStringLiteral("설치됨"), {}, true, QStringLiteral("설치됨"), {}};

    QPointer<ApiService> m_api;
    Calls m_calls;
    // Every applied or requested move; a gate check applies its answer only
    // while this is still the value it started with.
    quint64 m_selectionGeneration = 0;
    // The running start-up's own object: the daily timer hangs on it, and a
    // stopped start-up's tasks find it gone.
    QPointer<QObject> m_startupRun;
    bool m_monitorRunning = false;
    int m_monitorPollsLeft = 0;
    Presentation m_presentedKind = Presentation::none;
    QPointer<QDialog> m_presented;
    QPointer<ChromeExtensionInstallPromptView> m_promptView;

    TypedRecordListModel<AppNotificationModel>* m_unread;
    SidebarModel* m_sidebarModel;
    QSplitter* m_splitter;
    QListView* m_sidebar;
    QWidget* m_detailHost;
    QPointer<QWidget> m_detail;
    QPointer<GlobalSearchView> m_search;
    bool m_syncing = false;
};
