#include "TimeEntryModel.h"

#include "TaskModel.h"

using namespace Qt::StringLiterals;

const RecordClass& TimeEntryModel::description()
{
    static const RecordClass cls(u"TimeEntryModel"_s,
                                 {
                                     Fields::uuid(u"id"_s).unique(),
                                     Fields::date(u"startTime"_s),
                                     Fields::date(u"endTime"_s),
                                     Fields::text(u"note"_s).optional(),
                                     Fields::boolean(u"isManual"_s),
                                     Fields::toOne(u"task"_s, u"TaskModel"_s),
                                 },
                                 [] { return RecordClass::make<TimeEntryModel>(); });
    return cls;
}

std::shared_ptr<TimeEntryModel> TimeEntryModel::make(const std::shared_ptr<TaskModel>& task, QDateTime startTime,
                                                     QDateTime endTime, std::optional<QString> note, bool isManual)
{
    auto e = std::make_shared<TimeEntryModel>();
    e->setId(QUuid::createUuid());
    e->setTask(task);
    e->setStartTime(startTime);
    e->setEndTime(endTime);
    e->setNote(note);
    e->setIsManual(isManual);
    return e;
}

std::shared_ptr<TaskModel> TimeEntryModel::task() const
{
    return ref<TaskModel>(F::task);
}

void TimeEntryModel::setTask(const std::shared_ptr<TaskModel>& task)
{
    setReference(F::task, task);
}

double TimeEntryModel::duration() const
{
    return static_cast<double>(startTime().msecsTo(endTime())) / 1000.0;
}
