#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

class AIService;
class ApiService;
class AppState;
class AudioRecorder;
class CalendarService;
class MicrophoneAccess;
class RecordContext;
enum class HiddenMeetingKind;

// The meeting recording of the central state: the recording pipeline and
// the re-runs of a stored meeting (MeetingRecordingController.cpp), the
// marks on calendar meetings (+Marks.cpp). Main thread only; every
// operation catches its own failures. Made and owned by the AppState, whose
// record context it reads afresh after each wait. Tests reach it through
// MeetingRecordingTesting (State/MeetingRecordingTesting.h).
class MeetingRecordingController : public QObject
{
    Q_OBJECT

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

    Q_PROPERTY(RecordingPhase recordingPhase READ recordingPhase NOTIFY recordingPhaseChanged)
    Q_PROPERTY(double recordingElapsed READ recordingElapsed NOTIFY recordingElapsedChanged)
    Q_PROPERTY(float audioInputLevelDb READ audioInputLevelDb NOTIFY audioInputLevelDbChanged)
    Q_PROPERTY(float audioAverageLevelDb READ audioAverageLevelDb NOTIFY audioAverageLevelDbChanged)

    // Not owned; without an API client the task pushes go to
    // ApiService::shared(), without a calendar the titles come from
    // CalendarService::shared().
    MeetingRecordingController(AppState& state, AIService& ai, ApiService* api, CalendarService* calendar);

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

    // For the state's stop(): ends the subscriptions and a recording still
    // running, which is kept as a record without transcript (too short: removed).
    void stopMeetingRecordingAtShutdown();

Q_SIGNALS:
    // Emitted after each assignment, also of an equal value.
    void recordingPhaseChanged();
    void recordingElapsedChanged();
    void audioInputLevelDbChanged();
    void audioAverageLevelDbChanged();

private:
    friend class MeetingRecordingTesting;
    static AudioRecorder* newAudioRecorder(QObject* parent, std::shared_ptr<MicrophoneAccess> access = {});
    RecordContext* context() const;
    ApiService& backendClient() const;
    CalendarService& calendar() const;
    void setRecordingPhase(const RecordingPhase& phase);
    void cancelRecordingSubscriptions();
    QCoro::Task<std::optional<QString>> resolveMeetingTitle(std::optional<QString> explicitTitle);
    QCoro::Task<int> createActionTasksFromMeeting(QString minutes, QString transcript,
                                                  std::optional<QString> meetingTitle);
    bool meetingWorkRunning() const;
    void suppressMeeting(const QString& id, const std::optional<QString>& title, HiddenMeetingKind kind);
    // From inside a catch block of a pipeline step: the phase `failedText`
    // and the log line "<step> failed: <why>", unless `self` went meanwhile.
    static void recordingStepFailed(const QPointer<MeetingRecordingController>& self, const QString& failedText,
                                    const QString& step);

    AppState& m_state;
    AIService& m_ai;
    ApiService* m_api = nullptr;
    CalendarService* m_calendar = nullptr;
    AudioRecorder* m_audioRecorder = newAudioRecorder(this);
    RecordingPhase m_recordingPhase;
    double m_recordingElapsed = 0;
    float m_audioInputLevelDb = -160;
    float m_audioAverageLevelDb = -160;
    QMetaObject::Connection m_recordingElapsedSub;
    QList<QMetaObject::Connection> m_recordingLevelSubs;
    std::optional<QString> m_pendingMeetingTitle;
    bool m_recordingStarting = false;
};
