// The browser-event intake of the central state: lines from "host.sock" and
// the journal become stored and pushed activity sessions, linked to the
// active task or suggested for an open one; what fails to decode or is too
// big only leaves its log line.
#include "state/StateFixture.h"
#include "TavikApp/State/EventIntakeController.h"
#include "support/TraceLines.h"
#include "support/UnixSocketClient.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Utils/SecurityPolicy.h"
#include "TavikApp/Services/Bridge/SocketServer.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Support/UuidText.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/resource.h>
#include <thread>

using namespace Qt::StringLiterals;
using namespace StateTest;

namespace {

using Span = std::pair<QDateTime, QDateTime>;

QList<Span> storedSpans(RecordContext& context)
{
    QList<Span> out;
    for (const auto& s : context.fetch<ActivitySessionModel>(FetchDescriptor{Where::all(), {{u"startTime"_s, true}}}))
        out.append({s->startTime(), s->endTime()});
    return out;
}

QStringList storedIds(const Fixture& f)
{
    return SqliteShell::query(f.storePath, u"SELECT id FROM ActivitySessionModel ORDER BY startTime"_s)
        .split(u'\n', Qt::SkipEmptyParts);
}

void writeJournal(const QList<QByteArray>& lines, const QString& path = AppState::journalPath())
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (const QByteArray& line : lines)
        QVERIFY(file.write(line + '\n') == line.size() + 1);
}

// Six pages a minute apart from 09:50: five sessions closed, the last page
// open. Each holds a code, which is stored redacted.
QList<QByteArray> sixPages()
{
    QList<QByteArray> lines;
    for (int i = 0; i < 6; ++i)
        lines.append(eventLine(u"tabActivated"_s, at(9, 50 + i), u"https://p%1.example/?state=s&code=c%1"_s.arg(i)));
    return lines;
}

// Waits without turning the event loop, so nothing queued is taken meanwhile.
bool waitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 60'000; ++i) {
        if (condition())
            return true;
        QThread::msleep(1);
    }
    return false;
}

} // namespace

class TestEventIntake : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void socketLinesBecomeStoredAndPostedSessions_data();
    void socketLinesBecomeStoredAndPostedSessions();
    void undecodableLineOnlyLogs_data();
    void undecodableLineOnlyLogs();
    void sizeLimit();
    void lastEventAtMovesByMoreThanASecond();
    void trackingDisabledOnlyNotesTheHost();
    void userInput_data();
    void userInput();
    void linkingAndSuggestions();
    void withoutRecordContextNothingIsStored();
    void journalEventsAreNotLinkedToTheRestoredTask();
    void queuedLinesAreHandledAtStop();
    void socketQueueIsStoredAtStopInOneSave();
    void aFloodIsTakenInSlices();
    void aFloodThroughTheSocketIsAllTaken();
    void aSliceEndsWithItsTime();
    void aHeldJournalLockHoldsNoStart();
    void linesUnsavedAtTheStopAreKept_data();
    void linesUnsavedAtTheStopAreKept();
    void aJournalWhoseSaveFailedIsTakenLater();
    void linesHeldWhenAJournalIsTakenGoFirst();
    void journaledReportsLinkToTheTaskActiveThen();
    void journalLeftAsideIsDrainedAgainWithoutDoubles();
    void pageLeftOpenByAFileReadAgainIsStoredOnce();
    void pageTokensAreNeitherStoredNorPushed();
};

void TestEventIntake::socketLinesBecomeStoredAndPostedSessions_data()
{
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("second");
    QTest::addColumn<QList<Span>>("stored");

    QTest::newRow("two lines 10 s apart") << at(10, 0) << at(10, 0, 10) << QList<Span>{{at(10, 0), at(10, 0, 10)}};
    QTest::newRow("05:50 to 06:10 across the work-day start")
        << at(5, 50) << at(6, 10) << QList<Span>{{at(5, 50), at(6, 0)}, {at(6, 0), at(6, 10)}};
}

void TestEventIntake::socketLinesBecomeStoredAndPostedSessions()
{
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, second);
    QFETCH(QList<Span>, stored);

    Fixture f;
    f.state.start();
    QTRY_VERIFY(f.state.socketServer()->isListening());
    // Both come once the clock has passed them.
    f.clock.set(std::max(second, f.clock.currentDateTimeUtc()));
    UnixSocketClient host(AppState::socketPath());
    QVERIFY(host.write(eventLine(u"tabActivated"_s, first, u"https://a.example/page"_s) + '\n'
                       + eventLine(u"tabActivated"_s, second, u"https://b.example/other"_s) + '\n'));

    QTRY_COMPARE(f.context().fetchCount(ActivitySessionModel::description()), stored.size());
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), QString::number(stored.size()));
    QCOMPARE(storedSpans(f.context()), stored);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s, u"domain = 'a.example' AND taskId IS NULL"_s),
             QString::number(stored.size()));
    const QStringList ids = storedIds(f);
    QStringList postedIds;
    for (const QJsonObject& body : f.posted(u"/api/activity-sessions"_s, stored.size()))
        postedIds.append(body.value("id"_L1).toString());
    postedIds.sort();
    QStringList sortedIds = ids;
    sortedIds.sort();
    QCOMPARE(postedIds, sortedIds);
    QVERIFY(f.state.intake().hostConnected());
    QCOMPARE(f.state.intake().lastEventAt(), second);
    f.state.stop();
}

void TestEventIntake::undecodableLineOnlyLogs_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("errorHas");

    QTest::newRow("not JSON") << QByteArray("tabActivated at ten") << QString();
    QTest::newRow("an unknown type") << eventLine(u"tabClosed"_s, at(10, 0)) << u"type"_s;
    QTest::newRow("no timestamp") << QByteArray(R"({"type":"heartbeat"})") << u"timestamp"_s;
    QTest::newRow("a date without its zone")
        << QByteArray(R"({"type":"heartbeat","timestamp":"2026-12-15T10:00:00"})")
        << u"\"timestamp\": Unparseable ISO8601 date: 2026-12-15T10:00:00 bytes="_s;
    QTest::newRow("a payload that does not decode")
        << eventLine(u"jiraIssue"_s, at(10, 0), {}, {{u"jira"_s, QJsonObject{{u"title"_s, u"no key"_s}}}}) << u"key"_s;
}

void TestEventIntake::undecodableLineOnlyLogs()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, errorHas);

    Fixture f;
    f.state.start();
    QTRY_VERIFY(f.state.socketServer()->isListening());
    logLines();
    AppLogService::Testing::clear();
    UnixSocketClient host(AppState::socketPath());
    QVERIFY(host.write(line + '\n'));

    QTRY_COMPARE(logLines(u"DECODE FAIL: "_s).size(), 1);
    // The server's own lines aside, nothing but the failure.
    QStringList lines = logLines();
    lines.removeIf([](const QString& l) {
        return l.startsWith(u"SocketServer"_s) || l.startsWith(u"browser events taken lines=1 events=0 "_s);
    });
    QVERIFY2(lines.size() == 1, qPrintable(lines.join(u" | "_s)));
    QVERIFY2(lines.first().contains(errorHas), qPrintable(lines.first()));
    QVERIFY(lines.first().endsWith(u" bytes="_s + QString::number(line.size())));
    QVERIFY(!f.state.intake().hostConnected());
    QCOMPARE(f.state.intake().lastEventAt(), std::nullopt);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"0"_s);
    QCOMPARE(f.posted(u"/api/activity-sessions"_s, 0).size(), 0);
    f.state.stop();
}

void TestEventIntake::sizeLimit()
{
    TraceLines trace(u"tavik.bridge.intake"_s);
    Fixture f;
    const auto padded = [](qsizetype size) {
        QByteArray line = eventLine(u"heartbeat"_s, at(10, 0), {}, {{u"title"_s, QString()}});
        line.insert(line.indexOf("\"title\":\"") + 9, QByteArray(size - line.size(), 'x'));
        return line;
    };
    const QByteArray largest = padded(SecurityPolicy::maxIPCMessageBytes);
    QCOMPARE(largest.size(), SecurityPolicy::maxIPCMessageBytes);
    f.state.intake().handleEventData(padded(SecurityPolicy::maxIPCMessageBytes + 1));
    QCOMPARE(logLines(), QStringList{u"dropped oversized browser event bytes=1048577"_s});
    QVERIFY(!f.state.intake().hostConnected());
    f.state.intake().handleEventData(largest);
    QCOMPARE(trace.lines(u"event="_s), QStringList{u"event=heartbeat url=-"_s});
    QVERIFY(f.state.intake().hostConnected());
}

void TestEventIntake::lastEventAtMovesByMoreThanASecond()
{
    Fixture f;
    QSignalSpy moved(&f.state.intake(), &EventIntakeController::lastEventAtChanged);
    const QList<std::pair<QDateTime, QDateTime>> steps = {
        {at(10, 0, 0, 0), at(10, 0, 0, 0)},     {at(10, 0, 0, 800), at(10, 0, 0, 0)},
        {at(10, 0, 1, 0), at(10, 0, 0, 0)},                                    // exactly 1.0 s later
        {at(10, 0, 1, 200), at(10, 0, 1, 200)}, {at(9, 0), at(10, 0, 1, 200)}, // earlier
    };
    for (const auto& [stamp, expected] : steps) {
        f.state.intake().handleEventData(eventLine(u"heartbeat"_s, stamp));
        QCOMPARE(f.state.intake().lastEventAt(), expected);
    }
    QCOMPARE(moved.size(), 2);
}

void TestEventIntake::trackingDisabledOnlyNotesTheHost()
{
    TraceLines trace(u"tavik.bridge.intake"_s);
    Fixture f;
    auto settings = f.state.currentSettingsModel(f.context());
    settings->setTrackingEnabled(false);
    f.state.syncSettings(*settings);
    f.state.intake().handleEventData(eventLine(u"tabActivated"_s, at(10, 0), u"https://a.example/"_s));
    f.state.intake().handleEventData(eventLine(u"tabActivated"_s, at(10, 1), u"https://b.example/"_s));
    QVERIFY(f.state.intake().hostConnected());
    QCOMPARE(f.state.intake().lastEventAt(), at(10, 1));
    QVERIFY(!f.state.intake().tracker().current());
    QCOMPARE(trace.lines(u"event="_s).size(), 2);
    QCOMPARE(trace.lines(u"  emitted="_s), QStringList{});
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"0"_s);
}

void TestEventIntake::userInput_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("registers");
    for (const char* type : {"tabActivated", "tabUpdated", "windowFocusChanged", "userActive"})
        QTest::newRow(type) << QString::fromLatin1(type) << true;
    for (const char* type : {"windowFocusLost", "userIdle", "heartbeat", "chatMessage", "jiraIssue"})
        QTest::newRow(type) << QString::fromLatin1(type) << false;
}

void TestEventIntake::userInput()
{
    QFETCH(QString, type);
    QFETCH(bool, registers);
    Fixture f;
    const QUuid task = QUuid::createUuid();
    f.state.intake().setActiveTask(task);
    f.clock.set(at(10, 5));
    f.state.intake().handleEventData(eventLine(type, at(10, 5), u"https://a.example/"_s));
    QCOMPARE(f.state.intake().activeTaskController().context().lastInputAt, registers ? at(10, 5) : at(10, 0));
}

void TestEventIntake::linkingAndSuggestions()
{
    Fixture f;
    auto active = TaskModel::make(u"보고서"_s);
    auto matching = TaskModel::make(u"리뷰"_s, {}, false, {}, TaskPlanningBucket::today, VQTask::Priority::none, {}, {},
                                    {u"b.example"_s});
    auto done = TaskModel::make(u"끝난 일"_s, {}, true, {}, TaskPlanningBucket::today, VQTask::Priority::none, {}, {},
                                {u"b.example"_s});
    for (const auto& task : {active, matching, done})
        f.context().insert(task);
    QVERIFY(f.context().save());

    f.clock.set(at(9, 59));
    f.state.intake().handleEventData(eventLine(u"tabActivated"_s, at(9, 59), u"https://b.example/review"_s));
    f.clock.set(at(10, 0));
    f.state.intake().setActiveTask(active->id());
    // Began before the task: only a suggestion, the domain's 50 points.
    f.clock.set(at(10, 1));
    f.state.intake().handleEventData(eventLine(u"tabActivated"_s, at(10, 1), u"https://c.example/"_s));
    // Began after it: the active task's.
    f.clock.set(at(10, 2));
    f.state.intake().handleEventData(eventLine(u"tabActivated"_s, at(10, 2), u"https://b.example/review"_s));

    const auto sessions =
        f.context().fetch<ActivitySessionModel>(FetchDescriptor{Where::all(), {{u"startTime"_s, true}}});
    QCOMPARE(sessions.size(), 2);
    QCOMPARE(sessions[0]->taskId(), std::nullopt);
    QCOMPARE(sessions[1]->taskId(), active->id());
    QCOMPARE(sessions[1]->linkSourceRaw(), u"activeTask"_s);
    QCOMPARE(f.state.intake().pendingSuggestions().size(), 1);
    const EventIntakeController::PendingSuggestion suggestion = f.state.intake().pendingSuggestions().first();
    QCOMPARE(suggestion.sessionId, sessions[0]->id());
    QCOMPARE(suggestion.taskId, matching->id());
    QCOMPARE(suggestion.score, qint64(50));
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"2"_s);
}

void TestEventIntake::withoutRecordContextNothingIsStored()
{
    TraceLines trace(u"tavik.bridge.intake"_s);
    Fixture f(false);
    f.state.intake().handleEventData(eventLine(u"tabActivated"_s, at(10, 0), u"https://a.example/"_s));
    f.clock.set(at(10, 0, 10));
    f.state.intake().handleEventData(eventLine(u"tabActivated"_s, at(10, 0, 10), u"https://b.example/"_s));
    QCOMPARE(trace.lines(u"  "_s),
             (QStringList{u"  emitted=0 sessions"_s, u"  emitted=1 sessions"_s,
                          u"  persist session domain=a.example dur=10s ctx=NIL"_s}));
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"0"_s);
    QCOMPARE(f.posted(u"/api/activity-sessions"_s, 0).size(), 0);
}

void TestEventIntake::journalEventsAreNotLinkedToTheRestoredTask()
{
    Fixture f;
    auto task = TaskModel::make(u"어제부터 하던 일"_s);
    f.context().insert(task);
    QVERIFY(f.context().save());
    UserDefaults::setString(EventIntakeController::activeTaskIdKey, UuidText::format(task->id()));
    UserDefaults::setString(EventIntakeController::activeTaskStartedAtKey,
                            QString::number(at(9, 0).toSecsSinceEpoch()));
    writeJournal({eventLine(u"tabActivated"_s, at(9, 58), u"https://a.example/"_s),
                  eventLine(u"tabActivated"_s, at(9, 59), u"https://b.example/"_s)});

    f.state.start();
    QCOMPARE(f.state.intake().activeTaskId(), task->id());
    QTRY_COMPARE(f.context().fetchCount(ActivitySessionModel::description()), 1);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"1"_s);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s, u"taskId IS NULL"_s), u"1"_s);
    // The journal's input is no input for the restored run.
    QCOMPARE(f.state.intake().activeTaskController().context().lastInputAt, at(10, 0));
    f.state.stop();
}

void TestEventIntake::queuedLinesAreHandledAtStop()
{
    Fixture f;
    f.state.start();
    f.state.intake().receiveEventLine(eventLine(u"tabActivated"_s, at(9, 57), u"https://a.example/"_s), false);
    f.state.intake().receiveEventLine(eventLine(u"tabActivated"_s, at(9, 58), u"https://b.example/"_s), false);
    f.state.intake().receiveEventLine(eventLine(u"tabActivated"_s, at(9, 59), u"https://c.example/"_s), false);
    QCOMPARE(f.state.intake().queuedEventLines(), 3);
    f.state.stop();
    // a and b closed by the next line, c by the stop at 10:00.
    QCOMPARE(f.state.intake().queuedEventLines(), 0);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"3"_s);
    QCOMPARE(f.posted(u"/api/activity-sessions"_s, 3).size(), 3);
}

void TestEventIntake::socketQueueIsStoredAtStopInOneSave()
{
    Fixture f(true, smallIntake());
    f.backend.setRefusing(true); // hundreds of pushes are not what this is about
    f.state.start();
    QTRY_VERIFY(f.state.socketServer()->isListening());
    const qsizetype lines = f.state.socketServer()->limits().maxQueuedLines;
    std::thread host([lines] {
        QByteArray all;
        for (int i = 0; i < lines; ++i)
            all += eventLine(u"tabActivated"_s, at(7, 0).addSecs(i), u"https://p%1.example/"_s.arg(i)) + '\n';
        UnixSocketClient(AppState::socketPath()).write(all);
    });
    // Read by the server while this thread takes nothing, as when the
    // program is told to quit in the middle of a flood.
    QVERIFY(waitUntil([&] { return f.state.socketServer()->queuedLines() == lines; }));
    host.join();
    int commits = 0;
    QObject::connect(f.store.get(), &RecordStore::committed, [&commits] { ++commits; });
    f.state.stop();
    QCOMPARE(commits, 1);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), QString::number(lines)); // the last one closed by the stop
    QCOMPARE(logLines(u"browser events taken"_s).last(),
             u"browser events taken lines=%1 events=%1 sessions=%2"_s.arg(lines).arg(lines - 1));
}

void TestEventIntake::aFloodIsTakenInSlices()
{
    Fixture f(true, smallIntake());
    const qsizetype perSlice = f.state.intake().limits().maxLinesPerSlice;
    const int lines = int(perSlice) * 25;
    for (int i = 0; i < lines; ++i)
        f.state.intake().receiveEventLine(eventLine(u"heartbeat"_s, at(8, 0).addSecs(2 * i)), false);
    QCoreApplication::processEvents();
    // One turn takes one slice, and the rest waits for the next turns.
    QVERIFY(f.state.intake().queuedEventLines() > 0);
    QVERIFY(f.state.intake().queuedEventLines() < lines);
    QTRY_COMPARE(f.state.intake().queuedEventLines(), 0);
    QCOMPARE(f.state.intake().lastEventAt(), at(8, 0).addSecs(2 * (lines - 1)));
    // Each slice logs what it took: none more than its cap, all of them together every line.
    qsizetype taken = 0;
    const QStringList slices = logLines(u"browser events taken"_s);
    for (const QString& slice : slices) {
        const qsizetype sliceLines = slice.section(u"lines="_s, 1).section(u' ', 0, 0).toLongLong();
        QVERIFY2(sliceLines > 0 && sliceLines <= perSlice, qPrintable(slice));
        taken += sliceLines;
    }
    QCOMPARE(taken, lines);
    QVERIFY(slices.size() >= 25);
}

void TestEventIntake::aFloodThroughTheSocketIsAllTaken()
{
    Fixture f(true, smallIntake());
    f.backend.setRefusing(true);
    f.state.start();
    QTRY_VERIFY(f.state.socketServer()->isListening());
    // Fifteen times what the socket's queue holds, so the host waits in its
    // write while the intake works the queue down: a new page every ten
    // lines, heartbeats between, and the last line a page of its own, which
    // closes the last of the pages before it.
    const qsizetype lines = 15 * f.state.socketServer()->limits().maxQueuedLines;
    const qsizetype pages = lines / 10;
    QByteArray all;
    for (qsizetype i = 0; i < lines; ++i) {
        const QDateTime when = at(7, 0).addMSecs(100 * qint64(i));
        if (i == lines - 1)
            all += eventLine(u"tabActivated"_s, when, u"https://last.example/"_s);
        else if (i % 10 == 0)
            all += eventLine(u"tabActivated"_s, when, u"https://p%1.example/"_s.arg(i / 10));
        else
            all += eventLine(u"heartbeat"_s, when);
        all += '\n';
    }
    std::atomic<bool> written{false};
    std::thread host([&] { written = UnixSocketClient(AppState::socketPath()).write(all); });
    const auto joinHost = qScopeGuard([&] { host.join(); });

    QTRY_COMPARE(f.context().fetchCount(ActivitySessionModel::description()), pages);
    QTRY_VERIFY(written.load());
    // The queue filled and held the host back; it never grew past its bound.
    QCOMPARE(f.state.socketServer()->peakQueuedLines(), f.state.socketServer()->limits().maxQueuedLines);
    f.state.stop();
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), QString::number(pages + 1));
}

void TestEventIntake::aSliceEndsWithItsTime()
{
    // No cap on lines: only the slice's time ends it.
    IntakeLimits limits;
    limits.sliceMs = 1;
    Fixture f(true, limits);
    const int lines = 3000;
    for (int i = 0; i < lines; ++i)
        f.state.intake().receiveEventLine(eventLine(u"heartbeat"_s, at(8, 0).addSecs(i)), false);
    QTRY_COMPARE(f.state.intake().queuedEventLines(), 0);
    qsizetype taken = 0;
    const QStringList slices = logLines(u"browser events taken"_s);
    for (const QString& slice : slices) {
        const qsizetype sliceLines = slice.section(u"lines="_s, 1).section(u' ', 0, 0).toLongLong();
        QVERIFY2(sliceLines > 0 && sliceLines < lines, qPrintable(slice));
        taken += sliceLines;
    }
    QCOMPARE(taken, lines);
    QVERIFY(slices.size() >= 2);
}

void TestEventIntake::aHeldJournalLockHoldsNoStart()
{
    Fixture f;
    writeJournal({eventLine(u"tabActivated"_s, at(9, 58), u"https://a.example/"_s),
                  eventLine(u"tabActivated"_s, at(9, 59), u"https://b.example/"_s)});
    // A host stopped between taking the journal's lock and writing its line.
    const int held = ::open(QFile::encodeName(AppState::journalPath()).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX), 0);
    // Only against a start that never returns, which would block here for
    // good: the watchdog lets the lock go if the test has not ended it first.
    std::mutex watch;
    std::condition_variable ended;
    bool testEnded = false;
    std::atomic<bool> letGo{false};
    std::thread watchdog([&] {
        std::unique_lock lock(watch);
        letGo = !ended.wait_for(lock, std::chrono::seconds(120), [&] { return testEnded; });
        ::close(held);
    });
    const auto endWatchdog = qScopeGuard([&] {
        {
            const std::lock_guard lock(watch);
            testEnded = true;
        }
        ended.notify_all();
        watchdog.join();
    });

    f.state.start();
    const bool startedWhileHeld = !letGo.load();
    QVERIFY(startedWhileHeld);
    QVERIFY(f.state.socketServer()->isListening());
    QVERIFY(!f.state.intake().isDrainingJournal());
    QVERIFY(QFileInfo::exists(AppState::journalPath()));

    // Free again: the next look takes it.
    ::flock(held, LOCK_UN);
    f.scheduler.fire(u"EventIntakeController.journalWatch"_s);
    QTRY_COMPARE(f.context().fetchCount(ActivitySessionModel::description()), 1);
    QTRY_VERIFY(!f.state.intake().isDrainingJournal());
    f.state.stop();
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"2"_s);
}

// What a failed stop's save left is stored once by the next start, the
// page open at the stop too, whether or not that page could be set aside
// for a report journaled meanwhile.
void TestEventIntake::linesUnsavedAtTheStopAreKept_data()
{
    QTest::addColumn<bool>("journalWritable");
    QTest::newRow("open page set aside") << true;
    QTest::newRow("nothing set aside") << false;
}

void TestEventIntake::linesUnsavedAtTheStopAreKept()
{
    QFETCH(bool, journalWritable);
    Fixture f;
    f.backend.setRefusing(true);
    f.state.start();
    QTRY_VERIFY(f.state.socketServer()->isListening());
    const QString aside = AppState::journalPath() + u".draining"_s;
    if (!journalWritable)
        QVERIFY(QDir().mkdir(aside));
    // A page open before the disk fills, then six more pages: three taken
    // while every save fails, three still queued at the stop.
    f.state.intake().receiveEventLine(eventLine(u"tabActivated"_s, at(9, 0), u"https://before.example/"_s), false);
    QTRY_VERIFY(f.state.intake().tracker().current().has_value());
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = saved;
    full.rlim_cur = 4096; // the store and its log are past it; the journal's few lines are not
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
    const auto restoreLimit = [&] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    };
    auto restore = qScopeGuard(restoreLimit);
    QList<QByteArray> pages;
    for (int i = 0; i < 6; ++i)
        pages.append(eventLine(u"tabActivated"_s, at(9, 10 + i), u"https://p%1.example/"_s.arg(i)));
    for (int i = 0; i < 3; ++i)
        f.state.intake().receiveEventLine(pages[i], false);
    QTRY_COMPARE(f.state.intake().queuedEventLines(), 0);
    QByteArray queued;
    for (int i = 3; i < 6; ++i)
        queued += pages[i] + '\n';
    QVERIFY(UnixSocketClient(AppState::socketPath()).write(queued));
    QVERIFY(waitUntil([&] { return f.state.socketServer()->queuedLines() == 3; }));
    f.state.stop();
    restore.dismiss();
    restoreLimit();
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"0"_s);

    QCOMPARE(logLines(u"the page open at the stop"_s),
             journalWritable ? QStringList()
                             : QStringList{u"the page open at the stop is not kept for the next start: Is a directory"_s});
    QCOMPARE(logLines(u"unsaved records kept"_s).size(), 1);
    QVERIFY(logLines(u"unsaved records kept"_s).constFirst().startsWith(
        u"unsaved records kept for the next start after a failed save records=7: "_s));
    if (!journalWritable)
        QVERIFY(QDir().rmdir(aside));
    // The page open before, the six, the last one ended at the stop.
    AppState next({.api = &f.api});
    next.attach(*f.store);
    next.start();
    QTRY_COMPARE(next.recordContext()->fetchCount(ActivitySessionModel::description()), 7);
    QTRY_VERIFY(!next.intake().isDrainingJournal());
    QList<Span> expected{{at(9, 0), at(9, 10)}};
    for (int i = 0; i < 6; ++i)
        expected.append({at(9, 10 + i), i < 5 ? at(9, 11 + i) : at(10, 0)});
    QCOMPARE(storedSpans(*next.recordContext()), expected);
    QVERIFY(!next.intake().tracker().current().has_value());
    next.stop();
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"7"_s);
}

void TestEventIntake::aJournalWhoseSaveFailedIsTakenLater()
{
    Fixture f;
    f.backend.setRefusing(true);
    f.state.start();
    QTRY_VERIFY(f.state.socketServer()->isListening());
    f.state.intake().receiveEventLine(eventLine(u"tabActivated"_s, at(9, 0), u"https://p0.example/"_s), false);
    QTRY_VERIFY(f.state.intake().tracker().current().has_value());
    // A host journals while every save fails.
    writeJournal({eventLine(u"tabActivated"_s, at(9, 1), u"https://p1.example/"_s),
                  eventLine(u"tabActivated"_s, at(9, 2), u"https://p2.example/"_s)});
    struct rlimit saved;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = saved;
    full.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
    const auto restoreLimit = [&] {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    };
    auto restore = qScopeGuard(restoreLimit);
    QVERIFY(f.scheduler.fire(u"EventIntakeController.journalWatch"_s));
    QTRY_VERIFY(!f.state.intake().isDrainingJournal());
    QVERIFY(f.state.intake().tracker().current().has_value());
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"0"_s);
    QVERIFY(f.scheduler.fire(u"EventIntakeController.journalWatch"_s)); // still full
    restore.dismiss();
    restoreLimit();

    // The disk has room again, and the hosts journaled more meanwhile: the
    // next look stores the first file and takes the next.
    writeJournal({eventLine(u"tabActivated"_s, at(9, 3), u"https://p3.example/"_s)});
    QVERIFY(f.scheduler.fire(u"EventIntakeController.journalWatch"_s));
    QTRY_COMPARE(f.rows(u"ActivitySessionModel"_s), u"3"_s);
    QTRY_VERIFY(!f.state.intake().isDrainingJournal());
    QCOMPARE(f.state.intake().tracker().current()->url, u"https://p3.example/"_s);
    // The first file is gone; the last is held for the page it left open.
    QCOMPARE(QDir(SupportFolder::path()).entryList({u"pending.jsonl*"_s}), QStringList{u"pending.jsonl.held"_s});
    f.state.stop();
    QCOMPARE(storedSpans(f.context()), (QList<Span>{{at(9, 0), at(9, 1)},
                                                    {at(9, 1), at(9, 2)},
                                                    {at(9, 2), at(9, 3)},
                                                    {at(9, 3), at(10, 0)}}));
}

void TestEventIntake::linesHeldWhenAJournalIsTakenGoFirst()
{
    Fixture f;
    f.state.start();
    QTRY_VERIFY(f.state.socketServer()->isListening());
    // Handed in and not taken yet (the loop does not turn) when the look
    // takes a journal of what the host could not send after them.
    for (int i = 0; i < 3; ++i)
        f.state.intake().receiveEventLine(eventLine(u"tabActivated"_s, at(9, i), u"https://p%1.example/"_s.arg(i)),
                                          false);
    writeJournal({eventLine(u"tabActivated"_s, at(9, 3), u"https://p3.example/"_s),
                  eventLine(u"tabActivated"_s, at(9, 4), u"https://p4.example/"_s)});
    QVERIFY(f.scheduler.fire(u"EventIntakeController.journalWatch"_s));
    QTRY_VERIFY(!f.state.intake().isDrainingJournal());
    QTRY_COMPARE(f.state.intake().queuedEventLines(), 0);
    f.state.stop();
    QCOMPARE(storedSpans(f.context()),
             (QList<Span>{{at(9, 0), at(9, 1)},
                          {at(9, 1), at(9, 2)},
                          {at(9, 2), at(9, 3)},
                          {at(9, 3), at(9, 4)},
                          {at(9, 4), at(10, 0)}}));
}

void TestEventIntake::journaledReportsLinkToTheTaskActiveThen()
{
    Fixture f;
    auto task = TaskModel::make(u"지금 하는 일"_s);
    f.context().insert(task);
    QVERIFY(f.context().save());
    f.state.intake().setActiveTask(task->id());
    f.state.start();
    // What a host journaled while the program ran, a page before the task's
    // start among them, with no journal at the start.
    f.clock.set(at(10, 5));
    writeJournal({eventLine(u"tabActivated"_s, at(9, 59), u"https://before.example/"_s),
                  eventLine(u"tabActivated"_s, at(10, 1), u"https://a.example/"_s),
                  eventLine(u"tabActivated"_s, at(10, 2), u"https://b.example/"_s),
                  eventLine(u"tabActivated"_s, at(10, 3), u"https://c.example/"_s)});
    QVERIFY(f.scheduler.fire(u"EventIntakeController.journalWatch"_s));
    QTRY_COMPARE(f.rows(u"ActivitySessionModel"_s), u"3"_s);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s, u"taskId IS NULL"_s), u"1"_s);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s,
                    u"linkSourceRaw = 'activeTask' AND taskId = '%1'"_s.arg(UuidText::format(task->id()))),
             u"2"_s);
    f.state.stop();
}

void TestEventIntake::journalLeftAsideIsDrainedAgainWithoutDoubles()
{
    Fixture f;
    const QList<QByteArray> lines = sixPages();
    {
        // An earlier run stored what its first four lines closed, then was killed.
        AppState earlier({.api = &f.api});
        earlier.attach(*f.store);
        for (qsizetype i = 0; i < 4; ++i)
            earlier.intake().handleEventData(lines[i]);
    }
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"3"_s);
    writeJournal(lines, AppState::journalPath() + u".draining"_s);

    f.state.start();
    QTRY_VERIFY(!f.state.intake().isDrainingJournal());
    QVERIFY(!QFileInfo::exists(AppState::journalPath() + u".draining"_s));
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"5"_s);
    QCOMPARE(SqliteShell::query(f.storePath, u"SELECT count(DISTINCT startTime) FROM ActivitySessionModel"_s).trimmed(),
             u"5"_s);
    QCOMPARE(f.posted(u"/api/activity-sessions"_s, 5).size(), 5); // none pushed twice
    f.state.stop();
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"6"_s);
    // Only the stop's page is left, for a report of an earlier time that a host may still journal.
    QCOMPARE(QDir(SupportFolder::path()).entryList({u"pending.jsonl*"_s}), QStringList{u"pending.jsonl.draining"_s});
    AppState next({.api = &f.api});
    next.attach(*f.store);
    next.start();
    QTRY_VERIFY(QDir(SupportFolder::path()).entryList({u"pending.jsonl*"_s}).isEmpty());
    next.stop();
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"6"_s);
}

void TestEventIntake::pageLeftOpenByAFileReadAgainIsStoredOnce()
{
    Fixture f;
    const QList<QByteArray> lines = sixPages();
    const QByteArray live = eventLine(u"tabActivated"_s, at(9, 57), u"https://live.example/"_s);
    {
        // An earlier run read the file, a live line closed the page it left
        // open, and the run was killed before the held file went.
        AppState earlier({.api = &f.api});
        earlier.attach(*f.store);
        for (const QByteArray& line : lines + QList{live})
            earlier.intake().handleEventData(line);
    }
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"6"_s);
    writeJournal(lines, AppState::journalPath() + u".held"_s);

    f.state.start();
    QTRY_VERIFY(!f.state.intake().isDrainingJournal());
    f.state.intake().receiveEventLine(eventLine(u"tabActivated"_s, at(9, 58), u"https://later.example/"_s), false);
    QTRY_COMPARE(f.state.intake().queuedEventLines(), 0);
    QTRY_VERIFY(!QFileInfo::exists(AppState::journalPath() + u".held"_s));
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"6"_s);
    f.state.stop();
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"7"_s);
}

void TestEventIntake::pageTokensAreNeitherStoredNorPushed()
{
    Fixture f;
    // An OAuth callback's page, with a password in its user info.
    const QString page = u"https://ann:hunter2@app.example/cb?state=s1&code=4%2F0Acode&lang=ko"
                         u"#access_token=AT1&id_token=IT1&token_type=Bearer"_s;
    const QString kept = u"https://ann:REDACTED@app.example/cb?state=s1&code=REDACTED&lang=ko"
                         u"#access_token=REDACTED&id_token=REDACTED&token_type=Bearer"_s;
    // Untitled, the page is named after its address.
    f.state.intake().handleEventData(eventLine(u"tabActivated"_s, at(10, 0), page, {{u"title"_s, page}}));
    f.clock.set(at(10, 2));
    f.state.intake().handleEventData(eventLine(u"tabActivated"_s, at(10, 1), u"https://b.example/"_s));
    f.state.intake().handleEventData(eventLine(u"jiraIssue"_s, at(10, 2), {},
                                               {{u"jira"_s, QJsonObject{{u"key"_s, u"PROJ-1"_s}, {u"url"_s, page}}}}));
    QCOMPARE(SqliteShell::query(f.storePath, u"SELECT url FROM ActivitySessionModel"_s).trimmed(), kept);
    QCOMPARE(SqliteShell::query(f.storePath, u"SELECT title FROM ActivitySessionModel"_s).trimmed(), kept);
    QCOMPARE(SqliteShell::query(f.storePath, u"SELECT url FROM JiraIssueModel"_s).trimmed(), kept);
    const QList<QJsonObject> pushed = f.posted(u"/api/activity-sessions"_s, 1);
    QCOMPARE(pushed.size(), 1);
    QCOMPARE(pushed.first().value("url"_L1).toString(), kept);
    QCOMPARE(pushed.first().value("title"_L1).toString(), kept);
}

QTEST_GUILESS_MAIN(TestEventIntake)
#include "test_event_intake.moc"
