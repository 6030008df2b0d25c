#include "TodayTaskEdits.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/State/Tasks/TaskEdits.h"

TodayTaskEdits::TodayTaskEdits(RecordContext& context, std::shared_ptr<TaskModel> task, ApiService& api)
    : m_context(context)
    , m_task(std::move(task))
    , m_api(api)
{
}

bool TodayTaskEdits::live() const
{
    return m_task && !m_task->isDeleted() && m_task->context();
}

void TodayTaskEdits::setTitle(const QString& title)
{
    if (!live() || m_task->title() == title)
        return;
    m_task->setTitle(title);
    save();
}

void TodayTaskEdits::setNotes(const QString& text)
{
    if (!live())
        return;
    const std::optional<QString> notes = TaskEdits::notesFromText(text);
    if (m_task->notes() == notes)
        return;
    m_task->setNotes(notes);
    save();
}

void TodayTaskEdits::clearDueDate()
{
    if (!live() || !m_task->dueDate())
        return;
    m_task->setDueDate(std::nullopt);
    save();
}

void TodayTaskEdits::pickDate(QDate date)
{
    if (!live() || !date.isValid())
        return;
    const QDateTime picked = TaskEdits::dueOnDay(*m_task, date);
    if (m_task->dueDate() == picked)
        return;
    m_task->setDueDate(picked);
    save();
}

void TodayTaskEdits::save()
{
    if (live())
        TaskEdits::saveAndPush(m_context, m_api, *m_task);
}
