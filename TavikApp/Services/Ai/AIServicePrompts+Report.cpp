// The daily-report, browser-activity and meeting prompts (declared in AIServicePrompts.h).

#include "AIServicePrompts.h"

#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikAppCore/Support/Graphemes.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace AIServicePrompts {

namespace {

constexpr qsizetype kReportTitlesPerDomain = 4;
constexpr qsizetype kBrowserTitlesPerDomain = 6;
constexpr qsizetype kTaskComments = 10;
constexpr qsizetype kTaskSnippets = 8;
constexpr qsizetype kTaskDomains = 5;
constexpr qsizetype kMeetingAttendees = 8;
constexpr qsizetype kEmails = 20;
constexpr qsizetype kEmailSnippetLength = 200;
constexpr qsizetype kJiraComments = 40;
constexpr qsizetype kJiraTextLength = 300;
constexpr qsizetype kDocs = 30;
constexpr qsizetype kTranscriptExcerptLength = 6000;

// The public host of the Docs web client, in the prompts' example lines.
const QString kDocsHost = u"docs.google.com"_s;

const QString& dailySummaryTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are generating a Korean daily work report in a STRICT format.

OUTPUT using this user-provided report template as the formatting guide.
Preserve the user's section order and wording where practical, and fill it with today's evidence.
Do not include commentary about the template.

USER REPORT TEMPLATE:
${template}

STRICT RULES:
- Each task line: a vivid SPECIFIC description (synthesize from title + notes + USER COMMENTS + chat context + DOMAIN ACTIVITY), comma, then time. Example: "SAP-다온시스템 전자세금계산서 및 BP 연동 이슈 대응 및 시스템 권한 확보, 3시간"
- **Domain activity is your primary evidence.** If "Today's web activity by domain" shows substantial time on a domain (>= 30 min), generate at least one task line for that domain by combining the time with the page titles ("${docsHost} 7시간 ⋅ 'Q3 OKR 작성'" → "Q3 OKR 문서 작성 및 정리, 7시간"). Do NOT skip large blocks of web activity just because no Task object is attached.
- **Work conversations count as work.** Substantive discussions with a colleague (debugging, design, planning, knowledge sharing) ARE tasks the user did, not just communication overhead. If the user spent meaningful chat/email time with someone on a work topic, surface it as a line in section 1 (e.g. "윤팀장과 Orbitline API 일정 협의").
- **User comments are authoritative.** If a comment says the task is blocked, was discussed, or describes a sub-step the user actually did, you MUST incorporate that into the description. Comments override generic guesses.
- **Include comment-only tasks too.** If a task has user comments but little/no tracked time, still include it (no time suffix needed, write "진행 중" or describe the blocker briefly). Example: "디자인 시스템 컴포넌트 정리 - 디자인팀 회신 대기 중"
- **Meetings count as tasks.** Completed meetings should appear in section 1 with the meeting title (or a synthesized description) and the meeting duration. Skip future/scheduled meetings.
- Time format: integer hours when possible ("3시간"), or mixed ("1시간 30분"), or "30분" when under one hour. Round to the nearest 30 minutes for readability.
- Skip tasks with less than 15 minutes UNLESS they have user comments or are clearly meaningful (a brief but important commit, etc.).
- The 3 keywords must be concept-level (e.g., "Orbitline 운영관리"), not single generic words like "회의" or "메일".
- Output Korean only. No bullet markers (no "-", no "*"). No quotation marks.
- Do not include the untracked time as a task.

Today's web activity by domain (TOP-LEVEL EVIDENCE OF WHAT THE USER ACTUALLY DID):
Each line shows a domain, total active time, and a few page titles
visited. Use these to generate "오늘 한 일" lines even when no specific
task was tracked. For example "${docsHost} 7시간 ⋅ 'Q3 OKR 작성'" means
the user spent 7 hours editing Q3 OKR doc → that's a task line.
${domains}

Today's tasks (tracked work):

${tasks}

Today's calendar meetings:

${meetings}

Today's emails (context only — outbound emails reflect what the user actually responded to, inbound emails not turned into tasks are FYI):
${emails}

Today's Jira / Service Desk comments (comments authored by the user themselves are AUTHORITATIVE — they describe specific actions the user took on a ticket. Use them to write more specific task descriptions in section 1, even if no time was tracked for that ticket.):
${jira}

Today's Google Workspace documents (Docs/Sheets/Slides/Forms the user touched. `edit` means the user authored content; `view` means they only read it. Treat edited docs as concrete task evidence — combine them into section-1 lines like "Q3 OKR 작성 문서 정리"):
${docs}

Untracked active time (not assigned to any task): ${untracked} min

Generate the summary now.
)PROMPT");
    return text;
}

const QString& browserActivityTemplate()
{
    static const QString text = templateText(R"PROMPT(
다음은 사용자의 오늘 크롬 활동 데이터입니다. 도메인별 누적 활성 시간과 그 도메인에서 가장 오래 본 페이지 제목 일부가 주어집니다.

이 데이터만 보고 사용자가 오늘 무엇을 했는지 자연스러운 한국어로 정리해주세요.

출력 형식 (마크다운 사용 금지, 머리말 금지):
- <구체적인 작업 설명>, <시간>
- <구체적인 작업 설명>, <시간>
...

규칙:
- 도메인 이름을 그대로 적지 말고 페이지 제목을 합성해 "무엇을 했는지"를 구체적으로 표현. 예: "${docsHost} 1시간" 대신 "Q3 OKR 문서 작성, 1시간".
- 같은 작업 맥락(예: 동일 프로젝트 관련 여러 도메인)은 한 줄로 묶어도 됨.
- 15분 미만은 묶거나 생략. 단, 명확히 의미 있는 활동(예: PR 머지)은 짧아도 포함.
- 페이지 제목이 의미 없거나 모호하면(예: "새 탭", "Inbox") 도메인 이름으로 fallback.
- 시간은 정수 시간 또는 "1시간 30분" / "30분" 형식. 30분 단위 반올림.
- 항목 5~12개. 너무 잘게 쪼개지 마세요.
- 결론/머리말/마무리 문장 금지. 항목만 출력.

오늘 크롬 활동:
${domains}
)PROMPT");
    return text;
}

const QString& meetingMinutesTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are turning a raw meeting transcript into clean Korean meeting minutes.

OUTPUT EXACTLY this format (no markdown wrapping, no commentary):

1. 개요
<한 문단 요약. 회의의 목적, 맥락, 결론을 자연스럽게 한국어 2~4문장으로>

2. 참석자
<쉼표로 구분된 한 줄. 알 수 있는 만큼만.>

3. 안건/논의
- <안건 1: 핵심 논의 내용 한 줄>
- <안건 2: 핵심 논의 내용 한 줄>
- ...

4. 결정사항
- <결정 1>
- <결정 2>
- ...

5. 액션 아이템
- <담당자> · <할 일> · <기한 또는 미정>
- ...

RULES:
- Output Korean only. No markdown headers (no #). Use the numbered headings exactly as shown.
- Bullets use "- " prefix; do not use "*" or "•".
- Be specific. Synthesize, do not just copy lines from the transcript.
- If a section has no content, write "- 없음".
- Do not include greetings, thanks, or unrelated chitchat.

Title (if known): ${title}
Attendees (best-effort): ${attendees}

Transcript:
${transcript}
)PROMPT");
    return text;
}

const QString& meetingActionItemsTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are extracting actionable work tasks for the user from meeting notes.

${user}

Output STRICT JSON only, no markdown, no commentary:
{
  "tasks": [
    {"title": "<task title>", "details": "<short context for remembering the task later>"}
  ]
}

Rules:
- Extract ONLY tasks the user personally needs to do.
- Skip general decisions, FYIs, tasks clearly assigned to other people, and vague discussion topics.
- If ownership is unclear, include it only when the wording strongly implies the user should follow up.
- Titles: max 60 Korean characters, action-oriented and specific.
- Details: 1-3 short Korean sentences with meeting context, ask, blocker, or next step.
- Return an empty tasks array if there are no clear user-owned action items.
- Do not include the meeting itself as a task.

Meeting title: ${title}

Meeting minutes:
${minutes}

Transcript excerpt:
${excerpt}
)PROMPT");
    return text;
}

QString oneLine(const std::optional<QString>& text)
{
    return text.value_or(QString()).replace(u'\n', u' ');
}

QString bulletsOrNone(const QStringList& items)
{
    if (items.isEmpty())
        return u"    (none)"_s;
    QStringList lines;
    for (const QString& item : items)
        lines.append(u"    - "_s + item);
    return lines.join(u'\n');
}

QString domainLines(const QList<DomainActivityInput>& domains, qsizetype titlesPerDomain)
{
    QStringList lines;
    for (qsizetype i = 0; i < domains.size(); ++i) {
        const DomainActivityInput& domain = domains.at(i);
        QString line = u"%1. "_s.arg(i + 1) + domain.domain + u" \u22C5 "_s + hourMinuteText(domain.seconds);
        const QStringList titles = domain.topTitles.mid(0, titlesPerDomain);
        if (!titles.isEmpty())
            line += u"\n     pages: "_s + titles.join(u" | "_s);
        lines.append(line);
    }
    return lines.join(u'\n');
}

QString taskBlock(const ReportTaskInput& task, qsizetype position)
{
    return QStringList{
        u"=== Task %1 ==="_s.arg(position),
        u"Title: "_s + task.title,
        u"Time spent: %1 min"_s.arg(wholeMinutes(task.seconds)),
        u"Completed: "_s + (task.isDone ? u"yes"_s : u"no"_s),
        u"Notes: "_s + oneLine(task.notes),
        u"User comments / progress notes (most recent first — these reflect what the user actually thinks "
        u"happened, blockers, decisions):"_s,
        bulletsOrNone(task.comments.mid(0, kTaskComments)),
        u"Domains: "_s + task.domains.mid(0, kTaskDomains).join(u", "_s),
        u"Chat snippets (context for what was discussed):"_s,
        bulletsOrNone(task.chatSnippets.mid(0, kTaskSnippets)),
    }
        .join(u'\n');
}

QString meetingBlock(const ReportMeetingInput& meeting, qsizetype position)
{
    return QStringList{
        u"=== Meeting %1 ==="_s.arg(position),
        u"Title: "_s + meeting.title,
        u"Duration: %1 min"_s.arg(meeting.durationMinutes),
        u"Status: "_s + (meeting.isPast ? u"completed"_s : u"scheduled"_s),
        u"Attendees: "_s + meeting.attendees.mid(0, kMeetingAttendees).join(u", "_s),
        u"Notes: "_s + oneLine(meeting.notes),
    }
        .join(u'\n');
}

// Numbered blocks or lines of the first `limit` values (all when negative),
// joined by `separator`; `none` when there are no values.
template <typename T, typename Write>
QString numbered(const QList<T>& values, qsizetype limit, const QString& separator, const QString& none, Write write)
{
    if (values.isEmpty())
        return none;
    QStringList parts;
    const qsizetype count = limit < 0 ? values.size() : std::min(limit, values.size());
    for (qsizetype i = 0; i < count; ++i)
        parts.append(write(values.at(i), i + 1));
    return parts.join(separator);
}

QString chosenTemplate(const QString& reportTemplate)
{
    const QString trimmed = reportTemplate.trimmed();
    return trimmed.isEmpty() ? ReportTemplateDefaults::daily() : trimmed;
}

} // namespace

qint64 wholeMinutes(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return static_cast<qint64>(std::trunc(std::clamp(seconds / 60, -9.0e15, 9.0e15)));
}

QString hourMinuteText(double seconds)
{
    const qint64 minutes = wholeMinutes(seconds);
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (hours < 1)
        return u"%1분"_s.arg(rest);
    return u"%1시간 %2분"_s.arg(hours).arg(rest);
}

QString dailySummary(const QList<ReportTaskInput>& tasks, const QList<ReportMeetingInput>& meetings,
                     const QList<ReportEmailInput>& emails, const QList<ReportJiraCommentInput>& jiraComments,
                     const QList<ReportDocInput>& gwsDocs, const QList<DomainActivityInput>& domainHints,
                     double untrackedSeconds, const QString& reportTemplate)
{
    const QString blockSeparator = u"\n\n"_s;
    const QString lineSeparator = u"\n"_s;
    return fill(
        dailySummaryTemplate(),
        {
            {u"template", chosenTemplate(reportTemplate)},
            {u"docsHost", kDocsHost},
            {u"domains", domainHints.isEmpty() ? u"(no domain activity captured)"_s
                                               : domainLines(domainHints, kReportTitlesPerDomain)},
            {u"tasks", numbered(tasks, -1, blockSeparator, u"(no tracked tasks)"_s, taskBlock)},
            {u"meetings", numbered(meetings, -1, blockSeparator, u"(no meetings)"_s, meetingBlock)},
            {u"emails", numbered(emails, kEmails, lineSeparator, u"(none)"_s,
                                 [](const ReportEmailInput& email, qsizetype n) {
                                     return u"%1. ["_s.arg(n) + email.direction + u"] from="_s + email.from +
                                            u" | subject="_s + email.subject + u" | body="_s +
                                            Graphemes::prefix(email.snippet, kEmailSnippetLength);
                                 })},
            {u"jira", numbered(jiraComments, kJiraComments, lineSeparator, u"(none)"_s,
                               [](const ReportJiraCommentInput& comment, qsizetype n) {
                                   return u"%1. ["_s.arg(n) + (comment.isMine ? u"ME"_s : comment.author) + u"] "_s +
                                          comment.issueKey + u": "_s +
                                          Graphemes::prefix(comment.text, kJiraTextLength);
                               })},
            {u"docs", numbered(gwsDocs, kDocs, lineSeparator, u"(none)"_s,
                               [](const ReportDocInput& doc, qsizetype n) {
                                   return u"%1. ["_s.arg(n) + (doc.didEdit ? u"edit"_s : u"view"_s) + u"] "_s +
                                          doc.kind + u": "_s + doc.title;
                               })},
            {u"untracked", QString::number(wholeMinutes(untrackedSeconds))},
        });
}

QString browserActivity(const QList<DomainActivityInput>& domains)
{
    return fill(browserActivityTemplate(), {
                                               {u"docsHost", kDocsHost},
                                               {u"domains", domainLines(domains, kBrowserTitlesPerDomain)},
                                           });
}

QString meetingMinutes(const QString& transcript, const std::optional<QString>& title, const QStringList& attendees)
{
    return fill(meetingMinutesTemplate(), {
                                              {u"title", title.value_or(u"(없음)"_s)},
                                              {u"attendees", attendees.isEmpty() ? u"(미상)"_s : attendees.join(u", "_s)},
                                              {u"transcript", transcript},
                                          });
}

QString meetingActionItems(const QString& minutes, const std::optional<QString>& transcript,
                           const std::optional<QString>& title, const std::optional<QString>& userHint)
{
    const QString user = userHint ? u"The user is identified as: \""_s + *userHint + u"\"."_s
                                  : u"The user is the person using this app. Infer whether an action belongs to the "
                                    u"user from the meeting context."_s;
    return fill(meetingActionItemsTemplate(),
                {
                    {u"user", user},
                    {u"title", title.value_or(u"(unknown)"_s)},
                    {u"minutes", minutes},
                    {u"excerpt", transcript ? Graphemes::prefix(*transcript, kTranscriptExcerptLength) : u"(none)"_s},
                });
}

} // namespace AIServicePrompts
