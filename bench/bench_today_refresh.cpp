// One committed session on the Today dashboard until the page is painted,
// over the dashboard's large store (bench/TodayBenchStore.h) with 12
// documents and 8 meetings of today added, so that the page shows 40 to-do
// and 30 done groups, 12 documents, 10 pages and 8 meetings, offscreen.
// The floor is the snapshot alone (TodayData::read on the page's own
// record context) in the same run. Goal: at most 1.5x the floor.
#include "BenchFixture.h"
#include "bench/BenchStore.h"
#include "bench/BenchTimes.h"
#include "bench/BenchWidgets.h"
#include "bench/TodayBenchStore.h"

#include "support/ScriptedCalendarStore.h"

#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Calendar/CalendarService.h"
#include "TavikApp/State/Today/TodayState.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Dashboard/TodayDonePanel.h"
#include "TavikApp/UI/Dashboard/TodayTodoPanel.h"
#include "TavikApp/UI/Dashboard/TodayView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDocs = 12;
constexpr int kMeetings = 8;

using BenchStore::today;
using BenchStore::todayAt;

struct Page
{
    std::unique_ptr<RecordStore> store;
    AppState state;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<TodayView> view;
};

Page& page()
{
    static Page* made = BenchFixture::keep(std::unique_ptr<Page>([] {
        auto* p = new Page;
        p->store = BenchStore::seeded(
            [](RecordContext& ctx) {
                TodayBenchStore::seed(ctx);
                for (int i = 0; i < kDocs; ++i)
                    ctx.insert(GoogleDocActivityModel::make(u"doc-%1"_s.arg(i), u"Docs"_s, u"문서 %1"_s.arg(i),
                                                            std::nullopt, i % 2 == 0, 60.0 * (i + 1), todayAt(i, kDocs),
                                                            todayAt(i, kDocs).addSecs(600)));
                for (int i = 0; i < kMeetings; ++i)
                    ctx.insert(WebCalendarEventModel::make(
                        u"web-%1"_s.arg(i), u"회의 %1"_s.arg(i), todayAt(i + 1, kMeetings + 2),
                        todayAt(i + 1, kMeetings + 2).addSecs(1800), std::nullopt, {}, std::nullopt, false,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt));
            },
            u"today-refresh.store"_s);
        p->state.attach(*p->store);
        // No desktop calendar: today's meetings are the stored web rows.
        auto denied = std::make_unique<ScriptedCalendarStore>();
        denied->status = CalendarAuthorizationStatus::denied;
        p->calendar = std::make_unique<CalendarService>(std::move(denied));
        p->view = std::make_unique<TodayView>(p->state, *p->state.recordContext(), p->calendar.get());
        p->view->resize(1280, 1600);
        p->view->show();
        QElapsedTimer wait;
        wait.start();
        while (p->view->todayState().meetings().size() < kMeetings && wait.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        p->view->grab();
        return p;
    }())).get();
    return *made;
}

void BM_CommittedSessionVersusSnapshot(benchmark::State& state)
{
    Page& p = page();
    RecordContext& ctx = *p.state.recordContext();
    TodayState& today = p.view->todayState();
    const QUuid task = today.snapshot().todoTasks.first()->id();
    double floorNs = 0, refreshNs = 0, saveNs = 0, flushNs = 0, floorCpuMs = 0, refreshCpuMs = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double cpu = BenchTimes::threadCpuMs();
        const QDateTime start = todayAt(n++ % 1000, 1000);
        ctx.insert(ActivitySessionModel::make(
            ActivitySession::make(u"Google Chrome"_s, u"https://d1.example.com/page/1"_s, u"d1.example.com"_s,
                                  u"페이지 제목 1"_s, start, start.addSecs(30), false, task)));
        if (!ctx.save())
            qFatal("save failed");
        const qint64 saved = t.nsecsElapsed();
        today.flush();
        const qint64 flushed = t.nsecsElapsed();
        benchmark::DoNotOptimize(p.view->grab());
        refreshNs += double(t.nsecsElapsed());
        refreshCpuMs += BenchTimes::threadCpuMs() - cpu;
        saveNs += double(saved);
        flushNs += double(flushed - saved);
        t.restart();
        cpu = BenchTimes::threadCpuMs();
        const TodayData d = TodayData::read(ctx, today.snapshot().active, today.snapshot().now);
        benchmark::DoNotOptimize(d.todoGroups.size());
        floorNs += double(t.nsecsElapsed());
        floorCpuMs += BenchTimes::threadCpuMs() - cpu;
    }
    const double iterations = double(state.iterations());
    state.counters["floor_ms"] = floorNs / iterations / 1e6;
    state.counters["refresh_ms"] = refreshNs / iterations / 1e6;
    state.counters["ratio"] = refreshNs / floorNs;
    // The same in the main thread's CPU time, which a busy machine's descheduling leaves out.
    state.counters["cpu_ratio"] = refreshCpuMs / floorCpuMs;
    // The committed session's parts: the save, the snapshot with every
    // panel's refresh, and the paint.
    state.counters["save_ms"] = saveNs / iterations / 1e6;
    state.counters["flush_ms"] = flushNs / iterations / 1e6;
    state.counters["paint_ms"] = (refreshNs - saveNs - flushNs) / iterations / 1e6;
    state.counters["todo_rows"] = double(p.view->findChild<TodayTodoPanel*>()->groupRows().size());
    state.counters["done_rows"] = double(p.view->findChild<TodayDonePanel*>()->groupRows().size());
    state.counters["page_rows"] = double(p.view->findChild<TodayDonePanel*>()->pageRows().size());
    state.counters["documents"] = double(today.snapshot().todayDocs.size());
    state.counters["meetings"] = double(today.meetings().size());
}
BENCHMARK(BM_CommittedSessionVersusSnapshot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // The central state writes user defaults: a home of the run's own.
    static QTemporaryDir home;
    BenchWidgets::prepare(home.path());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFixture::releaseAll();
    return 0;
}
