#include "WalCheckpointer.h"

#include "SqliteRows.h"

#include <QFile>
#include <QLoggingCategory>
#include <QVariant>
#include <sqlite3.h>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

// As the store's own connection waits for another writer.
constexpr int busyTimeoutMs = 5000;

} // namespace

WalCheckpointer::WalCheckpointer(const QSqlDatabase& db, QString path) : m_path(std::move(path))
{
    m_main = SqliteRows::handleOf(db);
    if (!m_main) {
        qCWarning(lcStore) << "no SQLite handle: checkpoints stay with the committing thread";
        return;
    }
    m_thread = std::thread([this] { run(); });
    // Replaces the automatic checkpoint, which is itself such a hook.
    sqlite3_wal_hook(m_main, &WalCheckpointer::committed, this);
}

WalCheckpointer::~WalCheckpointer()
{
    if (!m_main)
        return;
    sqlite3_wal_autocheckpoint(m_main, pagesPerCheckpoint);
    {
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

int WalCheckpointer::checkpoints() const
{
    const std::lock_guard lock(m_lock);
    return m_done;
}

int WalCheckpointer::committed(void* self, sqlite3*, const char*, int pages)
{
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    if (pages >= pagesPerCheckpoint) {
        {
            const std::lock_guard lock(checkpointer->m_lock);
            checkpointer->m_due = true;
        }
        checkpointer->m_wake.notify_one();
    }
    return SQLITE_OK;
}

void WalCheckpointer::run()
{
    sqlite3* db = nullptr;
    // Opened here, on first need, and closed before the owner's connection.
    const QByteArray path = QFile::encodeName(m_path);
    for (;;) {
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_due || m_stopping; });
            if (m_stopping)
                break;
            m_due = false;
        }
        // A connection knows the file is in WAL mode only once it has read
        // it; until then a checkpoint does nothing.
        if (!db
            && (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
                || sqlite3_busy_timeout(db, busyTimeoutMs) != SQLITE_OK
                || sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)) {
            qCWarning(lcStore) << "the checkpoint connection does not open:" << sqlite3_errmsg(db);
            sqlite3_close(db);
            db = nullptr;
            continue;
        }
        const int result = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        if (result != SQLITE_OK && result != SQLITE_BUSY)
            qCWarning(lcStore) << "checkpoint failed:" << sqlite3_errmsg(db);
        const std::lock_guard lock(m_lock);
        ++m_done;
    }
    sqlite3_close(db);
}
