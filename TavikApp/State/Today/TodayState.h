#pragma once

#include "TavikApp/Models/AttendedMeetingModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/WorkPunchModel.h"
#include "TavikApp/Services/Calendar/Meeting.h"
#include "TavikApp/State/Today/TodayData.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>

class ApiService;
class AppState;
class CalendarService;
class RecordContext;
struct StoreChange;

// The Today dashboard's state: its view state and the day's current snapshot.
// Every change of a shown record class, of the active task or of the calendar
// reader's access state marks the snapshot stale; all changes of one
// event-loop turn rebuild it once. A change of the stored web calendar
// events or of the hidden marks also refreshes the meetings after that
// rebuild.
class TodayState : public QObject
{
    Q_OBJECT

public:
    // Without a calendar reader the shared one; without a backend client
    // ApiService::shared().
    TodayState(AppState& state, RecordContext& context, CalendarService* calendar = nullptr, ApiService* api = nullptr,
               QObject* parent = nullptr);
    ~TodayState() override;

    AppState& appState() const { return m_state; }
    RecordContext& context() const { return m_context; }
    // Where the page's edits of a task are pushed.
    ApiService& api() const;
    const TodayData& snapshot() const { return m_snapshot; }
    // How often the snapshot was built: once at start, once per turn with changes.
    int rebuildCount() const { return m_rebuilds; }
    // Builds the snapshot now when a rebuild is pending.
    void flush();

    // --- View state ---
    bool isCompact = false;
    std::optional<QString> chatGroupStatus;

    // --- Sheets (the page presents them) ---
    // The task whose detail sheet is open; none while it is closed. Rows open
    // it with openTaskDetail(); closing the sheet clears it.
    const std::optional<QUuid>& detailTaskId() const { return m_detailTaskId; }
    void openTaskDetail(const QUuid& task);
    void closeTaskDetail();
    // The stored task of detailTaskId; none once it is deleted.
    std::shared_ptr<TaskModel> detailTask() const;
    // Every session linked to `task`: all days, filtered ones too.
    QList<std::shared_ptr<ActivitySessionModel>> sessionsOf(const QUuid& task) const;
    // The quick-add sheet is shown; the to-do panel's add button sets it,
    // closing the sheet clears it.
    bool showManualAdd() const { return m_showManualAdd; }
    void setShowManualAdd(bool shown);

    // --- Header ---
    static QString heroGreeting(const QDateTime& now);
    static QString heroSubtitle();
    // The active task when it is a stored task; none otherwise.
    std::shared_ptr<TaskModel> activeTask() const;
    // Seconds shown beside the active task, or none without a start time.
    std::optional<double> activeElapsedSeconds() const { return activeElapsedSeconds(m_snapshot); }
    static std::optional<double> activeElapsedSeconds(const TodayData& snapshot);
    // --- Meetings of today ---
    const QList<Meeting>& meetings() const { return m_meetings; }
    // Asks the calendar reader for today's meetings and keeps those not
    // hidden once it answers; an answer overtaken by a later refresh is dropped.
    // Runs on each appearance, from the panel's buttons and after each turn
    // that changed the stored web events or the hidden marks.
    QCoro::Task<void> refreshMeetings();
    // The calendar reader followed: its `authorized` and `lastError` redraw the page.
    CalendarService& calendarReader() const { return *calendar(); }
    // Runs on each appearance of the page: access state, then the meetings.
    void appear();
    QSet<QString> attendedIds() const;
    bool hasRecording(const Meeting& meeting) const;
    bool isAttended(const Meeting& meeting) const;
    double attendedMeetingSeconds() const;
    // Meetings of today marked attended or recorded.
    int attendedMeetingCount() const;
    double unlinkedSecondsToday() const;

    // --- Work punches ---
    std::shared_ptr<WorkPunchModel> todayOpenPunch() const;
    QList<std::shared_ptr<WorkPunchModel>> todayCompletedPunches() const;
    QString formatPunch(const QDateTime& at) const;
    QString punchStatusLine() const;
    // Empty without a completed punch.
    QString completedPunchLine() const;

Q_SIGNALS:
    // After each rebuild of the snapshot.
    void snapshotChanged();
    // After `meetings` was assigned.
    void meetingsChanged();
    void detailTaskIdChanged();
    void showManualAddChanged();

private:
    void onStoreChanged(const StoreChange& change);
    void markStale();
    void rebuild();

    AppState& m_state;
    RecordContext& m_context;
    CalendarService* calendar() const;
    QPointer<CalendarService> m_calendar;
    QPointer<ApiService> m_api;
    TodayData m_snapshot;
    QList<std::shared_ptr<WorkPunchModel>> m_punches; // those begun in the window
    QList<Meeting> m_meetings;
    std::optional<QUuid> m_detailTaskId;
    bool m_showManualAdd = false;
    QList<std::shared_ptr<AttendedMeetingModel>> m_attended;
    QList<std::shared_ptr<MeetingRecordingModel>> m_recordings;
    quint64 m_meetingsGeneration = 0;
    int m_rebuilds = 0;
    bool m_meetingsStale = false; // refreshed after the pending rebuild
    QTimer m_rebuildTimer;
};
