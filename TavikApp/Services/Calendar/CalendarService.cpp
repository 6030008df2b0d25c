#include "CalendarService.h"

#include "EdsCalendarStore.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Models/HiddenMeetingModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Services/WorkWeek.h"

#include <QPointer>
#include <QSet>
#include <algorithm>

Q_LOGGING_CATEGORY(lcCalendar, "tavik.calendar", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace {

const QString kDeniedText =
    u"Calendar 접근이 거부되어 있습니다. 데스크톱 설정에서 허용해주세요."_s;
const QString kWriteOnlyText = u"캘린더 읽기 권한이 없습니다. 필요할 때만 권한 요청 버튼을 눌러주세요."_s;
const QString kWriteOnlyRequestText = u"캘린더 읽기 권한이 없습니다. 데스크톱 설정에서 전체 접근을 허용해주세요."_s;
const QString kUnknownText = u"캘린더 권한 상태를 확인할 수 없습니다."_s;
const QString kRefusedText = u"사용자가 캘린더 접근을 거부했습니다."_s;

// "2026-03-09 21:00:00 +0000"
QString describe(const QDateTime& instant)
{
    return instant.toUTC().toString(u"yyyy-MM-dd HH:mm:ss"_s) + u" +0000"_s;
}

Predicate overlapping(const QDateTime& from, const QDateTime& to)
{
    return Where::allOf({Where::lt(u"startDate"_s, to), Where::gt(u"endDate"_s, from)});
}

// Whole seconds since 1970, the fraction cut toward zero.
qint64 wholeSeconds(const QDateTime& instant)
{
    return instant.toMSecsSinceEpoch() / 1000;
}

// The first meeting of a title, start second and end second stays; then by start, stably.
QList<Meeting> merged(const QList<Meeting>& meetings)
{
    QList<Meeting> out;
    QSet<QString> seen;
    for (const Meeting& m : meetings) {
        const QString key = m.title + u'|' + QString::number(wholeSeconds(m.start)) + u'|'
            + QString::number(wholeSeconds(m.end));
        if (seen.contains(key))
            continue;
        seen.insert(key);
        out.append(m);
    }
    std::stable_sort(out.begin(), out.end(), [](const Meeting& a, const Meeting& b) { return a.start < b.start; });
    return out;
}

} // namespace

CalendarService& CalendarService::shared()
{
    // Made on first use and kept for the process.
    static CalendarService* const instance = new CalendarService(std::make_unique<EdsCalendarStore>());
    return *instance;
}

CalendarService::CalendarService(std::unique_ptr<CalendarStore> store, QObject* parent)
    : QObject(parent), m_store(std::move(store))
{
}

CalendarService::~CalendarService() = default;

void CalendarService::setAuthorized(bool value)
{
    m_authorized = value;
    Q_EMIT changed();
}

void CalendarService::setLastError(std::optional<QString> value)
{
    m_lastError = std::move(value);
    Q_EMIT changed();
}

void CalendarService::refreshAuthorizationStatus()
{
    switch (m_store->authorizationStatus()) {
    case CalendarAuthorizationStatus::notDetermined:
        setAuthorized(false);
        setLastError(std::nullopt);
        break;
    case CalendarAuthorizationStatus::restricted:
    case CalendarAuthorizationStatus::denied:
        setAuthorized(false);
        setLastError(kDeniedText);
        break;
    case CalendarAuthorizationStatus::fullAccess:
        setAuthorized(true);
        setLastError(std::nullopt);
        break;
    case CalendarAuthorizationStatus::writeOnly:
        setAuthorized(false);
        setLastError(kWriteOnlyText);
        break;
    default:
        setAuthorized(false);
        setLastError(kUnknownText);
        break;
    }
}

QCoro::Task<void> CalendarService::requestAccess()
{
    switch (m_store->authorizationStatus()) {
    case CalendarAuthorizationStatus::restricted:
    case CalendarAuthorizationStatus::denied:
        setAuthorized(false);
        setLastError(kDeniedText);
        co_return;
    case CalendarAuthorizationStatus::fullAccess:
        setAuthorized(true);
        setLastError(std::nullopt);
        co_return;
    case CalendarAuthorizationStatus::writeOnly:
        setAuthorized(false);
        setLastError(kWriteOnlyRequestText);
        co_return;
    default:
        break;
    }
    const QPointer<CalendarService> self(this);
    const CalendarAccessAnswer answer = co_await m_store->requestFullAccess();
    if (!self)
        co_return;
    if (answer.error) {
        setAuthorized(false);
        setLastError(answer.error);
    } else if (answer.granted) {
        setAuthorized(true);
    } else {
        setAuthorized(false);
        setLastError(kRefusedText);
    }
}

bool CalendarService::shouldImportCalendar(const CalendarInfo& calendar)
{
    static const QStringList ignoredCalendarKeywords = [] {
        QStringList keywords = {
            u"holiday"_s, u"holidays"_s, u"휴일"_s, u"공휴일"_s, u"대한민국의 휴일"_s, u"birthday"_s, u"birthdays"_s,
            u"생일"_s, u"reminder"_s, u"reminders"_s, u"미리 알림"_s, u"siri"_s, u"제안"_s,
        };
        for (QString& k : keywords)
            k = k.toLower();
        return keywords;
    }();
    const QString text = (calendar.title.trimmed() + u' ' + calendar.sourceTitle.value_or(QString())).toLower();
    for (const QString& keyword : ignoredCalendarKeywords) {
        if (text.contains(keyword))
            return false;
    }
    return calendar.kind != CalendarInfo::Kind::birthday && calendar.kind != CalendarInfo::Kind::subscription;
}

QCoro::Task<QList<CalendarInfo>> CalendarService::targetCalendars()
{
    // Touches nothing of this reader after the wait.
    const QList<CalendarInfo> all = co_await m_store->calendars();
    QList<CalendarInfo> kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept), &CalendarService::shouldImportCalendar);
    VQLog::write(u"calendar importable="_s + QString::number(kept.size()));
    co_return kept;
}

QList<Meeting> CalendarService::withoutHidden(const QList<Meeting>& meetings, RecordContext& context)
{
    QSet<QString> hidden;
    for (const auto& mark : context.fetch<HiddenMeetingModel>())
        hidden.insert(mark->meetingId());
    QList<Meeting> kept;
    for (const Meeting& m : meetings)
        if (!hidden.contains(m.id))
            kept.append(m);
    return kept;
}

QCoro::Task<QList<Meeting>> CalendarService::todaysEvents(RecordContext* context)
{
    const QDateTime now = Clock::now();
    return read(WorkDay::start(now), WorkDay::end(now), context, Window::today);
}

QCoro::Task<QList<Meeting>> CalendarService::events(QDateTime from, QDateTime to, RecordContext* context)
{
    return read(from, to, context, Window::range);
}

QCoro::Task<QList<Meeting>> CalendarService::currentWeekEvents()
{
    const QDateTime now = Clock::now();
    return read(WorkWeek::start(now), WorkWeek::end(now), nullptr, Window::range);
}

QCoro::Task<QList<Meeting>> CalendarService::read(QDateTime from, QDateTime to, RecordContext* context,
                                                  Window window)
{
    const bool wantsRows = context != nullptr;
    // This reader and the context may go while the store is being read.
    const QPointer<CalendarService> self(this);
    const QPointer<RecordContext> rows(context);
    QList<Meeting> meetings;
    if (m_authorized) {
        std::optional<QString> failure;
        try {
            const QList<CalendarInfo> calendars = co_await targetCalendars();
            if (!self)
                co_return {};
            if (!calendars.isEmpty()) {
                const QList<CalendarEvent> found = co_await m_store->events(from, to, calendars);
                if (!self)
                    co_return {};
                if (window == Window::today) {
                    VQLog::write(u"calendar todays events="_s + QString::number(found.size()) + u" range="_s
                                 + describe(from) + u'~' + describe(to) + u" calendars="_s
                                 + QString::number(calendars.size()));
                } else {
                    VQLog::write(u"calendar events="_s + QString::number(found.size()) + u" calendars="_s
                                 + QString::number(calendars.size()));
                }
                for (const CalendarEvent& event : found) {
                    const bool untitled = !event.title || event.title->isEmpty();
                    if (window == Window::today && event.isAllDay && untitled)
                        continue;
                    meetings.append(Meeting::from(event));
                }
            }
        } catch (const CalendarStoreError& e) {
            failure = e.description();
        }
        // The stored rows still come; the screens show why the desktop's calendars did not.
        if (failure) {
            qCWarning(lcCalendar) << "calendar store not read:" << *failure;
            setLastError(failure);
        }
    }
    if (wantsRows) {
        QList<std::shared_ptr<WebCalendarEventModel>> found;
        if (rows) {
            QString error;
            found = rows->fetch<WebCalendarEventModel>(FetchDescriptor{overlapping(from, to)}, &error);
            if (!error.isEmpty())
                found.clear();
        }
        VQLog::write((window == Window::today ? u"calendar web events="_s : u"calendar web events range="_s)
                     + QString::number(found.size()));
        for (const auto& row : std::as_const(found))
            meetings.append(Meeting::fromWeb(*row));
    }
    co_return merged(meetings);
}

bool CalendarService::hasWebCalendarEventsToday(RecordContext* context)
{
    if (!context)
        return false;
    const QDateTime now = Clock::now();
    QString error;
    const qint64 count =
        context->fetchCount(WebCalendarEventModel::description(), overlapping(WorkDay::start(now), WorkDay::end(now)),
                            &error);
    return error.isEmpty() && count > 0;
}
