#include "StoreReader.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace StoreReader {

PoolTask::WorkerPool& pool()
{
    static auto* threads = new PoolTask::WorkerPool(2);
    return *threads;
}

std::unique_ptr<RecordStore> detail::open(const QString& path, const StoreSchema& schema)
{
    QString error;
    auto store = RecordStore::openReader(path, schema, &error);
    if (!store)
        qCWarning(lcStore) << "a second connection to the store failed:" << error;
    return store;
}

} // namespace StoreReader
