#include "TaskLinkMenu.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Utils/OutsideText.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace TaskLinkMenu {

QList<std::shared_ptr<TaskModel>> openTasks(RecordContext& context)
{
    return context.fetch<TaskModel>(FetchDescriptor{Where::eq(u"isCompleted"_s, false)});
}

QString itemText(const QString& title)
{
    QString text = title;
    return text.replace(u'&', u"&&"_s);
}

void addOpenTasks(QMenu& menu, RecordContext& context, const Chosen& chosen)
{
    for (const auto& task : openTasks(context)) {
        QAction* action = menu.addAction(itemText(OutsideText::shown(task->title())));
        QObject::connect(action, &QAction::triggered, &menu, [task, chosen] { chosen(task); });
    }
}

} // namespace TaskLinkMenu
