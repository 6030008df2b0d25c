#pragma once

#include "TavikApp/Services/Ai/AIServiceTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

// The prompts of the AI client, one function each, written from their
// arguments (with the cuts each prompt makes). Each fixed text lives in one
// raw-string template; values go in unchanged in one pass, so text from a
// mail or a chat can never be read as a placeholder.
namespace AIServicePrompts {

// --- Task drafting ---
QString taskTitleFromChat(const QStringList& participants, const std::optional<QString>& roomName,
                          const QStringList& snippets, const QStringList& existingKeywords);
QString taskTitleFromPastedText(const QString& text);
QString taskDraftFromPastedText(const QString& text);
QString taskDraftFromNaturalLanguage(const QString& note, const QDateTime& today, const QTimeZone& zone);
QString organizedTaskNotes(const QString& title, const QString& notes);

// --- Chat and e-mail action items ---
QString detectEmailActionItems(const QList<AIServiceTypes::EmailItem>& items, const std::optional<QString>& userHint);
QString detectActionItems(const QList<AIServiceTypes::ChatItem>& items, const std::optional<QString>& userHint);
QString groupChatsIntoTasks(const QList<AIServiceTypes::GroupingItem>& items);

// --- Daily report and browser activity ---
QString dailySummary(const QList<ReportTaskInput>& tasks, const QList<ReportMeetingInput>& meetings,
                     const QList<ReportEmailInput>& emails, const QList<ReportJiraCommentInput>& jiraComments,
                     const QList<ReportDocInput>& gwsDocs, const QList<DomainActivityInput>& domainHints,
                     double untrackedSeconds, const QString& reportTemplate);
QString browserActivity(const QList<DomainActivityInput>& domains);

// --- Meetings ---
QString meetingMinutes(const QString& transcript, const std::optional<QString>& title, const QStringList& attendees);
QString meetingActionItems(const QString& minutes, const std::optional<QString>& transcript,
                           const std::optional<QString>& title, const std::optional<QString>& userHint);

// Whole minutes of a seconds value, truncated toward zero.
qint64 wholeMinutes(double seconds);
// "45분", "0분", "2시간 5분", "1시간 0분".
QString hourMinuteText(double seconds);

// A raw-string template written between a leading and a trailing line
// feed, without those two.
QString templateText(const char* rawString);
// The template with each "${name}" replaced by its value, in one pass.
QString fill(QStringView pattern, std::initializer_list<std::pair<QStringView, QString>> values);

} // namespace AIServicePrompts
