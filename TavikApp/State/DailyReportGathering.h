#pragma once

#include "TavikApp/Services/Ai/AIServiceTypes.h"
#include "TavikApp/Services/Calendar/Meeting.h"

#include <QDateTime>
#include <QList>

class RecordContext;

// The day's evidence for the AI report, as its input records.
struct DailyReportInputs
{
    QList<ReportTaskInput> tasks;
    QList<ReportMeetingInput> meetings;
    QList<ReportEmailInput> emails;
    QList<ReportJiraCommentInput> jiraComments;
    QList<ReportDocInput> docs;
    QList<DomainActivityInput> domainHints;
    double untrackedSeconds = 0;

    // Nothing the report could be written from; untracked time alone is nothing.
    bool isEmpty() const;
};

namespace DailyReport {

inline constexpr qsizetype maxDomainHints = 15;
inline constexpr qsizetype maxTitlesPerDomain = 5;
inline constexpr qsizetype maxCommentsPerTask = 10;
inline constexpr qsizetype maxSnippetsPerChat = 8;

// Reads the window [start, end) of `context` in one go, without waiting:
// unfiltered sessions overlapping it (whole durations), the window's
// comments, the tasks tracked, completed or commented in it and all their
// comments (one fetch), the window's chats, Jira comments, e-mails,
// documents and recordings, and the attendance marks of any day, and keeps the
// `meetings` (the calendar's, read before) that were attended or recorded.
// A fetch that fails counts as empty. Comment times are written in local time.
DailyReportInputs gather(RecordContext& context, const QDateTime& start, const QDateTime& end,
                         const QList<Meeting>& meetings, const QDateTime& now);

} // namespace DailyReport
