#pragma once

#include "TavikAppCore/Services/ActiveTaskController.h"
#include "TavikAppCore/Services/ActivityTrackerLogic.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class RecordContext;
class RecordStore;

// AI automation
#include <QPointer>
#include <QCoro/QCoroTask>
class AIService;
class ApiService;
class ChatConversationModel;
class ScheduledJob;
class WorkspaceSyncSource;
// end AI automation

// The one central state of the main thread. Built idle: a tracker with the
// default tracking settings, an active-task controller with an empty
// context, no record context, no timer, no socket. The application delegate
// attaches it to the record store and starts it at launch and stops it at
// quit; the screens and the status item read it and call its actions.
//
// What stands here is what the shell needs of it: attachment, start and
// stop, the active task's published values, and the extension's reload
// command. The settings, journal, socket, timers and the focus sessions of
// the active task come with the central state's own parts.
class AppState : public QObject
{
    Q_OBJECT

public:
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    // A new record context of its own on `store`, replacing any earlier one.
    void attach(RecordStore& store);
    RecordContext* recordContext() const { return m_context.get(); }

    void start();
    // Saves the tracker's open session as a last activity session.
    void stop();
    bool isStarted() const { return m_started; }

    const ActivityTrackerLogic& tracker() const { return m_tracker; }
    const ActiveTaskController& activeTaskController() const { return m_activeTask; }

    // The active task, absent when none; changed only on the main thread.
    std::optional<QUuid> activeTaskId() const { return m_activeTaskId; }
    std::optional<QDateTime> activeTaskStartedAt() const { return m_activeTaskStartedAt; }
    // The time recorded today for the active task before it was started
    // (today's linked activity sessions, overlaps once); 0 when none.
    double activeTaskPriorSecondsToday() const { return m_activeTaskPriorSecondsToday; }

    // Starts `taskId` now (absent: stops the active task) and remembers it
    // in the user defaults "activeTaskId" and "activeTaskStartedAt".
    void setActiveTask(const std::optional<QUuid>& taskId);

    // Writes the host command file "command.json" in the support folder:
    // {"type": "reload", "requestedAt": <now>}, atomically. The outcome goes
    // to lastExtensionReloadAt or extensionReloadError and the log.
    void requestChromeExtensionReload();
    std::optional<QDateTime> lastExtensionReloadAt() const { return m_lastExtensionReloadAt; }
    std::optional<QString> extensionReloadError() const { return m_extensionReloadError; }

    static inline const QString activeTaskIdKey = QStringLiteral("activeTaskId");
    static inline const QString activeTaskStartedAtKey = QStringLiteral("activeTaskStartedAt");
    static inline const QString commandFileName = QStringLiteral("command.json");
    static const QString extensionReloadFailedMessage;

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void activeTaskIdChanged();
    void activeTaskStartedAtChanged();
    void activeTaskPriorSecondsTodayChanged();
    void extensionReloadChanged();

private:
    double secondsToday(const QUuid& taskId, const QDateTime& now) const;
    void saveActivitySession(const ActivitySession& session);

    ActivityTrackerLogic m_tracker;
    ActiveTaskController m_activeTask;
    std::unique_ptr<RecordContext> m_context;
    bool m_started = false;

    std::optional<QUuid> m_activeTaskId;
    std::optional<QDateTime> m_activeTaskStartedAt;
    double m_activeTaskPriorSecondsToday = 0;

    std::optional<QDateTime> m_lastExtensionReloadAt;
    std::optional<QString> m_extensionReloadError;

    // AI automation: the scans of chats and e-mails, tasks from text and
    // from one chat, the grouping of today's chats, the Workspace sync
    // trigger. Main thread; every operation can be called directly.
    Q_PROPERTY(bool isAIBusy READ isAIBusy NOTIFY isAIBusyChanged)

public:
    enum class ChatGroupingOutcome { made, nothingToGroup, unavailable, failed };

    // Not owned. Without an AI client the state makes its own on the public
    // endpoint; without a backend client new tasks go to ApiService::shared();
    // without a Workspace sync source the sync trigger stops at its
    // connection test.
    void setAIService(AIService* service);
    void setBackendClient(ApiService* api);
    void setWorkspaceSyncSource(WorkspaceSyncSource* source);

    // While any AI job of the state runs.
    bool isAIBusy() const { return m_aiJobs > 0; }

    QCoro::Task<void> autoAnalyzeChatsForTasks(bool force = false);
    QCoro::Task<void> autoAnalyzeEmailsForTasks(bool force = false);
    QCoro::Task<std::optional<QUuid>> createTaskFromNaturalLanguage(QString text);
    QCoro::Task<std::optional<QUuid>> createTaskFromPastedText(QString text);
    QCoro::Task<ChatGroupingOutcome> groupTodaysChatsIntoTasks();
    QCoro::Task<void> syncGoogleWorkspaceIfNeeded(bool force = false);
    std::optional<QUuid> createTaskFromChat(const std::shared_ptr<ChatConversationModel>& chat);
    void patchTaskTitle(const QUuid& taskId, const QString& title);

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
    AIService& aiService();
    ApiService& backendClient();
    static QCoro::Task<void> runScheduledScans(QPointer<AppState> self);
    static QCoro::Task<void> runGoogleWorkspaceSync(QPointer<AppState> self);
    static QCoro::Task<void> titleFromChat(QPointer<AppState> self, QUuid taskId, QString fallbackTitle,
                                           QStringList participants, std::optional<QString> roomName,
                                           QStringList snippets, QStringList keywords);
    QCoro::Task<std::optional<QUuid>> createTaskFromText(QString text, bool pasted);

    QPointer<AIService> m_aiService;
    QPointer<ApiService> m_backendClient;
    WorkspaceSyncSource* m_workspaceSync = nullptr;
    int m_aiJobs = 0;
    bool m_analysisInFlight = false;
    QPointer<ScheduledJob> m_chatAnalysisTimer;
    QPointer<ScheduledJob> m_googleWorkspaceSyncTimer;
    std::optional<QDateTime> m_lastGoogleWorkspaceSyncAt;
    bool m_googleWorkspaceSyncInFlight = false;
    // end AI automation
};
