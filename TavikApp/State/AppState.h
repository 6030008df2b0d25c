#pragma once

#include "TavikAppCore/Models/Settings.h"
#include "TavikAppCore/Services/ActiveTaskController.h"
#include "TavikAppCore/Services/ActivityTrackerLogic.h"
#include "TavikAppCore/Models/Task.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikApp/State/StateServices.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

class RecordContext;
class RecordStore;
class ScheduledJob;
class ActivitySessionModel;
class JournalDrainer;
class SettingsModel;
class SocketServer;
class QTimer;
class WorkPunchModel;
class AIAutomationController;
class AIService;
class ApiService;
class CaptureController;
class DailyReportController;
class MeetingRecordingController;


// The one central state of the main thread. Built idle: a tracker with the
// default tracking settings, an active-task controller with an empty
// context, no record context, no timer, no socket. The application delegate
// attaches it to the record store and starts it at launch and stops it at
// quit; the screens and the status item read it and call its actions.
//
// start() runs, in order: the settings sync and retention sweep, the journal
// drain (both only with a record context), the active task's restore, the
// socket server, then the timers and delayed jobs (all through the
// Scheduler, named "AppState.<field>"). stop() stops the socket server,
// cancels the timers and stores the tracker's open session.
class AppState : public QObject
{
    Q_OBJECT

public:
    explicit AppState(const StateServices& services = {}, QObject* parent = nullptr);
    ~AppState() override;

    // A new record context of its own on `store`, replacing any earlier one.
    void attach(RecordStore& store);
    RecordContext* recordContext() const { return m_context.get(); }

    // While started, a second start() does nothing, so one path never gets
    // two servers nor timers that nothing cancels; stop() ends the run.
    void start();
    void stop();
    bool isStarted() const { return m_started; }

    // Files of the support folder; reading one creates the folder (0700).
    // Empty when the folder cannot be used (then start() runs no socket server).
    static QString socketPath();
    static QString journalPath();
    static QString commandPath();
    static QString pendingExtensionReloadPath();

    const ActivityTrackerLogic& tracker() const { return m_tracker; }
    const ActiveTaskController& activeTaskController() const { return m_activeTask; }
    const SocketServer* socketServer() const { return m_socket.get(); } // null without a support folder

    // The controllers of the state's shares, made with it and living as long.
    AIAutomationController& automation() const { return *m_automation; }
    CaptureController& captures() const { return *m_captures; }
    MeetingRecordingController& meetings() const { return *m_meetings; }
    DailyReportController& report() const { return *m_report; }

    // --- Settings and the work-day window ---
    const AppSettings& settings() const { return m_settings; }
    // The one settings record, made from the defaults and saved when the
    // store has none; a template that is not normalised is normalised and saved.
    std::shared_ptr<SettingsModel> currentSettingsModel(RecordContext& context);
    // Copies the record's tracking settings and work-day bounds into the running state.
    void syncSettings(const SettingsModel& record);
    // Re-reads the record, then purges what is older than its retention
    // period; the number of records deleted.
    qint64 runRetentionSweep(const QDateTime& now = Clock::now());

    // --- The active task and its focus sessions ---
    // The active task, absent when none; changed only on the main thread.
    std::optional<QUuid> activeTaskId() const { return m_activeTaskId; }
    std::optional<QDateTime> activeTaskStartedAt() const { return m_activeTaskStartedAt; }
    // The seconds the active task had collected in the work day when it
    // became active (the running span not included); 0 when none.
    double activeTaskPriorSecondsToday() const { return m_activeTaskPriorSecondsToday; }

    // With a task: starts it now, replacing whatever ran (no focus session
    // for that), and remembers it in the user defaults "activeTaskId"
    // (upper-case UUID) and "activeTaskStartedAt" (seconds since 1970).
    // Without: stores the run as a local focus session when it lasted 30 s
    // or more, stops and forgets it.
    void setActiveTask(const std::optional<QUuid>& taskId);
    // Seconds of the task's unfiltered sessions that began in the current
    // work day, overlaps counted once.
    double secondsToday(const QUuid& taskId) const;
    // The shortest run kept as a focus session.
    static constexpr double minFocusSessionSeconds = 30;
    static inline const QString focusSessionAppName = QStringLiteral("tavik-app");
    static inline const QString focusSessionTitle = QStringLiteral("(타이머 작업)");
    static inline const QString idleFocusSessionTitle = QStringLiteral("(타이머 작업 · 자동 종료)");

    // --- Work punches ---
    // The open punch that began in the current work day, or none.
    std::shared_ptr<WorkPunchModel> openPunchToday();
    // Nothing while a punch of the current work day is open.
    void punchIn();
    // Closes the latest open punch, also one left open by an earlier work
    // day, pushes it and starts the daily summary on the next turn
    // ("AppState.dailySummaryAfterPunchOut").
    void punchOut();

    // --- Browser-event intake ---
    // A proposed link of a stored session to an open task, never applied.
    struct PendingSuggestion
    {
        QUuid id = QUuid::createUuid();
        QUuid sessionId;
        QUuid taskId;
        qint64 score = 0;

        static PendingSuggestion make(const QUuid& sessionId, const QUuid& taskId, qint64 score)
        {
            return {QUuid::createUuid(), sessionId, taskId, score};
        }
        bool operator==(const PendingSuggestion&) const = default;
    };
    // The latest event time, moved only by more than 1 s.
    std::optional<QDateTime> lastEventAt() const { return m_lastEventAt; }
    // True from the first decoded event on.
    bool hostConnected() const { return m_hostConnected; }
    // The latest maxPendingSuggestions, oldest first.
    const QList<PendingSuggestion>& pendingSuggestions() const { return m_pendingSuggestions; }
    static constexpr qsizetype maxPendingSuggestions = 1000;
    // The journal's lines, then those handed in, then the socket's are taken
    // a slice of about intakeSliceMs at a time, its one save included, so a
    // full journal or a flood never holds the main loop up. The socket's
    // wait in its bounded queue (SocketServer::Limits), which stops reading
    // its clients while full.
    static constexpr qint64 intakeSliceMs = 15;
    // Lines handed in and lines in the socket's queue; the journal's are not counted.
    qsizetype queuedEventLines() const;
    // A journal file is being read; it goes once what its lines made is
    // stored, the page they left open too.
    bool isDrainingJournal() const;

    // --- The extension's reload command ---
    // Writes the host command file "command.json" in the support folder:
    // {"type": "reload", "requestedAt": <now>}, atomically. The outcome goes
    // to lastExtensionReloadAt or extensionReloadError and the log.
    void requestChromeExtensionReload();
    std::optional<QDateTime> lastExtensionReloadAt() const { return m_lastExtensionReloadAt; }
    std::optional<QString> extensionReloadError() const { return m_extensionReloadError; }

    // --- Steps of start() and bodies of its timers ---
    // One browser-event line, handled at once and saved: decoded, tracked,
    // linked, split, stored, pushed and captured.
    void handleEventData(const QByteArray& line);
    // Queues a line as if it came from the socket (`fromJournal` false) or
    // the journal, for direct callers. Journal events happened while nobody
    // listened: they register no user input and are never linked to the
    // active task.
    void receiveEventLine(QByteArray line, bool fromJournal);
    // Restores the active task kept in the user defaults (start() calls it).
    void restoreActiveTaskIfNeeded();
    // The 60 s idle check: unlinks the active task after the settings' idle
    // limit and stores and pushes its focus session.
    void checkActiveTaskIdle();

    static inline const QString activeTaskIdKey = QStringLiteral("activeTaskId");
    static inline const QString activeTaskStartedAtKey = QStringLiteral("activeTaskStartedAt");
    static inline const QString socketFileName = QStringLiteral("host.sock");
    static inline const QString journalFileName = QStringLiteral("pending.jsonl");
    static inline const QString commandFileName = QStringLiteral("command.json");
    static inline const QString pendingExtensionReloadFileName = QStringLiteral("extension-reload-pending");
    static const QString extensionReloadFailedMessage;

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void settingsChanged();
    void activeTaskIdChanged();
    void activeTaskStartedAtChanged();
    void activeTaskPriorSecondsTodayChanged();
    void extensionReloadChanged();
    void lastEventAtChanged();
    void hostConnectedChanged();
    void pendingSuggestionsChanged();

private:
    // The given client, or the program's shared one.
    ApiService& backendClient() const;
    void setSettings(const AppSettings& settings);
    void applyWorkDayConfiguration(const QString& startTime, const QString& endTime);
    void scheduleTimers();
    void consumePendingExtensionReload();
    // What one slice (or the stop) did, for its summary line.
    struct IntakeTally
    {
        qsizetype lines = 0;
        qsizetype events = 0;
        qsizetype sessions = 0;
    };
    enum class NextLine { line, journalEnded, none };
    void scheduleIntake();
    void processQueuedEventLines();
    NextLine takeEventLine(QByteArray* line, bool* fromJournal);
    // The journal file open now has ended: saved, it goes (or is held for
    // the page it left open), and the next file is opened.
    void finishJournalFile();
    // After a save: a journal file held for a page that has closed goes.
    void releaseJournal();
    std::optional<QDateTime> openPageStart() const;
    // Everything of one line but the save.
    void intakeLine(const QByteArray& line, bool fromJournal, IntakeTally& tally);
    static void logIntake(const IntakeTally& tally);
    static bool shouldRegisterUserInput(BrowserEventType type);
    // True when it stored the session.
    bool handleEmittedSession(const ActivitySession& session, bool fromJournal);
    bool storedAlready(const ActivitySession& session);
    const QList<VQTask>& loadIncompleteTasks();
    // Inserts the session's work-day parts and pushes them; the caller saves.
    bool persistSession(const ActivitySession& session);
    void capturePayload(const BrowserEvent& event);
    void publishActiveTask(const QUuid& taskId, const QDateTime& startedAt);
    void clearActiveTask();
    std::shared_ptr<ActivitySessionModel> storeFocusSession(const QString& title, const QDateTime& end);
    std::shared_ptr<WorkPunchModel> latestOpenPunch();
    // "2026-12-15 10:00:00 +0000"
    static QString defaultDateText(const QDateTime& moment);

    StateServices m_services;
    // The given AI client, or one of the state's own.
    AIService* m_ai = nullptr;
    AppSettings m_settings = AppSettings::defaults();
    ActivityTrackerLogic m_tracker;
    ActiveTaskController m_activeTask;
    std::unique_ptr<RecordContext> m_context;
    bool m_started = false;

    // Socket server and timers, made by start().
    std::unique_ptr<SocketServer> m_socket;
    QPointer<ScheduledJob> m_unlinkTimer;
    QPointer<ScheduledJob> m_retentionSweepTimer;

    std::optional<QUuid> m_activeTaskId;
    std::optional<QDateTime> m_activeTaskStartedAt;
    double m_activeTaskPriorSecondsToday = 0;

    std::optional<QDateTime> m_lastEventAt;
    bool m_hostConnected = false;
    QList<PendingSuggestion> m_pendingSuggestions;
    std::deque<std::pair<QByteArray, bool>> m_intakeQueue;
    QTimer* m_intakeTimer = nullptr;
    std::unique_ptr<JournalDrainer> m_journal;
    // The page that a journal file read again left open, until it closes.
    std::optional<QDateTime> m_resumedOpenPage;
    // What saving a session has cost lately, for the length of a slice.
    double m_saveMsPerSession = 0.03;
    // The open tasks as the linker sees them, until a commit touches tasks.
    std::optional<QList<VQTask>> m_openTasks;

    // Gone before the context and the services they use.
    std::unique_ptr<AIAutomationController> m_automation;
    std::unique_ptr<CaptureController> m_captures;
    std::unique_ptr<MeetingRecordingController> m_meetings;
    std::unique_ptr<DailyReportController> m_report;

    std::optional<QDateTime> m_lastExtensionReloadAt;
    std::optional<QString> m_extensionReloadError;
};
