// The import of the server's snapshot. The reads and their decoding leave the
// main thread free; so do the matching and the one save, which on a store
// file run on a worker thread over a connection of its own (50k sessions
// take about a second to save). The main thread then tells its contexts. No
// second connection reaches a store in memory: there the import saves in
// slices, the main loop turning between them.
#include "CloudDataSyncService.h"

#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WorkPunchModel.h"

#include "TavikApp/Utils/PoolTask.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace {

struct Snapshot
{
    Api::SettingsPayload settings;
    QList<Api::TaskPayload> tasks;
    QList<Api::MemoPayload> memos;
    QList<Api::ActivitySessionPayload> sessions;
    QList<Api::WorkPunchPayload> punches;
};

struct Applied
{
    QString error; // empty when committed
    QList<StoreChange> changes;
};

// The matching and the save of every import into a store file, one at a
// time; the pools end before the static destruction.
PoolTask::WorkerPool& importPool()
{
    static auto* threads = new PoolTask::WorkerPool(1); // lives for the process
    return *threads;
}

// Inserts the received records whose id the store lacks. An id the server
// sends twice is inserted once: a second insert would take the first one's
// row and overwrite it. Each received record is freed once its stored copy
// is made, so a long history is not held twice until the save.
template <typename Model, typename Payload>
bool insertMissing(RecordContext& context, QList<Payload>& received, QString* error)
{
    const auto local = context.fetch<Model>({}, error);
    // A failed read must not pass for an empty store: the received copies
    // would then overwrite the local records that share their ids.
    if (!error->isEmpty())
        return false;
    QSet<QUuid> known;
    known.reserve(local.size() + received.size());
    for (const auto& record : local)
        known.insert(record->id());
    for (Payload& payload : received) {
        if (!known.contains(payload.id)) {
            known.insert(payload.id);
            context.insert(Api::toModel(payload));
        }
        payload = Payload();
    }
    received.clear();
    return true;
}

// Punches carry no server id: a received punch whose punch-in time is stored already is dropped.
bool insertMissingPunches(RecordContext& context, const QList<Api::WorkPunchPayload>& rows, QString* error)
{
    const auto local = context.fetch<WorkPunchModel>({}, error);
    if (!error->isEmpty())
        return false;
    QSet<qint64> known;
    for (const auto& punch : local)
        known.insert(punch->punchInAt().toMSecsSinceEpoch());
    for (const auto& punch : CloudDataSyncService::pairPunchRows(rows)) {
        if (!known.contains(punch->punchInAt().toMSecsSinceEpoch()))
            context.insert(punch);
    }
    return true;
}

// Every step of the import on one context of its own, ending in its one save.
bool apply(RecordContext& context, Snapshot& snapshot, QString* error)
{
    if (!insertMissing<TaskModel>(context, snapshot.tasks, error)
        || !insertMissing<MemoModel>(context, snapshot.memos, error)
        || !insertMissing<ActivitySessionModel>(context, snapshot.sessions, error)
        || !insertMissingPunches(context, snapshot.punches, error)
        || !CloudDataSyncService::clear(SettingsModel::description(), context, error))
        return false;
    context.insert(Api::toModel(snapshot.settings));
    return context.save(error);
}

// On a worker thread: the store file opened again, the snapshot applied, the
// connection closed. Gives what the commit changed.
Applied applyOnOwnConnection(const QString& path, const StoreSchema& schema, Snapshot& snapshot)
{
    Applied out;
    auto store = RecordStore::openFile(path, schema, &out.error);
    if (!store)
        return out;
    {
        RecordContext context(*store);
        QObject::connect(&context, &RecordContext::changed,
                         [&out](const StoreChange& change) { out.changes.append(change); });
        if (!apply(context, snapshot, &out.error))
            out.changes.clear();
    }
    return out;
}

void logFailure(const QString& why)
{
    VQLog::write(u"CloudDataSyncService.importSnapshot failed: "_s + why);
}

// One slice of the in-memory import: the received records [from, from +
// count) whose id neither the store nor an earlier slice holds, matched
// against the store as it is now. The end of the slice, or -1 when the
// store's records could not be read.
template <typename Model, typename Payload>
qsizetype insertMissingSlice(RecordContext& context, const QList<Payload>& received, qsizetype from,
                             qsizetype count, QSet<QUuid>& taken, qsizetype& added, QString* error)
{
    const qsizetype to = std::min(received.size(), from + count);
    QVariantList ids;
    ids.reserve(to - from);
    for (qsizetype i = from; i < to; ++i)
        ids.append(received.at(i).id);
    for (const auto& record : context.fetch<Model>({Where::in(u"id"_s, ids)}, error))
        taken.insert(record->id());
    if (!error->isEmpty())
        return -1;
    for (qsizetype i = from; i < to; ++i) {
        const Payload& payload = received.at(i);
        if (taken.contains(payload.id))
            continue;
        taken.insert(payload.id);
        context.insert(Api::toModel(payload));
        ++added;
    }
    return to;
}

qsizetype insertMissingPunchSlice(RecordContext& context, const QList<std::shared_ptr<WorkPunchModel>>& paired,
                                  qsizetype from, qsizetype count, qsizetype& added, QString* error)
{
    const qsizetype to = std::min(paired.size(), from + count);
    QVariantList times;
    for (qsizetype i = from; i < to; ++i)
        times.append(paired.at(i)->punchInAt());
    QSet<qint64> known;
    for (const auto& punch : context.fetch<WorkPunchModel>({Where::in(u"punchInAt"_s, times)}, error))
        known.insert(punch->punchInAt().toMSecsSinceEpoch());
    if (!error->isEmpty())
        return -1;
    for (qsizetype i = from; i < to; ++i) {
        if (!known.contains(paired.at(i)->punchInAt().toMSecsSinceEpoch())) {
            context.insert(paired.at(i));
            ++added;
        }
    }
    return to;
}

// Records per slice, fitted after each slice so that one takes about
// `targetMs` of the main thread, save and the live lists' refresh included.
struct SliceSize
{
    static constexpr double targetMs = 15;
    qsizetype count = 200;

    void fit(qsizetype done, double ms)
    {
        if (done < count)
            return; // a stage's short last slice says little
        const double perRecord = std::max(ms, 0.1) / double(done);
        count = std::clamp(qsizetype(targetMs / perRecord), qsizetype(20), qsizetype(5000));
    }
};

// The import into a store in memory, in the order and with the matching of
// the one-transaction import, a slice per transaction, the settings replaced
// in the last one. A failed slice ends the import: what earlier slices stored
// stays (server records the store lacked, which the next import would add
// anyway), the settings stay the local ones, and the failure is logged.
QCoro::Task<void> importInSlices(QPointer<RecordStore> store, const Snapshot& snapshot)
{
    QSet<QUuid> tasks, memos, sessions;
    qsizetype added = 0; // by the running slice
    const QList<std::shared_ptr<WorkPunchModel>> punches = CloudDataSyncService::pairPunchRows(snapshot.punches);
    using Step = std::function<qsizetype(RecordContext&, qsizetype from, qsizetype count, QString* error)>;
    const QList<std::pair<qsizetype, Step>> stages{
        {snapshot.tasks.size(),
         [&](RecordContext& c, qsizetype from, qsizetype count, QString* e) {
             return insertMissingSlice<TaskModel>(c, snapshot.tasks, from, count, tasks, added, e);
         }},
        {snapshot.memos.size(),
         [&](RecordContext& c, qsizetype from, qsizetype count, QString* e) {
             return insertMissingSlice<MemoModel>(c, snapshot.memos, from, count, memos, added, e);
         }},
        {snapshot.sessions.size(),
         [&](RecordContext& c, qsizetype from, qsizetype count, QString* e) {
             return insertMissingSlice<ActivitySessionModel>(c, snapshot.sessions, from, count, sessions, added, e);
         }},
        {punches.size(),
         [&](RecordContext& c, qsizetype from, qsizetype count, QString* e) {
             return insertMissingPunchSlice(c, punches, from, count, added, e);
         }},
    };
    SliceSize size;
    qsizetype stored = 0;
    const auto fail = [&stored](const QString& why) {
        logFailure(stored == 0 ? why
                               : why + u" (after %1 records were stored; the settings were not replaced)"_s.arg(stored));
    };
    for (const auto& [total, step] : stages) {
        for (qsizetype from = 0; from < total;) {
            if (!store) {
                fail(u"the record store was closed"_s);
                co_return;
            }
            QElapsedTimer slice;
            slice.start();
            QString error;
            qsizetype to = -1;
            {
                // Gone before the main loop turns: the store may go with it.
                RecordContext context(*store);
                added = 0;
                to = step(context, from, size.count, &error);
                if (to >= 0 && !context.save(&error))
                    to = -1;
            }
            if (to < 0) {
                fail(error);
                co_return;
            }
            stored += added;
            size.fit(to - from, double(slice.nsecsElapsed()) / 1e6);
            from = to;
            co_await QCoro::sleepFor(0ms); // a timer, so that the screen's due timers run first
        }
    }
    if (!store) {
        fail(u"the record store was closed"_s);
        co_return;
    }
    RecordContext context(*store);
    QString error;
    if (!CloudDataSyncService::clear(SettingsModel::description(), context, &error)) {
        fail(error);
        co_return;
    }
    context.insert(Api::toModel(snapshot.settings));
    if (!context.save(&error))
        fail(error);
}

QCoro::Task<void> runImport(QPointer<RecordStore> store, QPointer<ApiService> api)
{
    Snapshot snapshot;
    if (!api) {
        logFailure(u"the backend client was closed"_s);
        co_return;
    }
    try {
        // All five are in flight at once; the first failure in this order
        // stops the import, and the reads not yet awaited end on their own.
        auto settings = api->getSettings();
        auto tasks = api->getTasks();
        auto memos = api->getMemos();
        auto sessions = api->getActivitySessions();
        auto punches = api->getWorkPunches();
        snapshot.settings = co_await std::move(settings);
        snapshot.tasks = co_await std::move(tasks);
        snapshot.memos = co_await std::move(memos);
        snapshot.sessions = co_await std::move(sessions);
        snapshot.punches = co_await std::move(punches);
    } catch (const HttpFailure& failure) {
        logFailure(failure.description());
        co_return;
    }
    if (!store) {
        logFailure(u"the record store was closed"_s);
        co_return;
    }
    if (store->isInMemory()) {
        co_await importInSlices(std::move(store), snapshot);
        // Freeing 50k sessions here would stall the main loop again.
        importPool().post([dropped = std::move(snapshot)] {});
        co_return;
    }
    const QString path = store->path();
    const StoreSchema schema = store->schema();
    qCDebug(lcSync) << "import: storing" << snapshot.sessions.size() << "sessions on a worker";
    // The snapshot moves to the worker, which also frees it (tens of ms for 50k sessions).
    auto work = [path, schema, received = std::move(snapshot)]() mutable {
        return applyOnOwnConnection(path, schema, received);
    };
    const Applied applied = co_await PoolTask::run(importPool(), std::move(work));
    if (!applied.error.isEmpty()) {
        logFailure(applied.error);
        co_return;
    }
    if (store)
        store->announceCommitted(applied.changes);
}

} // namespace

namespace CloudDataSyncService {

QCoro::Task<void> importSnapshot(RecordContext& context, ApiService& api)
{
    QPointer<RecordStore> store(&context.store());
    QPointer<ApiService> client(&api);
    return runImport(std::move(store), std::move(client));
}

bool clear(const RecordClass& cls, RecordContext& context, QString* error)
{
    QString why;
    const auto records = context.fetchRecords(cls, {}, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    for (const auto& record : records)
        context.remove(record);
    return true;
}

} // namespace CloudDataSyncService
