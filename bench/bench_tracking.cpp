// Speed of the per-event path: the tracker, the linker and the keyword extractor.
#include "TavikAppCore/Services/ActivityTrackerLogic.h"
#include "TavikAppCore/Services/KeywordExtractor.h"
#include "TavikAppCore/Services/TaskLinker.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <random>

using namespace Qt::StringLiterals;

namespace {

const QDateTime t0 = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

const QStringList& vocabulary()
{
    static const QStringList words{
        u"deploy"_s,  u"server"_s,  u"release"_s, u"review"_s, u"budget"_s,  u"roadmap"_s, u"invoice"_s,
        u"kanban"_s,  u"sprint"_s,  u"backlog"_s, u"design"_s, u"meeting"_s, u"report"_s,  u"pipeline"_s,
        u"회의"_s,    u"배포"_s,    u"일정"_s,    u"검토"_s,   u"예산"_s,    u"보고서"_s,  u"서버"_s,
        u"디자인"_s,  u"고객"_s,    u"계약"_s,    u"마감"_s,   u"테스트"_s,  u"릴리스"_s,  u"문서"_s,
    };
    return words;
}

// Page reports, heartbeats, idle and focus changes over 200 pages, the
// mixture a browser sends in a working day.
QList<BrowserEvent> generateEvents(qsizetype count)
{
    std::mt19937 random(42);
    QList<BrowserEvent> events;
    events.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        BrowserEvent e;
        e.timestamp = t0.addMSecs(i * 1500);
        const unsigned roll = random() % 100;
        const unsigned page = random() % 200;
        e.url = u"https://site%1.example/path/%2?q=%3"_s.arg(page % 40).arg(page).arg(random() % 5);
        e.title = u"Page %1"_s.arg(page);
        if (roll < 30)
            e.type = BrowserEventType::tabActivated;
        else if (roll < 50)
            e.type = BrowserEventType::tabUpdated;
        else if (roll < 90)
            e.type = BrowserEventType::heartbeat;
        else if (roll < 93)
            e.type = BrowserEventType::userIdle;
        else if (roll < 96)
            e.type = BrowserEventType::userActive;
        else if (roll < 98)
            e.type = BrowserEventType::windowFocusLost;
        else
            e.type = BrowserEventType::windowFocusChanged;
        events.append(std::move(e));
    }
    return events;
}

void BM_TrackerEvents(benchmark::State& state)
{
    const auto events = generateEvents(state.range(0));
    AppSettings settings = AppSettings::defaults();
    settings.excludedDomains.append(u"site7.example"_s);
    settings.idleExemptDomains.append(u"site9.example"_s);
    qsizetype sessions = 0;
    for (auto _ : state) {
        ActivityTrackerLogic tracker(settings);
        for (const BrowserEvent& e : events)
            sessions += tracker.handle(e).size();
        benchmark::DoNotOptimize(sessions);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["sessions"] = double(sessions) / double(state.iterations());
}
BENCHMARK(BM_TrackerEvents)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Open tasks with five keywords and two related domains each; none matches
// the session's domain, so every task is scored in full.
QList<VQTask> generateTasks(qsizetype count)
{
    std::mt19937 random(7);
    const QStringList& words = vocabulary();
    QList<VQTask> tasks;
    tasks.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        VQTask t = VQTask::make(u"Task %1"_s.arg(i));
        for (int k = 0; k < 5; ++k)
            t.keywords.append(words.at(random() % words.size()) + QString::number(random() % 50));
        t.relatedDomains = {u"team%1.example"_s.arg(i), u"docs%1.example"_s.arg(i % 97)};
        tasks.append(std::move(t));
    }
    return tasks;
}

void BM_Link(benchmark::State& state)
{
    const auto tasks = generateTasks(state.range(0));
    const ActivitySession session = ActivitySession::make(
        u"Google Chrome"_s, u"https://jira.corp.example/browse/OPS-1234?focusedCommentId=99812&page=activity"_s,
        u"jira.corp.example"_s, u"[OPS-1234] 배포 파이프라인 점검 - release checklist for server migration"_s, t0,
        t0.addSecs(300));
    const ActiveTaskContext noActiveTask;
    const std::optional<QUuid> recent = tasks.isEmpty() ? std::nullopt : std::optional(tasks.last().id);
    for (auto _ : state) {
        auto result = TaskLinker::link(session, noActiveTask, tasks, recent);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Link)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// About 20k characters of chat in Korean and English.
QString generateChat(qsizetype characters)
{
    std::mt19937 random(3);
    const QStringList& words = vocabulary();
    const QStringList filler{u"그리고"_s, u"the"_s, u"저는"_s, u"is"_s, u"2024"_s, u"v2"_s, u"ok"_s, u"진짜"_s};
    QString text;
    text.reserve(characters + 32);
    while (text.size() < characters) {
        const unsigned roll = random() % 10;
        text += roll < 7 ? words.at(random() % words.size()) : filler.at(random() % filler.size());
        text += roll == 0 ? u". "_s : roll == 1 ? u", "_s : u" "_s;
    }
    text.truncate(characters);
    return text;
}

void BM_Extract(benchmark::State& state)
{
    const QString text = generateChat(state.range(0));
    for (auto _ : state) {
        auto keywords = KeywordExtractor::extract(text, 8);
        benchmark::DoNotOptimize(keywords);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_Extract)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
