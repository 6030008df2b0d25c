#pragma once

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceTypes.h"
#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/State/AppState.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class ApiService;
class GoogleWorkspaceSyncService;
class SettingsModel;
class ZadeAuthSession;

// Where a settings screen's work goes; absent members are the process's.
struct SettingsScreenOptions
{
    ApiService* api = nullptr;                       // default ApiService::shared()
    GoogleWorkspaceSyncService* workspace = nullptr; // default GoogleWorkspaceSyncService::shared()
    ZadeAuthSession* session = nullptr;              // default ZadeAuthSession::shared()
    std::function<void()> quit;                      // default QCoreApplication::quit
};

// What one settings screen holds and does, without widgets: the one settings
// record and its save path, the screen's own state (messages, busy flags,
// nickname, Workspace accounts, speech switches) and the actions of every
// tab. Main thread. Each screen instance has one; all of them share the
// record object of the main context and the program's update service
// (AppState::updates()), whose state the start-up check writes too.
//
// Operations that wait are static coroutines over a QPointer: a screen that
// closes meanwhile is left alone, while the work it started (a withdrawal,
// an installation) runs to its end.
class SettingsScreenState : public QObject
{
    Q_OBJECT

public:
    using Options = SettingsScreenOptions;

    SettingsScreenState(AppState& appState, RecordContext& context, Options options = {}, QObject* parent = nullptr);
    ~SettingsScreenState() override;

    AppState& appState() const { return *m_appState; }
    RecordContext& context() const { return *m_context; }
    UpdateService& updater() const { return m_appState->updates(); }

    // --- The settings record ---
    // The first stored record, made from the defaults when there is none; a
    // template without "{{" is repaired and saved (not while the template
    // is being typed: the typed text stands until its editing ends).
    std::shared_ptr<SettingsModel> settings();
    // Saves the context (a failure is ignored), pushes the record and, with
    // `syncCore`, hands it to the central state.
    void saveSettings(bool syncCore = false);
    // A user's edit: `change` on the current record, then saveSettings.
    void edit(const std::function<void(SettingsModel&)>& change, bool syncCore = false);

    // --- General ---
    void setThemeMode(const QString& raw);
    // The display name as typed, with the community identity beside it.
    void setDisplayName(const QString& text);
    // The stored e-mails linked to a task; a failed fetch counts 0.
    qint64 currentEmailTaskCount() const;
    void analyzeEmailsNow();
    bool emailAnalysisRunning() const { return m_emailAnalysisRunning; }
    std::optional<QString> emailAnalysisMessage() const { return m_emailAnalysisMessage; }

    // --- Speech ---
    bool usePreferredEngine() const { return m_usePreferredEngine; }
    bool fallbackToSystemSpeech() const { return m_fallbackToSystemSpeech; }
    void setUsePreferredEngine(bool value);
    void setFallbackToSystemSpeech(bool value);

    // --- Privacy ---
    void purgeOldData();
    std::optional<QString> retentionCleanupMessage() const { return m_retentionCleanupMessage; }

    // --- Report ---
    static QSet<QString> reportDaySet(const QString& days);
    void setReportDay(const QString& code, bool chosen);
    // Every keystroke: stored and pushed as typed.
    void typeReportTemplate(const QString& text);
    // The editor lost focus: the template is normalised, saved and pushed when that changes it.
    void finishReportTemplateEditing();

    // --- Account ---
    QString nickname() const { return m_nickname; }
    void setNickname(const QString& text); // the field, as typed
    bool nicknameLoading() const { return m_nicknameLoading; }
    bool nicknameSaving() const { return m_nicknameSaving; }
    // A usable nickname is typed and nothing is loading or saving.
    bool canSaveNickname() const;
    std::optional<QString> nicknameMessage() const { return m_nicknameMessage; }
    std::optional<QString> accountMessage() const { return m_accountMessage; }
    bool withdrawing() const { return m_withdrawing; }
    bool signingOut() const { return m_signingOut; }
    static QString accountStatusText(const QString& loginMode);
    void loadNickname();
    void saveNickname();
    void logout();
    void withdrawAccount();

    // --- Workspace ---
    QList<GoogleWorkspaceAccountState> googleWorkspaceAccounts() const { return m_accounts; }
    QString selectedGoogleWorkspaceAccountEmail() const { return m_selectedEmail; }
    QString googleWorkspaceStatus() const { return m_workspaceStatus; }
    bool googleWorkspaceBusy() const { return m_workspaceBusy; }
    QString googleOAuthClientId() const { return m_clientId; }
    QString googleOAuthClientSecret() const { return m_clientSecret; }
    std::optional<QString> googleOAuthClientIdStatus() const { return m_clientIdStatus; }
    void setGoogleOAuthClientId(const QString& text) { m_clientId = text; }
    void setGoogleOAuthClientSecret(const QString& text) { m_clientSecret = text; }
    QString googleWorkspaceLastSyncText() const;
    void loadGoogleOAuthClientId();
    void refreshGoogleWorkspaceState();
    void saveGoogleOAuthClientId();
    void connectGoogleWorkspace();
    void syncGoogleWorkspace();
    void disconnectGoogleWorkspace();
    // The user chose an account in the picker.
    void chooseGoogleWorkspaceAccount(const QString& email);

    // --- About ---
    static constexpr int quitDelayMs = 800;
    QString updateStatusText() const;
    void checkForUpdate();
    void installUpdate(const UpdateInfo& info);

    // --- The start-up task, each time the screen is shown (the extension tab refreshes itself) ---
    void startUp();

    // Texts of our own for outcomes the screen would otherwise misreport.
    static const QString emailAnalysisBusyText;
    static const QString emailAnalysisUnavailableText;
    static const QString emailAnalysisFailedText;
    static const QString logoutIncompleteText;

Q_SIGNALS:
    // A field of the settings record changed (this screen's edit, another's, an import).
    void recordChanged();
    // Any of the screen's own fields changed.
    void screenChanged();
    // Each refresh of the Workspace accounts has ended.
    void workspaceRefreshed();

private:
    ApiService& api() const;
    GoogleWorkspaceSyncService& workspace() const;
    void changedScreen() { Q_EMIT screenChanged(); }
    void applyConnectionState(const GoogleWorkspaceConnectionState& state);
    // The picker's selection rule: a new value while the picker was shown
    // (`pickerWasShown`) and still is becomes the service's selected
    // account, then the state is read again.
    void selectAccountEmail(const QString& email, bool pickerWasShown);

    static QCoro::Task<void> runEmailAnalysis(QPointer<SettingsScreenState> self);
    static QCoro::Task<void> runLoadNickname(QPointer<SettingsScreenState> self);
    static QCoro::Task<void> runSaveNickname(QPointer<SettingsScreenState> self, QString trimmed);
    static QCoro::Task<bool> signOut(QPointer<SettingsScreenState> self, ZadeAuthSession* session,
                                     GoogleWorkspaceSyncService* workspace);
    static QCoro::Task<void> runLogout(QPointer<SettingsScreenState> self);
    static QCoro::Task<void> runWithdraw(QPointer<SettingsScreenState> self, QUuid id);
    static QCoro::Task<void> runRefresh(QPointer<SettingsScreenState> self);
    static QCoro::Task<void> runConnect(QPointer<SettingsScreenState> self);
    static QCoro::Task<void> runSync(QPointer<SettingsScreenState> self, QString email);
    static QCoro::Task<void> runDisconnect(QPointer<SettingsScreenState> self, QString email);
    static QCoro::Task<void> runChoose(QPointer<SettingsScreenState> self, QString email);
    static QCoro::Task<void> runUpdate(QPointer<UpdateService> updater, std::function<void()> quit,
                                       std::optional<UpdateInfo> info);

    QPointer<AppState> m_appState;
    QPointer<RecordContext> m_context;
    Options m_options;
    bool m_templateTyping = false;

    bool m_emailAnalysisRunning = false;
    std::optional<QString> m_emailAnalysisMessage;
    bool m_usePreferredEngine;
    bool m_fallbackToSystemSpeech;
    std::optional<QString> m_retentionCleanupMessage;

    QString m_nickname;
    bool m_nicknameLoading = false;
    bool m_nicknameSaving = false;
    std::optional<QString> m_nicknameMessage;
    std::optional<QString> m_accountMessage;
    bool m_withdrawing = false;
    bool m_signingOut = false;

    QList<GoogleWorkspaceAccountState> m_accounts;
    QString m_selectedEmail;
    QString m_workspaceStatus;
    bool m_workspaceBusy = false;
    QString m_clientId;
    QString m_clientSecret;
    std::optional<QString> m_clientIdStatus;
};
