#pragma once

#include "support/SqliteShell.h"
#include "TavikApp/Models/TavikAppContainer.h"

#include <QStringList>

// The program's store on a given file, with the store's own lines shown as warnings.
inline std::unique_ptr<RecordStore> openStore(const QString& path = TavikAppContainer::storePath())
{
    QStringList log;
    auto store = TavikAppContainer::build(path, [&](const QString& line) { log.append(line); });
    if (!log.isEmpty())
        qWarning("%s", qPrintable(log.join(u'\n')));
    return store;
}

// Rows of `table` (matching `where`), counted by a separate sqlite3 process.
inline QString count(const QString& path, const QString& table, const QString& where = {})
{
    using namespace Qt::StringLiterals;
    return SqliteShell::query(path, u"SELECT count(*) FROM "_s + table + (where.isEmpty() ? QString() : u" WHERE "_s + where));
}
