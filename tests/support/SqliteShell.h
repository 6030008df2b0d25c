#pragma once

#include <QString>

// Runs the sqlite3 program on a store file, as a second process would see
// it, and returns its output trimmed (empty and a test failure message on error).
namespace SqliteShell {

QString query(const QString& databasePath, const QString& sql);

} // namespace SqliteShell
