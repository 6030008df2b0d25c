// The daily report's gathering over a large store, in Seoul's time: 5k
// tasks, 20k comments, 20k sessions (2k of them today), 500 chats of 50
// messages, 5k e-mails. The floor is plain SQL reading the same rows (every
// column of each into a QVariant) on the same file in the same run; the
// gathering runs on a fresh record context each time. Goal: at most 2x the
// floor. The report as a whole (the central state's run, its AI on the
// tests' loopback stand-in) is timed against the main loop: a 1 ms timer
// records the longest gap between its ticks. Goal: no gap over 100 ms.
#include "BenchFixture.h"
#include "BenchTimes.h"
#include "ai/AiTestSupport.h"
#include "bench/BenchStore.h"
#include "support/ScriptedCalendarStore.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/State/DailyReportController.h"
#include "TavikApp/State/DailyReportGathering.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 5000;
constexpr int kComments = 20000;
constexpr int kSessions = 20000;
constexpr int kSessionsToday = 2000;
constexpr int kChats = 500;
constexpr int kMessagesPerChat = 50;
constexpr int kEmails = 5000;

using BenchStore::earlier;
using BenchStore::today;
using BenchStore::todayAt;

RecordStore& sharedStore()
{
    static auto& store = BenchFixture::keep(BenchStore::seeded([](RecordContext& ctx) {
        QList<std::shared_ptr<TaskModel>> tasks;
        for (int i = 0; i < kTasks; ++i) {
            auto t = TaskModel::make(u"작업 %1: 결제 API 연동과 리뷰"_s.arg(i), u"메모 %1\n세부 사항"_s.arg(i));
            if (i % 25 == 0) { // 200 done today, as many earlier
                t->setIsCompleted(true);
                t->setCompletedAt(i % 50 == 0 ? todayAt(i, kTasks) : earlier(i, kTasks));
            }
            ctx.insert(t);
            tasks.append(t);
        }
        // One comment in twenty is today's.
        for (int i = 0; i < kComments; ++i) {
            auto c = TaskCommentModel::make(u"코멘트 %1: 리뷰 의견을 반영했습니다"_s.arg(i),
                                            i % 20 == 0 ? todayAt(i, kComments) : earlier(i, kComments));
            c->setTask(tasks.at((i * 7) % kTasks));
        }
        // Today's sessions: half on one of the first 500 tasks, 40 domains.
        for (int i = 0; i < kSessions; ++i) {
            const bool isToday = i < kSessionsToday;
            const QDateTime start = isToday ? todayAt(i, kSessionsToday) : earlier(i, kSessions);
            const std::optional<QUuid> task =
                i % 2 == 0 ? std::optional<QUuid>(tasks.at(i % 500)->id()) : std::optional<QUuid>();
            ctx.insert(ActivitySessionModel::make(
                ActivitySession::make(u"Google Chrome"_s, u"https://d%1.example.com/page/%2"_s.arg(i % 40).arg(i),
                                      u"d%1.example.com"_s.arg(i % 40), u"페이지 제목 %1"_s.arg(i % 300), start,
                                      start.addSecs(25), i % 97 == 0, task)));
        }
        // 100 chats of today, linked to tasks the sessions take.
        for (int i = 0; i < kChats; ++i) {
            const bool isToday = i < 100;
            const QDateTime last = isToday ? todayAt(i, 100) : earlier(i, kChats);
            auto chat = ChatConversationModel::make(u"thread-%1"_s.arg(i), u"방 %1"_s.arg(i), {u"kim"_s, u"lee"_s},
                                                    last.addDays(-3), last);
            if (i % 2 == 0)
                chat->setTaskId(tasks.at(i % 500)->id());
            ctx.insert(chat);
            for (int m = 0; m < kMessagesPerChat; ++m)
                ChatSnippetModel::make(m % 2 ? u"kim"_s : u"lee"_s, last.addSecs(-60 * (kMessagesPerChat - m)),
                                       u"메시지 %1: 내일 배포 일정 확인 부탁드려요"_s.arg(m))
                    ->setConversation(chat);
        }
        // One e-mail in ten is today's.
        for (int i = 0; i < kEmails; ++i)
            ctx.insert(
                EmailMessageModel::make(u"m%1"_s.arg(i), u"t%1"_s.arg(i / 3), u"제목 %1"_s.arg(i),
                                        u"본문 미리보기 %1"_s.arg(i), u"sender%1@example.com"_s.arg(i % 50),
                                        {u"me@example.com"_s}, i % 10 == 0 ? todayAt(i, kEmails) : earlier(i, kEmails),
                                        i % 3 == 0 ? EmailDirection::outbound : EmailDirection::inbound, std::nullopt));
    }));
    return *store;
}

// Every column of every row, as QVariants.
qsizetype readAll(QSqlQuery& q)
{
    qsizetype values = 0;
    while (q.next()) {
        const int columns = q.record().count();
        for (int c = 0; c < columns; ++c) {
            benchmark::DoNotOptimize(q.value(c));
            ++values;
        }
    }
    return values;
}

using BenchStore::select;

// The rows the gathering reads, by hand: sessions overlapping the day, the
// day's comments, the tasks tracked, completed or commented that day and
// all their comments, the day's chats and the messages of those linked to
// a task, the day's Jira comments, e-mails and documents.
[[gnu::noinline]] qsizetype floorRead()
{
    QSqlDatabase db = sharedStore().database();
    const QString start = IsoDate::format(today().start);
    const QString end = IsoDate::format(today().end);
    qsizetype values = 0;
    const QString daySessions =
        u"FROM \"ActivitySessionModel\" WHERE \"isFiltered\" = 0 AND \"endTime\" > ? AND \"startTime\" < ?"_s;
    QSqlQuery sessions = select(db, u"SELECT * "_s + daySessions, {start, end});
    values += readAll(sessions);
    QSqlQuery dayComments = select(
        db, u"SELECT * FROM \"TaskCommentModel\" WHERE \"createdAt\" >= ? AND \"createdAt\" < ?"_s, {start, end});
    values += readAll(dayComments);
    QSqlQuery tasks = select(db,
                             u"SELECT * FROM \"TaskModel\" WHERE \"id\" IN (SELECT \"taskId\" "_s + daySessions
                                 + u") OR (\"completedAt\" >= ? AND \"completedAt\" < ?) OR pk IN (SELECT \"task\" "
                                   "FROM \"TaskCommentModel\" WHERE \"createdAt\" >= ? AND \"createdAt\" < ?)"_s,
                             {start, end, start, end, start, end});
    QJsonArray taken;
    while (tasks.next()) {
        const int columns = tasks.record().count();
        for (int c = 0; c < columns; ++c) {
            benchmark::DoNotOptimize(tasks.value(c));
            ++values;
        }
        taken.append(tasks.value(u"pk"_s).toLongLong());
    }
    QSqlQuery comments =
        select(db, u"SELECT * FROM \"TaskCommentModel\" WHERE \"task\" IN (SELECT value FROM json_each(?))"_s,
               {QString::fromUtf8(QJsonDocument(taken).toJson(QJsonDocument::Compact))});
    values += readAll(comments);
    QSqlQuery chats =
        select(db, u"SELECT * FROM \"ChatConversationModel\" WHERE \"lastMessageAt\" >= ? AND \"lastMessageAt\" < ?"_s,
               {start, end});
    QJsonArray linked;
    while (chats.next()) {
        const QSqlRecord row = chats.record();
        for (int c = 0; c < row.count(); ++c) {
            benchmark::DoNotOptimize(chats.value(c));
            ++values;
        }
        if (!chats.value(u"taskId"_s).isNull())
            linked.append(chats.value(u"pk"_s).toLongLong());
    }
    QSqlQuery messages =
        select(db, u"SELECT * FROM \"ChatSnippetModel\" WHERE \"conversation\" IN (SELECT value FROM json_each(?))"_s,
               {QString::fromUtf8(QJsonDocument(linked).toJson(QJsonDocument::Compact))});
    values += readAll(messages);
    for (const auto& [table, field] : {std::pair{u"JiraCommentModel"_s, u"createdAt"_s},
                                       {u"EmailMessageModel"_s, u"receivedAt"_s},
                                       {u"GoogleDocActivityModel"_s, u"lastActiveAt"_s}}) {
        QSqlQuery q =
            select(db, u"SELECT * FROM \"%1\" WHERE \"%2\" >= ? AND \"%2\" < ?"_s.arg(table, field), {start, end});
        values += readAll(q);
    }
    return values;
}

[[gnu::noinline]] DailyReportInputs gatherDay()
{
    RecordContext ctx(sharedStore());
    return DailyReport::gather(ctx, today().start, today().end, {}, today().now);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Floor and gathering in turn, so load on the machine reaches both; the
// ratio is the median of the rounds' ratios.
void BM_GatherVersusFloor(benchmark::State& state)
{
    sharedStore();
    QList<double> floorMs, gatherMs, ratios;
    qsizetype taken = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(floorRead());
        const double floor = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        const DailyReportInputs in = gatherDay();
        const double gathered = double(timer.nsecsElapsed()) / 1e6;
        taken = in.tasks.size();
        floorMs.append(floor);
        gatherMs.append(gathered);
        ratios.append(gathered / floor);
    }
    state.counters["floor_ms"] = median(floorMs);
    state.counters["gather_ms"] = median(gatherMs);
    state.counters["ratio"] = median(ratios);
    state.counters["tasks_taken"] = double(taken);
}

// One side alone, for instruction counts (callgrind).
void BM_OneSide(benchmark::State& state)
{
    sharedStore();
    const bool floorSide = state.range(0) == 0;
    for (auto _ : state) {
        if (floorSide)
            benchmark::DoNotOptimize(floorRead());
        else
            benchmark::DoNotOptimize(gatherDay());
    }
}

// One whole run of the central state's report on a fresh state (its own
// record context), while a 1 ms timer measures the main loop's longest gap.
void BM_ReportMainLoopGap(benchmark::State& state)
{
    sharedStore();
    TestBackend ai;
    ai.setDefaultAnswer({.body = AiTest::answer(u"## 오늘 한 일"_s)});
    AIService service(ai.originUrl());
    auto calendarStore = std::make_unique<ScriptedCalendarStore>();
    calendarStore->status = CalendarAuthorizationStatus::denied;
    CalendarService calendar(std::move(calendarStore));
    QList<double> gaps, busy, runs;
    for (auto _ : state) {
        AppState report({.ai = &service, .calendar = &calendar});
        report.attach(sharedStore());
        QElapsedTimer sinceTick, run;
        double longest = 0, longestBusy = 0, cpuAtTick = BenchTimes::threadCpuMs();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
            const double cpu = BenchTimes::threadCpuMs();
            longestBusy = std::max(longestBusy, cpu - cpuAtTick);
            cpuAtTick = cpu;
        });
        bool done = false;
        DailyReportController::ReportOutcome outcome = DailyReportController::ReportOutcome::noContext;
        tick.start();
        sinceTick.start();
        run.start();
        [](AppState& s, bool& finished, DailyReportController::ReportOutcome& out) -> QCoro::Task<void> {
            out = co_await s.report().generateDailySummary();
            finished = true;
        }(report, done, outcome);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        runs.append(double(run.nsecsElapsed()) / 1e6);
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        gaps.append(longest);
        busy.append(std::max(longestBusy, BenchTimes::threadCpuMs() - cpuAtTick));
        if (outcome != DailyReportController::ReportOutcome::report)
            state.SkipWithError("no report");
    }
    state.counters["run_ms"] = median(runs);
    state.counters["longest_gap_ms"] = *std::max_element(gaps.cbegin(), gaps.cend());
    state.counters["median_gap_ms"] = median(gaps);
    // The same in the main thread's own CPU time: what a loaded machine's
    // descheduling adds to the wall-clock gaps is left out.
    state.counters["longest_busy_ms"] = *std::max_element(busy.cbegin(), busy.cend());
}

} // namespace

BENCHMARK(BM_GatherVersusFloor)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_OneSide)->ArgName("gather")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReportMainLoopGap)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    // Seoul's time and a home of its own (the state's log lines and support folder).
    qputenv("TZ", "Asia/Seoul");
    tzset();
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + u"/data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + u"/config"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + u"/cache"_s).toUtf8());
    qputenv("TAVIK_APP_GEMINI_API_KEY", "bench");
    QCoreApplication app(argc, argv);
    // Log lines find no backend to take them.
    TestBackend refusing;
    refusing.setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", refusing.baseUrl().toEncoded());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFixture::releaseAll();
    return 0;
}
