#pragma once

#include <QSqlDatabase>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Moves a store file's write-ahead log into the file on a thread of its own,
// over a connection of its own. SQLite would do it inside the commit that
// filled the log (1,000 pages), with two syncs to the disk, on the thread
// that commits: the main thread. Commits go on while it runs (a passive
// checkpoint waits for no one and no one waits for it).
class WalCheckpointer
{
public:
    // Takes over `db`'s automatic checkpoints; `path` is its file.
    WalCheckpointer(const QSqlDatabase& db, QString path);
    // Ends the thread and gives the checkpoints back to `db`'s connection.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // The log holds this many pages after a commit: a checkpoint is due.
    static constexpr int pagesPerCheckpoint = 1000;

    // Checkpoints done so far (tests).
    int checkpoints() const;

private:
    static int committed(void* self, sqlite3* db, const char* name, int pages);
    void run();

    sqlite3* m_main = nullptr;
    QString m_path;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_due = false;
    bool m_stopping = false;
    int m_done = 0;
    std::thread m_thread;
};
