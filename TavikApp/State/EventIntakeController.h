#pragma once

#include "TavikAppCore/Models/Settings.h"
#include "TavikAppCore/Services/ActiveTaskController.h"
#include "TavikAppCore/Services/ActivityTrackerLogic.h"
#include "TavikAppCore/Models/Task.h"
#include "TavikApp/State/IntakeLimits.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

class AppState;
class ActivitySessionModel;
class ApiService;
class JournalDrainer;
class QTimer;
class RecordContext;
class ScheduledJob;
class SocketServer;
class WorkPunchModel;

// The event intake of the central state and what the user's day is clocked
// by: the browser-event intake with its journal and socket lines and the
// pending suggestions (EventIntakeController+Intake.cpp), the active task and
// its focus sessions (+ActiveTask.cpp), the work punches (+Punches.cpp) and
// the extension's reload command (+ExtensionReload.cpp). Main thread; without
// a record context of the state each does nothing. Made and owned by the
// AppState, whose start() and stop() call the steps marked for them.
class EventIntakeController : public QObject
{
    Q_OBJECT

public:
    // Not owned; without an API client the pushes go to ApiService::shared().
    EventIntakeController(AppState& state, ApiService* api, IntakeLimits limits = {});
    ~EventIntakeController() override;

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
    // Built with the default tracking settings; follows the state's.
    const ActivityTrackerLogic& tracker() const { return m_tracker; }
    // The latest event time, moved only by more than 1 s.
    std::optional<QDateTime> lastEventAt() const { return m_lastEventAt; }
    // True from the first decoded event on.
    bool hostConnected() const { return m_hostConnected; }
    // The latest maxPendingSuggestions, oldest first.
    const QList<PendingSuggestion>& pendingSuggestions() const { return m_pendingSuggestions; }
    static constexpr qsizetype maxPendingSuggestions = 1000;
    // The journal's lines, then those handed in, then the socket's are taken
    // a slice at a time (IntakeLimits), its one save included, so a full
    // journal or a flood never holds the main loop up. The socket's wait in
    // its bounded queue (SocketServer::Limits), which stops reading its
    // clients while full.
    const IntakeLimits& limits() const { return m_limits; }
    // Lines handed in and lines in the socket's queue; the journal's are not counted.
    qsizetype queuedEventLines() const;
    // A journal file is being read; it goes once what its lines made is
    // stored, the page they left open too.
    bool isDrainingJournal() const;

    // One browser-event line, handled at once and saved: decoded, tracked,
    // linked, split, stored, pushed and captured.
    void handleEventData(const QByteArray& line);
    // Queues a line as if it came from the socket (`fromJournal` false) or
    // the journal, for direct callers. Journal events happened while nobody
    // listened: they register no user input and are never linked to the
    // active task.
    void receiveEventLine(QByteArray line, bool fromJournal);

    // Steps of the state's attach(), settings, start() and stop().
    // The linker's open tasks are read again once tasks change in `context`.
    void watchTasks(RecordContext& context);
    // The tracker takes the state's settings; switching tracking off ends
    // the open tab without storing it.
    void applySettings(const AppSettings& previous);
    // Sets the journal aside and reads it from the next turn on, ahead of
    // every socket line; nothing when there is none. Then looks for a
    // journal again every journalWatchInterval ("EventIntakeController.journalWatch")
    // while the program runs: the hosts journal what they could not hand
    // over, and it is taken the same way, ahead of the socket's lines.
    void beginJournalDrain(const QString& journalPath);
    static constexpr std::chrono::seconds journalWatchInterval{2};
    // The state's socket server (not owned), whose lines follow the others.
    void takeLinesFrom(SocketServer* socket);
    // A slice on the next turn, unless one is due already.
    void scheduleIntake();
    // The lines held in memory now (handed in, the socket's queue) are
    // taken at once, in slices with their saves, behind the rest of a
    // journal file being read; the open page stays open. Lines that come
    // meanwhile wait for the slices of the event loop.
    void takeHeldLines();
    // Takes every line still queued, the rest of the journal file being
    // read included, and stores the tracker's open session, without a save;
    // true when that journal file ended.
    bool takeRemainingLines();
    // After the stop's save (`saved` when it held): the journal files whose
    // lines are all stored go; the next file waits for the next start, and
    // so do they all when it failed (what the save left is kept with the
    // context's other unsaved records). The page open at the stop goes to
    // the file aside, for a report journaled meanwhile to end it earlier.
    void releaseJournalAtStop(bool saved, bool journalEnded);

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
    void lastEventAtChanged();
    void hostConnectedChanged();
    void pendingSuggestionsChanged();
    void activeTaskIdChanged();
    void activeTaskStartedAtChanged();
    void activeTaskPriorSecondsTodayChanged();
    void extensionReloadChanged();

private:
    // What one slice (or the stop) did, for its summary line.
    struct IntakeTally
    {
        qsizetype lines = 0;
        qsizetype events = 0;
        qsizetype sessions = 0;
        // Older than what the tracker has taken, within the time it tracked.
        qsizetype late = 0;
        // Stamped ahead of the program's clock, counted from when they came.
        qsizetype ahead = 0;
    };
    // `waiting`: the journal waits for lines the socket is still reading,
    // which its ready call brings.
    enum class NextLine { line, journalEnded, none, waiting };
    // Where a line comes from, which says what it may do: a file's lines
    // stay in it until they are stored; only the socket's and those handed
    // in register user input.
    enum class LineFrom { socket, handedIn, handedInJournal, file };
    static bool isFromFile(LineFrom from) { return from == LineFrom::file; }
    // The page a stop ended at its time: a report of an earlier time, read
    // at the next start, ends it where the browser did instead.
    struct StopEnd
    {
        QDateTime at;
        ActivityTrackerLogic::PendingTab page;
    };
    // One slice; the lines it took.
    qsizetype processQueuedEventLines();
    NextLine takeEventLine(QByteArray* line, LineFrom* from);
    // A line handed in or of the socket's queue.
    bool takeHeldLine(QByteArray* line, LineFrom* from);
    void watchJournal();
    // The journal file open now has ended: saved, it goes (or is held for
    // the page it left open), and the next file is opened; otherwise it
    // waits for a save that holds.
    void finishJournalFile();
    // After a save: a journal file held for a page that has closed goes.
    void releaseJournal();
    std::optional<QDateTime> openPageStart() const;
    // Everything of one line but the save.
    void intakeLine(const QByteArray& line, LineFrom from, IntakeTally& tally);
    // The tracker takes no line older than one it has taken. A live one
    // (the hosts' lines cross on their way) counts from the tracked time;
    // of a file's, what came before the first live line is tracked apart,
    // up to that line, and the rest is left out.
    QList<ActivitySession> trackInOrder(BrowserEvent& event, const BrowserEvent::Origin& origin, LineFrom from,
                                        IntakeTally& tally);
    // The program's clock (EventIntakeController+Time.cpp): a report
    // stamped ahead of it counts from now; a clock set back ends the open
    // page where it was last seen and tracking goes on from the new time.
    // True when that stored a session.
    bool followClock(IntakeTally& tally);
    void clockSetBack(const QDateTime& now, IntakeTally& tally);
    // A clock that goes back by less is taken as the same time.
    static constexpr qint64 clockSetBackMs = 1000;
    // The open page ends at `at`, and the same page opens at `reopenAt`.
    void endOpenPage(const QDateTime& at, const QDateTime& reopenAt, IntakeTally& tally);
    // The sessions the event ends. A host's last line ends only a page (or
    // the focus) that came through that host: another profile's page goes on.
    QList<ActivitySession> track(const BrowserEvent& event, const BrowserEvent::Origin& origin);
    // Another host's window, with the focus now, shows another page than
    // the open one, which that host did not open.
    bool takesTheFocus(const BrowserEvent& event, const BrowserEvent::Origin& origin) const;
    // Of a report that came late, what lies before the live lines and after
    // what the tracker had by then.
    QList<ActivitySession> clippedToEarlier(QList<ActivitySession> sessions) const;
    void flushEarlier(IntakeTally& tally);
    // The kept stop's end, once a report of its time or later comes, or the
    // files of the start are read.
    void applyStopEnd(IntakeTally& tally);
    // The stored session that a kept stop ended, cut back to `session`'s end.
    bool shortenStoppedSession(const ActivitySession& session);
    static void logIntake(const IntakeTally& tally);
    static bool shouldRegisterUserInput(BrowserEventType type);
    // True when it stored the session. `mayBeStored`: a run before this
    // one may have stored it already.
    bool handleEmittedSession(const ActivitySession& session, LineFrom from, bool mayBeStored = false);
    // What the next start reads first: the page the stop ended and the stop.
    static QByteArray stopLines(const ActivityTrackerLogic::PendingTab& page, const QString& host,
                                const QDateTime& stoppedAt);
    void keepForNextStart();
    bool storedAlready(const ActivitySession& session);
    const QList<VQTask>& loadIncompleteTasks();
    // Inserts the session's work-day parts and pushes them; the caller saves.
    bool persistSession(const ActivitySession& session);
    void capturePayload(const BrowserEvent& event);

    void publishActiveTask(const QUuid& taskId, const QDateTime& startedAt);
    void clearActiveTask();
    std::shared_ptr<ActivitySessionModel> storeFocusSession(const QString& title, const QDateTime& end);

    std::shared_ptr<WorkPunchModel> latestOpenPunch();
    void consumePendingExtensionReload();

    ApiService& backendClient() const;
    RecordContext* recordContext() const;

    AppState& m_state;
    ApiService* m_api = nullptr;
    const IntakeLimits m_limits;

    ActivityTrackerLogic m_tracker;
    SocketServer* m_socket = nullptr;
    std::optional<QDateTime> m_lastEventAt;
    bool m_hostConnected = false;
    QList<PendingSuggestion> m_pendingSuggestions;
    std::deque<std::pair<QByteArray, bool>> m_intakeQueue;
    QTimer* m_intakeTimer = nullptr;
    std::unique_ptr<JournalDrainer> m_journal;
    QPointer<ScheduledJob> m_journalWatch;
    // The host runs whose lines opened the open page and last gave the browser the focus.
    QString m_pageHost;
    QString m_focusHost;
    // The page that a journal file read again left open, until it closes.
    std::optional<QDateTime> m_resumedOpenPage;
    // When this run began to listen: a file's report of an earlier time
    // happened while nobody did.
    std::optional<QDateTime> m_runStart;
    // Lines handed in before a journal was taken, which go ahead of it (the
    // socket's own go ahead by its mark).
    qsizetype m_heldAhead = 0;
    // The file read to its end waits for a save that holds before it goes.
    bool m_fileEnded = false;
    // The last slice stopped for lines the socket is still reading ahead of a journal.
    bool m_waitingForSocket = false;
    // The latest time the program's clock gave, and the monotonic time since.
    std::optional<QDateTime> m_clockSeen;
    QElapsedTimer m_sinceClockSeen;
    // The latest report the tracker took; the first live one, and the
    // latest before it.
    std::optional<QDateTime> m_latestTaken;
    std::optional<QDateTime> m_liveSince;
    std::optional<QDateTime> m_coveredBeforeLive;
    // What came before the live lines but was read after them.
    ActivityTrackerLogic m_earlier;
    std::optional<StopEnd> m_stopEnd;
    // The page the stop ended and the stop (stopLines), for the file aside.
    QByteArray m_keptAtStop;
    // What saving a session has cost lately, for the length of a slice.
    double m_saveMsPerSession = 0.03;
    // The open tasks as the linker sees them, until a commit touches tasks.
    std::optional<QList<VQTask>> m_openTasks;

    ActiveTaskController m_activeTask;
    QPointer<ScheduledJob> m_unlinkTimer;
    std::optional<QUuid> m_activeTaskId;
    std::optional<QDateTime> m_activeTaskStartedAt;
    double m_activeTaskPriorSecondsToday = 0;

    std::optional<QDateTime> m_lastExtensionReloadAt;
    std::optional<QString> m_extensionReloadError;
};
