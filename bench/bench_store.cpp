// Store speed. The floor of a save is the same rows inserted through Qt SQL
// by one prepared statement in one transaction, in this process, on a store
// file with the same tables and settings; rows are built before the timing on
// both sides. Goal: a one-transaction save of 10k tasks at most 1.5x the floor.
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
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
    const QString path = dir.filePath(u"sessions.store"_s);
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

} // namespace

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
    return 0;
}
