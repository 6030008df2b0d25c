// The import of the server's snapshot. The reads and their decoding leave the
// main thread free; so do the matching and the one save, which on a store
// file run on a worker thread over a connection of its own (50k sessions
// take about a second to save). The main thread then tells its contexts.
#include "CloudDataSyncService.h"

#include "VQLog.h"
#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WorkPunchModel.h"

#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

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

// Inserts the received records whose id the store lacks. An id the server
// sends twice is inserted once: a second insert would take the first one's
// row and overwrite it.
template <typename Model, typename Payload>
bool insertMissing(RecordContext& context, const QList<Payload>& received, QString* error)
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
    for (const Payload& payload : received) {
        if (known.contains(payload.id))
            continue;
        known.insert(payload.id);
        context.insert(Api::toModel(payload));
    }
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
bool apply(RecordContext& context, const Snapshot& snapshot, QString* error)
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
Applied applyOnOwnConnection(const QString& path, const StoreSchema& schema, const Snapshot& snapshot)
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
    } catch (const Api::Failure& failure) {
        logFailure(failure.description());
        co_return;
    } catch (const std::exception& failure) {
        logFailure(QString::fromUtf8(failure.what()));
        co_return;
    }
    if (!store) {
        logFailure(u"the record store was closed"_s);
        co_return;
    }
    if (store->isInMemory()) {
        // No second connection reaches a store in memory.
        RecordContext context(*store);
        QString error;
        if (!apply(context, snapshot, &error))
            logFailure(error);
        co_return;
    }
    const QString path = store->path();
    const StoreSchema schema = store->schema();
    // The snapshot moves to the worker, which also frees it (tens of ms for 50k sessions).
    QFuture<Applied> work = QtConcurrent::run(
        [path, schema, received = std::move(snapshot)] { return applyOnOwnConnection(path, schema, received); });
    const Applied applied = co_await work;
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
