#pragma once

#include <QSet>
#include <QString>
#include <optional>

class RecordContext;

// The duplicate rule of the meeting action-item tasks: every such task
// carries its meeting's marker in its notes, and an item whose title equals
// the title of a task under the same marker is not made again.
namespace MeetingActionTasks {

// "[meeting-action:<title>]", "untitled" standing in for no title.
QString marker(const std::optional<QString>& meetingTitle);

// Titles of the stored tasks whose notes hold `marker` (case-sensitive); a
// failed fetch gives none.
QSet<QString> takenTitles(RecordContext& context, const QString& marker);

} // namespace MeetingActionTasks
