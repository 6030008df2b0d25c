#pragma once

#include "TavikAppCore/Services/ActiveTaskController.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class AppState;
class ActivitySessionModel;
class ApiService;
class ScheduledJob;
class WorkPunchModel;

// The event intake of the central state and what the user's day is clocked
// by: the active task and its focus sessions (EventIntakeController+ActiveTask.cpp),
// the work punches (+Punches.cpp) and the extension's reload command
// (+ExtensionReload.cpp). Main thread; without a record context of the state
// each does nothing. Made and owned by the AppState.
class EventIntakeController : public QObject
{
    Q_OBJECT

public:
    // Not owned; without an API client the pushes go to ApiService::shared().
    EventIntakeController(AppState& state, ApiService* api);

    // --- The active task and its focus sessions ---
    // The active task, absent when none; changed only on the main thread.
    std::optional<QUuid> activeTaskId() const { return m_activeTaskId; }
    std::optional<QDateTime> activeTaskStartedAt() const { return m_activeTaskStartedAt; }
    // The seconds the active task had collected in the work day when it
    // became active (the running span not included); 0 when none.
    double activeTaskPriorSecondsToday() const { return m_activeTaskPriorSecondsToday; }
    const ActiveTaskController& activeTaskController() const { return m_activeTask; }

    // With a task: starts it now, replacing whatever ran (no focus session
    // for that), and remembers it in the user defaults "activeTaskId"
    // (upper-case UUID) and "activeTaskStartedAt" (seconds since 1970).
    // Without: stores the run as a local focus session when it lasted 30 s
    // or more, stops and forgets it.
    void setActiveTask(const std::optional<QUuid>& taskId);
    // Seconds of the task's unfiltered sessions that began in the current
    // work day, overlaps counted once.
    double secondsToday(const QUuid& taskId) const;
    // Restores the active task kept in the user defaults (the state's start() calls it).
    void restoreActiveTaskIfNeeded();
    // The 60 s idle check ("AppState.unlinkTimer"): unlinks the active task
    // after the settings' idle limit and stores and pushes its focus session.
    void checkActiveTaskIdle();
    void installUnlinkTimer();
    void stopUnlinkTimer();
    // The shortest run kept as a focus session.
    static constexpr double minFocusSessionSeconds = 30;
    static inline const QString focusSessionAppName = QStringLiteral("tavik-app");
    static inline const QString focusSessionTitle = QStringLiteral("(타이머 작업)");
    static inline const QString idleFocusSessionTitle = QStringLiteral("(타이머 작업 · 자동 종료)");
    static inline const QString activeTaskIdKey = QStringLiteral("activeTaskId");
    static inline const QString activeTaskStartedAtKey = QStringLiteral("activeTaskStartedAt");

    // --- Work punches ---
    // The open punch that began in the current work day, or none.
    std::shared_ptr<WorkPunchModel> openPunchToday();
    // Nothing while a punch of the current work day is open.
    void punchIn();
    // Closes the latest open punch, also one left open by an earlier work
    // day, pushes it and starts the daily summary on the next turn
    // ("AppState.dailySummaryAfterPunchOut").
    void punchOut();

    // "2026-12-15 10:00:00 +0000"
    static QString defaultDateText(const QDateTime& moment);

    // --- The extension's reload command ---
    // Writes the host command file "command.json" in the support folder:
    // {"type": "reload", "requestedAt": <now>}, atomically. The outcome goes
    // to lastExtensionReloadAt or extensionReloadError and the log.
    void requestChromeExtensionReload();
    std::optional<QDateTime> lastExtensionReloadAt() const { return m_lastExtensionReloadAt; }
    std::optional<QString> extensionReloadError() const { return m_extensionReloadError; }
    // 5 s after start ("AppState.extensionReloadSentinel"): a reload when the
    // installer left its sentinel file, which then goes.
    void scheduleExtensionReloadSentinel();

    // Files of the support folder; reading one creates the folder (0700).
    // Empty when the folder cannot be used.
    static QString commandPath();
    static QString pendingExtensionReloadPath();
    static inline const QString commandFileName = QStringLiteral("command.json");
    static inline const QString pendingExtensionReloadFileName = QStringLiteral("extension-reload-pending");
    static const QString extensionReloadFailedMessage;

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void activeTaskIdChanged();
    void activeTaskStartedAtChanged();
    void activeTaskPriorSecondsTodayChanged();
    void extensionReloadChanged();

private:
    // Until the intake moves here it registers user input on the active task.
    friend class AppState;

    ApiService& backendClient() const;
    std::shared_ptr<WorkPunchModel> latestOpenPunch();
    void consumePendingExtensionReload();
    void publishActiveTask(const QUuid& taskId, const QDateTime& startedAt);
    void clearActiveTask();
    std::shared_ptr<ActivitySessionModel> storeFocusSession(const QString& title, const QDateTime& end);

    AppState& m_state;
    ApiService* m_api = nullptr;
    ActiveTaskController m_activeTask;
    QPointer<ScheduledJob> m_unlinkTimer;
    std::optional<QUuid> m_activeTaskId;
    std::optional<QDateTime> m_activeTaskStartedAt;
    double m_activeTaskPriorSecondsToday = 0;
    std::optional<QDateTime> m_lastExtensionReloadAt;
    std::optional<QString> m_extensionReloadError;
};
