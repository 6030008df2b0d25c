#include "DailyReportGathering.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/AttendedMeetingModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Models/JiraCommentModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskCommentModel.h"
#include "TavikApp/Models/TaskModel.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

bool DailyReportInputs::isEmpty() const
{
    return tasks.isEmpty() && meetings.isEmpty() && domainHints.isEmpty() && emails.isEmpty() && jiraComments.isEmpty()
        && docs.isEmpty();
}

namespace DailyReport {

namespace {

using Sessions = QList<std::shared_ptr<ActivitySessionModel>>;

Predicate inWindow(const QString& field, const QDateTime& start, const QDateTime& end)
{
    return Where::allOf({Where::ge(field, start), Where::lt(field, end)});
}

// Keys by their seconds, largest first; ties keep no promised order.
QStringList largestFirst(const QHash<QString, double>& seconds, qsizetype count)
{
    QList<std::pair<QString, double>> entries;
    entries.reserve(seconds.size());
    for (auto it = seconds.cbegin(); it != seconds.cend(); ++it)
        entries.append({it.key(), it.value()});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList out;
    for (qsizetype i = 0; i < entries.size() && i < count; ++i)
        out.append(entries[i].first);
    return out;
}

QList<DomainActivityInput> domainHints(const Sessions& sessions)
{
    QHash<QString, double> domainSeconds;
    QHash<QString, QHash<QString, double>> titleSeconds;
    for (const auto& s : sessions) {
        const std::optional<QString> domain = s->domain();
        if (!domain || domain->isEmpty())
            continue;
        domainSeconds[*domain] += s->duration();
        const QString title = s->title().value_or(QString()).trimmed();
        if (!title.isEmpty())
            titleSeconds[*domain][title] += s->duration();
    }
    QList<DomainActivityInput> out;
    for (const QString& domain : largestFirst(domainSeconds, maxDomainHints))
        out.append({domain, domainSeconds.value(domain), largestFirst(titleSeconds.value(domain), maxTitlesPerDomain)});
    return out;
}

// Each taken task's chat lines: the newest 8 of every linked chat of the
// window, chats in fetch order. One fetch for the stored chats' snippets.
QHash<QUuid, QStringList> chatLines(RecordContext& context, const QList<std::shared_ptr<ChatConversationModel>>& chats,
                                    const QSet<QUuid>& taken)
{
    QList<std::shared_ptr<ChatConversationModel>> linked;
    QVariantList storedPks;
    for (const auto& chat : chats) {
        if (const std::optional<QUuid> task = chat->taskId(); task && taken.contains(*task)) {
            linked.append(chat);
            if (chat->persistentId() > 0)
                storedPks.append(chat->persistentId());
        }
    }
    QHash<qint64, QList<std::shared_ptr<ChatSnippetModel>>> byChat;
    if (!storedPks.isEmpty()) {
        const auto snippets =
            context.fetch<ChatSnippetModel>(FetchDescriptor{Where::in(u"conversation"_s, storedPks), {}});
        for (const auto& snippet : snippets)
            byChat[snippet->value(ChatSnippetModel::F::conversation).toLongLong()].append(snippet);
    }
    QHash<QUuid, QStringList> out;
    for (const auto& chat : linked) {
        auto snippets = chat->persistentId() > 0 ? byChat.value(chat->persistentId()) : chat->snippets();
        std::stable_sort(snippets.begin(), snippets.end(),
                         [](const auto& a, const auto& b) { return a->timestamp() > b->timestamp(); });
        QStringList& lines = out[*chat->taskId()];
        for (qsizetype i = 0; i < snippets.size() && i < maxSnippetsPerChat; ++i)
            lines.append(snippets[i]->author() + u": "_s + snippets[i]->text());
    }
    return out;
}

QList<ReportMeetingInput> meetingInputs(RecordContext& context, const QDateTime& start, const QDateTime& end,
                                        const QList<Meeting>& meetings, const QDateTime& now)
{
    if (meetings.isEmpty())
        return {};
    QSet<QString> attended;
    for (const auto& mark : context.fetch<AttendedMeetingModel>())
        attended.insert(mark->meetingId());
    const auto recordings =
        context.fetch<MeetingRecordingModel>(FetchDescriptor{inWindow(u"startedAt"_s, start, end), {}});
    QList<ReportMeetingInput> out;
    for (const Meeting& m : meetings) {
        const bool recorded = std::any_of(recordings.cbegin(), recordings.cend(), [&](const auto& r) {
            return r->calendarMeetingTitle().value_or(QString()) == m.title && r->startedAt() < m.end
                && r->endedAt() > m.start;
        });
        if (attended.contains(m.id) || recorded)
            out.append({m.title, qint64(m.duration() / 60), m.attendees, m.isPast(now), m.notes});
    }
    return out;
}

} // namespace

DailyReportInputs gather(RecordContext& context, const QDateTime& start, const QDateTime& end,
                         const QList<Meeting>& meetings, const QDateTime& now)
{
    DailyReportInputs in;

    // A session counts whole when any part of it lies in the window.
    const Sessions sessions = context.fetch<ActivitySessionModel>(
        FetchDescriptor{Where::allOf({Where::eq(u"isFiltered"_s, false), Where::gt(u"endTime"_s, start),
                                      Where::lt(u"startTime"_s, end)}),
                        {}});
    QHash<QUuid, Sessions> sessionsByTask;
    QHash<QUuid, QSet<QString>> domainsByTask;
    for (const auto& s : sessions) {
        const std::optional<QUuid> task = s->taskId();
        if (!task) {
            in.untrackedSeconds += s->duration();
            continue;
        }
        sessionsByTask[*task].append(s);
        if (const std::optional<QString> domain = s->domain(); domain && !domain->isEmpty())
            domainsByTask[*task].insert(*domain);
    }
    in.domainHints = domainHints(sessions);

    // The tasks of the day: tracked, completed or commented in the window,
    // in the order of a fetch of every task. Only those and their comments
    // are read; a task not yet stored is found by its id.
    QVariantList ids;
    for (auto it = sessionsByTask.cbegin(); it != sessionsByTask.cend(); ++it) {
        if (ActivitySessionModel::mergedSeconds(it.value()) > 0)
            ids.append(QVariant::fromValue(it.key()));
    }
    QList<qint64> commentedPks;
    for (const auto& comment :
         context.fetch<TaskCommentModel>(FetchDescriptor{inWindow(u"createdAt"_s, start, end), {}})) {
        const Record* held = comment->heldReference(TaskCommentModel::F::task);
        if (held && held->persistentId() == 0)
            ids.append(QVariant::fromValue(comment->task()->id()));
        else if (const QVariant pk = comment->value(TaskCommentModel::F::task); pk.isValid())
            commentedPks.append(pk.toLongLong());
    }
    const QList<std::shared_ptr<TaskModel>> taken = context.fetch<TaskModel>(FetchDescriptor{
        Where::anyOf({Where::in(u"id"_s, ids), inWindow(u"completedAt"_s, start, end), Where::pkIn(commentedPks)}),
        {}});

    // Their comments in one fetch; a task not yet stored is matched by its object.
    QVariantList takenPks;
    QList<Predicate> ofTaken;
    QSet<QUuid> takenIds;
    for (const auto& task : taken) {
        takenIds.insert(task->id());
        if (task->persistentId() > 0)
            takenPks.append(task->persistentId());
        else
            ofTaken.append(Where::refersTo(u"task"_s, task.get()));
    }
    ofTaken.append(Where::in(u"task"_s, takenPks));
    QHash<const TaskModel*, QList<std::shared_ptr<TaskCommentModel>>> commentsByTask;
    for (const auto& comment : context.fetch<TaskCommentModel>(FetchDescriptor{Where::anyOf(ofTaken), {}})) {
        if (const auto task = comment->task())
            commentsByTask[task.get()].append(comment);
    }

    const auto chats =
        context.fetch<ChatConversationModel>(FetchDescriptor{inWindow(u"lastMessageAt"_s, start, end), {}});
    const QHash<QUuid, QStringList> lines = chatLines(context, chats, takenIds);

    for (const auto& task : taken) {
        auto comments = commentsByTask.value(task.get());
        std::stable_sort(comments.begin(), comments.end(),
                         [](const auto& a, const auto& b) { return a->createdAt() > b->createdAt(); });
        QStringList commentLines;
        for (qsizetype i = 0; i < comments.size() && i < maxCommentsPerTask; ++i)
            commentLines.append(u'[' + comments[i]->createdAt().toLocalTime().toString(u"M/d HH:mm"_s) + u"] "_s
                                + comments[i]->text());
        const QSet<QString> domains = domainsByTask.value(task->id());
        in.tasks.append({task->title(), ActivitySessionModel::mergedSeconds(sessionsByTask.value(task->id())),
                         task->isCompleted(), task->notes(), commentLines, lines.value(task->id()),
                         QStringList(domains.cbegin(), domains.cend())});
    }

    for (const auto& c : context.fetch<JiraCommentModel>(FetchDescriptor{inWindow(u"createdAt"_s, start, end), {}}))
        in.jiraComments.append({c->issueKey(), c->author(), c->text(), c->isMine()});
    for (const auto& e : context.fetch<EmailMessageModel>(FetchDescriptor{inWindow(u"receivedAt"_s, start, end), {}}))
        in.emails.append({e->directionRaw(), e->from(), e->subject(), e->snippet()});
    for (const auto& d :
         context.fetch<GoogleDocActivityModel>(FetchDescriptor{inWindow(u"lastActiveAt"_s, start, end), {}}))
        in.docs.append({d->kind(), d->title(), d->didEdit()});

    in.meetings = meetingInputs(context, start, end, meetings, now);
    return in;
}

} // namespace DailyReport
