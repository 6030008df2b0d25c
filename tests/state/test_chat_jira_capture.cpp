// Chat messages and Jira issues and comments as the central state captures
// them, the debounced save the captures share, and the way in over the socket.
#include "CaptureFixture.h"
#include "TavikApp/State/EventIntakeController.h"
#include "support/UnixSocketClient.h"

#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/JiraCommentModel.h"
#include "TavikApp/Models/JiraIssueModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using CaptureTest::Fixture;

Q_DECLARE_METATYPE(ChatEventPayload)

namespace {

const QDateTime kNine(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);

ChatEventPayload message(std::optional<QString> text, QDateTime time = kNine, QStringList people = {u"Kim"_s, u"Lee"_s},
                         std::optional<QString> room = u"Design"_s,
                         std::optional<QString> url = u"https://chat.google.com/room/A"_s)
{
    return ChatEventPayload{.threadId = u"thread-1"_s,
                            .roomName = room,
                            .participants = people,
                            .author = u"Kim"_s,
                            .messageText = text,
                            .messageTimestamp = time,
                            .url = url};
}

QString render(const ChatConversationModel& c)
{
    return u"count=%1 first=%2 last=%3 room=%4 people=%5 url=%6 snippets=%7"_s.arg(c.messageCount())
        .arg(c.firstMessageAt().toString(u"HH:mm"_s), c.lastMessageAt().toString(u"HH:mm"_s),
             c.roomName().value_or(u"-"_s), c.participants().join(u','), c.chatUrl().value_or(u"-"_s))
        .arg(c.snippets().size());
}

JiraIssuePayload issue(const QString& key, std::optional<QString> status, std::optional<QString> assignee,
                       std::optional<QString> title = u"Fix login"_s)
{
    return JiraIssuePayload{.key = key,
                            .title = title,
                            .status = status,
                            .assignee = assignee,
                            .issueType = u"Bug"_s,
                            .url = u"https://acme.atlassian.net/browse/"_s + key};
}

void setDisplayName(Fixture& f, const QString& name)
{
    auto settings = SettingsModel::loadOrCreate(f.context());
    settings->setUserDisplayName(name);
    QVERIFY(f.context().save());
}

} // namespace

class TestChatJiraCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { CaptureTest::refuseLogUploads(); }
    void chatWithoutThreadChangesNothing();
    void chatUpdates_data();
    void chatUpdates();
    void keywordsFromTheLatestSnippets();
    void settingsGateTheDispatch_data();
    void settingsGateTheDispatch();
    void burstIsSavedOnceAfterTheDebounce();
    void endlessStreamIsSavedEverySecond();
    void stopSavesWhatTheDebounceHolds();
    void chatLinesOverTheSocket();
    void jiraTask_data();
    void jiraTask();
    void jiraIssueSeenAgainMakesNoSecondTask();
    void jiraIssueQualifyingLaterGetsItsTask();
    void failedKeyedLookUpWritesNothing_data();
    void failedKeyedLookUpWritesNothing();
    void jiraCommentIdentifier_data();
    void jiraCommentIdentifier();
    void jiraCommentReportedAgain();
};

void TestChatJiraCapture::chatWithoutThreadChangesNothing()
{
    Fixture f;
    ChatEventPayload p = message(u"hello"_s);
    p.threadId.reset();
    f.state.captures().persistChatMessage(p, f.now());
    QVERIFY(!f.context().hasChanges());
    QCOMPARE(f.scheduler.count(u"AppState.batchedSave"_s), 0);
}

void TestChatJiraCapture::chatUpdates_data()
{
    QTest::addColumn<ChatEventPayload>("first");
    QTest::addColumn<ChatEventPayload>("second");
    QTest::addColumn<QString>("expected");

    const ChatEventPayload first = message(u"first"_s);
    const QString url = u"https://chat.google.com/room/A"_s;
    QTest::newRow("first message alone") << first << ChatEventPayload{}
                                         << u"count=1 first=09:00 last=09:00 room=Design people=Kim,Lee url="_s + url
            + u" snippets=1"_s;
    QTest::newRow("older message counts, last time stays")
        << first << message(u"x"_s, kNine.addSecs(-3600))
        << u"count=2 first=09:00 last=09:00 room=Design people=Kim,Lee url="_s + url + u" snippets=2"_s;
    QTest::newRow("newer message moves the last time")
        << first << message(u"x"_s, kNine.addSecs(1800))
        << u"count=2 first=09:00 last=09:30 room=Design people=Kim,Lee url="_s + url + u" snippets=2"_s;
    QTest::newRow("no message time: the event's")
        << first << message(u"x"_s, QDateTime())
        << u"count=2 first=09:00 last=10:00 room=Design people=Kim,Lee url="_s + url + u" snippets=2"_s;
    QTest::newRow("empty text counts without a snippet")
        << first << message(u""_s)
        << u"count=2 first=09:00 last=09:00 room=Design people=Kim,Lee url="_s + url + u" snippets=1"_s;
    QTest::newRow("absent text counts without a snippet")
        << first << message(std::nullopt)
        << u"count=2 first=09:00 last=09:00 room=Design people=Kim,Lee url="_s + url + u" snippets=1"_s;
    QTest::newRow("a stored room name stays")
        << first << message(u"x"_s, kNine, {u"Kim"_s}, u"Other"_s)
        << u"count=2 first=09:00 last=09:00 room=Design people=Kim url="_s + url + u" snippets=2"_s;
    QTest::newRow("a stored empty room name is filled, trimmed")
        << message(u"first"_s, kNine, {}, u""_s) << message(u"x"_s, kNine, {}, u" \tOps  "_s)
        << u"count=2 first=09:00 last=09:00 room=Ops people= url="_s + url + u" snippets=2"_s;
    QTest::newRow("a blank room name fills nothing")
        << message(u"first"_s, kNine, {}, std::nullopt) << message(u"x"_s, kNine, {}, u" \t "_s)
        << u"count=2 first=09:00 last=09:00 room=- people= url="_s + url + u" snippets=2"_s;
    QTest::newRow("empty participants and link keep the stored ones")
        << first << message(u"x"_s, kNine, {}, u"Design"_s, u""_s)
        << u"count=2 first=09:00 last=09:00 room=Design people=Kim,Lee url="_s + url + u" snippets=2"_s;
    QTest::newRow("new participants and link replace them")
        << first << message(u"x"_s, kNine, {u"Park"_s}, u"Design"_s, u"https://chat.google.com/room/B"_s)
        << u"count=2 first=09:00 last=09:00 room=Design people=Park url=https://chat.google.com/room/B snippets=2"_s;
}

void TestChatJiraCapture::chatUpdates()
{
    QFETCH(ChatEventPayload, first);
    QFETCH(ChatEventPayload, second);
    QFETCH(QString, expected);
    if (second.messageTimestamp && !second.messageTimestamp->isValid())
        second.messageTimestamp.reset();
    Fixture f;
    f.state.captures().persistChatMessage(first, f.now());
    if (second.threadId)
        f.state.captures().persistChatMessage(second, f.now());
    f.settle();

    RecordContext fresh(*f.store);
    const auto conversations = fresh.fetch<ChatConversationModel>();
    QCOMPARE(conversations.size(), 1);
    QCOMPARE(render(*conversations.first()), expected);
}

void TestChatJiraCapture::keywordsFromTheLatestSnippets()
{
    Fixture f;
    // Five early messages whose word would lead every ranking, then 40 later ones.
    for (int i = 0; i < 5; ++i)
        f.state.captures().persistChatMessage(message(u"zeppelin zeppelin zeppelin zeppelin"_s, kNine.addSecs(i)),
                                              f.now());
    const QStringList words = {u"apple"_s, u"banana"_s, u"cherry"_s, u"damson"_s,  u"elder"_s, u"fig"_s,
                               u"grape"_s, u"hazel"_s,  u"iris"_s,   u"juniper"_s, u"kiwi"_s,  u"lemon"_s};
    for (int i = 0; i < 40; ++i) {
        const QString text = words.at(i % words.size()) + u' ' + words.at((i + 5) % words.size());
        f.state.captures().persistChatMessage(message(text, kNine.addSecs(60 + i)), f.now());
    }
    const auto conversation = f.context().fetchFirst<ChatConversationModel>();
    const QStringList keywords = conversation->keywords();
    QCOMPARE(keywords.size(), 8);
    QVERIFY2(!keywords.contains(u"zeppelin"_s), qPrintable(keywords.join(u',')));
    for (const QString& word : keywords)
        QVERIFY2(words.contains(word), qPrintable(word));

    // A long message is kept as its first 500 characters and an ellipsis.
    f.state.captures().persistChatMessage(message(QString(600, u'가'), kNine.addSecs(200)), f.now());
    const auto latest = f.context().fetchFirst<ChatSnippetModel>(Where::all(), {{u"timestamp"_s, false}});
    QCOMPARE(latest->text(), QString(500, u'가') + u"…"_s);
}

void TestChatJiraCapture::settingsGateTheDispatch_data()
{
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<bool>("chatCollection");
    QTest::addColumn<bool>("chatStored");
    QTest::addColumn<bool>("jiraStored");
    QTest::newRow("both on") << true << true << true << true;
    QTest::newRow("chat collection off") << true << false << false << true;
    QTest::newRow("tracking off") << false << true << false << false;
}

void TestChatJiraCapture::settingsGateTheDispatch()
{
    QFETCH(bool, tracking);
    QFETCH(bool, chatCollection);
    QFETCH(bool, chatStored);
    QFETCH(bool, jiraStored);
    Fixture f;
    auto settings = SettingsModel::loadOrCreate(f.context());
    settings->setTrackingEnabled(tracking);
    settings->setChatCollectionEnabled(chatCollection);
    f.state.syncSettings(*settings);

    f.state.intake().handleEventData(CaptureTest::eventLine(
        u"chatMessage"_s, u"chat"_s, {{u"threadId"_s, u"spaces/A"_s}, {u"participants"_s, QJsonArray()}}));
    f.state.intake().handleEventData(CaptureTest::eventLine(u"jiraIssue"_s, u"jira"_s, {{u"key"_s, u"OPS-1"_s}}));
    // A type without its payload captures nothing.
    f.state.intake().handleEventData(R"({"type":"emailMessage","timestamp":"2026-12-15T10:00:00Z"})");
    f.settle();
    QCOMPARE(f.stored(u"ChatConversationModel"_s), chatStored ? u"1"_s : u"0"_s);
    QCOMPARE(f.stored(u"JiraIssueModel"_s), jiraStored ? u"1"_s : u"0"_s);
    QCOMPARE(f.stored(u"EmailMessageModel"_s), u"0"_s);
}

void TestChatJiraCapture::burstIsSavedOnceAfterTheDebounce()
{
    Fixture f;
    int commits = 0;
    QObject::connect(&f.context(), &RecordContext::changed, [&](const StoreChange& change) {
        if (change.recordClass == &ChatConversationModel::description())
            ++commits;
    });
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            f.scheduler.advance(50ms);
        f.state.captures().persistChatMessage(message(u"message %1"_s.arg(i)), f.now());
        QCOMPARE(f.stored(u"ChatConversationModel"_s), u"0"_s);
    }
    f.scheduler.advance(199ms);
    QCOMPARE(f.stored(u"ChatSnippetModel"_s), u"0"_s);
    f.scheduler.advance(1ms);
    QCOMPARE(f.stored(u"ChatSnippetModel"_s), u"10"_s);
    QCOMPARE(f.query(u"SELECT messageCount FROM ChatConversationModel"_s), u"10"_s);
    QCOMPARE(commits, 1);
}

void TestChatJiraCapture::endlessStreamIsSavedEverySecond()
{
    Fixture f;
    for (int i = 0; i < 30; ++i) {
        if (i > 0)
            f.scheduler.advance(100ms);
        f.state.captures().persistChatMessage(message(u"message %1"_s.arg(i)), f.now());
        // The captures of the first second are out one second after the first.
        if (i == 10)
            QCOMPARE(f.query(u"SELECT messageCount FROM ChatConversationModel"_s), u"10"_s);
    }
    QCOMPARE(f.query(u"SELECT messageCount FROM ChatConversationModel"_s), u"20"_s);
    f.settle();
    QCOMPARE(f.query(u"SELECT messageCount FROM ChatConversationModel"_s), u"30"_s);
}

void TestChatJiraCapture::stopSavesWhatTheDebounceHolds()
{
    Fixture f;
    f.state.captures().persistChatMessage(message(u"last words"_s), f.now());
    QCOMPARE(f.stored(u"ChatSnippetModel"_s), u"0"_s);
    f.state.stop();
    QCOMPARE(f.stored(u"ChatSnippetModel"_s), u"1"_s);
    QCOMPARE(f.scheduler.count(u"AppState.batchedSave"_s), 0);
}

void TestChatJiraCapture::chatLinesOverTheSocket()
{
    Fixture f;
    f.state.start();
    QTRY_VERIFY(f.state.socketServer()->isListening());
    auto line = [](const QString& thread, const QString& text, const QString& time) {
        return CaptureTest::eventLine(u"chatMessage"_s, u"chat"_s,
                                      {{u"threadId"_s, thread},
                                       {u"roomName"_s, u"Weekly sync"_s},
                                       {u"participants"_s, QJsonArray{u"Kim"_s, u"Lee"_s}},
                                       {u"author"_s, u"Lee"_s},
                                       {u"messageText"_s, text},
                                       {u"messageTimestamp"_s, time}})
            + '\n';
    };
    UnixSocketClient client(AppState::socketPath());
    QVERIFY(client.write(line(u"spaces/A"_s, u"budget review tomorrow"_s, u"2026-12-15T09:00:00Z"_s)
                         + line(u"spaces/B"_s, u"deploy checklist"_s, u"2026-12-15T09:05:00Z"_s)
                         + line(u"spaces/A"_s, u"budget numbers attached"_s, u"2026-12-15T09:10:00Z"_s)));
    QTRY_COMPARE(f.context().fetchCount(ChatSnippetModel::description()), 3);
    // Held by the debounce until it has run.
    QCOMPARE(f.stored(u"ChatConversationModel"_s), u"0"_s);
    f.settle();
    QCOMPARE(f.query(u"SELECT threadId, messageCount, roomName FROM ChatConversationModel ORDER BY threadId"_s),
             u"spaces/A|2|Weekly sync\nspaces/B|1|Weekly sync"_s);
    const auto a = f.context().fetchFirst<ChatConversationModel>(Where::eq(u"threadId"_s, u"spaces/A"_s));
    QCOMPARE(a->lastMessageAt(), QDateTime(QDate(2026, 12, 15), QTime(9, 10), Qt::UTC));
    QVERIFY(a->keywords().contains(u"budget"_s));
    f.state.stop();
}

void TestChatJiraCapture::jiraTask_data()
{
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<std::optional<QString>>("assignee");
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("taskTitle"); // empty: no task
    QTest::addColumn<QString>("notes");

    const std::optional<QString> none;
    const QString open = u"✨ Auto from Jira\nStatus: In Progress\nAssignee: Kim Minji"_s;
    QTest::newRow("open and assigned, no display name")
        << std::optional(u"In Progress"_s) << std::optional(u"Kim Minji"_s) << std::optional(u"Fix login"_s)
        << QString() << u"[OPS-1] Fix login"_s << open;
    for (const QString& status : {u"Done"_s, u"Closed"_s, u"RESOLVED"_s, u"Won't Close"_s})
        QTest::addRow("finished: %s", qPrintable(status))
            << std::optional(status) << std::optional(u"Kim Minji"_s) << std::optional(u"Fix login"_s) << QString()
            << QString() << QString();
    QTest::newRow("no assignee") << std::optional(u"Open"_s) << none << std::optional(u"Fix login"_s) << QString()
                                 << QString() << QString();
    QTest::newRow("empty assignee, display name set")
        << std::optional(u"Open"_s) << std::optional(u""_s) << std::optional(u"Fix login"_s) << u"Kim"_s << QString()
        << QString();
    QTest::newRow("assignee holds the display name in another case")
        << std::optional(u"In Progress"_s) << std::optional(u"Kim Minji"_s) << std::optional(u"Fix login"_s)
        << u"kim minji"_s << u"[OPS-1] Fix login"_s << open;
    QTest::newRow("assignee is someone else")
        << std::optional(u"In Progress"_s) << std::optional(u"Park Jisoo"_s) << std::optional(u"Fix login"_s)
        << u"Kim Minji"_s << QString() << QString();
    QTest::newRow("no title, no status") << none << std::optional(u"Kim Minji"_s) << none << QString()
                                         << u"[OPS-1] Jira issue"_s
                                         << u"✨ Auto from Jira\nStatus: -\nAssignee: Kim Minji"_s;
    QTest::newRow("empty title") << std::optional(u"Open"_s) << std::optional(u"Kim Minji"_s) << std::optional(u""_s)
                                 << QString() << u"[OPS-1] "_s
                                 << u"✨ Auto from Jira\nStatus: Open\nAssignee: Kim Minji"_s;
}

void TestChatJiraCapture::jiraTask()
{
    QFETCH(std::optional<QString>, status);
    QFETCH(std::optional<QString>, assignee);
    QFETCH(std::optional<QString>, title);
    QFETCH(QString, displayName);
    QFETCH(QString, taskTitle);
    QFETCH(QString, notes);
    Fixture f;
    if (!displayName.isEmpty())
        setDisplayName(f, displayName);

    f.state.captures().persistJiraIssue(issue(u"OPS-1"_s, status, assignee, title), f.now());
    // Saved at once, without the debounce.
    QVERIFY(!f.context().hasChanges());
    QCOMPARE(f.stored(u"JiraIssueModel"_s), u"1"_s);
    RecordContext fresh(*f.store);
    const auto tasks = fresh.fetch<TaskModel>();
    const auto stored = fresh.fetchFirst<JiraIssueModel>();
    if (taskTitle.isEmpty()) {
        QCOMPARE(tasks.size(), 0);
        QVERIFY(!stored->taskId());
        QVERIFY(Settle::pushes({&f.backend}));
        QCOMPARE(f.taskPosts(), 0);
        return;
    }
    QCOMPARE(tasks.size(), 1);
    const auto& task = *tasks.first();
    QCOMPARE(task.title(), taskTitle);
    QCOMPARE(task.notes(), notes);
    QCOMPARE(task.planningBucket(), TaskPlanningBucket::today);
    QCOMPARE(task.keywords(), QStringList{u"OPS-1"_s});
    QCOMPARE(task.relatedDomains(), QStringList{u"atlassian.net"_s});
    QVERIFY(!task.isCompleted());
    QCOMPARE(stored->taskId(), task.id());
    QVERIFY(stored->taskAutoGenerated());
    QTRY_COMPARE(f.taskPosts(), 1);
    QCOMPARE(f.backend.requests(u"/api/tasks"_s).first().method, "POST");
    QCOMPARE(f.backend.requests(u"/api/tasks"_s).first().json().value(u"id"_s).toString(), UuidText::format(task.id()));
    QCOMPARE(CaptureTest::logLines(u"auto-task from Jira"_s).size(), 1);
}

void TestChatJiraCapture::jiraIssueSeenAgainMakesNoSecondTask()
{
    Fixture f;
    f.state.captures().persistJiraIssue(issue(u"OPS-2"_s, u"In Progress"_s, u"Kim"_s), f.now());
    f.clock.advance(3600'000);
    f.state.captures().persistJiraIssue(issue(u"OPS-2"_s, u"Done"_s, u""_s, u"Fix login for good"_s), f.now());
    f.state.captures().persistJiraIssue(issue(u"OPS-2"_s, u"Reopened"_s, u"Kim"_s), f.now());
    QTRY_COMPARE(f.taskPosts(), 1);
    QCOMPARE(f.stored(u"TaskModel"_s), u"1"_s);
    // The task is never changed; the issue keeps the non-empty values.
    QCOMPARE(f.query(u"SELECT title, isCompleted FROM TaskModel"_s), u"[OPS-2] Fix login|0"_s);
    QCOMPARE(f.query(u"SELECT title, status, assignee, firstSeenAt, lastSeenAt FROM JiraIssueModel"_s),
             u"Fix login|Reopened|Kim|2026-12-15T10:00:00.000Z|2026-12-15T11:00:00.000Z"_s);
    QVERIFY(Settle::pushes({&f.backend}));
    QCOMPARE(f.taskPosts(), 1);
}

void TestChatJiraCapture::jiraIssueQualifyingLaterGetsItsTask()
{
    Fixture f;
    f.state.captures().persistJiraIssue(issue(u"OPS-3"_s, u"Open"_s, std::nullopt), f.now());
    QCOMPARE(f.stored(u"TaskModel"_s), u"0"_s);
    f.state.captures().persistJiraIssue(issue(u"OPS-3"_s, std::nullopt, u"Kim"_s), f.now());
    QCOMPARE(f.query(u"SELECT notes FROM TaskModel"_s), u"✨ Auto from Jira\nStatus: Open\nAssignee: Kim"_s);
    QTRY_COMPARE(f.taskPosts(), 1);
}

void TestChatJiraCapture::failedKeyedLookUpWritesNothing_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("Jira issues") << u"JiraIssueModel"_s;
    QTest::newRow("calendar events") << u"WebCalendarEventModel"_s;
}

void TestChatJiraCapture::failedKeyedLookUpWritesNothing()
{
    QFETCH(QString, table);
    const bool jira = table == u"JiraIssueModel"_s;
    Fixture f;
    // Each report carries the stored values, so the rows that can be read
    // are written in place and the damaged page stays out of every save.
    auto filler = [](int i) { return u"a title that fills part of a page, %1"_s.arg(i, 3, 10, QChar(u'0')); };
    {
        RecordContext writer(*f.store);
        for (int i = 0; i < 300; ++i) {
            if (jira) {
                auto stored = JiraIssueModel::make(u"OPS-%1"_s.arg(i), filler(i), u"In Progress"_s, u"Kim"_s, u"Bug"_s,
                                                   u"https://acme.atlassian.net/browse/OPS-%1"_s.arg(i));
                stored->setTaskId(QUuid::createUuid());
                writer.insert(stored);
            } else {
                writer.insert(WebCalendarEventModel::make(u"webcal:%1"_s.arg(i), filler(i), f.now(), f.now(), u"Work"_s,
                                                          {}, std::nullopt, false, u"Room 3"_s, std::nullopt,
                                                          std::nullopt, std::nullopt));
            }
        }
        QVERIFY(writer.save());
    }
    QVERIFY(damageLeafPage(f.storePath, table));
    QSqlQuery(f.store->database()).exec(u"PRAGMA shrink_memory"_s);

    // A record seen again whose stored row cannot be read must not be taken
    // over by a new one (a second task, the other writers' fields gone), nor
    // leave a write behind that fails every later save.
    for (int i = 0; i < 300; ++i) {
        if (jira) {
            f.state.captures().persistJiraIssue(issue(u"OPS-%1"_s.arg(i), u"In Progress"_s, u"Kim"_s, filler(i)),
                                                f.now());
        } else {
            f.state.captures().persistWebCalendarEvent(WebCalendarEventPayload{.sourceKey = u"webcal:%1"_s.arg(i),
                                                                               .title = filler(i),
                                                                               .start = f.now(),
                                                                               .end = f.now(),
                                                                               .calendarName = u"Work"_s,
                                                                               .attendees = {},
                                                                               .url = std::nullopt,
                                                                               .isAllDay = false});
        }
    }
    QVERIFY(!CaptureTest::logLines(jira ? u"Jira issue look-up failed"_s : u"web calendar event look-up failed"_s)
                 .isEmpty());
    f.state.captures().persistChatMessage(message(u"still saved"_s), f.now());
    f.settle();
    QVERIFY(!f.context().hasChanges());
    QCOMPARE(f.stored(u"ChatSnippetModel"_s), u"1"_s);
    QCOMPARE(f.stored(u"TaskModel"_s), u"0"_s);
    QVERIFY(Settle::pushes({&f.backend}));
    QCOMPARE(f.taskPosts(), 0);
}

void TestChatJiraCapture::jiraCommentIdentifier_data()
{
    QTest::addColumn<std::optional<QString>>("commentId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("given") << std::optional(u"10042"_s) << u"Looks good"_s << u"10042"_s;
    QTest::newRow("empty, used as it is") << std::optional(u""_s) << u"Looks good"_s << u""_s;
    QTest::newRow("absent: author and the text's first 40 characters")
        << std::optional<QString>() << QString(30, u'가') + u"나다라마바사아자차카타파"_s
        << u"auto:Lee:"_s + QString(30, u'가') + u"나다라마바사아자차카"_s;
}

void TestChatJiraCapture::jiraCommentIdentifier()
{
    QFETCH(std::optional<QString>, commentId);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Fixture f;
    const JiraCommentPayload comment{.key = u"OPS-7"_s,
                                     .commentId = commentId,
                                     .author = u"Lee"_s,
                                     .text = text,
                                     .createdAt = std::nullopt,
                                     .isMine = true,
                                     .url = std::nullopt};
    f.state.captures().persistJiraComment(comment, f.now());
    f.state.captures().persistJiraComment(comment, f.now());
    f.settle();
    QCOMPARE(f.query(u"SELECT issueKey, commentId, createdAt, isMine FROM JiraCommentModel"_s),
             u"OPS-7|"_s + expected + u"|2026-12-15T10:00:00.000Z|1"_s);
    QCOMPARE(CaptureTest::logLines(u"jira comment captured"_s),
             QStringList{LogLines::asFiled(u"jira comment captured key=OPS-7 mine=true"_s)});
}

void TestChatJiraCapture::jiraCommentReportedAgain()
{
    Fixture f;
    JiraCommentPayload comment{.key = u"OPS-8"_s,
                               .commentId = u"c1"_s,
                               .author = u"Lee"_s,
                               .text = QString(900, u'x'),
                               .createdAt = QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC),
                               .isMine = false,
                               .url = u"https://acme.atlassian.net/browse/OPS-8?c=1"_s};
    f.state.captures().persistJiraComment(comment, f.now());
    comment.text = u"edited"_s;
    comment.isMine = true;
    comment.url = u"https://acme.atlassian.net/browse/OPS-8?focusedCommentId=1"_s;
    f.state.captures().persistJiraComment(comment, f.now());
    f.settle();
    QCOMPARE(f.query(u"SELECT length(text), isMine, createdAt, url FROM JiraCommentModel"_s),
             u"801|0|2026-12-14T08:00:00.000Z|https://acme.atlassian.net/browse/OPS-8?focusedCommentId=1"_s);
    // The same link again, or none, schedules no save.
    comment.url.reset();
    f.state.captures().persistJiraComment(comment, f.now());
    QCOMPARE(f.scheduler.count(u"AppState.batchedSave"_s), 0);
}

QTEST_GUILESS_MAIN(TestChatJiraCapture)
#include "test_chat_jira_capture.moc"
