// Every prompt operation end to end through the fake AI server: the prompt
// it sends equals its golden file byte for byte, and its answer is read as
// the operation says. Then the prompts' variants and cuts, the inputs that
// send nothing, and that answers name only the batch that was sent.

#include "ai/AiTestSupport.h"
#include "TestConfig.h"
#include "support/TestBackend.h"

#include "TavikApp/Models/ReportTemplateDefaults.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Ai/AIServicePrompts.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace AIServiceTypes;

namespace {

using Call = std::function<QString(AIService&)>;

QString joined(const QStringList& parts)
{
    return parts.join(u" ; "_s);
}

QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : u"-"_s;
}

const QTimeZone kSeoul("Asia/Seoul");
// 00:30 in Seoul: already the next calendar day there.
const QDateTime kToday(QDate(2025, 3, 9), QTime(15, 30), Qt::UTC);

const QString kPasted = u"서버 점검 공지\n3월 10일 02:00~04:00 DB 이전 작업이 있습니다.\nContact: ops@example.com"_s;

QList<EmailItem> emailFixture()
{
    return {
        {.id = u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s,
         .from = u"윤팀장 <yoon@example.com>"_s,
         .to = {u"kim@example.com"_s, u"lee@example.com"_s},
         .cc = {u"team@example.com"_s},
         .subject = u"[검토 요청] 3분기 기획서"_s,
         .body = u"미래 님,\n금요일까지 검토 후 회신 부탁드립니다.\n감사합니다."_s},
        {.id = u"7C9E6679-7425-40DE-944B-E07FC1F90AE7"_s,
         .from = u"no-reply@ci.example.com"_s,
         .subject = u"Build #42 passed"_s,
         .body = u"All checks passed."_s},
    };
}

QList<ChatItem> chatFixture()
{
    return {
        {.id = u"C56A4180-65AA-42EC-A945-5FD21DEC0538"_s,
         .who = u"윤팀장"_s,
         .snippets = {u"윤팀장: 배포 일정 확인 부탁해요"_s, u"나: 네, 오후에 공유드릴게요"_s}},
        {.id = u"16FD2706-8BAF-433B-82EB-8C7FADA847DA"_s, .who = u"Alex"_s},
    };
}

QList<GroupingItem> groupingFixture()
{
    return {
        {.id = u"C56A4180-65AA-42EC-A945-5FD21DEC0538"_s,
         .who = u"윤팀장"_s,
         .keywords = {u"배포"_s, u"orbitline"_s},
         .snippets = {u"배포 일정 확인 부탁해요"_s}},
        {.id = u"16FD2706-8BAF-433B-82EB-8C7FADA847DA"_s, .who = u"Alex"_s},
    };
}

QList<ReportTaskInput> reportTasks()
{
    return {{.title = u"Orbitline 배포 준비"_s,
             .seconds = 5430,
             .isDone = true,
             .notes = u"체크리스트 작성\n롤백 계획"_s,
             .comments = {u"디자인팀 회신 대기"_s, u"QA 통과"_s},
             .chatSnippets = {u"윤팀장: 배포는 목요일"_s},
             .domains = {u"jira.example.com"_s, u"docs.google.com"_s}},
            {.title = u"Inbox"_s, .seconds = 59}};
}

QList<ReportMeetingInput> reportMeetings()
{
    return {{.title = u"주간 회의"_s,
             .durationMinutes = 30,
             .attendees = {u"윤팀장"_s, u"김미래"_s},
             .isPast = true,
             .notes = u"안건 2개\n결정 1개"_s},
            {.title = u"1:1"_s, .durationMinutes = 25}};
}

QList<DomainActivityInput> domainFixture()
{
    return {{.domain = u"docs.google.com"_s, .seconds = 7500, .topTitles = {u"Q3 OKR 작성"_s, u"회의록"_s}},
            {.domain = u"mail.google.com"_s, .seconds = 2700}};
}

const QString kTranscript = u"윤팀장: 이번 주 배포는 목요일입니다.\n김미래: 견적서는 제가 금요일까지 보내겠습니다."_s;

struct Operation
{
    Call call;
    QByteArray answer; // the fake server's answer body
    QString result;    // what the operation makes of it
};

QMap<QString, Operation> operations()
{
    QMap<QString, Operation> table;
    table[u"taskTitleFromChat"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.taskTitleFromChat({u"윤팀장"_s, u"Mirae Kim"_s}, u"Orbitline 배포"_s,
                                                        {u"내일 배포 일정 확인 부탁드려요"_s, u"네, 오후에 공유할게요"_s},
                                                        {u"배포"_s, u"orbitline"_s}));
        },
        AiTest::answer(u"\n- \"Orbitline 배포 일정 확인\"\n다른 줄"_s), u"text: Orbitline 배포 일정 확인"_s};
    table[u"taskTitleFromPastedText"_s] = {
        [](AIService& ai) { return AiTest::outcome(ai.taskTitleFromPastedText(kPasted)); },
        AiTest::answer(u"DB 이전 작업 점검 일정 공유\r\n"_s), u"text: DB 이전 작업 점검 일정 공유"_s};
    table[u"taskDraftFromPastedText"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.taskDraftFromPastedText(kPasted), [](const PastedTaskDraft& d) {
                return d.title + u'|' + d.summary + u'|' + d.details;
            });
        },
        AiTest::answer(u"```json\n{\"title\":\"DB 이전 점검 대응\",\"summary\":\"3월 10일 새벽 작업\",\"details\":\"02:00~04:00\"}\n```"_s),
        u"DB 이전 점검 대응|3월 10일 새벽 작업|02:00~04:00"_s};
    table[u"taskDraftFromNaturalLanguage"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.taskDraftFromNaturalLanguage(u"내일 오후 3시까지 견적서 보내기, 중요"_s, kToday, kSeoul),
                                   [](const TaskDraft& d) {
                                       return QStringList{d.title, optionalText(d.summary),
                                                          d.dueDate ? d.dueDate->toString(Qt::ISODate) : u"-"_s,
                                                          d.planningBucket, QString::number(d.priority)}
                                           .join(u'|');
                                   });
        },
        AiTest::answer(uR"({"title":"견적서 발송","summary":null,"due_date":"2025-03-11","planning_bucket":"scheduled","priority":1})"_s),
        u"견적서 발송|-|2025-03-10T15:00:00Z|scheduled|1"_s};
    table[u"organizedTaskNotes"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.organizedTaskNotes(u"분기 보고서"_s, u"회의에서 결정: 3월 말 제출\n담당: 나"_s));
        },
        AiTest::answer(u"```markdown\n요약:\n3월 말 제출\n```"_s), u"text: 요약:\n3월 말 제출"_s};
    table[u"detectEmailActionItems"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.detectEmailActionItems(emailFixture(), u"kim@example.com"_s),
                                   [](const QList<EmailActionItem>& items) {
                                       QStringList parts;
                                       for (const auto& i : items)
                                           parts.append(i.emailId + u'|' + i.title + u'|' + i.why);
                                       return joined(parts);
                                   });
        },
        AiTest::answer(uR"({"results":[{"email_id":"0F8FAD5B-D9CB-469F-A165-70867728950E","has_task":true,"title":"기획서 검토 후 회신","reason":"직접 요청"},{"email_id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","has_task":false,"title":"","reason":"CI"}]})"_s),
        u"0F8FAD5B-D9CB-469F-A165-70867728950E|기획서 검토 후 회신|직접 요청"_s};
    table[u"detectActionItems"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.detectActionItems(chatFixture(), std::nullopt),
                                   [](const QList<ChatActionItem>& items) {
                                       QStringList parts;
                                       for (const auto& i : items)
                                           parts.append(i.chatId + u'|' + i.title + u'|' + i.why);
                                       return joined(parts);
                                   });
        },
        AiTest::answer(uR"({"results":[{"chat_id":"C56A4180-65AA-42EC-A945-5FD21DEC0538","has_task":true,"title":" 배포 일정 공유 "}]})"_s),
        u"C56A4180-65AA-42EC-A945-5FD21DEC0538|배포 일정 공유|"_s};
    table[u"groupChatsIntoTasks"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.groupChatsIntoTasks(groupingFixture()), [](const QList<ChatTaskGroup>& groups) {
                QStringList parts;
                for (const auto& g : groups)
                    parts.append(g.title + u'|' + g.chatIds.join(u','));
                return joined(parts);
            });
        },
        AiTest::answer(uR"({"tasks":[{"title":"Orbitline 배포","chat_ids":["C56A4180-65AA-42EC-A945-5FD21DEC0538","16FD2706-8BAF-433B-82EB-8C7FADA847DA"]}]})"_s),
        u"Orbitline 배포|C56A4180-65AA-42EC-A945-5FD21DEC0538,16FD2706-8BAF-433B-82EB-8C7FADA847DA"_s};
    table[u"generateDailySummary"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.generateDailySummary(
                reportTasks(), reportMeetings(),
                {{u"outbound"_s, u"kim@example.com"_s, u"Re: 3분기 기획서"_s, u"검토 의견 드립니다."_s}},
                {{u"OPS-12"_s, u"Alex"_s, u"Rolled back the migration."_s, false},
                 {u"OPS-12"_s, u"김미래"_s, u"재배포 완료"_s, true}},
                {{u"Docs"_s, u"Q3 OKR"_s, true}, {u"Sheets"_s, u"예산"_s, false}}, domainFixture(), 1830,
                u"  # 보고\n{{date}}\n\n"_s));
        },
        AiTest::answer(u"```\n# 보고\n```"_s), u"text: ```\n# 보고\n```"_s};
    table[u"summarizeBrowserActivity"_s] = {
        [](AIService& ai) { return AiTest::outcome(ai.summarizeBrowserActivity(domainFixture())); },
        AiTest::answer(u"- Q3 OKR 문서 작성, 2시간"_s), u"text: - Q3 OKR 문서 작성, 2시간"_s};
    table[u"generateMeetingMinutes"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.generateMeetingMinutes(kTranscript, u"주간 회의"_s, {u"윤팀장"_s, u"김미래"_s}));
        },
        AiTest::answer(u"```\n1. 개요\n배포 논의\n```"_s), u"text: ```\n1. 개요\n배포 논의\n```"_s};
    table[u"actionItemsFromMeeting"_s] = {
        [](AIService& ai) {
            return AiTest::outcome(ai.actionItemsFromMeeting(u"1. 개요\n배포 논의"_s, kTranscript, u"주간 회의"_s,
                                                             u"김미래"_s),
                                   [](const QList<MeetingActionItem>& items) {
                                       QStringList parts;
                                       for (const auto& i : items)
                                           parts.append(i.title + u'|' + i.details);
                                       return joined(parts);
                                   });
        },
        AiTest::answer(u"다음과 같습니다:\n{\"tasks\":[{\"title\":\"- '견적서 송부'\",\"details\":\"금요일까지\"}]}"_s),
        u"견적서 송부|금요일까지"_s};
    return table;
}

QString golden(const QString& name)
{
    QFile file(QStringLiteral(TAVIK_TEST_DATA_DIR "/ai/prompts/") + name + u".txt"_s);
    if (!file.open(QIODevice::ReadOnly))
        return u"(no golden file)"_s;
    return QString::fromUtf8(file.readAll());
}

// Keeps what was sent, for comparing by eye when a golden file differs.
QString saveActual(const QString& name, const QString& prompt)
{
    const QString dir = QDir::tempPath() + u"/tavik-ai-prompts"_s;
    QDir().mkpath(dir);
    QFile file(dir + u'/' + name + u".txt"_s);
    if (file.open(QIODevice::WriteOnly))
        file.write(prompt.toUtf8());
    return file.fileName();
}

} // namespace

class TestAiPrompts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void goldenPrompts_data();
    void goldenPrompts();
    void promptVariants_data();
    void promptVariants();
    void hourMinuteText_data();
    void hourMinuteText();
    void inputsThatSendNothing();
    void answersNameOnlyTheBatch();

private:
    std::unique_ptr<TestBackend> m_ai;
    std::unique_ptr<AIService> m_service;
};

void TestAiPrompts::initTestCase()
{
    m_ai = std::make_unique<TestBackend>();
}

void TestAiPrompts::init()
{
    AiTest::setKey("test-key");
    m_ai->clearRequests();
    m_service = std::make_unique<AIService>(m_ai->originUrl());
}

void TestAiPrompts::goldenPrompts_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : operations().keys())
        QTest::newRow(qPrintable(name)) << name;
}

void TestAiPrompts::goldenPrompts()
{
    QFETCH(QString, name);
    const Operation operation = operations().value(name);
    m_ai->enqueue({.body = operation.answer});

    QCOMPARE(operation.call(*m_service), operation.result);
    QCOMPARE(m_ai->requestCount(), 1);
    const QString prompt = AiTest::sentPrompt(m_ai->requests().first());
    const QString expected = golden(name);
    if (prompt != expected) {
        const QStringList sent = prompt.split(u'\n');
        const QStringList want = expected.split(u'\n');
        qsizetype line = 0;
        while (line < sent.size() && line < want.size() && sent.at(line) == want.at(line))
            ++line;
        QFAIL(qPrintable(u"prompt differs from its golden file at line %1 (sent: %2)"_s.arg(line + 1).arg(
            saveActual(name, prompt))));
    }
}

void TestAiPrompts::promptVariants_data()
{
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("count"); // occurrences of the needle

    using namespace AIServicePrompts;
    QStringList snippets;
    for (int i = 1; i <= 25; ++i)
        snippets.append(u"msg%1."_s.arg(i));
    const QString pasted = QString(8000, u'가') + u'X' + QString(999, u'나');
    const QString notes = QString(10000, u'a') + u'X' + QString(1999, u'b');
    const QString longTitle = QString(300, u'T');

    QTest::newRow("chat title: no room") << taskTitleFromChat({}, {}, {}, {}) << u"\n- Room: (none)\n"_s << 1;
    QTest::newRow("chat title: empty room") << taskTitleFromChat({}, u""_s, {}, {}) << u"\n- Room: \n"_s << 1;
    QTest::newRow("chat title: no participants") << taskTitleFromChat({}, {}, {}, {}) << u"\n- Participants: \n"_s << 1;
    QTest::newRow("chat title: no snippets, two blank lines")
        << taskTitleFromChat({}, {}, {}, {})
        << u"truncated):\n\n\nReply with just the task title, nothing else."_s << 1;
    QTest::newRow("chat title: 20 of 25 snippets, numbered") << taskTitleFromChat({}, {}, snippets, {})
                                                             << u"\n  20. msg20.\n\nReply"_s << 1;
    QTest::newRow("chat title: snippet 21 left out") << taskTitleFromChat({}, {}, snippets, {}) << u"msg21."_s << 0;
    QTest::newRow("pasted title: first 8,000 characters") << taskTitleFromPastedText(pasted) << u"X"_s << 0;
    QTest::newRow("pasted draft: ends with the text") << taskDraftFromPastedText(pasted)
                                                      << u"Pasted text:\n"_s + QString(8000, u'가') << 1;
    QTest::newRow("natural: 8,000 characters") << taskDraftFromNaturalLanguage(pasted, kToday, kSeoul) << u"X"_s << 0;
    QTest::newRow("natural: date in the zone, Western digits")
        << taskDraftFromNaturalLanguage(u"n"_s, kToday, QTimeZone("America/Los_Angeles"))
        << u"Current local date: 2025-03-09\n"_s << 1;
    QTest::newRow("notes: first 10,000 characters") << organizedTaskNotes(longTitle, notes) << u"X"_s << 0;
    QTest::newRow("notes: title whole") << organizedTaskNotes(longTitle, notes)
                                        << u"Task title:\n"_s + longTitle + u"\n\nRough notes:\n"_s << 1;
    QTest::newRow("email: no recipients")
        << detectEmailActionItems({{.id = u"A"_s, .from = u"f"_s, .subject = u"s"_s, .body = u"b"_s}}, {})
        << u"\nTo: (none)\nCc: (none)\n"_s << 1;
    QTest::newRow("email: empty hint")
        << detectEmailActionItems(emailFixture(), u""_s)
        << u"\n\nThe user is identified as: \"\". Match this against From/To/Cc to determine direct addressing.\n\n"_s
        << 1;
    QTest::newRow("email: no hint")
        << detectEmailActionItems(emailFixture(), {})
        << u"\n\n\nThe user is the consistent recipient appearing across these inbound emails — infer their address "
           u"by who is most often in To/Cc.\n\nFlag"_s
        << 1;
    QTest::newRow("chat: hint") << detectActionItems(chatFixture(), u" 김미래 "_s)
                                << u"\nThe user is identified as: \" 김미래 \".\n"_s << 1;
    QTest::newRow("chat: 20 of 25 snippets")
        << detectActionItems({{.id = u"A"_s, .who = u"w"_s, .snippets = snippets}}, {})
        << u"=== Chat #1 (id=A, with w) ===\nmsg1.\n"_s << 1;
    QTest::newRow("chat: snippet 21 left out")
        << detectActionItems({{.id = u"A"_s, .who = u"w"_s, .snippets = snippets}}, {}) << u"msg21."_s << 0;
    QTest::newRow("grouping: 8 of 12 snippets")
        << groupChatsIntoTasks({{.id = u"A"_s, .who = u"w"_s, .snippets = snippets.mid(0, 12)}})
        << u"Recent snippets:\nmsg1.\nmsg2.\nmsg3.\nmsg4.\nmsg5.\nmsg6.\nmsg7.\nmsg8.\n\nOutput"_s << 1;
    QTest::newRow("grouping: no keywords, no snippets") << groupChatsIntoTasks({{.id = u"A"_s, .who = u"w"_s}})
                                                        << u"\nKeywords: \nRecent snippets:\n\n\nOutput"_s << 1;

    const auto onlyDomains = dailySummary({}, {}, {}, {}, {}, domainFixture(), 3600, {});
    QTest::newRow("report: no tracked tasks") << onlyDomains << u"\n\n(no tracked tasks)\n\n"_s << 1;
    QTest::newRow("report: no meetings") << onlyDomains << u"\n\n(no meetings)\n\n"_s << 1;
    QTest::newRow("report: three none lines") << onlyDomains << u":\n(none)\n\n"_s << 3;
    QTest::newRow("report: 3,600 untracked seconds")
        << onlyDomains << u"Untracked active time (not assigned to any task): 60 min\n\nGenerate the summary now."_s << 1;
    QTest::newRow("report: blank template gives the default")
        << dailySummary({}, {}, {}, {}, {}, domainFixture(), 0, u" \n\t\n"_s)
        << u"USER REPORT TEMPLATE:\n"_s + ReportTemplateDefaults::daily() + u"\n\nSTRICT RULES:"_s << 1;
    QTest::newRow("report: no domain activity")
        << dailySummary(reportTasks(), {}, {}, {}, {}, {}, 0, {}) << u"task line.\n(no domain activity captured)\n\n"_s << 1;
    QStringList titles{u"t1"_s, u"t2"_s, u"t3"_s, u"t4"_s, u"t5"_s, u"t6"_s, u"t7"_s};
    const QList<DomainActivityInput> seven{{.domain = u"d"_s, .seconds = 3540, .topTitles = titles}};
    QTest::newRow("report: 4 titles per domain")
        << dailySummary({}, {}, {}, {}, {}, seven, 0, {}) << u"1. d \u22C5 59분\n     pages: t1 | t2 | t3 | t4\n"_s << 1;
    QTest::newRow("browser: 6 titles per domain")
        << browserActivity(seven) << u"1. d \u22C5 59분\n     pages: t1 | t2 | t3 | t4 | t5 | t6"_s << 1;
    ReportTaskInput busy{.title = u"t"_s};
    for (int i = 1; i <= 12; ++i)
        busy.comments.append(u"c%1."_s.arg(i));
    QTest::newRow("report: 10 of 12 comments")
        << dailySummary({busy}, {}, {}, {}, {}, {}, 0, {}) << u"    - c10.\nDomains: \n"_s << 1;
    QTest::newRow("report: comment 11 left out") << dailySummary({busy}, {}, {}, {}, {}, {}, 0, {}) << u"c11."_s << 0;
    QTest::newRow("report: no snippets") << dailySummary({busy}, {}, {}, {}, {}, {}, 0, {})
                                         << u"discussed):\n    (none)\n\nToday's calendar"_s << 1;
    QTest::newRow("report: absent notes") << dailySummary({busy}, {}, {}, {}, {}, {}, 0, {}) << u"\nNotes: \nUser"_s
                                          << 1;
    QList<ReportEmailInput> emails;
    for (int i = 1; i <= 25; ++i)
        emails.append({u"inbound"_s, u"f"_s, u"s%1."_s.arg(i), QString(200, u'b') + u"CUT"_s});
    const auto manyEmails = dailySummary({}, {}, emails, {}, {}, {}, 0, {});
    QTest::newRow("report: 20 of 25 e-mails") << manyEmails << u"\n20. [inbound] from=f | subject=s20. | body="_s << 1;
    QTest::newRow("report: e-mail 21 left out") << manyEmails << u"s21."_s << 0;
    QTest::newRow("report: e-mail bodies cut to 200") << manyEmails << u"CUT"_s << 0;
    QTest::newRow("report: Jira comment cut to 300")
        << dailySummary({}, {}, {}, {{u"K-1"_s, u"a"_s, QString(300, u'j') + u"CUT"_s, false}}, {}, {}, 0, {})
        << u"\n1. [a] K-1: "_s + QString(300, u'j') + u"\n\nToday's Google"_s << 1;

    QTest::newRow("minutes: no title") << meetingMinutes(u"t"_s, {}, {}) << u"Title (if known): (없음)\n"_s << 1;
    QTest::newRow("minutes: empty title") << meetingMinutes(u"t"_s, u""_s, {}) << u"Title (if known): \n"_s << 1;
    QTest::newRow("minutes: no attendees") << meetingMinutes(u"t"_s, {}, {})
                                           << u"\nAttendees (best-effort): (미상)\n\nTranscript:\nt"_s << 1;
    QTest::newRow("minutes: transcript whole, untrimmed")
        << meetingMinutes(u"  t\n"_s, {}, {}) << u"\n\nTranscript:\n  t\n"_s << 1;
    QTest::newRow("items: no title, no hint") << meetingActionItems(u"m"_s, {}, {}, {})
                                              << u"\nMeeting title: (unknown)\n"_s << 1;
    QTest::newRow("items: no hint line")
        << meetingActionItems(u"m"_s, {}, {}, {})
        << u"notes.\n\nThe user is the person using this app. Infer whether an action belongs to the user from the "
           u"meeting context.\n\nOutput"_s
        << 1;
    QTest::newRow("items: empty hint") << meetingActionItems(u"m"_s, {}, {}, u""_s)
                                       << u"\nThe user is identified as: \"\".\n"_s << 1;
    QTest::newRow("items: no transcript") << meetingActionItems(u"m"_s, {}, {}, {})
                                          << u"\n\nTranscript excerpt:\n(none)"_s << 1;
    QTest::newRow("items: empty title and transcript") << meetingActionItems(u"m"_s, u""_s, u""_s, {})
                                                       << u"Meeting title: \n\nMeeting minutes:\nm\n\nTranscript excerpt:\n"_s
                                                       << 1;
    QTest::newRow("items: 6,000 characters whole")
        << meetingActionItems(u"m"_s, QString(6000, u'x'), {}, {}) << u"excerpt:\n"_s + QString(6000, u'x') << 1;
    QTest::newRow("items: 6,001 characters cut")
        << meetingActionItems(u"m"_s, QString(6000, u'x') + u'Y', {}, {}) << u"xY"_s << 0;
}

void TestAiPrompts::promptVariants()
{
    QFETCH(QString, prompt);
    QFETCH(QString, needle);
    QTEST(int(prompt.count(needle)), "count");
}

void TestAiPrompts::hourMinuteText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0.0 << u"0분"_s;
    QTest::newRow("59 s") << 59.0 << u"0분"_s;
    QTest::newRow("45 min") << 2700.0 << u"45분"_s;
    QTest::newRow("3,540 s") << 3540.0 << u"59분"_s;
    QTest::newRow("3,600 s") << 3600.0 << u"1시간 0분"_s;
    QTest::newRow("7,500 s") << 7500.0 << u"2시간 5분"_s;
    QTest::newRow("not finite") << qInf() << u"0분"_s;
}

void TestAiPrompts::hourMinuteText()
{
    QFETCH(double, seconds);
    QTEST(AIServicePrompts::hourMinuteText(seconds), "text");
}

void TestAiPrompts::inputsThatSendNothing()
{
    AiTest::setKey({}); // the key is not even looked at
    QCOMPARE(AiTest::outcome(m_service->detectEmailActionItems({}, {}),
                             [](const auto& items) { return QString::number(items.size()); }),
             u"0"_s);
    QCOMPARE(AiTest::outcome(m_service->detectActionItems({}, u"hint"_s),
                             [](const auto& items) { return QString::number(items.size()); }),
             u"0"_s);
    QCOMPARE(AiTest::outcome(m_service->groupChatsIntoTasks({}),
                             [](const auto& items) { return QString::number(items.size()); }),
             u"0"_s);

    AiTest::setKey("test-key");
    const QString empty = u"AIError empty: Gemini API returned an empty response."_s;
    QCOMPARE(AiTest::outcome(m_service->generateDailySummary({}, {}, {}, {}, {}, {}, 5400, u"# t {{date}}"_s)), empty);
    QCOMPARE(AiTest::outcome(m_service->summarizeBrowserActivity({})), empty);
    QCOMPARE(AiTest::outcome(m_service->generateMeetingMinutes(u" \n\t "_s, u"t"_s, {})), empty);
    // An answer made only of fences leaves no notes.
    m_ai->enqueue({.body = AiTest::answer(u"```markdown\n```"_s)});
    QCOMPARE(AiTest::outcome(m_service->organizedTaskNotes(u"t"_s, u"n"_s)), empty);
    QCOMPARE(m_ai->requestCount(), 1);
}

void TestAiPrompts::answersNameOnlyTheBatch()
{
    const QString a = u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s;
    const QString b = u"7C9E6679-7425-40DE-944B-E07FC1F90AE7"_s;
    const QString other = u"D0C0B5A4-1111-4222-8333-944455556666"_s;
    const QString item = u"{\"email_id\":\"%1\",\"has_task\":true,\"title\":\"%2\"}"_s;
    m_ai->enqueue({.body = AiTest::answer(u"{\"results\":["_s +
                                           QStringList{item.arg(a, u"one"_s), item.arg(a.toLower(), u"lower"_s),
                                                       item.arg(other, u"other record"_s), item.arg(a, u"again"_s),
                                                       item.arg(b, u"two"_s)}
                                               .join(u',') +
                                           u"]}"_s)});
    QCOMPARE(AiTest::outcome(m_service->detectEmailActionItems(emailFixture(), {}),
                             [](const QList<EmailActionItem>& items) {
                                 QStringList titles;
                                 for (const auto& i : items)
                                     titles.append(i.title);
                                 return titles.join(u',');
                             }),
             u"one,again,two"_s); // repeated ids stay: the caller links a record once

    const QString c = chatFixture().at(0).id;
    m_ai->enqueue({.body = AiTest::answer(u"{\"results\":[{\"chat_id\":\"%1\",\"has_task\":true,\"title\":\"x\"},"
                                           u"{\"chat_id\":\"%2\",\"has_task\":true,\"title\":\"y\"}]}"_s.arg(other, c))});
    QCOMPARE(AiTest::outcome(m_service->detectActionItems(chatFixture(), {}),
                             [](const QList<ChatActionItem>& items) { return QString::number(items.size()) + items.at(0).title; }),
             u"1y"_s);

    m_ai->enqueue({.body = AiTest::answer(u"{\"tasks\":[{\"title\":\"g1\",\"chat_ids\":[\"%1\",\"%2\",\"%1\"]},"
                                           u"{\"title\":\"g2\",\"chat_ids\":[\"%2\"]}]}"_s.arg(c, other))});
    QCOMPARE(AiTest::outcome(m_service->groupChatsIntoTasks(groupingFixture()),
                             [](const QList<ChatTaskGroup>& groups) {
                                 QStringList parts;
                                 for (const auto& g : groups)
                                     parts.append(g.title + u'=' + QString::number(g.chatIds.size()));
                                 return parts.join(u',');
                             }),
             u"g1=2,g2=0"_s);
}

QTEST_GUILESS_MAIN(TestAiPrompts)
#include "test_ai_prompts.moc"
