#pragma once

#include <QDate>
#include <QString>
#include <memory>

class ApiService;
class RecordContext;
class TaskModel;

// The Today task sheet's record changes: each edit of the task written
// into the record, then the task screens' save-and-push step
// (TaskEdits::saveAndPush: a refused save is logged and keeps the edit in
// memory; the push goes out regardless). An edit that changes nothing, and
// any edit of a deleted task, writes and pushes nothing.
class TodayTaskEdits
{
public:
    // `context` and `api` must outlive the object.
    TodayTaskEdits(RecordContext& context, std::shared_ptr<TaskModel> task, ApiService& api);

    // The task is still there to be edited.
    bool live() const;

    void setTitle(const QString& title);
    // Empty text: no notes.
    void setNotes(const QString& text);
    void clearDueDate();
    // The day changes; the time of day stays (the current one for an undated task).
    void pickDate(QDate date);
    // TaskEdits::saveAndPush of the task.
    void save();

private:
    RecordContext& m_context;
    std::shared_ptr<TaskModel> m_task;
    ApiService& m_api;
};
