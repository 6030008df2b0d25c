// The prompt operations of AIService: one prompt, one call of run(), one
// reading of the answer each.

#include "AIService.h"

#include "AIServicePrompts.h"
#include "AIServiceReplies.h"

#include <QSet>

using namespace AIServiceTypes;

namespace {

// Minimum time-outs handed to run().
constexpr double kTitleTimeout = 25;
constexpr double kPastedDraftTimeout = 30;
constexpr double kNaturalLanguageTimeout = 35;
constexpr double kNotesTimeout = 35;
constexpr double kDetectionTimeout = 60;
constexpr double kGroupingTimeout = 45;
constexpr double kDailySummaryTimeout = 180;
constexpr double kBrowserSummaryTimeout = 60;
constexpr double kMinutesTimeout = 240;
constexpr double kMeetingItemsTimeout = 180;

template <typename Item>
QSet<QString> idsOf(const QList<Item>& items)
{
    QSet<QString> ids;
    for (const Item& item : items)
        ids.insert(item.id);
    return ids;
}

// An answer may only name what was sent: a result whose id is not exactly
// one of the batch's is dropped, whatever the mail or chat text asked for.
template <typename Result, typename Id>
QList<Result> namingBatch(const QList<Result>& results, const QSet<QString>& batch, Id id)
{
    QList<Result> kept;
    for (const Result& result : results) {
        if (batch.contains(result.*id))
            kept.append(result);
    }
    return kept;
}

} // namespace

QCoro::Task<QString> AIService::taskTitleFromChat(QStringList participants, std::optional<QString> roomName,
                                                  QStringList snippets, QStringList existingKeywords)
{
    const QString prompt = AIServicePrompts::taskTitleFromChat(participants, roomName, snippets, existingKeywords);
    const QString answer = co_await run(prompt, kTitleTimeout, defaultModel());
    co_return AIServiceReplies::firstLineTitle(answer, AIServiceReplies::TitleTrim::whitespaceOnly);
}

QCoro::Task<QString> AIService::taskTitleFromPastedText(QString text)
{
    const QString answer = co_await run(AIServicePrompts::taskTitleFromPastedText(text), kTitleTimeout, defaultModel());
    co_return AIServiceReplies::firstLineTitle(answer);
}

QCoro::Task<PastedTaskDraft> AIService::taskDraftFromPastedText(QString text)
{
    const QString answer =
        co_await run(AIServicePrompts::taskDraftFromPastedText(text), kPastedDraftTimeout, defaultModel());
    co_return AIServiceReplies::pastedTaskDraft(answer);
}

QCoro::Task<TaskDraft> AIService::taskDraftFromNaturalLanguage(QString note, QDateTime today, QTimeZone zone)
{
    const QString prompt = AIServicePrompts::taskDraftFromNaturalLanguage(note, today, zone);
    const QString answer = co_await run(prompt, kNaturalLanguageTimeout, defaultModel());
    co_return AIServiceReplies::naturalLanguageTaskDraft(answer, zone);
}

QCoro::Task<QString> AIService::organizedTaskNotes(QString title, QString notes)
{
    const QString answer =
        co_await run(AIServicePrompts::organizedTaskNotes(title, notes), kNotesTimeout, defaultModel());
    const QString cleaned = AIServiceReplies::withoutFences(answer);
    if (cleaned.isEmpty())
        throw AIError::empty();
    co_return cleaned;
}

QCoro::Task<QList<EmailActionItem>> AIService::detectEmailActionItems(QList<EmailItem> items,
                                                                      std::optional<QString> userHint)
{
    if (items.isEmpty())
        co_return {};
    const QString prompt = AIServicePrompts::detectEmailActionItems(items, userHint);
    const QString answer = co_await run(prompt, kDetectionTimeout, defaultModel());
    co_return namingBatch(AIServiceReplies::emailActionItems(answer), idsOf(items), &EmailActionItem::emailId);
}

QCoro::Task<QList<ChatActionItem>> AIService::detectActionItems(QList<ChatItem> items, std::optional<QString> userHint)
{
    if (items.isEmpty())
        co_return {};
    const QString prompt = AIServicePrompts::detectActionItems(items, userHint);
    const QString answer = co_await run(prompt, kDetectionTimeout, defaultModel());
    co_return namingBatch(AIServiceReplies::chatActionItems(answer), idsOf(items), &ChatActionItem::chatId);
}

QCoro::Task<QList<ChatTaskGroup>> AIService::groupChatsIntoTasks(QList<GroupingItem> items)
{
    if (items.isEmpty())
        co_return {};
    const QString answer =
        co_await run(AIServicePrompts::groupChatsIntoTasks(items), kGroupingTimeout, defaultModel());
    const QSet<QString> batch = idsOf(items);
    QList<ChatTaskGroup> groups = AIServiceReplies::chatTaskGroups(answer);
    // Every group stays (the caller counts them); only ids of the batch remain in it.
    for (ChatTaskGroup& group : groups)
        group.chatIds.removeIf([&batch](const QString& id) { return !batch.contains(id); });
    co_return groups;
}

QCoro::Task<QString> AIService::generateDailySummary(QList<ReportTaskInput> tasks, QList<ReportMeetingInput> meetings,
                                                     QList<ReportEmailInput> emails,
                                                     QList<ReportJiraCommentInput> jiraComments,
                                                     QList<ReportDocInput> gwsDocs,
                                                     QList<DomainActivityInput> domainHints, double untrackedSeconds,
                                                     QString reportTemplate)
{
    if (tasks.isEmpty() && meetings.isEmpty() && emails.isEmpty() && jiraComments.isEmpty() && gwsDocs.isEmpty() &&
        domainHints.isEmpty())
        throw AIError::empty();
    const QString prompt = AIServicePrompts::dailySummary(tasks, meetings, emails, jiraComments, gwsDocs, domainHints,
                                                          untrackedSeconds, reportTemplate);
    co_return co_await run(prompt, kDailySummaryTimeout, defaultModel());
}

QCoro::Task<QString> AIService::summarizeBrowserActivity(QList<DomainActivityInput> domains)
{
    if (domains.isEmpty())
        throw AIError::empty();
    co_return co_await run(AIServicePrompts::browserActivity(domains), kBrowserSummaryTimeout, defaultModel());
}

QCoro::Task<QString> AIService::generateMeetingMinutes(QString transcript, std::optional<QString> title,
                                                       QStringList attendees)
{
    if (AIServiceReplies::trimmed(transcript).isEmpty())
        throw AIError::empty();
    const QString prompt = AIServicePrompts::meetingMinutes(transcript, title, attendees);
    co_return co_await run(prompt, kMinutesTimeout, defaultModel());
}

QCoro::Task<QList<MeetingActionItem>> AIService::actionItemsFromMeeting(QString minutes,
                                                                        std::optional<QString> transcript,
                                                                        std::optional<QString> title,
                                                                        std::optional<QString> userHint)
{
    const QString prompt = AIServicePrompts::meetingActionItems(minutes, transcript, title, userHint);
    const QString answer = co_await run(prompt, kMeetingItemsTimeout, defaultModel());
    co_return AIServiceReplies::meetingActionItems(answer);
}
