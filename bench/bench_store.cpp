// Store speed. The floor of a save is the same rows inserted through Qt SQL
// by one prepared statement in one transaction, in this process, on a store
// file with the same tables and settings; rows are built before the timing on
// both sides. Goal: a one-transaction save of 10k tasks at most 1.5x the floor.
#include "BenchFixture.h"
#include "BenchStore.h"
#include "BenchTimes.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/JiraIssueModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/Store/RecordListModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTasks = 10000;
constexpr int kSessions = 50000;

std::shared_ptr<TaskModel> sampleTask(int i)
{
    return TaskModel::make(u"Task number %1"_s.arg(i), u"some notes"_s, false, std::nullopt, TaskPlanningBucket::today,
                           VQTask::Priority::medium, 1800.0, {u"alpha"_s, u"beta"_s}, {u"example.com"_s});
}

QList<std::shared_ptr<TaskModel>> sampleTasks()
{
    QList<std::shared_ptr<TaskModel>> tasks;
    tasks.reserve(kTasks);
    for (int i = 0; i < kTasks; ++i)
        tasks.append(sampleTask(i));
    return tasks;
}

// The column values of the same tasks as the floor binds them.
QList<QVariantList> floorRows(const QList<std::shared_ptr<TaskModel>>& tasks)
{
    QList<QVariantList> rows;
    rows.reserve(tasks.size());
    for (const auto& t : tasks) {
        rows.append({UuidText::format(t->id()), t->title(), *t->notes(), qlonglong(0),
                     QVariant(QMetaType::fromType<QString>()), t->planningBucketRaw().value_or(QString()),
                     qlonglong(t->priorityRaw()), *t->estimatedDuration(), t->keywordsBlob(), t->relatedDomainsBlob(),
                     IsoDate::format(t->createdAt()), QVariant(QMetaType::fromType<QString>()),
                     QVariant(QMetaType::fromType<QString>()), qlonglong(0),
                     QVariant(QMetaType::fromType<qlonglong>())});
    }
    return rows;
}

std::unique_ptr<RecordStore> freshStore(QTemporaryDir& dir)
{
    QString error;
    auto store = RecordStore::openFile(dir.filePath(u"bench.store"_s), TavikAppContainer::schema(), &error);
    if (!store)
        qFatal("store: %s", qPrintable(error));
    return store;
}

[[gnu::noinline]] bool floorInsert(QSqlDatabase db, const QList<QVariantList>& rows)
{
    QSqlQuery begin(db);
    if (!begin.exec(u"BEGIN IMMEDIATE"_s))
        return false;
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO \"TaskModel\" (\"id\",\"title\",\"notes\",\"isCompleted\",\"dueDate\","
              "\"planningBucketRaw\",\"priorityRaw\",\"estimatedDuration\",\"keywordsBlob\",\"relatedDomainsBlob\","
              "\"createdAt\",\"completedAt\",\"manualGroupId\",\"manualUngrouped\",\"project\") "
              "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"_s);
    for (const QVariantList& row : rows) {
        for (const QVariant& v : row)
            q.addBindValue(v);
        if (!q.exec())
            return false;
    }
    QSqlQuery commit(db);
    return commit.exec(u"COMMIT"_s);
}

[[gnu::noinline]] bool storeSave(RecordContext& ctx, const QList<std::shared_ptr<TaskModel>>& tasks)
{
    for (const auto& t : tasks)
        ctx.insert(t);
    return ctx.save();
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// Floor and store in turn on fresh files, so load changes on the machine
// reach both; the ratio is the median of the rounds' ratios.
void BM_SaveVersusFloor(benchmark::State& state)
{
    QList<double> floorMs, storeMs, ratios;
    for (auto _ : state) {
        state.PauseTiming();
        const auto tasks = sampleTasks();
        const auto rows = floorRows(tasks);
        QTemporaryDir floorDir, storeDir;
        auto floorStore = freshStore(floorDir);
        auto store = freshStore(storeDir);
        RecordContext ctx(*store);
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        if (!floorInsert(floorStore->database(), rows))
            state.SkipWithError("floor insert failed");
        const double floor = timer.nsecsElapsed() / 1e6;
        timer.restart();
        if (!storeSave(ctx, tasks))
            state.SkipWithError("save failed");
        const double saved = timer.nsecsElapsed() / 1e6;
        floorMs.append(floor);
        storeMs.append(saved);
        ratios.append(saved / floor);
    }
    state.counters["floor_ms"] = median(floorMs);
    state.counters["save_ms"] = median(storeMs);
    state.counters["ratio"] = median(ratios);
    state.SetItemsProcessed(state.iterations() * kTasks);
}

// One side alone, for instruction counts (callgrind), one iteration each.
void BM_OneSide(benchmark::State& state)
{
    const bool floorSide = state.range(0) == 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto tasks = sampleTasks();
        const auto rows = floorRows(tasks);
        QTemporaryDir dir;
        auto store = freshStore(dir);
        RecordContext ctx(*store);
        state.ResumeTiming();
        if (!(floorSide ? floorInsert(store->database(), rows) : storeSave(ctx, tasks)))
            state.SkipWithError("insert failed");
    }
    state.SetItemsProcessed(state.iterations() * kTasks);
}

void BM_SingleSaves(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = freshStore(dir);
    RecordContext ctx(*store);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto task = sampleTask(i++);
        state.ResumeTiming();
        ctx.insert(task);
        if (!ctx.save())
            state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FetchToCore(benchmark::State& state)
{
    QTemporaryDir dir;
    auto store = freshStore(dir);
    {
        RecordContext ctx(*store);
        if (!storeSave(ctx, sampleTasks()))
            qFatal("save failed");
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

// The damage check at open on a store of 100k activity sessions, alone and
// as part of opening the store.
void BM_OpenLargeStore(benchmark::State& state)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(u"large.store"_s);
    static bool filled = false;
    if (!filled) {
        QString error;
        auto store = RecordStore::openFile(path, TavikAppContainer::schema(), &error);
        if (!store)
            qFatal("store: %s", qPrintable(error));
        RecordContext ctx(*store);
        const QDateTime t0 = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
        for (int i = 0; i < 100000; ++i) {
            ActivitySession s = ActivitySession::make(u"Google Chrome"_s,
                                                      u"https://example.com/page/%1?tab=%2"_s.arg(i % 977).arg(i),
                                                      u"example.com"_s, u"A page title of moderate length %1"_s.arg(i),
                                                      t0.addSecs(i * 30), t0.addSecs(i * 30 + 25));
            ctx.insert(ActivitySessionModel::make(s));
        }
        if (!ctx.save())
            qFatal("save failed");
        filled = true;
    }
    state.counters["file_MB"] = QFileInfo(path).size() / 1e6;
    const bool checkOnly = state.range(0) == 0;
    for (auto _ : state) {
        if (checkOnly) {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"check"_s);
            db.setDatabaseName(path);
            db.open();
            {
                QSqlQuery q(db);
                if (!q.exec(u"PRAGMA quick_check"_s) || !q.next() || q.value(0).toString() != u"ok"_s)
                    state.SkipWithError("quick_check failed");
            }
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(u"check"_s);
        } else {
            QString error;
            auto store = RecordStore::openFile(path, TavikAppContainer::schema(), &error);
            if (!store)
                state.SkipWithError("open failed");
        }
    }
}

// 50k sessions over 30 days, shared by the fetch and list benchmarks.
RecordStore& sessionStore()
{
    static RecordStore& store = *BenchFixture::keep(BenchStore::seeded(
        [](RecordContext& ctx) {
            for (int i = 0; i < kSessions; ++i) {
                const QDateTime start = BenchStore::earlier(i, kSessions);
                ActivitySession s = ActivitySession::make(u"Google Chrome"_s, u"https://example.com/p/%1"_s.arg(i),
                                                          u"example.com"_s, u"A page title %1"_s.arg(i), start,
                                                          start.addSecs(25));
                ctx.insert(ActivitySessionModel::make(s));
            }
        },
        u"sessions.store"_s));
    return store;
}

[[gnu::noinline]] qsizetype plainNewestFirst(QSqlDatabase db, int limit)
{
    QSqlQuery q = BenchStore::select(db,
                                     u"SELECT pk, id, appName, url, domain, title, startTime, endTime, duration, "
                                     "isFiltered, taskId, linkSourceRaw FROM ActivitySessionModel "
                                     "ORDER BY startTime DESC, pk DESC"_s
                                         + (limit > 0 ? u" LIMIT %1"_s.arg(limit) : QString()),
                                     {});
    qsizetype rows = 0;
    while (q.next()) {
        for (int c = 0; c < 12; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

const FetchDescriptor kNewestFirst{Where::all(), {{u"startTime"_s, false}}};

// Every session latest first as records, beside the same SQL reading its
// index backwards (every column into a QVariant). Goal: at most 1.2x. The
// same in the thread's CPU time (`cpu_ratio`), which a busy machine's
// descheduling leaves out.
void BM_DescendingFetch(benchmark::State& state)
{
    RecordStore& store = sessionStore();
    QList<double> floorMs, fetchMs, ratios, cpuRatios, fetchFaults;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double cpu = BenchTimes::threadCpuMs();
        if (plainNewestFirst(store.database(), 0) != kSessions)
            state.SkipWithError("floor missed rows");
        const double floor = t.nsecsElapsed() / 1e6;
        const double floorCpu = BenchTimes::threadCpuMs() - cpu;
        auto ctx = std::make_unique<RecordContext>(store);
        t.restart();
        cpu = BenchTimes::threadCpuMs();
        const double faults = BenchTimes::threadPageFaults();
        auto records = ctx->fetch<ActivitySessionModel>(kNewestFirst);
        const double fetched = t.nsecsElapsed() / 1e6;
        const double fetchedCpu = BenchTimes::threadCpuMs() - cpu;
        fetchFaults.append(BenchTimes::threadPageFaults() - faults);
        if (records.size() != kSessions)
            state.SkipWithError("fetch missed rows");
        state.PauseTiming(); // freeing 50k records is not the fetch
        records.clear();
        ctx.reset();
        state.ResumeTiming();
        floorMs.append(floor);
        fetchMs.append(fetched);
        ratios.append(fetched / floor);
        cpuRatios.append(fetchedCpu / floorCpu);
    }
    state.counters["floor_ms"] = median(floorMs);
    state.counters["fetch_ms"] = median(fetchMs);
    state.counters["ratio"] = median(ratios);
    state.counters["cpu_ratio"] = median(cpuRatios);
    state.counters["fetch_page_faults"] = median(fetchFaults);
}

// A live list of the 50 latest sessions beside its SQL with LIMIT 50: made,
// then one more session committed by another context.
void BM_LimitedList(benchmark::State& state)
{
    RecordStore& store = sessionStore();
    RecordContext writer(store);
    QList<double> floorMs, buildMs, commitMs, ratios;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (plainNewestFirst(store.database(), 50) != 50)
            state.SkipWithError("floor missed rows");
        const double floor = t.nsecsElapsed() / 1e6;
        RecordContext ctx(store);
        t.restart();
        TypedRecordListModel<ActivitySessionModel> list(ctx, {Where::all(), kNewestFirst.sort, 50});
        const double built = t.nsecsElapsed() / 1e6;
        state.PauseTiming();
        auto added = ActivitySessionModel::make(ActivitySession::make(
            u"Google Chrome"_s, u"https://example.com/new/%1"_s.arg(i), u"example.com"_s, u"new"_s,
            QDateTime::currentDateTimeUtc().addSecs(i), QDateTime::currentDateTimeUtc().addSecs(i + 5)));
        ++i;
        writer.insert(added);
        state.ResumeTiming();
        t.restart();
        if (!writer.save())
            state.SkipWithError("save failed");
        commitMs.append(t.nsecsElapsed() / 1e6);
        if (list.rowCount() != 50 || list.recordAt(0)->persistentId() != added->persistentId())
            state.SkipWithError("the list missed the new session");
        floorMs.append(floor);
        buildMs.append(built);
        ratios.append(built / floor);
    }
    state.counters["floor_ms"] = median(floorMs);
    state.counters["build_ms"] = median(buildMs);
    state.counters["ratio"] = median(ratios);
    state.counters["commit_ms"] = median(commitMs);
}

// 10k JiraIssue look-ups by key, each followed by an insert of that key,
// before one save (the look-ups are timed); beside the floor, the same
// look-ups by prepared SQL. The look-ups see only the records filed under
// their key.
void BM_LookUpsAmongUnsaved(benchmark::State& state)
{
    QList<double> floorMs, loopMs, ratios;
    quint64 examined = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto store = freshStore(dir);
        QList<QString> keys;
        for (int k = 0; k < kTasks; ++k)
            keys.append(u"PROJ-%1"_s.arg(k));
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        {
            QSqlQuery q(store->database());
            q.setForwardOnly(true);
            q.prepare(u"SELECT pk FROM JiraIssueModel WHERE key = ? LIMIT 1"_s);
            for (const QString& key : keys) {
                q.addBindValue(key);
                q.exec();
                benchmark::DoNotOptimize(q.next());
                q.finish();
            }
        }
        const double floor = t.nsecsElapsed() / 1e6;
        RecordContext ctx(*store);
        qint64 lookUpNs = 0;
        for (const QString& key : keys) {
            t.restart();
            const bool found = bool(ctx.fetchFirst<JiraIssueModel>(Where::eq(u"key"_s, key)));
            lookUpNs += t.nsecsElapsed();
            if (!found)
                ctx.insert(JiraIssueModel::make(key, key, std::nullopt, std::nullopt, std::nullopt, std::nullopt));
        }
        const double looped = lookUpNs / 1e6;
        examined = ctx.pendingRecordsExamined();
        floorMs.append(floor);
        loopMs.append(looped);
        ratios.append(looped / floor);
    }
    state.counters["floor_ms"] = median(floorMs);
    state.counters["loop_ms"] = median(loopMs);
    state.counters["ratio"] = median(ratios);
    state.counters["examined_per_look_up"] = double(examined) / kTasks;
}

} // namespace

BENCHMARK(BM_DescendingFetch)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_LimitedList)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_LookUpsAmongUnsaved)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveVersusFloor)->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_OneSide)->ArgName("save")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SingleSaves)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_FetchToCore)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenLargeStore)->ArgName("open")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchFixture::releaseAll();
    return 0;
}
