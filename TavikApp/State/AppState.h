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

// Meeting recording (AppState+Meetings.cpp, AppState+MeetingMarks.cpp)
#include <QCoro/QCoroTask>
class AIService;
class ApiService;
class AudioRecorder;
class CalendarService;
class MicrophoneAccess;
enum class HiddenMeetingKind;
// end of meeting recording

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

    // ---- Meeting recording: the recording pipeline, the re-runs of a stored
    // meeting and the calendar meeting marks (AppState+Meetings.cpp,
    // AppState+MeetingMarks.cpp). Main thread only; every operation catches
    // its own failures.
public:
    struct RecordingPhase
    {
        enum class Case { idle, recording, transcribing, summarizing, done, failed };
        Case kind = Case::idle;
        QUuid recordId; // done: the meeting record
        QString text;   // failed: the Korean text for the user

        static RecordingPhase idle() { return {}; }
        static RecordingPhase recording() { return {Case::recording, {}, {}}; }
        static RecordingPhase transcribing() { return {Case::transcribing, {}, {}}; }
        static RecordingPhase summarizing() { return {Case::summarizing, {}, {}}; }
        static RecordingPhase done(const QUuid& id) { return {Case::done, id, {}}; }
        static RecordingPhase failed(const QString& text) { return {Case::failed, {}, text}; }
        bool operator==(const RecordingPhase&) const = default;
    };

    struct ActionItemsOutcome
    {
        int created = 0;
        std::optional<QString> error;
        bool operator==(const ActionItemsOutcome&) const = default;
    };

    // Where the meeting work goes; an absent member takes the program's own
    // (an AI client of the central state, ApiService::shared(),
    // CalendarService::shared()). Tests set their own before the first use.
    struct MeetingServices
    {
        AIService* ai = nullptr;
        ApiService* api = nullptr;
        CalendarService* calendar = nullptr;
    };
    void setMeetingServices(const MeetingServices& services) { m_meetingServices = services; }

    Q_PROPERTY(RecordingPhase recordingPhase READ recordingPhase NOTIFY recordingPhaseChanged)
    Q_PROPERTY(double recordingElapsed READ recordingElapsed NOTIFY recordingElapsedChanged)
    Q_PROPERTY(float audioInputLevelDb READ audioInputLevelDb NOTIFY audioInputLevelDbChanged)
    Q_PROPERTY(float audioAverageLevelDb READ audioAverageLevelDb NOTIFY audioAverageLevelDbChanged)

    RecordingPhase recordingPhase() const { return m_recordingPhase; }
    double recordingElapsed() const { return m_recordingElapsed; }
    float audioInputLevelDb() const { return m_audioInputLevelDb; }
    float audioAverageLevelDb() const { return m_audioAverageLevelDb; }
    // The title resolved by the last start; cleared by resetRecordingPhase().
    std::optional<QString> pendingMeetingTitle() const { return m_pendingMeetingTitle; }

    // Starts only from idle, done or failed, and not during another start.
    QCoro::Task<> startMeetingRecording(std::optional<QString> explicitTitle);
    // Does nothing while transcribing or summarizing.
    QCoro::Task<> stopMeetingRecording();
    void resetRecordingPhase();

    // Both do nothing while a recording starts or runs, or while
    // transcribing or summarizing.
    QCoro::Task<> retranscribe(QUuid recordingId);
    QCoro::Task<> regenerateMinutes(QUuid recordingId);
    QCoro::Task<ActionItemsOutcome> extractActionItems(QUuid recordingId);

    void hideMeeting(const QString& id, const std::optional<QString>& title);
    void deleteMeeting(const QString& id, const std::optional<QString>& title);
    void unhideMeeting(const QString& id);
    void markAttended(const QString& id, const std::optional<QString>& title, const std::optional<QDateTime>& start,
                      const std::optional<QDateTime>& end);
    void unmarkAttended(const QString& id);

    // For stop(): ends the subscriptions and a recording still running,
    // which is kept as a record without transcript (too short: removed).
    void stopMeetingRecordingAtShutdown();

    struct MeetingTesting
    {
        // A new recorder over `access`; only while nothing records.
        static void useMicrophoneAccess(AppState& state, std::shared_ptr<MicrophoneAccess> access);
    };

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void recordingPhaseChanged();
    void recordingElapsedChanged();
    void audioInputLevelDbChanged();
    void audioAverageLevelDbChanged();

private:
    static AudioRecorder* newAudioRecorder(QObject* parent, std::shared_ptr<MicrophoneAccess> access = {});
    void setRecordingPhase(const RecordingPhase& phase);
    void cancelRecordingSubscriptions();
    QCoro::Task<std::optional<QString>> resolveMeetingTitle(std::optional<QString> explicitTitle);
    QCoro::Task<int> createActionTasksFromMeeting(QString minutes, QString transcript,
                                                  std::optional<QString> meetingTitle);
    bool meetingWorkRunning() const;
    AIService& meetingAI();
    ApiService& meetingApi() const;
    CalendarService& meetingCalendar() const;
    void suppressMeeting(const QString& id, const std::optional<QString>& title, HiddenMeetingKind kind);

    AudioRecorder* m_audioRecorder = newAudioRecorder(this);
    RecordingPhase m_recordingPhase;
    double m_recordingElapsed = 0;
    float m_audioInputLevelDb = -160;
    float m_audioAverageLevelDb = -160;
    QMetaObject::Connection m_recordingElapsedSub;
    QList<QMetaObject::Connection> m_recordingLevelSubs;
    std::optional<QString> m_pendingMeetingTitle;
    bool m_recordingStarting = false;
    MeetingServices m_meetingServices;
    AIService* m_ownMeetingAI = nullptr;
    // ---- end of meeting recording
};
