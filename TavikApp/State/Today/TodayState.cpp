#include "TodayState.h"

#include "TavikApp/Models/AttendedMeetingModel.h"
#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/EventIntakeController.h"
#include "TavikAppCore/Support/Clock.h"

#include <QLocale>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

bool shownClass(const RecordClass* cls)
{
    static const QList<const RecordClass*> shown{
        &ActivitySessionModel::description(),  &TaskModel::description(),
        &ChatConversationModel::description(), &GoogleDocActivityModel::description(),
        &JiraIssueModel::description(),        &EmailMessageModel::description(),
        &WorkPunchModel::description(),        &HiddenMeetingModel::description(),
        &AttendedMeetingModel::description(),  &MeetingRecordingModel::description(),
    };
    return shown.contains(cls);
}

// The classes `meetings` is read from: the stored web events and the hidden marks.
bool meetingClass(const RecordClass* cls)
{
    return cls == &WebCalendarEventModel::description() || cls == &HiddenMeetingModel::description();
}

} // namespace

TodayState::TodayState(AppState& state, RecordContext& context, CalendarService* calendar, ApiService* api,
                       QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_context(context)
    , m_calendar(calendar)
    , m_api(api)
{
    m_rebuildTimer.setSingleShot(true);
    m_rebuildTimer.setInterval(0);
    connect(&m_rebuildTimer, &QTimer::timeout, this, &TodayState::rebuild);
    connect(&m_context, &RecordContext::changed, this, &TodayState::onStoreChanged);
    connect(&m_state.intake(), &EventIntakeController::activeTaskIdChanged, this, &TodayState::markStale);
    connect(&m_state.intake(), &EventIntakeController::activeTaskStartedAtChanged, this, &TodayState::markStale);
    connect(&m_state.intake(), &EventIntakeController::activeTaskPriorSecondsTodayChanged, this,
            &TodayState::markStale);
    connect(this->calendar(), &CalendarService::changed, this, &TodayState::markStale);
    rebuild();
}

TodayState::~TodayState() = default;

void TodayState::onStoreChanged(const StoreChange& change)
{
    if (meetingClass(change.recordClass)) {
        m_meetingsStale = true;
        markStale();
    } else if (shownClass(change.recordClass)) {
        markStale();
    }
}

void TodayState::markStale()
{
    if (!m_rebuildTimer.isActive())
        m_rebuildTimer.start();
}

void TodayState::flush()
{
    if (m_rebuildTimer.isActive()) {
        m_rebuildTimer.stop();
        rebuild();
    }
}

void TodayState::rebuild()
{
    TodayData::ActiveTask active{m_state.intake().activeTaskId(), m_state.intake().activeTaskStartedAt(),
                                 m_state.intake().activeTaskPriorSecondsToday()};
    m_snapshot = TodayData::read(m_context, active, Clock::now());
    m_punches = m_context.fetch<WorkPunchModel>(FetchDescriptor{
        Where::allOf({Where::ge(u"punchInAt"_s, m_snapshot.dayStart), Where::lt(u"punchInAt"_s, m_snapshot.dayEnd)}),
        {}});
    m_attended = m_context.fetch<AttendedMeetingModel>();
    m_recordings = m_context.fetch<MeetingRecordingModel>();
    ++m_rebuilds;
    Q_EMIT snapshotChanged();
    // A captured event or a hidden mark shows, and counts, without a refresh.
    if (std::exchange(m_meetingsStale, false))
        refreshMeetings();
}

QString TodayState::heroGreeting(const QDateTime& now)
{
    const int hour = now.toLocalTime().time().hour();
    if (hour >= 5 && hour < 10)
        return u"좋은 아침이에요"_s;
    if (hour >= 10 && hour < 12)
        return u"오전 흐름을 정리해볼게요"_s;
    if (hour >= 12 && hour < 14)
        return u"점심 이후 다시 맞춰볼게요"_s;
    if (hour >= 14 && hour < 18)
        return u"좋은 오후예요"_s;
    if (hour >= 18 && hour < 22)
        return u"오늘 마무리를 준비해볼게요"_s;
    return u"늦은 시간까지 함께 정리할게요"_s;
}

QString TodayState::heroSubtitle()
{
    return u"Chrome 활동, 회의, 채팅에서 받은 할 일을 가지런히 모아두었어요."_s;
}

std::shared_ptr<TaskModel> TodayState::activeTask() const
{
    const auto id = m_snapshot.active.id;
    if (!id)
        return nullptr;
    return m_context.fetchFirst<TaskModel>(Where::eq(u"id"_s, QVariant::fromValue(*id)));
}

std::optional<double> TodayState::activeElapsedSeconds(const TodayData& snapshot)
{
    // The same rule as the done list's seconds of the running task: the run
    // counts from today's start, never negative, so the two figures agree.
    const auto& active = snapshot.active;
    if (!active.id || !active.startedAt)
        return std::nullopt;
    const QDateTime from = std::max(*active.startedAt, snapshot.dayStart);
    const double running = std::max(0.0, from.msecsTo(snapshot.now) / 1000.0);
    const double prior = *active.startedAt >= snapshot.dayStart ? active.priorSecondsToday : 0;
    return prior + running;
}

double TodayState::unlinkedSecondsToday() const
{
    return std::max(0.0, m_snapshot.totalActiveSecondsToday - m_snapshot.totalLinkedSecondsToday);
}

std::shared_ptr<WorkPunchModel> TodayState::todayOpenPunch() const
{
    // Of several open punches, the one punchOut() closes: latest punch-in,
    // then the newest row.
    std::shared_ptr<WorkPunchModel> best;
    for (const auto& p : m_punches) {
        if (p->punchOutAt())
            continue;
        if (!best || p->punchInAt() > best->punchInAt()
            || (p->punchInAt() == best->punchInAt() && p->persistentId() > best->persistentId()))
            best = p;
    }
    return best;
}

QList<std::shared_ptr<WorkPunchModel>> TodayState::todayCompletedPunches() const
{
    QList<std::shared_ptr<WorkPunchModel>> out;
    for (const auto& p : m_punches)
        if (p->punchOutAt())
            out.append(p);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a->punchInAt() != b->punchInAt())
            return a->punchInAt() < b->punchInAt();
        return a->persistentId() < b->persistentId();
    });
    return out;
}

QString TodayState::formatPunch(const QDateTime& at) const
{
    const QDate base = m_snapshot.dayStart.toLocalTime().date();
    const QDateTime local = at.toLocalTime();
    if (local.date() > base)
        return u"익일 "_s + local.toString(u"HH"_s) + u"시"_s;
    return local.toString(u"HH:mm"_s);
}

QString TodayState::punchStatusLine() const
{
    const auto& first = m_snapshot.firstAccessAt;
    if (!first)
        return u"오늘 아직 출근 도장 안 찍었습니다"_s;
    QString leaving =
        todayOpenPunch() ? u"퇴근 근무 중"_s : u"퇴근 "_s + formatPunch(m_snapshot.lastAccessAt.value_or(*first));
    return u"출근 "_s + formatPunch(*first) + u" \u22C5 "_s + leaving;
}

QString TodayState::completedPunchLine() const
{
    QStringList parts;
    for (const auto& p : todayCompletedPunches())
        parts.append(p->punchInAt().toLocalTime().toString(u"HH:mm"_s) + u"\u2192"_s
                     + p->punchOutAt()->toLocalTime().toString(u"HH:mm"_s));
    return parts.join(u" \u00B7 "_s);
}

void TodayState::openTaskDetail(const QUuid& task)
{
    if (m_detailTaskId == task)
        return;
    m_detailTaskId = task;
    Q_EMIT detailTaskIdChanged();
}

void TodayState::closeTaskDetail()
{
    if (!m_detailTaskId)
        return;
    m_detailTaskId.reset();
    Q_EMIT detailTaskIdChanged();
}

std::shared_ptr<TaskModel> TodayState::detailTask() const
{
    if (!m_detailTaskId)
        return nullptr;
    return m_context.fetchFirst<TaskModel>(Where::eq(u"id"_s, QVariant::fromValue(*m_detailTaskId)));
}

QList<std::shared_ptr<ActivitySessionModel>> TodayState::sessionsOf(const QUuid& task) const
{
    return m_context.fetch<ActivitySessionModel>(
        FetchDescriptor{Where::eq(u"taskId"_s, QVariant::fromValue(task)), {}});
}

void TodayState::setShowManualAdd(bool shown)
{
    if (m_showManualAdd == shown)
        return;
    m_showManualAdd = shown;
    Q_EMIT showManualAddChanged();
}

ApiService& TodayState::api() const
{
    return m_api ? *m_api : ApiService::shared();
}

CalendarService* TodayState::calendar() const
{
    return m_calendar ? m_calendar.data() : &CalendarService::shared();
}

void TodayState::appear()
{
    calendar()->refreshAuthorizationStatus();
    refreshMeetings();
}

QCoro::Task<void> TodayState::refreshMeetings()
{
    const quint64 generation = ++m_meetingsGeneration;
    QPointer<TodayState> self(this);
    QPointer<CalendarService> reader(calendar());
    QList<Meeting> found = co_await reader->todaysEvents(&m_context);
    if (!self || generation != m_meetingsGeneration)
        co_return;
    m_meetings = CalendarService::withoutHidden(found, m_context);
    Q_EMIT meetingsChanged();
}

QSet<QString> TodayState::attendedIds() const
{
    QSet<QString> ids;
    for (const auto& mark : m_attended)
        ids.insert(mark->meetingId());
    return ids;
}

bool TodayState::hasRecording(const Meeting& meeting) const
{
    return std::any_of(m_recordings.cbegin(), m_recordings.cend(), [&](const auto& r) {
        return r->calendarMeetingTitle().value_or(QString()) == meeting.title && r->startedAt() < meeting.end
            && r->endedAt() > meeting.start;
    });
}

bool TodayState::isAttended(const Meeting& meeting) const
{
    return hasRecording(meeting) || attendedIds().contains(meeting.id);
}

double TodayState::attendedMeetingSeconds() const
{
    double seconds = 0;
    for (const Meeting& m : m_meetings)
        if (isAttended(m))
            seconds += std::max<qint64>(0, m.start.secsTo(m.end));
    return seconds;
}

int TodayState::attendedMeetingCount() const
{
    return int(std::count_if(m_meetings.cbegin(), m_meetings.cend(), [&](const Meeting& m) { return isAttended(m); }));
}
