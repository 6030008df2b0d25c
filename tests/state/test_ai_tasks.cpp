// Tasks from typed and pasted text, from one chat conversation, and the
// grouping of today's chats into tasks.
#include "AIStateFixture.h"
#include "TavikApp/State/AIAutomationController.h"

#include "TavikApp/Models/ActivitySessionModel.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace AIStateTest;

using Outcome = AIAutomationController::ChatGroupingOutcome;
Q_DECLARE_METATYPE(AIAutomationController::ChatGroupingOutcome)

class TestAiTasks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void typedWithoutKey();
    void blankTextMakesNothing();
    void typedDraft();
    void somedayDraftDropsItsDate();
    void failedDraftStillMakesTask_data();
    void failedDraftStillMakesTask();
    void pastedDraft();
    void chatTaskLinksSessions();
    void chatTitleAppliedOnce();
    void lateTitleKeepsUserEdit();
    void grouping();
    void groupingSkipsLinkedAndBlank();
    void groupingOutcomes_data();
    void groupingOutcomes();

private:
    static std::shared_ptr<TaskModel> only(Fixture& f)
    {
        const auto tasks = f.storedTasks();
        return tasks.size() == 1 ? tasks.first() : nullptr;
    }
};

void TestAiTasks::typedWithoutKey()
{
    Fixture f;
    AiTest::setKey({});
    const auto id = RunTask::run(f.state.automation().createTaskFromNaturalLanguage(u"   Buy milk\n\n  tomorrow  "_s));
    QVERIFY(id.value && id.value->has_value());
    const auto task = only(f);
    QVERIFY(task);
    QCOMPARE(task->id(), **id.value);
    QCOMPARE(task->title(), u"Buy milk"_s);
    QCOMPARE(task->notes(), u"입력:\nBuy milk\n\n  tomorrow"_s);
    QCOMPARE(task->planningBucketRaw(), u"today"_s);
    QCOMPARE(task->priorityRaw(), 0);
    QCOMPARE(task->keywordsBlob(), u"manual,ai"_s);
    QCOMPARE(task->relatedDomainsBlob(), u"manual-ai"_s);
    QVERIFY(!task->dueDate() && !task->estimatedDuration());
    QCOMPARE(f.fakeAI.requestCount(), 0);
    QCOMPARE(logLines(u"created task"_s), QStringList{u"created task from natural-language text"_s});
    QTRY_COMPARE(f.taskPosts(), 1);
}

void TestAiTasks::blankTextMakesNothing()
{
    Fixture f;
    QCOMPARE(*RunTask::run(f.state.automation().createTaskFromNaturalLanguage(u" \n\t \r\n"_s)).value, std::nullopt);
    QCOMPARE(*RunTask::run(f.state.automation().createTaskFromPastedText(u"  "_s)).value, std::nullopt);
    AppState bare;
    QCOMPARE(*RunTask::run(bare.automation().createTaskFromNaturalLanguage(u"Buy milk"_s)).value, std::nullopt);
    QVERIFY(f.storedTasks().isEmpty());
    QCOMPARE(f.fakeAI.requestCount(), 0);
}

void TestAiTasks::typedDraft()
{
    Fixture f;
    const QJsonObject draft{{u"title"_s, u"기획서 검토"_s},      {u"summary"_s, u"요약문"_s},
                            {u"details"_s, u"상세문"_s},         {u"due_date"_s, u"2026-12-16"_s},
                            {u"planning_bucket"_s, u"today"_s},  {u"priority"_s, 2},
                            {u"estimated_duration_hours"_s, 1.5}};
    f.fakeAI.enqueue({.body = aiAnswer(draft)});
    const auto id = RunTask::run(f.state.automation().createTaskFromNaturalLanguage(u"내일까지 기획서 검토"_s));
    QVERIFY(id.value && id.value->has_value());
    const auto task = only(f);
    QVERIFY(task);
    QCOMPARE(task->title(), u"기획서 검토"_s);
    QCOMPARE(task->planningBucketRaw(), u"scheduled"_s);
    QCOMPARE(task->dueDate(), std::optional<QDateTime>(QDateTime(QDate(2026, 12, 16), QTime(0, 0), Qt::UTC)));
    QCOMPARE(task->priority(), VQTask::Priority::medium);
    QCOMPARE(task->estimatedDuration(), std::optional<double>(5400));
    QCOMPARE(task->notes(), u"요약:\n요약문\n\n상세:\n상세문\n\n입력:\n내일까지 기획서 검토"_s);
    QCOMPARE(task->keywords(), (QStringList{u"manual"_s, u"ai"_s}));
    QVERIFY(!f.state.automation().isAIBusy());
    QTRY_COMPARE(f.taskPosts(), 1);
}

void TestAiTasks::somedayDraftDropsItsDate()
{
    Fixture f;
    f.fakeAI.enqueue(
        {.body = aiAnswer(
             {{u"title"_s, u"언젠가"_s}, {u"due_date"_s, u"2026-12-20"_s}, {u"planning_bucket"_s, u" Someday"_s}})});
    QVERIFY(RunTask::run(f.state.automation().createTaskFromNaturalLanguage(u"언젠가 할 일"_s)).finished);
    const auto task = only(f);
    QVERIFY(task);
    QCOMPARE(task->planningBucket(), TaskPlanningBucket::someday);
    QCOMPARE(task->planningBucketRaw(), u"someday"_s);
    QVERIFY(!task->dueDate());
}

void TestAiTasks::failedDraftStillMakesTask_data()
{
    QTest::addColumn<bool>("pasted");
    QTest::addColumn<QString>("line");
    QTest::newRow("typed") << false << u"natural-language task draft failed: Gemini API HTTP 500: (empty error body)"_s;
    QTest::newRow("pasted") << true << u"manual pasted task draft failed: Gemini API HTTP 500: (empty error body)"_s;
}

void TestAiTasks::failedDraftStillMakesTask()
{
    QFETCH(bool, pasted);
    QFETCH(QString, line);
    Fixture f;
    f.fakeAI.enqueue({.status = 500});
    const QString text = u"첫 줄 제목\n둘째 줄"_s;
    const auto id = RunTask::run(pasted ? f.state.automation().createTaskFromPastedText(text)
                                        : f.state.automation().createTaskFromNaturalLanguage(text));
    QVERIFY(id.value && id.value->has_value());
    const auto task = only(f);
    QVERIFY(task);
    QCOMPARE(task->title(), u"첫 줄 제목"_s);
    QCOMPARE(logLines(line.left(12)), QStringList{line});
    QVERIFY(!f.state.automation().isAIBusy());
}

void TestAiTasks::pastedDraft()
{
    Fixture f;
    f.fakeAI.enqueue(
        {.body = aiAnswer({{u"title"_s, u"붙여넣기 제목"_s}, {u"summary"_s, u""_s}, {u"details"_s, u"자세히"_s}})});
    QVERIFY(RunTask::run(f.state.automation().createTaskFromPastedText(u"  원문  "_s)).finished);
    const auto task = only(f);
    QVERIFY(task);
    QCOMPARE(task->title(), u"붙여넣기 제목"_s);
    QCOMPARE(task->notes(), u"상세:\n자세히\n\n붙여넣은 원문:\n원문"_s);
    QCOMPARE(task->keywordsBlob(), QString());
    QCOMPARE(task->relatedDomains(), QStringList{u"manual-paste"_s});
    QCOMPARE(task->planningBucketRaw(), u"today"_s);
    QCOMPARE(logLines(u"created task"_s), QStringList{u"created task from pasted text"_s});
}

void TestAiTasks::chatTaskLinksSessions()
{
    Fixture f;
    AiTest::setKey({});
    const auto chat = f.addChat(u"배포 "_s, {u"윤팀장"_s, u"나"_s}, f.now());
    chat->setKeywords({u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    chat->setThreadId(u" Thread-AbC "_s);
    chat->setChatUrl(u"https://chat.google.com/room/R1?x=1"_s);
    const auto session = [&f](const QString& domain, const QString& url, const QDateTime& start,
                              std::optional<QUuid> task = std::nullopt) {
        ActivitySession value = ActivitySession::make(u"Chrome"_s, url, domain, std::nullopt, start, start.addSecs(60));
        value.taskId = task;
        auto model = ActivitySessionModel::make(value);
        f.context().insert(model);
        return model;
    };
    const QDateTime today = f.now().addSecs(-600);
    const auto thread = session(u"chat.google.com"_s, u"https://chat.google.com/room/R1/thread-abc"_s, today);
    const auto byKey = session(u"mail.google.com"_s, u"http://CHAT.google.com/room/R1"_s, today);
    const auto otherHost = session(u"example.com"_s, u"https://example.com/thread-abc"_s, today);
    const QUuid earlier = QUuid::createUuid();
    const auto linked = session(u"chat.google.com"_s, u"https://chat.google.com/room/R1/thread-abc"_s, today, earlier);
    const auto yesterday = session(u"chat.google.com"_s, u"https://chat.google.com/room/R1/thread-abc"_s,
                                   QDateTime(QDate(2026, 12, 15), QTime(5, 0), Qt::UTC));
    f.save();

    const std::optional<QUuid> id = f.state.automation().createTaskFromChat(chat);
    QVERIFY(id);
    const auto task = only(f);
    QVERIFY(task);
    QCOMPARE(task->title(), u"배포: A, B, C"_s);
    QCOMPARE(task->notes(), u"참여자: 윤팀장, 나"_s);
    QCOMPARE(task->keywords(), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
    QCOMPARE(task->relatedDomains(), (QStringList{u"chat.google.com"_s, u"mail.google.com"_s}));
    QCOMPARE(chat->taskId(), id);
    for (const auto& s : {thread, byKey}) {
        QCOMPARE(s->taskId(), id);
        QCOMPARE(s->linkSourceRaw(), u"manual"_s);
    }
    QVERIFY(!otherHost->taskId() && !yesterday->taskId());
    QCOMPARE(linked->taskId(), std::optional<QUuid>(earlier));
    QVERIFY(!linked->linkSourceRaw());
    QCOMPARE(logLines(u"created task"_s), QStringList{u"created task from chat"_s});
    QTRY_COMPARE(f.taskPosts(), 1);
    QCOMPARE(f.fakeAI.requestCount(), 0);

    const auto nobody = f.addChat(std::nullopt, {}, f.now());
    f.state.automation().createTaskFromChat(nobody);
    const auto tasks = f.storedTasks();
    const auto plain = std::find_if(tasks.begin(), tasks.end(), [](const auto& t) { return t->title() == u"Chat"; });
    QVERIFY(plain != tasks.end());
    QVERIFY(!(*plain)->notes());
}

void TestAiTasks::chatTitleAppliedOnce()
{
    Fixture f;
    const auto chat = f.addChat(u"배포"_s, {u"윤팀장"_s}, f.now());
    f.save();
    f.fakeAI.enqueue({.body = AiTest::answer(u"윤팀장과 배포 일정 협의"_s)});
    const std::optional<QUuid> id = f.state.automation().createTaskFromChat(chat);
    QVERIFY(id);
    QTRY_COMPARE(logLines(u"AI updated"_s), QStringList{u"AI updated task title"_s});
    QCOMPARE(only(f)->title(), u"윤팀장과 배포 일정 협의"_s);
    const QString path = u"/api/tasks/"_s + key(*id);
    QTRY_COMPARE(f.backend.requests(path).size(), 1);
    QVERIFY(Settle::pushes({&f.backend}));
    QCOMPARE(f.backend.requests(path).size(), 1);
    QCOMPARE(f.backend.requests(path).first().method, QByteArray("PUT"));
    QCOMPARE(f.fakeAI.requestCount(), 1);
}

void TestAiTasks::lateTitleKeepsUserEdit()
{
    Fixture f;
    const auto chat = f.addChat(u"배포"_s, {}, f.now());
    f.save();
    f.fakeAI.enqueue({.body = AiTest::answer(u"AI 제목"_s), .hang = true});
    Settle::Replies replies(*f.ai.findChild<QNetworkAccessManager*>());
    const std::optional<QUuid> id = f.state.automation().createTaskFromChat(chat);
    QTRY_COMPARE(f.fakeAI.requestCount(), 1);
    f.context().fetchFirst<TaskModel>(Where::eq(u"id"_s, *id))->setTitle(u"내가 고친 제목"_s);
    f.save();
    f.fakeAI.answerHanging({.body = AiTest::answer(u"AI 제목"_s)});
    QTRY_COMPARE(replies.ended(), 1);
    QVERIFY(Settle::pushes({&f.backend}));
    QCOMPARE(only(f)->title(), u"내가 고친 제목"_s);
    QVERIFY(f.backend.requests(u"/api/tasks/"_s + key(*id)).isEmpty());
    QVERIFY(logLines(u"AI updated"_s).isEmpty());
}

void TestAiTasks::grouping()
{
    Fixture f;
    const auto a = f.addChat(u"A"_s, {u"윤팀장"_s, u"나"_s}, f.now().addSecs(-60));
    const auto b = f.addChat(u"B"_s, {u"나"_s, u"Alex"_s}, f.now().addSecs(-120));
    const auto c = f.addChat(u"C"_s, {}, f.now().addSecs(-180));
    QStringList fifteen;
    for (int i = 0; i < 15; ++i)
        fifteen.append(u"k%1"_s.arg(i));
    a->setKeywords(fifteen.mid(0, 8));
    b->setKeywords(fifteen.mid(5));
    f.addChat(u"linked"_s, {}, f.now())->setTaskId(QUuid::createUuid());
    f.addChat(u"early"_s, {}, QDateTime(QDate(2026, 12, 15), QTime(5, 0), Qt::UTC));
    f.save();
    const QJsonArray groups{
        QJsonObject{{u"title"_s, u"배포 준비"_s},
                    {u"chat_ids"_s, QJsonArray{key(a->id()), key(b->id()), key(a->id())}}},
        QJsonObject{{u"title"_s, u"또"_s},
                    {u"chat_ids"_s, QJsonArray{key(b->id()), key(QUuid::createUuid()), key(c->id()).toLower()}}}};
    f.fakeAI.enqueue({.body = aiAnswer({{u"tasks"_s, groups}})});
    const auto outcome = RunTask::run(f.state.automation().groupTodaysChatsIntoTasks());
    QCOMPARE(*outcome.value, Outcome::made);
    QVERIFY(!f.state.automation().isAIBusy());
    QCOMPARE(Fixture::idsIn(f.prompts().value(0)), (QStringList{key(a->id()), key(b->id()), key(c->id())}));

    const auto task = only(f);
    QVERIFY(task);
    QCOMPARE(task->title(), u"배포 준비"_s);
    QCOMPARE(task->notes(), u"AI 그룹화 · 참여자: 윤팀장, 나, Alex"_s);
    QCOMPARE(task->keywords().size(), 10);
    QCOMPARE(task->relatedDomains(), (QStringList{u"chat.google.com"_s, u"mail.google.com"_s}));
    QCOMPARE(a->taskId(), std::optional<QUuid>(task->id()));
    QCOMPARE(b->taskId(), std::optional<QUuid>(task->id()));
    QVERIFY(!c->taskId());
    QCOMPARE(logLines(u"AI grouped"_s), QStringList{u"AI grouped 3 chats into 2 tasks"_s});
    QTRY_COMPARE(f.taskPosts(), 1);
}

void TestAiTasks::groupingSkipsLinkedAndBlank()
{
    Fixture f;
    const auto a = f.addChat(u"A"_s, {}, f.now().addSecs(-60));
    const auto b = f.addChat(u"B"_s, {}, f.now().addSecs(-120));
    f.save();
    const QJsonArray groups{QJsonObject{{u"title"_s, u"B의 일"_s}, {u"chat_ids"_s, QJsonArray{key(b->id())}}},
                            QJsonObject{{u"title"_s, u"  "_s}, {u"chat_ids"_s, QJsonArray{key(a->id())}}}};
    f.fakeAI.enqueue({.body = aiAnswer({{u"tasks"_s, groups}}), .delayMs = 800});
    const auto run = RunTask::start(f.state.automation().groupTodaysChatsIntoTasks());
    QTRY_COMPARE(f.fakeAI.requestCount(), 1);
    QVERIFY(f.state.automation().isAIBusy());
    const QUuid other = QUuid::createUuid();
    b->setTaskId(other);
    QVERIFY(RunTask::wait(run));
    QCOMPARE(*run->value, Outcome::made);
    QVERIFY(f.storedTasks().isEmpty());
    QCOMPARE(b->taskId(), std::optional<QUuid>(other));
    QVERIFY(!a->taskId());
    QCOMPARE(logLines(u"AI grouped"_s), QStringList{u"AI grouped 2 chats into 2 tasks"_s});
}

void TestAiTasks::groupingOutcomes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("requests");
    QTest::newRow("nothing to group") << u"nothing"_s << Outcome::nothingToGroup << QStringList() << 0;
    QTest::newRow("no key") << u"no key"_s << Outcome::unavailable
                            << QStringList{u"groupTodaysChatsIntoTasks: AI unavailable"_s} << 0;
    QTest::newRow("no context") << u"no context"_s << Outcome::unavailable << QStringList() << 0;
    QTest::newRow("500") << u"500"_s << Outcome::failed
                         << QStringList{u"groupTodaysChatsIntoTasks failed: Gemini API HTTP 500: (empty error body)"_s}
                         << 1;
}

void TestAiTasks::groupingOutcomes()
{
    QFETCH(QString, setup);
    QFETCH(Outcome, outcome);
    QFETCH(QStringList, lines);
    QFETCH(int, requests);
    Fixture f;
    if (setup != u"nothing")
        f.addChat(u"c"_s, {}, f.now().addSecs(-60));
    f.save();
    if (setup == u"no key")
        AiTest::setKey({});
    if (setup == u"500")
        f.fakeAI.enqueue({.status = 500});
    AppState bare({.ai = &f.ai});
    AppState& state = setup == u"no context" ? bare : f.state;
    QSignalSpy changes(&state.automation(), &AIAutomationController::isAIBusyChanged);
    QCOMPARE(*RunTask::run(state.automation().groupTodaysChatsIntoTasks()).value, outcome);
    QCOMPARE(logLines(u"groupTodaysChatsIntoTasks"_s), lines);
    QCOMPARE(f.fakeAI.requestCount(), requests);
    QVERIFY(!state.automation().isAIBusy());
    QCOMPARE(changes.size(), setup == u"no context" ? 0 : 2);
    QVERIFY(f.storedTasks().isEmpty());
}

QTEST_GUILESS_MAIN(TestAiTasks)
#include "test_ai_tasks.moc"
