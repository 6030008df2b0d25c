// The AI scans of chats and e-mails: what they select and send, how an
// answer becomes tasks and marks, failures, batches, guards and the busy flag.
#include "AIStateFixture.h"
#include "TavikApp/State/AIAutomationController.h"

#include "TavikApp/Models/SettingsModel.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace AIStateTest;

class TestAiScans : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void selection_data();
    void selection();
    void itemsAsSent();
    void chatAnswerApplied();
    void emailAnswerApplied();
    void failureMarksNothing_data();
    void failureMarksNothing();
    void batchesNewestFirst();
    void guards_data();
    void guards();
    void busyWhileAnyJobRuns();
    void triggers();
};

void TestAiScans::selection_data()
{
    QTest::addColumn<bool>("timer");
    QTest::addColumn<QStringList>("chats");
    QTest::addColumn<QStringList>("emails");
    QTest::newRow("timer") << true << QStringList{u"waiting"_s} << QStringList{u"last month"_s};
    QTest::newRow("forced") << false << QStringList{u"waiting"_s, u"analysed"_s}
                            << QStringList{u"analysed an hour ago"_s};
}

void TestAiScans::selection()
{
    QFETCH(bool, timer);
    QFETCH(QStringList, chats);
    QFETCH(QStringList, emails);
    Fixture f;
    const QDateTime today = f.now().addSecs(-1800);
    QHash<QString, QString> names;
    names.insert(key(f.addChat(u"waiting"_s, {}, today, 3, 1)->id()), u"waiting"_s);
    names.insert(key(f.addChat(u"analysed"_s, {}, today.addSecs(-60), 2, 2)->id()), u"analysed"_s);
    names.insert(key(f.addChat(u"before"_s, {}, QDateTime(QDate(2026, 12, 15), QTime(5, 59), Qt::UTC), 3)->id()),
                 u"before the work day"_s);
    f.addChat(u"linked"_s, {}, today, 3)->setTaskId(QUuid::createUuid());
    names.insert(key(f.addEmail(u"old"_s, f.now().addMonths(-1))->id()), u"last month"_s);
    const auto analysed = f.addEmail(u"analysed"_s, f.now().addSecs(-7200));
    analysed->setLastAnalyzedAt(f.now().addSecs(-3600));
    names.insert(key(analysed->id()), u"analysed an hour ago"_s);
    names.insert(key(f.addEmail(u"sent"_s, today, EmailDirection::outbound)->id()), u"outbound"_s);
    f.addEmail(u"linked"_s, today)->setTaskId(QUuid::createUuid());
    f.save();

    if (timer) {
        f.state.automation().installChatAnalysisTriggers();
        QVERIFY(f.scheduler.fire(u"AppState.chatAnalysisTimer"_s));
        QTRY_COMPARE(f.fakeAI.requestCount(), 2);
    } else {
        QVERIFY(RunTask::run(f.state.automation().autoAnalyzeChatsForTasks(true)).finished);
        QVERIFY(RunTask::run(f.state.automation().autoAnalyzeEmailsForTasks(true)).finished);
    }
    const QStringList prompts = f.prompts();
    QCOMPARE(prompts.size(), 2);
    const auto named = [&names](const QString& prompt) {
        QStringList out;
        for (const QString& id : Fixture::idsIn(prompt))
            out.append(names.value(id, id));
        return out;
    };
    QCOMPARE(named(prompts.at(0)), chats);
    QCOMPARE(named(prompts.at(1)), emails);
    QTRY_VERIFY(!f.state.automation().isAIBusy());
}

void TestAiScans::itemsAsSent()
{
    Fixture f;
    const auto nobody = f.addChat(std::nullopt, {}, f.now().addSecs(-60));
    const auto four = f.addChat(u""_s, {u"A"_s, u"B"_s, u"C"_s, u"D"_s}, f.now().addSecs(-120));
    for (int i = 0; i < 25; ++i) {
        auto snippet = ChatSnippetModel::make(u"p%1"_s.arg(i), f.now().addSecs(-3000 + 60 * i), u"m%1"_s.arg(i));
        snippet->setConversation(four);
        f.context().insert(snippet);
    }
    f.addEmail(u"검토"_s, f.now().addSecs(-60), EmailDirection::inbound,
               {u" kim@x.com "_s, u"CC: team@x.com"_s, u" cc: "_s, u""_s, u"lee@x.com"_s});
    f.save();
    QVERIFY(RunTask::run(f.state.automation().autoAnalyzeChatsForTasks(true)).finished);
    QVERIFY(RunTask::run(f.state.automation().autoAnalyzeEmailsForTasks(true)).finished);

    const QString chats = f.prompts().value(0);
    QVERIFY(chats.contains(u"(id=%1, with Chat)"_s.arg(key(nobody->id()))));
    QVERIFY(chats.contains(u"(id=%1, with A, B, C)"_s.arg(key(four->id()))));
    QVERIFY(chats.contains(u"p24: m24\np23: m23\n"_s));
    QVERIFY(chats.contains(u"p5: m5"_s));
    QVERIFY(!chats.contains(u"p4: m4"_s));
    const QString emails = f.prompts().value(1);
    QVERIFY2(emails.contains(u"To: kim@x.com, lee@x.com\nCc: team@x.com\n"_s), qPrintable(emails));
}

void TestAiScans::chatAnswerApplied()
{
    Fixture f;
    const auto a = f.addChat(u"배포"_s, {u"윤팀장"_s, u"나"_s}, f.now().addSecs(-600), 3, 1);
    a->setKeywords({u"배포"_s, u"일정"_s});
    const auto b = f.addChat(u"B"_s, {}, f.now().addSecs(-1200), 2, 0);
    const auto c = f.addChat(u"C"_s, {}, f.now().addSecs(-1800), 1, 0);
    const auto d = f.addChat(u"D"_s, {}, f.now().addSecs(-2400), 1, 0);
    const auto e = f.addChat(u"E"_s, {}, f.now().addSecs(-3000), 1, 0);
    f.save();
    const QJsonArray results{chatResult(key(d->id()), u"d"_s),
                             chatResult(key(e->id()), u"e"_s),
                             chatResult(key(a->id()), u"배포 일정 공유"_s, u"회신 필요"_s),
                             chatResult(key(a->id()), u"again"_s),
                             chatResult(key(QUuid::createUuid()), u"x"_s),
                             chatResult(key(b->id()).toLower(), u"lower"_s),
                             chatResult(key(c->id()), u"c"_s)};
    // The answer is held until the changes below are made.
    f.fakeAI.enqueue({.hang = true});

    const auto scan = RunTask::start(f.state.automation().autoAnalyzeChatsForTasks(false));
    QTRY_COMPARE(f.fakeAI.requestCount(), 1);
    QVERIFY(f.state.automation().isAIBusy());
    // While the AI thinks: another job links C, and B gets a message.
    const QUuid other = QUuid::createUuid();
    c->setTaskId(other);
    b->setMessageCount(3);
    // D is removed here, E by another context's commit.
    f.context().remove(d);
    {
        RecordContext elsewhere(*f.store);
        elsewhere.remove(elsewhere.fetchFirst<ChatConversationModel>(Where::eq(u"id"_s, e->id())));
        QVERIFY(elsewhere.save());
    }
    QVERIFY(e->isDeleted());
    f.fakeAI.answerHanging({.body = aiAnswer({{u"results"_s, results}})});
    QVERIFY(RunTask::wait(scan));
    QVERIFY(!f.state.automation().isAIBusy());

    const auto tasks = f.storedTasks();
    QCOMPARE(tasks.size(), 1);
    const auto& task = tasks.first();
    QCOMPARE(task->title(), u"배포 일정 공유"_s);
    QCOMPARE(task->notes(), u"✨ Auto from chat\n회신 필요\n\nParticipants: 윤팀장, 나"_s);
    QCOMPARE(task->keywords(), (QStringList{u"배포"_s, u"일정"_s}));
    QCOMPARE(task->relatedDomains(), (QStringList{u"chat.google.com"_s, u"mail.google.com"_s}));
    QCOMPARE(task->planningBucket(), TaskPlanningBucket::today);
    QCOMPARE(task->priority(), VQTask::Priority::none);
    QVERIFY(!task->dueDate() && !task->isCompleted());

    RecordContext fresh(*f.store);
    QCOMPARE(fresh.fetchCount(ChatConversationModel::description()), 3);
    const auto stored = [&fresh](const QUuid& id) {
        return fresh.fetchFirst<ChatConversationModel>(Where::eq(u"id"_s, id));
    };
    QCOMPARE(stored(a->id())->taskId(), std::optional<QUuid>(task->id()));
    QVERIFY(stored(a->id())->taskAutoGenerated());
    QCOMPARE(stored(c->id())->taskId(), std::optional<QUuid>(other));
    QVERIFY(!stored(c->id())->taskAutoGenerated());
    QVERIFY(!stored(b->id())->taskId());
    // Marked with the counts taken when the batch was chosen.
    QCOMPARE(stored(a->id())->lastAnalyzedMessageCount(), 3);
    QCOMPARE(stored(b->id())->lastAnalyzedMessageCount(), 2);
    QCOMPARE(stored(b->id())->lastAnalyzedAt(), std::optional<QDateTime>(f.now()));
    QCOMPARE(logLines(u"auto-task created"_s), QStringList{u"auto-task created from chat"_s});
    QTRY_COMPARE(f.taskPosts(), 1);
    QCOMPARE(f.backend.requests(u"/api/tasks"_s).first().json().value(u"title"_s).toString(), u"배포 일정 공유"_s);

    // The message that came during the request makes B waiting again.
    QVERIFY(RunTask::run(f.state.automation().autoAnalyzeChatsForTasks(false)).finished);
    QCOMPARE(Fixture::idsIn(f.prompts().value(1)), QStringList{key(b->id())});
}

void TestAiScans::emailAnswerApplied()
{
    Fixture f;
    const auto first = f.addEmail(u"기획서"_s, f.now().addSecs(-60));
    const auto second = f.addEmail(u"공지"_s, f.now().addSecs(-120));
    f.save();
    f.fakeAI.enqueue(
        {.body = aiAnswer({{u"results"_s, QJsonArray{emailResult(key(first->id()), u"회신"_s, u"요청"_s)}}})});
    QVERIFY(RunTask::run(f.state.automation().autoAnalyzeEmailsForTasks(false)).finished);

    const auto tasks = f.storedTasks();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first()->notes(), u"📧 Auto from email\n요청\n\nFrom: 윤팀장 <yoon@example.com>\nSubject: 기획서"_s);
    QCOMPARE(tasks.first()->keywords(), QStringList());
    QCOMPARE(tasks.first()->relatedDomains(), QStringList{u"mail.google.com"_s});
    QCOMPARE(first->taskId(), std::optional<QUuid>(tasks.first()->id()));
    QVERIFY(first->taskAutoGenerated());
    QCOMPARE(second->lastAnalyzedAt(), std::optional<QDateTime>(f.now()));
    QCOMPARE(logLines(u"auto-task created"_s), QStringList{u"auto-task created from email"_s});
    QTRY_COMPARE(f.taskPosts(), 1);
}

void TestAiScans::failureMarksNothing_data()
{
    QTest::addColumn<bool>("chats");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("line");
    QTest::newRow("chats 500") << true << u"500"_s
                               << u"autoAnalyzeChats failed: Gemini API HTTP 500: (empty error body)"_s;
    QTest::newRow("emails 500") << false << u"500"_s
                                << u"autoAnalyzeEmails failed: Gemini API HTTP 500: (empty error body)"_s;
    QTest::newRow("chats, key in the answer") << true << u"echo"_s << u"autoAnalyzeChats failed: "_s;
    QTest::newRow("emails, refused") << false << u"refused"_s << u"autoAnalyzeEmails failed: "_s;
}

void TestAiScans::failureMarksNothing()
{
    QFETCH(bool, chats);
    QFETCH(QString, mode);
    QFETCH(QString, line);
    Fixture f;
    const auto chat = f.addChat(u"c"_s, {}, f.now().addSecs(-60), 2);
    const auto email = f.addEmail(u"e"_s, f.now().addSecs(-60));
    f.save();
    if (mode == u"500")
        f.fakeAI.enqueue({.status = 500, .body = {}});
    else if (mode == u"echo")
        f.fakeAI.enqueue({.status = 400, .body = "{\"error\":{\"message\":\"API key " + aiKey + " not valid\"}}"});
    else
        f.fakeAI.setRefusing(true);
    const auto scan = [&f, chats] {
        return chats ? f.state.automation().autoAnalyzeChatsForTasks(false)
                     : f.state.automation().autoAnalyzeEmailsForTasks(false);
    };
    QVERIFY(RunTask::run(scan()).finished);

    const QStringList failed = logLines(line.left(line.indexOf(u" failed"_s) + 7));
    QCOMPARE(failed.size(), 1);
    if (mode == u"500")
        QCOMPARE(failed.first(), line);
    QVERIFY(failed.first().startsWith(line));
    QVERIFY(!allLogRecords().contains(QString::fromUtf8(aiKey)));
    QVERIFY(f.storedTasks().isEmpty());
    QCOMPARE(chat->lastAnalyzedMessageCount(), 0);
    QVERIFY(!chat->lastAnalyzedAt() && !email->lastAnalyzedAt());
    QVERIFY(!f.state.automation().isAIBusy());

    f.fakeAI.setRefusing(false);
    const qsizetype before = f.prompts().size();
    QVERIFY(RunTask::run(scan()).finished);
    QCOMPARE(f.prompts().size(), before + 1);
    QCOMPARE(Fixture::idsIn(f.prompts().last()), QStringList{key(chats ? chat->id() : email->id())});
}

void TestAiScans::batchesNewestFirst()
{
    Fixture f;
    QList<std::shared_ptr<ChatConversationModel>> chats;
    for (int i = 0; i < 30; ++i)
        chats.append(f.addChat(u"c%1"_s.arg(i), {}, f.now().addSecs(-3600 + 60 * i)));
    f.save();
    f.fakeAI.enqueue({.body = aiAnswer({{u"results"_s, QJsonArray()}})});
    f.fakeAI.enqueue({.status = 500});
    QVERIFY(RunTask::run(f.state.automation().autoAnalyzeChatsForTasks(false)).finished);

    const QStringList prompts = f.prompts();
    QCOMPARE(prompts.size(), 2);
    QStringList newest;
    for (int i = 29; i >= 5; --i)
        newest.append(key(chats.at(i)->id()));
    QCOMPARE(Fixture::idsIn(prompts.at(0)), newest);
    QCOMPARE(Fixture::idsIn(prompts.at(1)).size(), 5);
    RecordContext fresh(*f.store);
    QCOMPARE(fresh.fetchCount(ChatConversationModel::description(), Where::notNull(u"lastAnalyzedAt"_s)), 25);

    // The failed batch stays waiting.
    QVERIFY(RunTask::run(f.state.automation().autoAnalyzeChatsForTasks(false)).finished);
    QStringList oldest;
    for (int i = 4; i >= 0; --i)
        oldest.append(key(chats.at(i)->id()));
    QCOMPARE(Fixture::idsIn(f.prompts().value(2)), oldest);
}

void TestAiScans::guards_data()
{
    QTest::addColumn<bool>("chats");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("requests");
    for (const bool chats : {true, false}) {
        const auto row = [chats](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", chats ? "chats" : "emails", name) << chats;
        };
        const auto lines = [chats](const QString& line) { return chats ? QStringList{line} : QStringList(); };
        row("in flight") << u"in flight"_s << QStringList() << 1;
        row("no context") << u"no context"_s << QStringList() << 0;
        row("no key") << u"no key"_s << lines(u"autoAnalyzeChats skipped: AI unavailable"_s) << 0;
        row("switch off") << u"switch off"_s << lines(u"autoAnalyzeChats skipped: disabled in settings"_s) << 0;
        row("nothing selected") << u"nothing"_s << lines(u"autoAnalyzeChats: no chats to analyze (force=false)"_s) << 0;
        const QString noun = chats ? u"Chats: 1 chats"_s : u"Emails: 1 emails"_s;
        row("switch off, forced, a blank name")
            << u"forced"_s
            << QStringList{u"autoAnalyze"_s + noun + u" to analyze (force=true, userHint= )"_s,
                           u"autoAnalyze"_s + noun.left(noun.indexOf(u':')) + u": AI found 0 action items"_s}
            << 1;
    }
}

void TestAiScans::guards()
{
    QFETCH(bool, chats);
    QFETCH(QString, setup);
    QFETCH(QStringList, lines);
    QFETCH(int, requests);
    Fixture f;
    if (setup != u"nothing") {
        f.addChat(u"c"_s, {}, f.now().addSecs(-60), 2);
        f.addEmail(u"e"_s, f.now().addSecs(-60));
    }
    if (setup == u"switch off" || setup == u"forced") {
        auto settings = SettingsModel::make();
        settings->setAutoTaskFromChatEnabled(false);
        settings->setUserDisplayName(u" "_s);
        f.context().insert(settings);
    }
    f.save();
    if (setup == u"no key")
        AiTest::setKey({});
    AppState bare({.ai = &f.ai});
    AppState& state = setup == u"no context" ? bare : f.state;

    std::shared_ptr<RunTask::Outcome<void>> holder;
    if (setup == u"in flight") {
        f.fakeAI.enqueue({.hang = true}); // answered once the second scan has returned
        holder = RunTask::start(chats ? state.automation().autoAnalyzeEmailsForTasks(false)
                                      : state.automation().autoAnalyzeChatsForTasks(false));
        QTRY_COMPARE(f.fakeAI.requestCount(), 1);
    }
    const bool force = setup == u"forced";
    const auto scan = RunTask::start(chats ? state.automation().autoAnalyzeChatsForTasks(force)
                                           : state.automation().autoAnalyzeEmailsForTasks(force));
    if (setup == u"in flight") {
        QVERIFY(scan->finished); // at once, before the other's answer
        f.fakeAI.answerHanging({.body = aiAnswer({{u"results"_s, QJsonArray()}})});
    }
    QVERIFY(RunTask::wait(scan));
    if (holder)
        QVERIFY(RunTask::wait(holder));
    QCOMPARE(logLines(chats ? u"autoAnalyzeChats"_s : u"autoAnalyzeEmails"_s), lines);
    QCOMPARE(f.fakeAI.requestCount(), requests);
    QVERIFY(!state.automation().isAIBusy());
}

void TestAiScans::busyWhileAnyJobRuns()
{
    Fixture f;
    f.addChat(u"c"_s, {}, f.now().addSecs(-60), 2);
    f.save();
    QSignalSpy changes(&f.state.automation(), &AIAutomationController::isAIBusyChanged);
    f.fakeAI.enqueue({.hang = true}); // the scan's answer, held until the pasted task is made
    f.fakeAI.enqueue({.body = aiAnswer({{u"title"_s, u"T"_s}, {u"summary"_s, u""_s}, {u"details"_s, u""_s}})});
    const auto scan = RunTask::start(f.state.automation().autoAnalyzeChatsForTasks(true));
    QTRY_COMPARE(f.fakeAI.requestCount(), 1);
    const auto pasted = RunTask::run(f.state.automation().createTaskFromPastedText(u"메모"_s));
    QVERIFY(pasted.finished && pasted.value && pasted.value->has_value());
    QVERIFY(!scan->finished);
    QVERIFY(f.state.automation().isAIBusy());
    f.fakeAI.answerHanging({.body = aiAnswer({{u"results"_s, QJsonArray()}})});
    QVERIFY(RunTask::wait(scan));
    QVERIFY(!f.state.automation().isAIBusy());
    QCOMPARE(changes.size(), 2);
}

void TestAiScans::triggers()
{
    Fixture f;
    AiTest::setKey({});
    f.state.automation().installChatAnalysisTriggers();
    QVERIFY(f.scheduler.jobs().isEmpty());

    AiTest::setKey(aiKey);
    f.state.automation().installChatAnalysisTriggers();
    f.state.automation().installChatAnalysisTriggers(); // the timer replaces the earlier one
    QCOMPARE(f.scheduler.count(u"AppState.chatAnalysisTimer"_s), 1);
    const auto jobs = f.scheduler.jobs();
    const auto first =
        std::find_if(jobs.begin(), jobs.end(), [](const auto& j) { return j.name == u"AppState.chatAnalysisFirst"; });
    QVERIFY(first != jobs.end());
    QCOMPARE(first->due, std::chrono::milliseconds(90s));
    QVERIFY(!first->repeats);
    const auto timer =
        std::find_if(jobs.begin(), jobs.end(), [](const auto& j) { return j.name == u"AppState.chatAnalysisTimer"; });
    QCOMPARE(timer->interval, std::chrono::milliseconds(300s));
    QVERIFY(timer->repeats);

    f.state.automation().stopAIAutomationTimers();
    QCOMPARE(f.scheduler.count(u"AppState.chatAnalysisTimer"_s), 0);
    QCOMPARE(f.scheduler.count(u"AppState.chatAnalysisFirst"_s), 2);
}

QTEST_GUILESS_MAIN(TestAiScans)
#include "test_ai_scans.moc"
