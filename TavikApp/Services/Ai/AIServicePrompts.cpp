#include "AIServicePrompts.h"

#include "TavikAppCore/Support/Graphemes.h"

#include <QLocale>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace AIServiceTypes;

namespace AIServicePrompts {

namespace {

constexpr qsizetype kPastedTextLength = 8000;
constexpr qsizetype kNotesLength = 10000;
constexpr qsizetype kChatTitleSnippets = 20;
constexpr qsizetype kDetectionSnippets = 20;
constexpr qsizetype kGroupingSnippets = 8;

const QString& chatTitleTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are helping summarize a Google Chat conversation into a single task title.

Rules:
- Output ONE line only, no quotes, no leading bullets, no markdown.
- Maximum 60 characters.
- Korean if the conversation is in Korean, English otherwise.
- Be specific and action-oriented when possible (e.g. "Review API spec with Mirae" not "Discussion").
- Include the main participant's name when there is one obvious counterpart.

Conversation metadata:
- Room: ${room}
- Participants: ${participants}
- Keywords from local analysis: ${keywords}

Recent messages (most recent first, may be truncated):
${snippets}

Reply with just the task title, nothing else.
)PROMPT");
    return text;
}

const QString& pastedTitleTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are turning pasted work-related text into a single task title.

Rules:
- Output ONE line only, no quotes, no leading bullets, no markdown.
- Maximum 60 Korean characters.
- Korean if the input is Korean, English otherwise.
- Be specific and action-oriented when there is an action.
- If it is mostly a status/update, summarize the work topic as a task-like title.
- Do not mention that the text was pasted.

Pasted text:
${text}

Reply with just the task title, nothing else.
)PROMPT");
    return text;
}

const QString& pastedDraftTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are turning pasted work-related text into a task draft the user can recognize later.

Output STRICT JSON only, no markdown, no commentary:
{
  "title": "<one concise task title>",
  "summary": "<1 sentence explaining what this work is about>",
  "details": "<2-4 short lines with key context, decisions, asks, or next steps>"
}

Rules:
- Korean if the input is Korean, English otherwise.
- title: max 60 Korean characters, specific and action-oriented when possible.
- summary: concrete enough that the user remembers the context later.
- details: use short plain text lines. Include names, systems, links, dates, blockers, or follow-up items if present.
- Do not say the text was pasted.
- Do not invent facts not present in the input.

Pasted text:
${text}
)PROMPT");
    return text;
}

const QString& naturalLanguageDraftTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are turning a rough natural-language todo note into a structured task draft.

Current local date: ${today}

Output STRICT JSON only, no markdown, no commentary:
{
  "title": "<one concise task title>",
  "summary": "<1 sentence explaining what this task is about>",
  "details": "<1-4 short lines with concrete context, requests, blockers, or next steps>",
  "due_date": null,
  "planning_bucket": "today|scheduled|someday",
  "priority": 0,
  "estimated_duration_hours": null
}

Rules:
- Korean if the input is Korean, English otherwise.
- title: max 60 Korean characters, specific and action-oriented.
- Convert relative dates such as "tomorrow", "next Monday", "오늘", "내일", "다음 주" using the current local date above.
- due_date must be a real YYYY-MM-DD date or null when no clear date is present.
- planning_bucket: "today" for today/urgent/no-date tasks to handle now, "scheduled" for future dated tasks, "someday" only when the input clearly says later/someday/no schedule.
- priority: 0 normal, 1 important, 2 urgent, 3 critical.
- estimated_duration_hours: numeric hours if the input clearly says a duration, otherwise null.
- Preserve names, systems, links, dates, blockers, and follow-up asks.
- Do not invent facts not present in the input.

User input:
${text}
)PROMPT");
    return text;
}

const QString& organizedNotesTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are organizing rough pasted notes for a task so the user can remember the context later.

Output clean plain text only. No markdown fences, no commentary.

Rules:
- Korean if the input is Korean, English otherwise.
- Preserve concrete facts, names, systems, URLs, dates, blockers, decisions, and requests.
- Remove duplicate noise, greetings, and irrelevant fragments.
- Do not invent facts not present in the notes.
- Keep it concise but useful for future recall.
- Use this structure when applicable:
  요약:
  <1-2 sentences>

  핵심 내용:
  - <fact>
  - <fact>

  다음 할 일:
  - <action>
- Omit "다음 할 일" if there is no clear action.

Task title:
${title}

Rough notes:
${notes}
)PROMPT");
    return text;
}

const QString& emailTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are analyzing INBOUND emails the user received. For each email, decide if it represents WORK the user personally needs to do.


${hint}

Flag has_task = true when ANY of:
  - The user is in **To:** and the sender asks them to do X, decide Y, review Z, reply by date, etc.
  - The user is in **Cc:** but the body explicitly addresses them by name with an ask.
  - A meeting / decision the user must attend or respond to.
  - A request awaiting the user's reply or approval.

Flag has_task = false when:
  - User is Cc'd as pure FYI / broadcast (newsletters, system alerts, mass announcements).
  - The email is automated (no-reply, calendar invites the user already accepted, build/CI notifications).
  - It's a thank-you / acknowledgement / "got it" with no follow-up needed.
  - It's a marketing / promo / out-of-office reply.

Output STRICT JSON only (no markdown, no commentary):
{
  "results": [
    {"email_id": "<id from input>", "has_task": true|false, "title": "<task title if has_task=true, in user's language>", "reason": "<one short sentence explaining why this is actionable, or why not>"}
  ]
}

Rules:
- Include one entry per input email.
- Titles: max 60 chars, action-oriented in the email's language (Korean if the email is Korean, English otherwise). Examples: "기획서 검토 후 회신", "VPN 접속 이슈 진단", "Reply to Q3 plan draft".
- Be conservative on noise. When in doubt for a Cc-only mass email, prefer has_task = false.

Emails:
${blocks}
)PROMPT");
    return text;
}

const QString& chatTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are analyzing Google Chat conversations to find actionable work items the user needs to do.


${hint}

For each chat, decide if it represents WORK the user is doing.
Treat as work (has_task = true):
  - Someone explicitly asked the user to do X
  - The user committed to doing Y
  - A decision was made that requires the user to follow up
  - **A substantive work discussion** (debugging, design, planning, status,
    information exchange) between the user and a colleague counts too —
    the user "did work" by participating in that conversation.
Do NOT flag:
  - Pure social messages ("how was your weekend", "happy birthday")
  - One-off FYI broadcasts the user just read
  - Brief acknowledgements ("ok", "thanks", "got it")

Output STRICT JSON only (no markdown, no commentary):
{
  "results": [
    {"chat_id": "<id from input>", "has_task": true|false, "title": "<task title if has_task=true, in user's language>", "reason": "<one short sentence explaining why this is actionable>"}
  ]
}

Rules:
- Include one entry per input chat.
- Titles: max 60 chars, action-oriented or topic-specific. Korean if conversation is Korean, English otherwise.
  - If the chat is an action item: write the action (e.g. "기획서 검토 회신").
  - If the chat is a substantive discussion: write the topic + counterpart
    (e.g. "윤팀장과 Orbitline 배포 일정 협의").
- Be conservative on noise — pure FYI/social/ack should be has_task=false.

Chats:
${blocks}
)PROMPT");
    return text;
}

const QString& groupingTemplate()
{
    static const QString text = templateText(R"PROMPT(
You are grouping today's chat conversations into coherent work tasks.
Multiple chats about the same project/topic should be combined.

Input chats:
${blocks}

Output strict JSON only (no markdown, no commentary):
{
  "tasks": [
    {"title": "Task title in user's language (Korean ok)", "chat_ids": ["id1", "id2"]}
  ]
}

Constraints:
- Each chat id must appear in exactly one task.
- Titles: max 60 chars, action-oriented.
- Prefer 1 task if everything is related, otherwise split.
)PROMPT");
    return text;
}

QString joinedOrNone(const QStringList& values)
{
    return values.isEmpty() ? u"(none)"_s : values.join(u", "_s);
}

QString quotedHint(const QString& hint)
{
    return u"The user is identified as: \""_s + hint + u'"';
}

} // namespace

QString taskTitleFromChat(const QStringList& participants, const std::optional<QString>& roomName,
                          const QStringList& snippets, const QStringList& existingKeywords)
{
    QStringList lines;
    const QStringList kept = snippets.mid(0, kChatTitleSnippets);
    for (qsizetype i = 0; i < kept.size(); ++i)
        lines.append(u"  %1. "_s.arg(i + 1) + kept.at(i));
    return fill(chatTitleTemplate(), {
                                         {u"room", roomName.value_or(u"(none)"_s)},
                                         {u"participants", participants.join(u", "_s)},
                                         {u"keywords", existingKeywords.join(u", "_s)},
                                         {u"snippets", lines.join(u'\n')},
                                     });
}

QString taskTitleFromPastedText(const QString& text)
{
    return fill(pastedTitleTemplate(), {{u"text", Graphemes::prefix(text, kPastedTextLength)}});
}

QString taskDraftFromPastedText(const QString& text)
{
    return fill(pastedDraftTemplate(), {{u"text", Graphemes::prefix(text, kPastedTextLength)}});
}

QString taskDraftFromNaturalLanguage(const QString& note, const QDateTime& today, const QTimeZone& zone)
{
    // Gregorian, Western digits, whatever the user's locale.
    const QString date = QLocale::c().toString(today.toTimeZone(zone).date(), u"yyyy-MM-dd"_s);
    return fill(naturalLanguageDraftTemplate(), {
                                                    {u"today", date},
                                                    {u"text", Graphemes::prefix(note, kPastedTextLength)},
                                                });
}

QString organizedTaskNotes(const QString& title, const QString& notes)
{
    return fill(organizedNotesTemplate(), {
                                              {u"title", title},
                                              {u"notes", Graphemes::prefix(notes, kNotesLength)},
                                          });
}

QString detectEmailActionItems(const QList<EmailItem>& items, const std::optional<QString>& userHint)
{
    QStringList blocks;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const EmailItem& item = items.at(i);
        blocks.append(QStringList{
            u"=== Email #%1 (id="_s.arg(i + 1) + item.id + u") ==="_s,
            u"From: "_s + item.from,
            u"To: "_s + joinedOrNone(item.to),
            u"Cc: "_s + joinedOrNone(item.cc),
            u"Subject: "_s + item.subject,
            u"Body:"_s,
            item.body,
        }
                          .join(u'\n'));
    }
    const QString hint =
        userHint ? quotedHint(*userHint) + u". Match this against From/To/Cc to determine direct addressing."_s
                 : u"The user is the consistent recipient appearing across these inbound emails — infer their "
                   u"address by who is most often in To/Cc."_s;
    return fill(emailTemplate(), {{u"hint", hint}, {u"blocks", blocks.join(u"\n\n"_s)}});
}

QString detectActionItems(const QList<ChatItem>& items, const std::optional<QString>& userHint)
{
    QStringList blocks;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ChatItem& item = items.at(i);
        blocks.append(u"=== Chat #%1 (id="_s.arg(i + 1) + item.id + u", with "_s + item.who + u") ===\n"_s +
                      item.snippets.mid(0, kDetectionSnippets).join(u'\n'));
    }
    const QString hint = userHint ? quotedHint(*userHint) + u'.'
                                  : u"The user is the consistent author appearing across multiple chats — infer "
                                    u"their identity from message patterns."_s;
    return fill(chatTemplate(), {{u"hint", hint}, {u"blocks", blocks.join(u"\n\n"_s)}});
}

QString groupChatsIntoTasks(const QList<GroupingItem>& items)
{
    QStringList blocks;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const GroupingItem& item = items.at(i);
        blocks.append(QStringList{
            u"=== Chat #%1 (id="_s.arg(i + 1) + item.id + u") ==="_s,
            u"With: "_s + item.who,
            u"Keywords: "_s + item.keywords.join(u", "_s),
            u"Recent snippets:"_s,
            item.snippets.mid(0, kGroupingSnippets).join(u'\n'),
        }
                          .join(u'\n'));
    }
    return fill(groupingTemplate(), {{u"blocks", blocks.join(u"\n\n"_s)}});
}

QString templateText(const char* rawString)
{
    const QString text = QString::fromUtf8(rawString);
    Q_ASSERT(text.startsWith(u'\n') && text.endsWith(u'\n'));
    return text.sliced(1, text.size() - 2);
}

QString fill(QStringView pattern, std::initializer_list<std::pair<QStringView, QString>> values)
{
    QString out;
    out.reserve(pattern.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype open = pattern.indexOf(u"${", from);
        if (open < 0)
            break;
        const qsizetype close = pattern.indexOf(u'}', open + 2);
        Q_ASSERT(close > open);
        const QStringView name = pattern.sliced(open + 2, close - open - 2);
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
        Q_ASSERT(value != values.end());
        out += pattern.sliced(from, open - from);
        if (value != values.end())
            out += value->second;
        from = close + 1;
    }
    out += pattern.sliced(from);
    return out;
}

} // namespace AIServicePrompts
