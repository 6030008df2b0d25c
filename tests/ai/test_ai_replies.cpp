// How answers are read: the time-out rule, the first-line title, the JSON
// slice, the notes clean-up and the strict decoders of the JSON replies.

#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Ai/AIServiceReplies.h"

#include <QTest>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace AIServiceReplies;

namespace {

QString optionalText(const std::optional<QString>& text)
{
    return text ? *text : u"-"_s;
}

// One line per decoded reply, or "decoding" / "empty" for a failure.
QString decoded(const QString& reader, const QString& answer)
{
    try {
        if (reader == u"pasted") {
            const auto draft = pastedTaskDraft(answer);
            return draft.title + u'|' + draft.summary + u'|' + draft.details;
        }
        if (reader == u"natural") {
            const auto draft = naturalLanguageTaskDraft(answer, QTimeZone("Asia/Seoul"));
            return QStringList{draft.title,
                               optionalText(draft.summary),
                               optionalText(draft.details),
                               draft.dueDate ? draft.dueDate->toString(Qt::ISODate) : u"-"_s,
                               draft.planningBucket,
                               QString::number(draft.priority),
                               draft.estimatedDurationHours ? QString::number(*draft.estimatedDurationHours) : u"-"_s}
                .join(u'|');
        }
        QStringList items;
        if (reader == u"email") {
            for (const auto& item : emailActionItems(answer))
                items.append(item.emailId + u'|' + item.title + u'|' + item.why);
        } else if (reader == u"chat") {
            for (const auto& item : chatActionItems(answer))
                items.append(item.chatId + u'|' + item.title + u'|' + item.why);
        } else if (reader == u"group") {
            for (const auto& group : chatTaskGroups(answer))
                items.append(group.title + u'|' + group.chatIds.join(u','));
        } else if (reader == u"meeting") {
            for (const auto& item : meetingActionItems(answer))
                items.append(item.title + u'|' + item.details);
        }
        return items.join(u" ; "_s);
    } catch (const AIService::DecodingError&) {
        return u"decoding"_s;
    } catch (const AIService::AIError& e) {
        return e.kind() == AIService::AIError::Kind::empty ? u"empty"_s : u"other"_s;
    }
}

} // namespace

class TestAiReplies : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void effectiveTimeout_data();
    void effectiveTimeout();
    void firstLineTitle_data();
    void firstLineTitle();
    void jsonSlice_data();
    void jsonSlice();
    void withoutFences_data();
    void withoutFences();
    void decoders_data();
    void decoders();
};

void TestAiReplies::effectiveTimeout_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<double>("seconds");

    QTest::newRow("floor: 1,000 characters, minimum 30") << 30.0 << QString(1000, u'a') << 60.0;
    QTest::newRow("minimum: 10,000 characters, minimum 240") << 240.0 << QString(10000, u'a') << 240.0;
    QTest::newRow("length: 20,000 characters, minimum 60") << 60.0 << QString(20000, u'a') << 250.0;
    QTest::newRow("exact division") << 0.0 << QString(4840, u'a') << 60.5;
    QTest::newRow("ceiling: 50,000 characters") << 900.0 << QString(50000, u'a') << 600.0;
    QTest::newRow("ceiling: 48,001 characters") << 30.0 << QString(48001, u'a') << 600.0;
    QTest::newRow("ceiling: minimum 900") << 900.0 << u"p"_s << 600.0;
    // 8,000 clusters of 4 UTF-16 units (emoji with a skin tone) and of 3 jamo each.
    QTest::newRow("clusters, not units: emoji") << 0.0 << u"👍🏽"_s.repeated(8000) << 100.0;
    QTest::newRow("clusters, not units: jamo") << 0.0 << u"\u1100\u1161\u11A8"_s.repeated(8000) << 100.0;
    QTest::newRow("CR LF is one character") << 0.0 << u"\r\n"_s.repeated(8000) << 100.0;
}

void TestAiReplies::effectiveTimeout()
{
    QFETCH(double, minimum);
    QFETCH(QString, prompt);
    QTEST(AIService::effectiveTimeout(prompt, minimum), "seconds");
}

void TestAiReplies::firstLineTitle_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("spacesOnly"); // the chat title's trimming
    QTest::addColumn<QString>("title");

    const QString eighty = u"가나다라마바사아자차"_s.repeated(8);
    QTest::newRow("plain") << u"API 명세 검토"_s << false << u"API 명세 검토"_s;
    QTest::newRow("dash and quotes, after blank lines")
        << u"\n\n- \"Review API draft\"\nsecond line\nthird"_s << false << u"Review API draft"_s;
    QTest::newRow("middle dots and apostrophes") << u"· '회의록 정리' ·"_s << false << u"회의록 정리"_s;
    QTest::newRow("a rule line gives an empty title") << u"---\nReal title"_s << false << QString();
    QTest::newRow("only white space") << u"   "_s << false << QString();
    QTest::newRow("empty") << QString() << false << QString();
    QTest::newRow("cut to 80 characters") << eighty + u"초과된 부분"_s << false << eighty;
    QTest::newRow("cut never splits a cluster") << u"👍🏽"_s.repeated(81) << false << u"👍🏽"_s.repeated(80);
    QTest::newRow("cut after trimming") << u"\"  "_s + QString(120, u'x') << false << QString(80, u'x');
    // Mended: CR LF ends a line, and a fence line is not the title.
    QTest::newRow("CR LF line ends") << u"Deploy fix\r\nDetails here\r\n"_s << false << u"Deploy fix"_s;
    QTest::newRow("lone CR") << u"One\rTwo"_s << false << u"One"_s;
    QTest::newRow("line separator") << u"One\u2028Two"_s << false << u"One"_s;
    QTest::newRow("fenced answer") << u"```\n배포 일정 협의\n```"_s << false << u"배포 일정 협의"_s;
    QTest::newRow("fence with a language tag") << u"  ```text\r\n- Title\r\n```"_s << false << u"Title"_s;
    QTest::newRow("only fences") << u"```\n```"_s << false << QString();
    QTest::newRow("chat title: tabs and spaces") << u"\t  '제목'  \t"_s << true << u"제목"_s;
    QTest::newRow("chat title: ideographic space") << u"\u3000제목"_s << true << u"제목"_s;
}

void TestAiReplies::firstLineTitle()
{
    QFETCH(QString, answer);
    QFETCH(bool, spacesOnly);
    QTEST(AIServiceReplies::firstLineTitle(answer, spacesOnly ? TitleTrim::whitespaceOnly
                                                                : TitleTrim::whitespaceAndNewlines),
          "title");
}

void TestAiReplies::jsonSlice_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("slice");

    QTest::newRow("fenced") << u"```json\n{\"a\":{\"b\":1}}\n```"_s << u"{\"a\":{\"b\":1}}"_s;
    QTest::newRow("prose around") << u"Sure: {\"a\":1} done"_s << u"{\"a\":1}"_s;
    QTest::newRow("no braces") << u"no json"_s << u"no json"_s;
    QTest::newRow("no closing brace") << u"x {\"a\":1"_s << u"{\"a\":1"_s;
    QTest::newRow("no opening brace") << u"\"a\":1} x"_s << u"\"a\":1}"_s;
    QTest::newRow("last } before first {") << u"} and {"_s << QString();
}

void TestAiReplies::jsonSlice()
{
    QFETCH(QString, answer);
    QTEST(AIServiceReplies::jsonSlice(answer), "slice");
}

void TestAiReplies::withoutFences_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("notes");

    QTest::newRow("markdown fence") << u"```markdown\n요약: 배포 준비\n```"_s << u"요약: 배포 준비"_s;
    QTest::newRow("text fence keeps its tag") << u"```text\nnotes\n```"_s << u"text\nnotes"_s;
    QTest::newRow("backticks inside") << u"a ```b``` c"_s << u"a b c"_s;
    QTest::newRow("four backticks leave one") << u"x````y"_s << u"x`y"_s;
    QTest::newRow("capital Markdown is not the tag") << u"```Markdown\nn\n```"_s << u"Markdown\nn"_s;
    QTest::newRow("only a fence") << u"```"_s << QString();
}

void TestAiReplies::withoutFences()
{
    QFETCH(QString, answer);
    QTEST(AIServiceReplies::withoutFences(answer), "notes");
}

void TestAiReplies::decoders_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("result");

    const auto row = [](const char* name, const char* reader, const QString& answer, const QString& result) {
        QTest::newRow(name) << QString::fromLatin1(reader) << answer << result;
    };

    // Pasted-text draft: three required strings.
    row("pasted: fenced json", "pasted",
        u"```json\n{\"title\": \" - '배포 체크리스트' \", \"summary\": \" 요약 \\n\", \"details\": \"a\\nb\"}\n```"_s,
        u"배포 체크리스트|요약|a\nb"_s);
    row("pasted: title of marks only", "pasted", uR"({"title":" -'- ","summary":"s","details":""})"_s,
        u"붙여넣은 내용 정리|s|"_s);
    row("pasted: title cut to 80", "pasted", u"{\"title\":\""_s + QString(100, u't') + u"\",\"summary\":\"\",\"details\":\"\"}"_s,
        QString(80, u't') + u"||"_s);
    row("pasted: unknown keys ignored", "pasted", uR"({"title":"t","summary":"s","details":"d","extra":[1]})"_s,
        u"t|s|d"_s);
    row("pasted: title missing", "pasted", uR"({"summary":"s","details":"d"})"_s, u"decoding"_s);
    row("pasted: summary missing", "pasted", uR"({"title":"t","details":"d"})"_s, u"decoding"_s);
    row("pasted: details null", "pasted", uR"({"title":"t","summary":"s","details":null})"_s, u"decoding"_s);
    row("pasted: title a number", "pasted", uR"({"title":5,"summary":"s","details":"d"})"_s, u"decoding"_s);
    row("pasted: no JSON", "pasted", u"I cannot help with that."_s, u"decoding"_s);
    row("pasted: array, not object", "pasted", uR"([{"title":"t"}])"_s, u"decoding"_s);
    row("pasted: lone surrogate", "pasted", u"{\"title\":\"\xD800\"}"_s, u"empty"_s);

    // Natural-language draft: every key optional, null as absent.
    row("natural: empty object", "natural", u"{}"_s, u"할 일 정리|-|-|-|today|0|-"_s);
    row("natural: all nulls", "natural",
        uR"({"title":null,"summary":null,"details":null,"due_date":null,"planning_bucket":null,"priority":null,"estimated_duration_hours":null})"_s,
        u"할 일 정리|-|-|-|today|0|-"_s);
    row("natural: full", "natural",
        uR"({"title":"보고서 제출","summary":" 분기 보고 ","details":"a\nb","due_date":" 2025-03-10 ","planning_bucket":" Scheduled ","priority":2,"estimated_duration_hours":1.5})"_s,
        u"보고서 제출|분기 보고|a\nb|2025-03-09T15:00:00Z|scheduled|2|1.5"_s);
    row("natural: blank summary is none", "natural", uR"({"summary":"  \n","details":""})"_s,
        u"할 일 정리|-|-|-|today|0|-"_s);
    row("natural: other bucket word", "natural", uR"({"planning_bucket":"later"})"_s, u"할 일 정리|-|-|-|today|0|-"_s);
    row("natural: template bucket copied", "natural", uR"({"planning_bucket":"today|scheduled|someday"})"_s,
        u"할 일 정리|-|-|-|today|0|-"_s);
    row("natural: someday", "natural", uR"({"planning_bucket":"SOMEDAY"})"_s, u"할 일 정리|-|-|-|someday|0|-"_s);
    row("natural: priority raised and lowered", "natural", uR"({"priority":7})"_s, u"할 일 정리|-|-|-|today|3|-"_s);
    row("natural: negative priority", "natural", uR"({"priority":-1})"_s, u"할 일 정리|-|-|-|today|0|-"_s);
    row("natural: estimate 0", "natural", uR"({"estimated_duration_hours":0})"_s, u"할 일 정리|-|-|-|today|0|-"_s);
    row("natural: estimate capped", "natural", uR"({"estimated_duration_hours":250})"_s,
        u"할 일 정리|-|-|-|today|0|100"_s);
    row("natural: integer estimate", "natural", uR"({"estimated_duration_hours":2})"_s, u"할 일 정리|-|-|-|today|0|2"_s);
    row("natural: due date a phrase", "natural", uR"({"due_date":"next Monday"})"_s, u"할 일 정리|-|-|-|today|0|-"_s);
    row("natural: 30 February", "natural", uR"({"due_date":"2025-02-30"})"_s, u"할 일 정리|-|-|-|today|0|-"_s);
    row("natural: priority as a string", "natural", uR"({"priority":"2"})"_s, u"decoding"_s);
    row("natural: fractional priority", "natural", uR"({"priority":1.5})"_s, u"decoding"_s);
    row("natural: due date as a number", "natural", uR"({"due_date":20250310})"_s, u"decoding"_s);
    row("natural: estimate as a string", "natural", uR"({"estimated_duration_hours":"1.5"})"_s, u"decoding"_s);

    // E-mail detection.
    const QString upper = u"0F8FAD5B-D9CB-469F-A165-70867728950E"_s;
    row("email: kept, dropped, trimmed", "email",
        u"Result:\n{\"results\":[{\"email_id\":\""_s + upper +
            uR"(","has_task":true,"title":"  기획서 검토 후 회신 \n","reason":"asked directly"},)"
            uR"({"email_id":"B","has_task":false,"title":"FYI"},)"
            uR"({"email_id":"C","has_task":true,"title":"   "},)"
            uR"({"email_id":"D","has_task":true},)"
            uR"({"email_id":"E","has_task":true,"title":"No reason","reason":null,"extra":1}]})"_s,
        upper + u"|기획서 검토 후 회신|asked directly ; E|No reason|"_s);
    row("email: lower-case, repeated and invented ids pass unchanged", "email",
        uR"({"results":[{"email_id":"0f8fad5b","has_task":true,"title":"a"},{"email_id":"0f8fad5b","has_task":true,"title":"b"},{"email_id":"INVENTED","has_task":true,"title":"c"}]})"_s,
        u"0f8fad5b|a| ; 0f8fad5b|b| ; INVENTED|c|"_s);
    row("email: no results", "email", uR"({"items":[]})"_s, u"decoding"_s);
    row("email: results null", "email", uR"({"results":null})"_s, u"decoding"_s);
    row("email: has_task as the string true", "email",
        uR"({"results":[{"email_id":"A","has_task":"true","title":"t"}]})"_s, u"decoding"_s);
    row("email: has_task missing", "email", uR"({"results":[{"email_id":"A","title":"t"}]})"_s, u"decoding"_s);
    row("email: id missing", "email", uR"({"results":[{"has_task":true,"title":"t"}]})"_s, u"decoding"_s);
    row("email: id a number", "email", uR"({"results":[{"email_id":7,"has_task":true,"title":"t"}]})"_s,
        u"decoding"_s);
    row("email: chat key is not the e-mail key", "email",
        uR"({"results":[{"chat_id":"A","has_task":true,"title":"t"}]})"_s, u"decoding"_s);

    // Chat detection.
    row("chat: kept", "chat", uR"({"results":[{"chat_id":"A","has_task":true,"title":"t","reason":"r"}]})"_s,
        u"A|t|r"_s);
    row("chat: false with a title", "chat", uR"({"results":[{"chat_id":"A","has_task":false,"title":"t"}]})"_s,
        QString());
    row("chat: reason a number", "chat", uR"({"results":[{"chat_id":"A","has_task":true,"reason":1}]})"_s,
        u"decoding"_s);
    row("chat: has_task a number", "chat", uR"({"results":[{"chat_id":"A","has_task":1,"title":"t"}]})"_s,
        u"decoding"_s);

    // Grouping: titles and ids unchanged.
    row("group: unchanged", "group",
        uR"({"tasks":[{"title":"  Orbitline 배포 ","chat_ids":["A","A","zz"]},{"title":"","chat_ids":[]}]})"_s,
        u"  Orbitline 배포 |A,A,zz ; |"_s);
    row("group: no tasks", "group", uR"({"groups":[]})"_s, u"decoding"_s);
    row("group: chat_ids missing", "group", uR"({"tasks":[{"title":"t"}]})"_s, u"decoding"_s);
    row("group: title missing", "group", uR"({"tasks":[{"chat_ids":["A"]}]})"_s, u"decoding"_s);
    row("group: id a number", "group", uR"({"tasks":[{"title":"t","chat_ids":["A",2]}]})"_s, u"decoding"_s);

    // Meeting action items.
    row("meeting: cleaned, dropped, cut", "meeting",
        u"{\"tasks\":[{\"title\":\"- \\\"견적서 송부\\\"\",\"details\":\" 금요일까지 \"},"_s
            u"{\"title\":\" -·- \",\"details\":\"x\"},{\"title\":\""_s +
            QString(100, u'z') + u"\",\"details\":\"\"}]}"_s,
        u"견적서 송부|금요일까지 ; "_s + QString(80, u'z') + u'|');
    row("meeting: empty list", "meeting", uR"({"tasks":[]})"_s, QString());
    row("meeting: details missing", "meeting", uR"({"tasks":[{"title":"a","details":"b"},{"title":"c"}]})"_s,
        u"decoding"_s);
    row("meeting: details null", "meeting", uR"({"tasks":[{"title":"a","details":null}]})"_s, u"decoding"_s);
    row("meeting: title null", "meeting", uR"({"tasks":[{"title":null,"details":"b"}]})"_s, u"decoding"_s);
    row("meeting: tasks missing", "meeting", uR"({"items":[]})"_s, u"decoding"_s);
    row("meeting: tasks an object", "meeting", uR"({"tasks":{"title":"a","details":"b"}})"_s, u"decoding"_s);
}

void TestAiReplies::decoders()
{
    QFETCH(QString, reader);
    QFETCH(QString, answer);
    QTEST(decoded(reader, answer), "result");
}

QTEST_GUILESS_MAIN(TestAiReplies)
#include "test_ai_replies.moc"
