#pragma once

#include <QProcess>
#include <QString>

// Runs the sqlite3 program on a store file, as a second process would see
// it, and returns its output trimmed (empty and a test failure message on error).
namespace SqliteShell {

QString query(const QString& databasePath, const QString& sql);

// Another process (sqlite3) holding the store's write lock (BEGIN EXCLUSIVE)
// from the moment the constructor returns: until release(), or until it has
// held it for `releaseAfterSeconds` (when positive), which lets it go while
// this thread is busy waiting for it.
class Lock
{
public:
    explicit Lock(const QString& databasePath, double releaseAfterSeconds = 0);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    // The lock was taken (false, with a warning, when sqlite3 failed to).
    bool isHeld() const { return m_held; }
    // Commits and waits for the process to end.
    void release();

private:
    QProcess m_process;
    QString m_marker;
    bool m_held = false;
};

} // namespace SqliteShell
