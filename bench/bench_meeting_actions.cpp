// The action-item step's own work over the stored tasks (the AI answer
// aside): the titles already made under a meeting's marker, found in 10k
// stored tasks, against a plain fetch of the same tasks in the same run,
// each on a fresh record context. Goal: at most 1.3x the plain fetch.
#include "BenchFixture.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/State/MeetingActionTasks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 10000;

// One task in ten is an action item of some meeting, one in a hundred of "주간".
RecordStore& sharedStore()
{
    static QTemporaryDir dir;
    static auto& store = BenchFixture::keep([] {
        QString error;
        auto made = RecordStore::openFile(dir.filePath(u"bench.store"_s), TavikAppContainer::schema(), &error);
        if (!made)
            qFatal("store: %s", qPrintable(error));
        RecordContext context(*made);
        for (int i = 0; i < kTasks; ++i) {
            const QString meeting = i % 100 == 0 ? u"주간"_s : u"회의 %1"_s.arg(i % 37);
            const QString notes = i % 10 == 0 ? u"회의 액션 아이템\n회의: %1\n[meeting-action:%1]\n\n세부"_s.arg(meeting)
                                              : u"메모 %1: 자료를 정리하고 공유하기"_s.arg(i);
            context.insert(TaskModel::make(u"할 일 %1"_s.arg(i), notes));
        }
        if (!context.save(&error))
            qFatal("save: %s", qPrintable(error));
        return made;
    }());
    return *store;
}

[[gnu::noinline]] qsizetype plainFetch()
{
    RecordContext context(sharedStore());
    return context.fetch<TaskModel>().size();
}

[[gnu::noinline]] qsizetype takenTitles()
{
    RecordContext context(sharedStore());
    return MeetingActionTasks::takenTitles(context, MeetingActionTasks::marker(u"주간"_s)).size();
}

void BM_TakenTitlesVersusFetch(benchmark::State& state)
{
    sharedStore();
    double fetchMs = 0, takenMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(plainFetch());
        fetchMs += double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        benchmark::DoNotOptimize(takenTitles());
        takenMs += double(timer.nsecsElapsed()) / 1e6;
    }
    state.counters["fetch_ms"] = fetchMs / double(state.iterations());
    state.counters["taken_ms"] = takenMs / double(state.iterations());
    state.counters["ratio"] = takenMs / fetchMs;
}

} // namespace

BENCHMARK(BM_TakenTitlesVersusFetch)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFixture::releaseAll();
    return 0;
}
