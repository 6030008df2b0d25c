// The central state's daily report against a fake AI: the outcomes of one
// run and their texts, a good report kept through later failures, and the
// automatic run's schedule on a fake clock and scheduler in Seoul's time.
#include "ai/AiTestSupport.h"
#include "support/FakeClock.h"
#include "support/FakeScheduler.h"
#include "support/LogLines.h"
#include "support/ScriptedCalendarStore.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/AIAutomationController.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/DailyReportController.h"
#include "TavikApp/State/HourMinute.h"
#include "TavikAppCore/Services/WorkDay.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QTimeZone seoul("Asia/Seoul");

// Monday 14 December 2026 (day 14) and the days around it, in Seoul.
QDateTime at(int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second), seoul).toUTC();
}

QStringList reportLines()
{
    QStringList out;
    for (const QString& line : LogLines::messages()) {
        if (line.startsWith(u"daily summary"_s) || line.startsWith(u"auto daily report"_s))
            out.append(line);
    }
    return out;
}

} // namespace

class TestDailyReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void outcomes_data();
    void outcomes();
    void goodReportKept();
    void hourMinute_data();
    void hourMinute();
    void weekdays_data();
    void weekdays();
    void mondaySchedule();
    void launches();
    void scheduleClockCases();
    void failedRunRetries();
    void noKeyCountsAsDone();

private:
    // A state on the store file, its AI on the fake server, its calendar without access.
    std::unique_ptr<AppState> makeState();
    StateServices services() const { return {.ai = m_service.get(), .calendar = m_calendar.get()}; }
    void seedActivity();
    void setSettings(const std::function<void(SettingsModel&)>& change);
    QString answerText(const std::optional<QString>& text) { return text.value_or(u"(absent)"_s); }

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_logBackend;
    std::unique_ptr<TestBackend> m_ai;
    std::unique_ptr<AIService> m_service;
    std::unique_ptr<CalendarService> m_calendar;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<RecordStore> m_store;
};

void TestDailyReport::initTestCase()
{
    m_logBackend = std::make_unique<TestBackend>();
    m_logBackend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_logBackend->baseUrl().toEncoded());
    m_ai = std::make_unique<TestBackend>();
}

void TestDailyReport::init()
{
    m_home = std::make_unique<TempHome>("Asia/Seoul");
    m_clock = std::make_unique<FakeClock>(at(14, 15));
    m_scheduler = std::make_unique<FakeScheduler>(m_clock.get());
    WorkDay::resetConfiguration();
    AiTest::setKey("test-key");
    m_ai->clearRequests();
    m_ai->setDefaultAnswer({.body = AiTest::answer(u"## 오늘 한 일\nAPI 연동, 1시간 👍🏽"_s)});
    m_service = std::make_unique<AIService>(m_ai->originUrl());
    auto calendarStore = std::make_unique<ScriptedCalendarStore>();
    calendarStore->status = CalendarAuthorizationStatus::denied;
    m_calendar = std::make_unique<CalendarService>(std::move(calendarStore));
    m_store = openStore();
    QTRY_VERIFY(!AppLogService::Testing::busy());
    AppLogService::Testing::clear();
}

void TestDailyReport::cleanup()
{
    m_store.reset();
    m_calendar.reset();
    m_service.reset();
    m_scheduler.reset();
    m_clock.reset();
    WorkDay::resetConfiguration();
    m_home.reset();
}

std::unique_ptr<AppState> TestDailyReport::makeState()
{
    auto state = std::make_unique<AppState>(services());
    state->attach(*m_store);
    return state;
}

void TestDailyReport::seedActivity()
{
    RecordContext ctx(*m_store);
    ctx.insert(ActivitySessionModel::make(
        ActivitySession::make(u"Chrome"_s, std::nullopt, u"work.example"_s, u"Plan"_s, at(14, 9), at(14, 10))));
    QVERIFY(ctx.save());
}

void TestDailyReport::setSettings(const std::function<void(SettingsModel&)>& change)
{
    RecordContext ctx(*m_store);
    change(*SettingsModel::loadOrCreate(ctx));
    QVERIFY(ctx.save());
}

void TestDailyReport::outcomes_data()
{
    QTest::addColumn<bool>("attached");
    QTest::addColumn<bool>("key");
    QTest::addColumn<bool>("activity");
    QTest::addColumn<int>("status");
    QTest::addColumn<DailyReportController::ReportOutcome>("outcome");
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("busyChanges");

    const QString report = u"## 오늘 한 일\nAPI 연동, 1시간 👍🏽"_s;
    QTest::newRow("no context") << false << true << true << 200 << DailyReportController::ReportOutcome::noContext
                                << u"(absent)"_s << QStringList{} << 0 << 0;
    QTest::newRow("no key") << true << false << true << 200 << DailyReportController::ReportOutcome::noKey
                            << DailyReportController::reportNoKeyText << QStringList{} << 0 << 0;
    QTest::newRow("nothing to report") << true << true << false << 200
                                       << DailyReportController::ReportOutcome::nothingToReport
                                       << DailyReportController::reportNothingText << QStringList{} << 0 << 2;
    // 23 clusters; the thumb with its skin tone is one.
    QTest::newRow("report") << true << true << true << 200 << DailyReportController::ReportOutcome::report << report
                            << QStringList{u"daily summary generated: 23 chars"_s} << 1 << 2;
    QTest::newRow("server error") << true << true << true << 500 << DailyReportController::ReportOutcome::failed
                                  << DailyReportController::reportFailedText
                                  << QStringList{u"daily summary failed: Gemini API HTTP 500: (empty error body)"_s}
                                  << 1 << 2;
}

void TestDailyReport::outcomes()
{
    QFETCH(bool, attached);
    QFETCH(bool, key);
    QFETCH(bool, activity);
    QFETCH(int, status);
    if (activity)
        seedActivity();
    if (!key)
        AiTest::setKey({});
    if (status != 200)
        m_ai->enqueue({.status = status, .body = {}});
    std::unique_ptr<AppState> state = attached ? makeState() : std::make_unique<AppState>(services());
    QSignalSpy busy(&state->automation(), &AIAutomationController::isAIBusyChanged);
    QSignalSpy markdown(&state->report(), &DailyReportController::lastSummaryMarkdownChanged);

    const auto run = RunTask::run(state->report().generateDailySummary(), 30000);
    QVERIFY(run.finished);
    QTEST(*run.value, "outcome");
    QTEST(answerText(state->report().lastSummaryMarkdown()), "markdown");
    QCOMPARE(markdown.count(), state->report().lastSummaryMarkdown() ? 1 : 0);
    QVERIFY(!state->report().lastSummaryFailure());
    QVERIFY(!state->automation().isAIBusy());
    QTEST(int(busy.count()), "busyChanges");
    QTEST(int(m_ai->requests().size()), "requests");
    QTRY_VERIFY(!AppLogService::Testing::busy());
    QTEST(reportLines(), "log");
    // The report carries mail and chat text: no line holds any of it.
    for (const QString& line : LogLines::messages())
        QVERIFY2(!line.contains(u"API 연동"_s), qPrintable(line));
    if (!m_ai->requests().isEmpty())
        QVERIFY(
            AiTest::sentPrompt(m_ai->requests().first()).contains(u"1. work.example ⋅ 1시간 0분\n     pages: Plan"_s));
}

void TestDailyReport::goodReportKept()
{
    seedActivity();
    auto state = makeState();
    QVERIFY(RunTask::run(state->report().generateDailySummary(), 30000).finished);
    const std::optional<QString> report = state->report().lastSummaryMarkdown();
    QVERIFY(report && report->startsWith(u"## 오늘 한 일"_s));

    // A failed request, then no key: the report stays, the failure beside it.
    QSignalSpy failure(&state->report(), &DailyReportController::lastSummaryFailureChanged);
    m_ai->enqueue({.status = 500});
    QCOMPARE(*RunTask::run(state->report().generateDailySummary(), 30000).value,
             DailyReportController::ReportOutcome::failed);
    QCOMPARE(state->report().lastSummaryMarkdown(), report);
    QCOMPARE(state->report().lastSummaryFailure(), DailyReportController::reportFailedText);
    AiTest::setKey({});
    QCOMPARE(*RunTask::run(state->report().generateDailySummary(), 30000).value,
             DailyReportController::ReportOutcome::noKey);
    QCOMPARE(state->report().lastSummaryMarkdown(), report);
    QCOMPARE(state->report().lastSummaryFailure(), DailyReportController::reportNoKeyText);

    // The next report clears it.
    AiTest::setKey("test-key");
    m_ai->enqueue({.body = AiTest::answer(u"새 보고"_s)});
    QCOMPARE(*RunTask::run(state->report().generateDailySummary(), 30000).value,
             DailyReportController::ReportOutcome::report);
    QCOMPARE(state->report().lastSummaryMarkdown(), u"새 보고"_s);
    QVERIFY(!state->report().lastSummaryFailure());
    QCOMPARE(failure.count(), 3);
}

void TestDailyReport::hourMinute_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hour"); // -1: no result
    QTest::addColumn<int>("minute");
    QTest::newRow("09:05") << u"09:05"_s << 9 << 5;
    QTest::newRow("9:5") << u"9:5"_s << 9 << 5;
    QTest::newRow("17::30") << u"17::30"_s << 17 << 30;
    QTest::newRow("bounds") << u"23:59"_s << 23 << 59;
    QTest::newRow("signs") << u"+7:-0"_s << 7 << 0;
    for (const QString& bad : {u"24:00"_s, u"12:60"_s, u"12"_s, u"12:30:00"_s, u"abc"_s, u" 12:30"_s, u"12:30 "_s,
                               u"-1:00"_s, u"١٢:٣٠"_s, u"99999999999999999999:00"_s, u"+:30"_s, u""_s})
        QTest::newRow(qPrintable(u"bad '"_s + bad + u"'"_s)) << bad << -1 << -1;
}

void TestDailyReport::hourMinute()
{
    QFETCH(QString, text);
    QFETCH(int, hour);
    QFETCH(int, minute);
    const auto parsed = parseHourMinute(text);
    if (hour < 0)
        QVERIFY(!parsed);
    else
        QCOMPARE(parsed, (std::pair{hour, minute}));
}

void TestDailyReport::weekdays_data()
{
    QTest::addColumn<QString>("days");
    QTest::addColumn<QList<int>>("numbers");
    const QList<int> weekdays{2, 3, 4, 5, 6};
    QTest::newRow("spaces") << u"Mon , Tue,\tFri "_s << QList<int>{2, 3, 6};
    QTest::newRow("weekend") << u"Sat,Sun"_s << QList<int>{1, 7};
    QTest::newRow("empty piece") << u"Mon,,Wed"_s << QList<int>{2, 4};
    QTest::newRow("repeated") << u"Thu,Thu"_s << QList<int>{5};
    QTest::newRow("lower case") << u"mon,tue"_s << weekdays;
    QTest::newRow("empty") << u""_s << weekdays;
    QTest::newRow("misspelled") << u"Mon,Tues"_s << QList<int>{2};
}

void TestDailyReport::weekdays()
{
    QFETCH(QString, days);
    QFETCH(QList<int>, numbers);
    QList<int> got = DailyReportController::autoReportWeekdays(days).values();
    std::sort(got.begin(), got.end());
    QCOMPARE(got, numbers);
}

void TestDailyReport::mondaySchedule()
{
    seedActivity();
    m_clock->set(at(14, 17, 29, 59));
    auto state = makeState();
    state->report().installAutoReportTriggers();
    QVERIFY(m_scheduler->fire(u"AppState.autoReportNow"_s));
    // A run is busy from its first step: not busy now, none began.
    QVERIFY(!state->automation().isAIBusy());
    QCOMPARE(m_ai->requests().size(), 0);

    m_clock->set(at(14, 17, 30));
    QSignalSpy autoAt(&state->report(), &DailyReportController::lastAutoReportAtChanged);
    state->report().checkAndFireAutoReport();
    QTRY_COMPARE(m_ai->requests().size(), 1);
    QTRY_COMPARE(autoAt.count(), 1);
    QCOMPARE(state->report().lastAutoReportAt(), at(14, 17, 30));

    // Every tick up to 19:00, and a later time set that day: no second run.
    m_scheduler->advance(30min);
    setSettings([](SettingsModel& s) { s.setAutoReportTime(u"18:30"_s); });
    m_scheduler->advance(61min);
    QVERIFY(!state->automation().isAIBusy());
    QCOMPARE(m_ai->requests().size(), 1);
    QTRY_VERIFY(!AppLogService::Testing::busy());
    QCOMPARE(
        reportLines(),
        (QStringList{u"auto daily report firing for weekday=2 time=17:30"_s, u"daily summary generated: 23 chars"_s}));

    // Saturday: nothing.
    m_clock->set(at(19, 17, 40));
    auto saturday = makeState();
    saturday->report().checkAndFireAutoReport();
    QVERIFY(!saturday->automation().isAIBusy());
    QCOMPARE(m_ai->requests().size(), 1);
}

void TestDailyReport::launches()
{
    seedActivity();
    // A launch at 17:45 runs before the first tick; a relaunch at 18:10 again.
    for (const QDateTime& launch : {at(14, 17, 45), at(14, 18, 10)}) {
        m_clock->set(launch);
        auto state = makeState();
        state->report().installAutoReportTriggers();
        QCOMPARE(m_scheduler->count(u"AppState.autoReportTimer"_s), 1);
        QVERIFY(m_scheduler->fire(u"AppState.autoReportNow"_s));
        QTRY_COMPARE(state->report().lastAutoReportAt(), launch);
        state->report().stopAutoReportTimer();
        QCOMPARE(m_scheduler->count(u"AppState.autoReportTimer"_s), 0);
    }
    QCOMPARE(m_ai->requests().size(), 2);
}

void TestDailyReport::scheduleClockCases()
{
    seedActivity();
    struct Case
    {
        const char* name;
        QString time;
        QDateTime switchedOn;
        QDateTime tick;
        bool fires;
    };
    const QList<Case> cases{
        {"window ends at 19:00", u"17:30"_s, {}, at(14, 19), false},
        {"last second of the window", u"17:30"_s, {}, at(14, 18, 59, 59), true},
        {"23:30, after midnight", u"23:30"_s, {}, at(15, 0, 30), false},
        {"23:30, before midnight", u"23:30"_s, {}, at(15, 23, 45), true},
        {"unusable time means 17:30", u"25:00"_s, {}, at(14, 17, 30), true},
        {"switched on at 17:50", u"17:30"_s, at(14, 17, 50), at(14, 17, 51), true},
        {"switched on at 19:30", u"17:30"_s, at(14, 19, 30), at(14, 19, 31), false},
    };
    for (const Case& c : cases) {
        QTRY_VERIFY(!AppLogService::Testing::busy());
        AppLogService::Testing::clear();
        setSettings([&](SettingsModel& s) {
            s.setAutoReportTime(c.time);
            s.setAutoReportEnabled(!c.switchedOn.isValid());
        });
        auto state = makeState();
        if (c.switchedOn.isValid()) {
            m_clock->set(c.switchedOn.addSecs(-1));
            state->report().checkAndFireAutoReport();
            setSettings([](SettingsModel& s) { s.setAutoReportEnabled(true); });
        }
        m_clock->set(c.tick);
        state->report().checkAndFireAutoReport();
        QTRY_VERIFY(!AppLogService::Testing::busy());
        QVERIFY2(LogLines::messages(u"auto daily report firing"_s).size() == (c.fires ? 1 : 0), c.name);
        // A run left going would reach the AI server during a later test and
        // take the answer that test queued.
        QTRY_VERIFY(!state->automation().isAIBusy());
    }
}

void TestDailyReport::failedRunRetries()
{
    seedActivity();
    m_clock->set(at(14, 17, 30));
    auto state = makeState();
    m_ai->enqueue({.status = 503});
    state->report().checkAndFireAutoReport();
    QTRY_VERIFY2(
        state->report().lastSummaryMarkdown() == DailyReportController::reportFailedText,
        qPrintable(u"busy=%1, AI requests=%2, AI in flight=%3, report: %4"_s.arg(state->automation().isAIBusy())
                       .arg(m_ai->requestCount())
                       .arg(m_ai->inFlight())
                       .arg(state->report().lastSummaryMarkdown().value_or(u"(none)"_s))));
    QVERIFY(!state->report().lastAutoReportAt());

    // The day is given back, but tried again only 10 minutes after the last try.
    // A run is busy from its first step: no wait shows that none began.
    m_clock->set(at(14, 17, 39, 59));
    state->report().checkAndFireAutoReport();
    QVERIFY(!state->automation().isAIBusy());
    QCOMPARE(m_ai->requests().size(), 1);
    m_clock->set(at(14, 17, 40));
    state->report().checkAndFireAutoReport();
    QTRY_COMPARE(state->report().lastAutoReportAt(), at(14, 17, 40));
    QCOMPARE(m_ai->requests().size(), 2);
    m_clock->set(at(14, 17, 55));
    state->report().checkAndFireAutoReport();
    QVERIFY(!state->automation().isAIBusy());
    QCOMPARE(m_ai->requests().size(), 2);
}

void TestDailyReport::noKeyCountsAsDone()
{
    AiTest::setKey({});
    m_clock->set(at(14, 17, 30));
    auto state = makeState();
    state->report().checkAndFireAutoReport();
    QCOMPARE(state->report().lastSummaryMarkdown(), DailyReportController::reportNoKeyText);
    m_clock->set(at(14, 17, 45));
    state->report().checkAndFireAutoReport();
    QVERIFY(!state->report().lastAutoReportAt());
    QTRY_VERIFY(!AppLogService::Testing::busy());
    QCOMPARE(reportLines(), QStringList{u"auto daily report firing for weekday=2 time=17:30"_s});
}

QTEST_GUILESS_MAIN(TestDailyReport)
#include "test_daily_report.moc"
