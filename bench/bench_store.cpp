// Store speed: 10k tasks inserted in one save and in 10k saves, 10k fetched
// and converted to core values, and the same inserts through the sqlite3
// shell as the floor. Goal: one-save inserts within 3x the floor.
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 10000;

std::shared_ptr<TaskModel> sampleTask(int i)
{
    return TaskModel::make(u"Task number %1"_s.arg(i), u"some notes"_s, false, std::nullopt, TaskPlanningBucket::today,
                           VQTask::Priority::medium, 1800.0, {u"alpha"_s, u"beta"_s}, {u"example.com"_s});
}

std::unique_ptr<RecordStore> freshStore(QTemporaryDir& dir)
{
    QString error;
    auto store = RecordStore::openFile(dir.filePath(u"bench.store"_s), TavikAppContainer::schema(), &error);
    if (!store)
        qFatal("store: %s", qPrintable(error));
    return store;
}

void BM_Insert(benchmark::State& state, bool savePerTask)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto store = freshStore(dir);
        RecordContext ctx(*store);
        state.ResumeTiming();
        for (int i = 0; i < kTasks; ++i) {
            ctx.insert(sampleTask(i));
            if (savePerTask && !ctx.save())
                state.SkipWithError("save failed");
        }
        if (!ctx.save())
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
}

void BM_FetchToCore(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = freshStore(dir);
    {
        RecordContext ctx(*store);
        for (int i = 0; i < kTasks; ++i)
            ctx.insert(sampleTask(i));
        ctx.save();
    }
    for (auto _ : state) {
        RecordContext ctx(*store);
        QList<VQTask> values;
        values.reserve(kTasks);
        for (const auto& t : ctx.fetch<TaskModel>())
            values.append(t->toCore());
        if (values.size() != kTasks)
            state.SkipWithError("missing tasks");
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
}

// The same rows as one script through the sqlite3 shell: the floor.
void BM_Sqlite3ShellFloor(benchmark::State& state)
{
    QByteArray script = "BEGIN;\n";
    const QString created = IsoDate::format(QDateTime::currentDateTimeUtc());
    for (int i = 0; i < kTasks; ++i) {
        script += u"INSERT INTO TaskModel (id, title, notes, isCompleted, planningBucketRaw, priorityRaw, "
                  "estimatedDuration, keywordsBlob, relatedDomainsBlob, createdAt, manualUngrouped) VALUES ('%1', "
                  "'Task number %2', 'some notes', 0, 'today', 2, 1800.0, 'alpha,beta', 'example.com', '%3', 0);\n"_s
                      .arg(UuidText::format(QUuid::createUuid()))
                      .arg(i)
                      .arg(created)
                      .toUtf8();
    }
    script += "COMMIT;\n";
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"bench.store"_s);
        freshStore(dir).reset();
        state.ResumeTiming();
        QProcess p;
        p.start(u"sqlite3"_s, {u"-batch"_s, path});
        p.write(script);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            state.SkipWithError("sqlite3 failed");
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
}

} // namespace

BENCHMARK_CAPTURE(BM_Insert, one_save, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_Insert, single_saves, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FetchToCore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sqlite3ShellFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
