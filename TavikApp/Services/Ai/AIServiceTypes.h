#pragma once

#include "TavikApp/Utils/HttpFailure.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QNetworkReply>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

// The values and failures of the AI client (AIService.h), in a header of
// their own so that the prompt writers and the answer readers need no
// network or QObject.

// Every failure of an AI call: the text that screens show and that callers'
// log lines carry. No description ever holds the API key or a request URL.
using AIServiceFailure = HttpFailure;

// The AI client's own errors, with their English descriptions.
class AIServiceError : public AIServiceFailure
{
public:
    enum class Kind { nonZeroExit, invalidResponse, http, cliNotFound, apiKeyMissing, timeout, empty };

    static AIServiceError nonZeroExit(qint32 exitCode, const QString& message);
    static AIServiceError invalidResponse(const QString& message);
    static AIServiceError http(int statusCode, const QString& message);
    static AIServiceError cliNotFound();
    static AIServiceError apiKeyMissing();
    static AIServiceError timeout();
    static AIServiceError empty();

    Kind kind() const { return m_kind; }
    // The exit code of nonZeroExit or the status of http; 0 otherwise.
    qint64 code() const { return m_code; }
    QString message() const { return m_message; }
    QString description() const override;
    // http: the status and the API's message.
    std::optional<Status> httpStatus() const override;

private:
    AIServiceError(Kind kind, qint64 code, QString message);

    Kind m_kind;
    qint64 m_code;
    QString m_message;
};

// A failure of the HTTP layer (refused, dropped, cancelled, TLS, ...).
using AIServiceTransportError = HttpTransportError;

// An answer that is not the JSON the operation reads: not JSON at all, a
// required key missing or null, a value of the wrong type.
// The detail says what was wrong, e.g. "\"results\": missing".
class AIServiceDecodingError : public HttpDecodingError
{
public:
    using HttpDecodingError::HttpDecodingError;
    QString description() const override;
};

// Inputs of the daily report.
struct ReportTaskInput
{
    QString title;
    double seconds = 0; // time spent today
    bool isDone = false;
    std::optional<QString> notes;
    QStringList comments; // newest first
    QStringList chatSnippets;
    QStringList domains;
};

struct ReportMeetingInput
{
    QString title;
    qint64 durationMinutes = 0;
    QStringList attendees;
    bool isPast = false;
    std::optional<QString> notes;
};

struct ReportEmailInput
{
    QString direction; // "inbound" or "outbound"
    QString from;
    QString subject;
    QString snippet;
};

struct ReportJiraCommentInput
{
    QString issueKey;
    QString author;
    QString text;
    bool isMine = false;
};

struct ReportDocInput
{
    QString kind; // Docs, Sheets, Slides, Forms
    QString title;
    bool didEdit = false;
};

struct DomainActivityInput
{
    QString domain;
    double seconds = 0;
    QStringList topTitles; // longest viewed first
};

namespace AIServiceTypes {

// A task drafted from a rough note.
struct TaskDraft
{
    QString title;                  // never empty, at most 80 clusters
    std::optional<QString> summary; // trimmed, absent rather than empty
    std::optional<QString> details; // trimmed, absent rather than empty
    std::optional<QDateTime> dueDate; // UTC: local midnight of the named day
    QString planningBucket;         // "today", "scheduled" or "someday"
    qint64 priority = 0;            // 0 to 3
    std::optional<double> estimatedDurationHours; // in (0, 100]

    bool operator==(const TaskDraft&) const = default;
};

struct PastedTaskDraft
{
    QString title;
    QString summary;
    QString details;

    bool operator==(const PastedTaskDraft&) const = default;
};

// One inbound e-mail handed to the AI.
struct EmailItem
{
    QString id;
    QString from;
    QStringList to;
    QStringList cc;
    QString subject;
    QString body;
};

struct ChatItem
{
    QString id;
    QString who;
    QStringList snippets;
};

struct GroupingItem
{
    QString id;
    QString who;
    QStringList keywords;
    QStringList snippets;
};

struct EmailActionItem
{
    QString emailId;
    QString title;
    QString why;

    bool operator==(const EmailActionItem&) const = default;
};

struct ChatActionItem
{
    QString chatId;
    QString title;
    QString why;

    bool operator==(const ChatActionItem&) const = default;
};

struct ChatTaskGroup
{
    QString title;
    QStringList chatIds;

    bool operator==(const ChatTaskGroup&) const = default;
};

struct MeetingActionItem
{
    QString title;
    QString details;

    bool operator==(const MeetingActionItem&) const = default;
};

} // namespace AIServiceTypes
