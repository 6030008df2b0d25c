#include "MeetingActionTasks.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"

using namespace Qt::StringLiterals;

namespace MeetingActionTasks {

QString marker(const std::optional<QString>& meetingTitle)
{
    return u"[meeting-action:"_s + meetingTitle.value_or(u"untitled"_s) + u']';
}

QSet<QString> takenTitles(RecordContext& context, const QString& marker)
{
    QSet<QString> taken;
    for (const auto& task : context.fetch<TaskModel>()) {
        if (const std::optional<QString> notes = task->notes(); notes && notes->contains(marker))
            taken.insert(task->title());
    }
    return taken;
}

} // namespace MeetingActionTasks
