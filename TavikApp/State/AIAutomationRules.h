#pragma once

#include "TavikAppCore/Models/Task.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <memory>
#include <optional>

class ChatSnippetModel;

// The pure rules of the central state's AI work: what the AI is sent, what
// the new tasks hold and how texts become titles, buckets and keys. No
// record context, no network, no clock of their own.
namespace AIAutomationRules {

// Most records of one kind sent to the AI in one request.
inline constexpr qsizetype scanBatchSize = 25;
inline constexpr qsizetype scanSnippetCount = 20;
inline constexpr qsizetype groupingSnippetCount = 8;
inline constexpr qsizetype groupingListLimit = 10;
inline constexpr qsizetype notesInputLimit = 6000;
inline constexpr qsizetype pastedTitleLimit = 60;

// A chat's name towards the AI: the room name when not empty, else the
// first three participants joined with ", " when that is not empty, else "Chat".
QString chatWho(const std::optional<QString>& roomName, const QStringList& participants);

// The `limit` newest messages, newest first, each "author: text".
QStringList snippetLines(QList<std::shared_ptr<ChatSnippetModel>> snippets, qsizetype limit);

struct Recipients
{
    QStringList to;
    QStringList cc;
    bool operator==(const Recipients&) const = default;
};
// Entries trimmed of spaces and tabs; one beginning with "cc:" in any case
// goes, without it and trimmed again, to cc; empty ones go nowhere.
Recipients emailRecipients(const QStringList& participants);

QString chatTaskNotes(const QString& why, const QStringList& participants);
QString emailTaskNotes(const QString& why, const QString& from, const QString& subject);
// "AI 그룹화 · 참여자: " and the names joined with ", ".
QString groupingTaskNotes(const QStringList& participants);
// The distinct entries in order of first appearance, at most `limit`.
QStringList distinctLimited(const QStringList& values, qsizetype limit);

// A title from the first non-blank line, inner whitespace made one space,
// at most 60 clusters; "붙여넣은 내용 정리" when nothing is left.
QString fallbackTitle(const QString& pastedText);
// The AI's number clamped to 0...3.
VQTask::Priority priority(qint64 number);
// "someday", "scheduled" or "today"; a due date after today's calendar
// midnight in `zone` makes "today" (or anything else) "scheduled".
QString resolvePlanningBucket(const QString& raw, const std::optional<QDateTime>& dueDate, const QDateTime& now,
                              const QTimeZone& zone = QTimeZone::systemTimeZone());
// The task notes of a text: the summary, details and input sections, the
// input cut to 6,000 clusters followed by "\n\n...".
QString textTaskNotes(const std::optional<QString>& summary, const std::optional<QString>& details,
                      const QString& inputHeading, const QString& input);

// The title of a task made from one chat before the AI names it.
QString chatFallbackTitle(const std::optional<QString>& roomName, const QStringList& participants,
                          const QStringList& keywords);
// Host (lower case), path and "#fragment" of a chat address; the whole
// text in lower case when it has no host; absent for blank text.
std::optional<QString> normalizedConversationURL(const std::optional<QString>& text);
// A session on the Google Chat or Gmail web host (plain suffix test).
bool isChatOrMailSession(const std::optional<QString>& domain);
// The session's address holds the thread id (any case), or has the key.
bool sessionMatches(const std::optional<QString>& sessionUrl, const std::optional<QString>& threadId,
                    const std::optional<QString>& urlKey);

} // namespace AIAutomationRules
