#pragma once

#include "TavikApp/Services/Api/ApiService.h"
#include "CloudDataSyncConversions.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUuid>

class ActivitySessionModel;
class MemoModel;
class RecordClass;
class RecordContext;
class SettingsModel;
class TaskModel;
class WorkPunchModel;

// The cloud copy of the user's tasks, memos, settings, activity sessions and
// work punches: the import of the server's snapshot into the store, and the
// pushes of local changes. Main thread only. Nothing reports to the caller:
// a failure leaves one line "CloudDataSyncService.<operation> failed: <why>"
// through VQLog::write, and nothing is retried.
namespace CloudDataSyncService {

// Reads the five collections at once, then adds what the store lacks (tasks,
// memos and sessions by id, punches by punch-in time; a local record is never
// overwritten) and replaces the settings record, through contexts of its own
// (nothing is left pending). `context` names the store; every context of it
// is told of each commit. On a store file, matching and writing run on a
// worker thread with a connection of its own, in one transaction: a failure
// stores nothing. A store in memory has no second connection: there the
// records go in slices of one transaction each, about 15 ms of the main
// thread apiece, the settings in the last; a failed slice ends the import
// with its line, keeps what earlier slices stored (records the store lacked,
// which the next import would add too) and leaves the settings as they were.
QCoro::Task<void> importSnapshot(RecordContext& context, ApiService& api = ApiService::shared());

// Removes every record of `cls` from `context` (not saved). False, with the
// fetch's error, when the records cannot be read; then nothing is removed.
bool clear(const RecordClass& cls, RecordContext& context, QString* error = nullptr);

// Each push copies the record into its wire record at the call, returns at
// once and sends from the event loop. Pushes of one record go out one after
// another in the order they were made, so an older write never lands after a
// newer one; different records go out side by side. While the client's last
// request found no backend (no connection, no answer), a push fails at the
// call with its line, sends nothing and keeps nothing, and the waiting ones
// fail alike; a second after that failure the next push tries again.
void pushTask(const TaskModel& task, ApiService& api = ApiService::shared()); // PUT, a POST after a 404
void createTask(const TaskModel& task, ApiService& api = ApiService::shared());
void deleteTask(const QUuid& id, ApiService& api = ApiService::shared());     // a 404 counts as done
void pushMemo(const MemoModel& memo, ApiService& api = ApiService::shared()); // PUT, a POST after a 404
void createMemo(const MemoModel& memo, ApiService& api = ApiService::shared());
void deleteMemo(const QUuid& id, ApiService& api = ApiService::shared()); // a 404 counts as done
void pushSettings(const SettingsModel& settings, ApiService& api = ApiService::shared());
void createActivitySession(const ActivitySessionModel& session, ApiService& api = ApiService::shared());
// A session cut back after it was stored.
void pushActivitySession(const ActivitySessionModel& session, ApiService& api = ApiService::shared()); // PUT, a POST after a 404
void deleteActivitySession(const QUuid& id, ApiService& api = ApiService::shared()); // a 404 counts as done
void createPunchIn(const WorkPunchModel& punch, ApiService& api = ApiService::shared());
// Nothing while the punch is open.
void createPunchOut(const WorkPunchModel& punch, ApiService& api = ApiService::shared());

// True while a push waits for its turn or for its answer.
bool pushesPending();

// Push chains running at once; later starts wait until half have ended.
inline constexpr qsizetype maxRunningChains = 32;

namespace Testing {
// Turns of the event loop that have started chains so far.
qsizetype startTurns();
// Chains started and not ended, their clients gone or not.
qsizetype chainsStarted();
} // namespace Testing

} // namespace CloudDataSyncService
