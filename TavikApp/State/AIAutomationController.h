#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>

class AIService;
class ApiService;
class AppState;
class ChatConversationModel;
class RecordContext;
class ScheduledJob;
class WorkspaceSyncSource;

// The AI automation of the central state: the scans of chats and e-mails,
// tasks from text and from one chat, the grouping of today's chats
// (AIAutomationController.cpp) and the Workspace sync trigger
// (AIAutomationController+WorkspaceSync.cpp). It also counts every AI job of
// the state, the daily report's included (isAIBusy). Main thread; every
// operation can be called directly. Made and owned by the AppState, whose
// record context it reads.
class AIAutomationController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAIBusy READ isAIBusy NOTIFY isAIBusyChanged)

public:
    enum class ChatGroupingOutcome { made, nothingToGroup, unavailable, failed };
    // What became of an e-mail scan, for the settings' analyse-now line.
    enum class EmailScanOutcome { scanned, nothingToScan, switchedOff, busy, unavailable, failed };

    // Not owned; without an API client the task pushes go to
    // ApiService::shared(), without a Workspace source the sync trigger
    // stops at its connection test.
    AIAutomationController(AppState& state, AIService& ai, ApiService* api, WorkspaceSyncSource* workspaceSync);

    // While any AI job of the state runs.
    bool isAIBusy() const { return m_aiJobs > 0; }

    QCoro::Task<void> autoAnalyzeChatsForTasks(bool force = false);
    QCoro::Task<void> autoAnalyzeEmailsForTasks(bool force = false);
    // autoAnalyzeEmailsForTasks with its outcome.
    QCoro::Task<EmailScanOutcome> analyzeEmailsForTasks(bool force);
    QCoro::Task<std::optional<QUuid>> createTaskFromNaturalLanguage(QString text);
    QCoro::Task<std::optional<QUuid>> createTaskFromPastedText(QString text);
    QCoro::Task<ChatGroupingOutcome> groupTodaysChatsIntoTasks();
    QCoro::Task<void> syncGoogleWorkspaceIfNeeded(bool force = false);
    std::optional<QUuid> createTaskFromChat(const std::shared_ptr<ChatConversationModel>& chat);
    void patchTaskTitle(const QUuid& taskId, const QString& title);

    // The Workspace connection the Today meetings panel reads at each
    // refresh; none: no account is connected.
    WorkspaceSyncSource* workspaceSyncSource() const { return m_workspaceSync; }

    // The triggers start() installs: the scans 90 s after it and every 300 s
    // (only while the AI is configured), the Workspace sync 30 s after it and
    // every 900 s. stop() ends the repeating ones.
    void installChatAnalysisTriggers();
    void installGoogleWorkspaceSyncTriggers();
    void stopAIAutomationTimers();

Q_SIGNALS:
    void isAIBusyChanged();

private:
    friend class AIJobGuard;
    RecordContext* context() const;
    ApiService& backendClient() const;
    // The controller survived the wait and the state still works in the
    // context the job began in.
    static bool stillCurrent(const QPointer<AIAutomationController>& self, const QPointer<RecordContext>& context);
    static QCoro::Task<void> runScheduledScans(QPointer<AIAutomationController> self);
    static QCoro::Task<void> runGoogleWorkspaceSync(QPointer<AIAutomationController> self);
    static QCoro::Task<void> titleFromChat(QPointer<AIAutomationController> self, QUuid taskId, QString fallbackTitle,
                                           QStringList participants, std::optional<QString> roomName,
                                           QStringList snippets, QStringList keywords);
    QCoro::Task<std::optional<QUuid>> createTaskFromText(QString text, bool pasted);

    AppState& m_state;
    AIService& m_ai;
    ApiService* m_api = nullptr;
    WorkspaceSyncSource* m_workspaceSync = nullptr;
    int m_aiJobs = 0;
    bool m_analysisInFlight = false;
    QPointer<ScheduledJob> m_chatAnalysisTimer;
    QPointer<ScheduledJob> m_googleWorkspaceSyncTimer;
    std::optional<QDateTime> m_lastGoogleWorkspaceSyncAt;
    bool m_googleWorkspaceSyncInFlight = false;
};
