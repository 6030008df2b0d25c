#pragma once

#include "TavikApp/Services/Api/ApiSettingsRecord.h"
#include "TavikApp/Services/Api/ApiTaskRecords.h"
#include "TavikApp/Services/Api/ApiWorkRecords.h"

#include <QList>
#include <memory>
#include <optional>

class ActivitySessionModel;
class MemoModel;
class SettingsModel;
class TaskModel;
class WorkPunchModel;

// Between the backend's wire records and the stored records. The two
// directions are not mirrors: a received record is normalised (keywords,
// priority, memo text, report template), a sent one is copied as stored.
namespace Api {

// New records, not in any context. Never fail.
std::shared_ptr<TaskModel> toModel(const TaskPayload& task);
std::shared_ptr<MemoModel> toModel(const MemoPayload& memo);
std::shared_ptr<ActivitySessionModel> toModel(const ActivitySessionPayload& session);
std::shared_ptr<SettingsModel> toModel(const SettingsPayload& settings);

// Wire records of stored ones, as the pushes send them.
TaskPayload fromModel(const TaskModel& task);
MemoPayload fromModel(const MemoModel& memo);
// A new random `id` on every call: the stored record has none.
SettingsPayload fromModel(const SettingsModel& settings);
ActivitySessionPayload fromModel(const ActivitySessionModel& session);
// The punch's "in" row, carrying the punch's own `id`.
WorkPunchPayload punchInRow(const WorkPunchModel& punch);
// The "out" row under a new random `id`; none while the punch is open.
std::optional<WorkPunchPayload> punchOutRow(const WorkPunchModel& punch);

} // namespace Api

namespace CloudDataSyncService {

// The server's clock-in and clock-out rows, in any order, as stored punches
// (each with a new `id`), in the order of their punch-in times.
QList<std::shared_ptr<WorkPunchModel>> pairPunchRows(QList<Api::WorkPunchPayload> rows);

} // namespace CloudDataSyncService
