// The daily report of the central state: one run through the AI, the
// automatic run of the chosen weekdays, and the texts the screens show.
#include "DailyReportController.h"
#include "AppState.h"
#include "AIAutomationController.h"
#include "AppStateAIGuards.h"
#include "CaptureController.h"
#include "DailyReportGathering.h"
#include "HourMinute.h"

#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/Store/StoreReader.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/Scheduler.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <QHash>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

const QString DailyReportController::reportNoKeyText = u"Gemini API 키가 설정돼 있지 않습니다."_s;
const QString DailyReportController::reportNothingText = u"오늘 기록된 작업/회의가 없습니다."_s;
const QString DailyReportController::reportFailedText = u"요약을 생성하지 못했습니다. 잠시 후 다시 시도해 주세요."_s;

namespace {

constexpr qint64 autoReportWindowSeconds = 90 * 60;
constexpr qint64 autoReportRetrySeconds = 10 * 60;
constexpr std::pair<int, int> defaultAutoReportTime{17, 30};

} // namespace

DailyReportController::DailyReportController(AppState& state, AIService& ai, CalendarService* calendar)
    : m_state(state)
    , m_ai(ai)
    , m_calendar(calendar)
{
}

CalendarService& DailyReportController::calendar() const
{
    return m_calendar ? *m_calendar : CalendarService::shared();
}

void DailyReportController::finishReport(const QString& text, bool isReport)
{
    if (isReport) {
        m_holdsReport = true;
        m_lastSummaryMarkdown = text;
        Q_EMIT lastSummaryMarkdownChanged();
        if (m_lastSummaryFailure) {
            m_lastSummaryFailure.reset();
            Q_EMIT lastSummaryFailureChanged();
        }
    } else if (m_holdsReport) {
        // A good report held only here would be lost: it stays, the failure beside it.
        m_lastSummaryFailure = text;
        Q_EMIT lastSummaryFailureChanged();
    } else {
        m_lastSummaryMarkdown = text;
        Q_EMIT lastSummaryMarkdownChanged();
    }
}

QCoro::Task<DailyReportController::ReportOutcome> DailyReportController::generateDailySummary()
{
    if (!m_state.recordContext())
        co_return ReportOutcome::noContext;
    if (!AIService::isAvailable()) {
        finishReport(reportNoKeyText, false);
        co_return ReportOutcome::noKey;
    }
    const QPointer<DailyReportController> self(this);
    AIJobGuard busy(&m_state.automation());

    const QDateTime now = Clock::now();
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const WorkDay::Window window = WorkDay::window();
    const QDateTime start = WorkDay::start(now, window, zone);
    const QDateTime end = WorkDay::end(now, window, zone);

    // The calendar's own store is read off the main thread; the record
    // store is read afterwards in one piece.
    CalendarService& calendar = this->calendar();
    calendar.refreshAuthorizationStatus();
    const QList<Meeting> meetings = co_await calendar.events(start, end, m_state.recordContext());
    if (!self || !m_state.recordContext())
        co_return ReportOutcome::noContext;

    // A day of evidence is read on a worker over a second connection, so the
    // window keeps turning; unsaved changes of the context (or a store in
    // memory, which no second connection reaches) are read here instead.
    std::optional<DailyReportInputs> read;
    if (!m_state.recordContext()->hasChanges()) {
        std::function<DailyReportInputs(RecordContext&)> gatherDay = [start, end, meetings, now](RecordContext& c) {
            return DailyReport::gather(c, start, end, meetings, now);
        };
        read = co_await StoreReader::read<DailyReportInputs>(m_state.recordContext()->store(), std::move(gatherDay));
        if (!self || !m_state.recordContext())
            co_return ReportOutcome::noContext;
    }
    DailyReportInputs in =
        read ? std::move(*read) : DailyReport::gather(*m_state.recordContext(), start, end, meetings, now);
    QString reportTemplate =
        ReportTemplateDefaults::normalized(m_state.currentSettingsModel(*m_state.recordContext())->reportTemplate());
    if (in.isEmpty()) {
        finishReport(reportNothingText, false);
        co_return ReportOutcome::nothingToReport;
    }

    const QPointer<AIService> ai(&m_ai);
    QString text;
    std::optional<QString> failure;
    try {
        text = co_await ai->generateDailySummary(
            std::move(in.tasks), std::move(in.meetings), std::move(in.emails), std::move(in.jiraComments),
            std::move(in.docs), std::move(in.domainHints), in.untrackedSeconds, std::move(reportTemplate));
    } catch (const AIService::Failure& e) {
        failure = e.description();
    }
    if (!self)
        co_return ReportOutcome::failed;
    if (failure) {
        finishReport(reportFailedText, false);
        VQLog::write(u"daily summary failed: "_s + *failure);
        co_return ReportOutcome::failed;
    }
    finishReport(text, true);
    // The report holds mail and chat text: only its length is logged.
    VQLog::write(u"daily summary generated: "_s + QString::number(Graphemes::count(text)) + u" chars"_s);
    co_return ReportOutcome::report;
}

QSet<int> DailyReportController::autoReportWeekdays(const QString& days)
{
    static const QHash<QString, int> numbers{{u"Sun"_s, 1}, {u"Mon"_s, 2}, {u"Tue"_s, 3}, {u"Wed"_s, 4},
                                             {u"Thu"_s, 5}, {u"Fri"_s, 6}, {u"Sat"_s, 7}};
    QSet<int> out;
    for (const QString& piece : days.split(u',', Qt::SkipEmptyParts)) {
        if (const auto it = numbers.constFind(piece.trimmed()); it != numbers.cend())
            out.insert(it.value());
    }
    return out.isEmpty() ? QSet<int>{2, 3, 4, 5, 6} : out;
}

void DailyReportController::checkAndFireAutoReport()
{
    RecordContext* const context = m_state.recordContext();
    if (!context)
        return;
    const std::shared_ptr<SettingsModel> settings = m_state.currentSettingsModel(*context);
    if (!settings->autoReportEnabled())
        return;
    const QDateTime now = Clock::now();
    // The calendar day of the system's zone, midnight to midnight.
    const QTimeZone zone = WorkDay::usableZone(QTimeZone::systemTimeZone());
    const QDate today = now.toTimeZone(zone).date();
    const int weekday = today.dayOfWeek() % 7 + 1;
    if (!autoReportWeekdays(settings->autoReportDays()).contains(weekday))
        return;
    const QString timeText = settings->autoReportTime();
    const auto [hour, minute] = parseHourMinute(timeText).value_or(defaultAutoReportTime);
    const QDateTime scheduled(today, QTime(hour, minute), zone);
    if (!scheduled.isValid())
        return;
    if (!(scheduled <= now && now < scheduled.addSecs(autoReportWindowSeconds)))
        return;
    const QDateTime dayStart = today.startOfDay(zone).toUTC();
    if (m_lastAutoReportFiredFor && m_lastAutoReportFiredFor->toTimeZone(zone).date() == today)
        return;
    // A day given back after a failed request is tried again, but not at once.
    if (m_lastAutoReportAttemptAt && now < m_lastAutoReportAttemptAt->addSecs(autoReportRetrySeconds))
        return;
    m_lastAutoReportFiredFor = dayStart;
    m_lastAutoReportAttemptAt = now;
    VQLog::write(u"auto daily report firing for weekday="_s + QString::number(weekday) + u" time="_s + timeText);
    runAutoReport(QPointer<DailyReportController>(this), dayStart);
}

QCoro::Task<void> DailyReportController::runAutoReport(QPointer<DailyReportController> self, QDateTime dayStart)
{
    const ReportOutcome outcome = co_await self->generateDailySummary();
    if (!self)
        co_return;
    if (outcome == ReportOutcome::report) {
        self->m_lastAutoReportAt = Clock::now();
        Q_EMIT self->lastAutoReportAtChanged();
    } else if (outcome == ReportOutcome::failed && self->m_lastAutoReportFiredFor == dayStart) {
        // An outage at the set time must not cost the day's report.
        self->m_lastAutoReportFiredFor.reset();
    }
}

void DailyReportController::installAutoReportTriggers()
{
    Scheduler& scheduler = Scheduler::instance();
    if (m_autoReportTimer)
        m_autoReportTimer->cancel();
    const QPointer<DailyReportController> self(this);
    m_autoReportTimer = scheduler.repeating(u"AppState.autoReportTimer"_s, 60s, this, [self] {
        if (!self)
            return;
        self->checkAndFireAutoReport();
        self->m_state.captures().checkMemoTargets();
    });
    scheduler.singleShot(u"AppState.autoReportNow"_s, 0ms, this, [self] {
        if (self)
            self->checkAndFireAutoReport();
    });
}

void DailyReportController::stopAutoReportTimer()
{
    if (m_autoReportTimer)
        m_autoReportTimer->cancel();
    m_autoReportTimer = nullptr;
}
