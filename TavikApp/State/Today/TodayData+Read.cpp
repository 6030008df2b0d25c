#include "TodayData.h"

#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikAppCore/Services/WorkDay.h"

using namespace Qt::StringLiterals;

namespace {

Predicate inWindow(const QString& field, const QDateTime& start, const QDateTime& end)
{
    return Where::allOf({Where::ge(field, start), Where::lt(field, end)});
}

// The linked records of the fetched tasks only: a record of another task
// can neither key, link nor lead a group of these.
template <typename T>
QList<std::shared_ptr<T>> linkedTo(RecordContext& context, const QSet<QUuid>& tasks)
{
    QList<std::shared_ptr<T>> out;
    for (const auto& r : context.fetch<T>(FetchDescriptor{Where::notNull(u"taskId"_s), {}}))
        if (tasks.contains(*r->taskId()))
            out.append(r);
    return out;
}

} // namespace

TodayData TodayData::read(RecordContext& context, const ActiveTask& active, const QDateTime& now)
{
    const auto zone = WorkDay::usableZone(QTimeZone::systemTimeZone());
    const auto window = WorkDay::window();
    const QDateTime start = WorkDay::start(now, window, zone);
    const QDateTime end = WorkDay::end(now, window, zone);

    TodayInputs in;
    in.now = now;
    in.active = active;
    // Filtered sessions stay: they count for the first and last moment.
    in.sessions = context.fetch<ActivitySessionModel>(FetchDescriptor{inWindow(u"startTime"_s, start, end), {}});
    QList<Predicate> taskWhere{Where::eq(u"isCompleted"_s, false), inWindow(u"completedAt"_s, start, end)};
    if (active.id)
        taskWhere.append(Where::eq(u"id"_s, QVariant::fromValue(*active.id)));
    in.tasks = context.fetch<TaskModel>(FetchDescriptor{Where::anyOf(taskWhere), {}});
    QSet<QUuid> ids;
    for (const auto& t : in.tasks)
        ids.insert(t->id());
    in.chats = linkedTo<ChatConversationModel>(context, ids);
    in.jiraIssues = linkedTo<JiraIssueModel>(context, ids);
    in.emails = linkedTo<EmailMessageModel>(context, ids);
    in.gwsDocs = context.fetch<GoogleDocActivityModel>(FetchDescriptor{inWindow(u"lastActiveAt"_s, start, end), {}});
    in.punches = context.fetch<WorkPunchModel>(FetchDescriptor{inWindow(u"punchInAt"_s, start, end), {}});
    return make(in);
}
