// The Today dashboard's snapshot over a large store, in the system's time:
// 2k tasks (1.2k open, Korean titles from a 300-word vocabulary), 50k
// sessions over 30 days (2k today), 5k chats, 1k e-mails and 500 issues.
// The floor is prepared SQL reading the same rows (every column into a
// QVariant) on the same file in the same run; the snapshot runs on a fresh
// record context each time. The grouping's share is reported as a counter.
// Goal: at most 2x the floor.
#include "BenchFixture.h"
#include "bench/BenchStore.h"
#include "bench/TodayBenchStore.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/State/Today/TodayData.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/IsoDate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

using BenchStore::today;

RecordStore& sharedStore()
{
    static auto& store = BenchFixture::keep(BenchStore::seeded(TodayBenchStore::seed));
    return *store;
}

qsizetype readAll(QSqlQuery& q)
{
    qsizetype values = 0;
    QVariantList row;
    while (q.next()) {
        const int columns = q.record().count();
        row.clear();
        for (int c = 0; c < columns; ++c)
            row.append(q.value(c));
        values += columns;
        benchmark::DoNotOptimize(row);
    }
    return values;
}

using BenchStore::select;

// The rows the snapshot reads, by hand.
[[gnu::noinline]] qsizetype floorRead()
{
    QSqlDatabase db = sharedStore().database();
    const QString start = IsoDate::format(today().start);
    const QString end = IsoDate::format(today().end);
    qsizetype values = 0;
    const QStringList queries{
        u"SELECT * FROM \"ActivitySessionModel\" WHERE \"startTime\" >= ? AND \"startTime\" < ? ORDER BY pk"_s,
        u"SELECT * FROM \"TaskModel\" WHERE \"isCompleted\" = 0 OR (\"completedAt\" >= ? AND \"completedAt\" < ?) "
        "ORDER BY pk"_s,
        u"SELECT * FROM \"ChatConversationModel\" WHERE \"taskId\" IS NOT NULL ORDER BY pk"_s,
        u"SELECT * FROM \"JiraIssueModel\" WHERE \"taskId\" IS NOT NULL ORDER BY pk"_s,
        u"SELECT * FROM \"EmailMessageModel\" WHERE \"taskId\" IS NOT NULL ORDER BY pk"_s,
        u"SELECT * FROM \"GoogleDocActivityModel\" WHERE \"lastActiveAt\" >= ? AND \"lastActiveAt\" < ? ORDER BY pk"_s,
        u"SELECT * FROM \"WorkPunchModel\" WHERE \"punchInAt\" >= ? AND \"punchInAt\" < ? ORDER BY pk"_s,
    };
    for (const QString& sql : queries) {
        QSqlQuery q = select(db, sql, sql.count(u'?') ? QVariantList{start, end} : QVariantList{});
        values += readAll(q);
    }
    return values;
}

void BM_SnapshotVersusFloor(benchmark::State& state)
{
    sharedStore();
    double floorNs = 0, snapshotNs = 0, groupingNs = 0;
    qsizetype groups = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        benchmark::DoNotOptimize(floorRead());
        floorNs += double(t.nsecsElapsed());
        t.restart();
        RecordContext ctx(sharedStore());
        const TodayData d = TodayData::read(ctx, {}, today().now);
        snapshotNs += double(t.nsecsElapsed());
        t.restart();
        groups =
            TodayData::groupTasks(d.todoTasks, d.links).size() + TodayData::groupTasks(d.doneTasks, d.links).size();
        groupingNs += double(t.nsecsElapsed());
    }
    const double n = double(state.iterations());
    state.counters["floor_ms"] = floorNs / n / 1e6;
    state.counters["snapshot_ms"] = snapshotNs / n / 1e6;
    state.counters["ratio"] = snapshotNs / floorNs;
    state.counters["grouping_share"] = groupingNs / snapshotNs;
    state.counters["groups"] = double(groups);
}
BENCHMARK(BM_SnapshotVersusFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFixture::releaseAll();
    return 0;
}
