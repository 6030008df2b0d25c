#pragma once

#include "RecordContext.h"
#include "TavikApp/Utils/PoolTask.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

// Reads that take a while (a day of evidence, a month of sessions) made off
// the main thread, over a second connection to the same store file, so the
// window keeps turning meanwhile.
namespace StoreReader {

// The threads those reads run on, for the life of the process.
PoolTask::WorkerPool& pool();

// `read(context)` on a worker, with a context of its own over its own
// connection (opened and closed there). Nothing when `store` is in memory (no
// other connection reaches it) or the file cannot be opened: the caller then
// reads on its own context. The worker sees what is committed, never a
// context's unsaved changes.
template <typename T>
QCoro::Task<std::optional<T>> read(const RecordStore& store, std::function<T(RecordContext&)> read);

namespace detail {
std::unique_ptr<RecordStore> open(const QString& path, const StoreSchema& schema);

template <typename T>
QCoro::Task<std::optional<T>> nothing()
{
    co_return std::nullopt;
}

template <typename T>
QCoro::Task<std::optional<T>> onWorker(QString path, StoreSchema schema, std::function<T(RecordContext&)> read)
{
    auto work = [path = std::move(path), schema = std::move(schema), read = std::move(read)]() -> std::optional<T> {
        const auto store = open(path, schema);
        if (!store)
            return std::nullopt;
        RecordContext context(*store);
        return read(context);
    };
    co_return co_await PoolTask::run(pool(), std::move(work));
}
} // namespace detail

template <typename T>
QCoro::Task<std::optional<T>> read(const RecordStore& store, std::function<T(RecordContext&)> read)
{
    if (store.isInMemory())
        return detail::nothing<T>();
    return detail::onWorker<T>(store.path(), store.schema(), std::move(read));
}

} // namespace StoreReader
