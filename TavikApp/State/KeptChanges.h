#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

class ApiService;
class RecordContext;

// What the stop could not store, kept in the support folder for the next
// start: the record context's unsaved changes (the screens' memos, tasks and
// edits, the intake's sessions and captures) in a file of their own per stop,
// "unsaved-records-<n>.json" (PendingChangesFile), which the next start on
// the store file takes once; where even that cannot be written, standard
// error says what was lost and a note of it ("unsaved-records-lost.json"),
// when it can be written, is logged by the next start. Made and owned by the
// AppState.
class KeptChanges
{
public:
    // `api`: where the tasks, memos and settings taken at a start are
    // pushed (none: ApiService::shared()).
    KeptChanges(ApiService* api, std::chrono::milliseconds storeWait);

    static inline const QString filePrefix = QStringLiteral("unsaved-records-");
    static inline const QString lostFileName = QStringLiteral("unsaved-records-lost.json");
    // The kept files, in the order they were kept.
    static QStringList keptFiles();

    // On a store file (a store in memory leaves the files for a start on
    // the file): logs and removes the note of a loss, then applies each kept
    // file, oldest first, in a context of its own on `context`'s store and
    // saves it; a file goes once its save holds, and its tasks, memos and
    // settings are pushed then. A file whose save is refused stays for the
    // next start and holds up nothing of this run's saves.
    void takeAtStart(RecordContext& context);

    // The stop's save: tried again while the store is only busy (another
    // process holds it) until `storeWait` has passed. What it still cannot
    // store is kept in a new file, whole or not at all (the files kept
    // earlier stay as they are). Either way one log line and one line on
    // standard error (the log's upload ends with the process). True when the
    // save held (also without a context or changes).
    bool saveAtStop(RecordContext* context);

private:
    void reportLoss();
    void take(RecordContext& context, const QString& path);
    void keep(RecordContext& context, const QString& saveError);

    ApiService* m_api;
    std::chrono::milliseconds m_storeWait;
};
