#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QMenu;
class RecordContext;
class TaskModel;

// The "Link to task" menus of the review screens. They are filled each time
// they open, so they always offer the store's open tasks of that moment.
namespace TaskLinkMenu {

using Chosen = std::function<void(const std::shared_ptr<TaskModel>&)>;

// The tasks that are not completed, in the store's order.
QList<std::shared_ptr<TaskModel>> openTasks(RecordContext& context);
// A title as a menu item: "&" shows as typed, not as a mnemonic.
QString itemText(const QString& title);
// Appends one item per open task; choosing one calls `chosen` with it.
void addOpenTasks(QMenu& menu, RecordContext& context, const Chosen& chosen);

} // namespace TaskLinkMenu
