// The active task under a controlled clock: focus sessions of a stop and of
// the idle unlink, the user defaults that keep it across launches and their
// restore, and the seconds of a task in the work day.
#include "state/StateFixture.h"
#include "TavikApp/State/EventIntakeController.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Support/UuidText.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace StateTest;

namespace {

std::shared_ptr<ActivitySessionModel> addSession(RecordContext& context, const QUuid& task, const QDateTime& start,
                                                 qint64 seconds, bool filtered = false)
{
    auto record = ActivitySessionModel::make(
        ActivitySession::make(u"Chrome"_s, {}, {}, {}, start, start.addSecs(seconds), filtered, task));
    context.insert(record);
    return record;
}

QList<std::shared_ptr<ActivitySessionModel>> sessions(RecordContext& context)
{
    return context.fetch<ActivitySessionModel>(FetchDescriptor{Where::all(), {{u"startTime"_s, true}}});
}

} // namespace

class TestActiveTaskState : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void stopKeepsRunsOfThirtySeconds_data();
    void stopKeepsRunsOfThirtySeconds();
    void switchingSavesNothing();
    void userDefaults();
    void idleUnlink_data();
    void idleUnlink();
    void idleUnlinkWithoutRecordContext();
    void restore_data();
    void restore();
    void secondsTodayCountsEachSecondOnce();
};

void TestActiveTaskState::stopKeepsRunsOfThirtySeconds_data()
{
    QTest::addColumn<qint64>("runMs");
    QTest::addColumn<bool>("kept");
    QTest::newRow("29.9 s") << qint64(29'900) << false;
    QTest::newRow("30 s") << qint64(30'000) << true;
}

void TestActiveTaskState::stopKeepsRunsOfThirtySeconds()
{
    QFETCH(qint64, runMs);
    QFETCH(bool, kept);
    Fixture f;
    const QUuid task = QUuid::createUuid();
    f.state.intake().setActiveTask(task);
    f.clock.advance(runMs);
    f.state.intake().setActiveTask(std::nullopt);

    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskIdKey), std::nullopt);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskStartedAtKey), std::nullopt);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), kept ? u"1"_s : u"0"_s);
    QCOMPARE(logLines(u"focus session saved"_s),
             kept ? QStringList{u"focus session saved task="_s + UuidText::format(task) + u" elapsed=30s"_s}
                  : QStringList{});
    if (kept) {
        const auto session = sessions(f.context()).first();
        QCOMPARE(session->appName(), u"tavik-app"_s);
        QCOMPARE(session->title(), u"(타이머 작업)"_s);
        QCOMPARE(session->url(), std::nullopt);
        QCOMPARE(session->domain(), std::nullopt);
        QCOMPARE(session->startTime(), at(10, 0));
        QCOMPARE(session->endTime(), at(10, 0, 30));
        QCOMPARE(session->duration(), 30.0);
        QCOMPARE(session->isFiltered(), false);
        QCOMPARE(session->taskId(), task);
        QCOMPARE(session->linkSourceRaw(), u"activeTask"_s);
    }
    // A stop's focus session stays local.
    QCOMPARE(f.posted(u"/api/activity-sessions"_s, 0).size(), 0);
}

void TestActiveTaskState::switchingSavesNothing()
{
    Fixture f;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    addSession(f.context(), b, at(8, 0), 600);
    QVERIFY(f.context().save());
    f.state.intake().setActiveTask(a);
    f.clock.advance(5 * 60'000);
    f.state.intake().setActiveTask(b);
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"1"_s);
    QCOMPARE(f.state.intake().activeTaskId(), b);
    QCOMPARE(f.state.intake().activeTaskStartedAt(), at(10, 5));
    QCOMPARE(f.state.intake().activeTaskPriorSecondsToday(), 600.0);
}

void TestActiveTaskState::userDefaults()
{
    Fixture f;
    f.clock.set(at(10, 0, 0, 250));
    const QUuid task = QUuid::fromString(u"{6b29fc40-ca47-1067-b31d-00dd010662da}"_s);
    f.state.intake().setActiveTask(task);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskIdKey), u"6B29FC40-CA47-1067-B31D-00DD010662DA"_s);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskStartedAtKey)->toDouble(),
             double(at(10, 0, 0, 250).toMSecsSinceEpoch()) / 1000);
}

void TestActiveTaskState::idleUnlink_data()
{
    QTest::addColumn<bool>("restored");
    QTest::newRow("started at 10:00") << false;
    // The stored run began at 09:00; the limit counts from the launch at 10:00.
    QTest::newRow("restored at 10:00, started at 09:00") << true;
}

void TestActiveTaskState::idleUnlink()
{
    QFETCH(bool, restored);
    Fixture f;
    auto task = TaskModel::make(u"기획서"_s);
    f.context().insert(task);
    QVERIFY(f.context().save());
    if (restored) {
        UserDefaults::setString(EventIntakeController::activeTaskIdKey, UuidText::format(task->id()));
        UserDefaults::setString(EventIntakeController::activeTaskStartedAtKey,
                                QString::number(at(9, 0).toSecsSinceEpoch()));
    }
    f.state.start();
    if (!restored)
        f.state.intake().setActiveTask(task->id());
    const QDateTime startedAt = restored ? at(9, 0) : at(10, 0);
    QCOMPARE(f.state.intake().activeTaskStartedAt(), startedAt);

    // Ticks every minute; the one at 10:30:00 is exactly at the limit.
    f.scheduler.advance(30min);
    QCOMPARE(f.state.intake().activeTaskId(), task->id());
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"0"_s);

    f.scheduler.advance(1min);
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
    QCOMPARE(f.state.intake().activeTaskStartedAt(), std::nullopt);
    QCOMPARE(f.state.intake().activeTaskPriorSecondsToday(), 0.0);
    QVERIFY(!f.state.intake().activeTaskController().context().isActive());
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskIdKey), std::nullopt);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskStartedAtKey), std::nullopt);

    const auto stored = sessions(f.context());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()->title(), u"(타이머 작업 · 자동 종료)"_s);
    QCOMPARE(stored.first()->startTime(), startedAt);
    QCOMPARE(stored.first()->endTime(), at(10, 31)); // the idle span included
    QCOMPARE(stored.first()->taskId(), task->id());
    QCOMPARE(f.rows(u"ActivitySessionModel"_s), u"1"_s);
    const QList<QJsonObject> posted = f.posted(u"/api/activity-sessions"_s, 1);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.first().value("id"_L1).toString(), UuidText::format(stored.first()->id()));
    QCOMPARE(logLines(u"focus session saved"_s),
             QStringList{u"focus session saved (auto-unlink) task="_s + UuidText::format(task->id()) + u" elapsed="_s
                         + QString::number(startedAt.secsTo(at(10, 31))) + u"s"_s});

    // Nothing comes back at the next launch.
    f.state.stop();
    AppState next;
    next.attach(*f.store);
    next.intake().restoreActiveTaskIfNeeded();
    QCOMPARE(next.intake().activeTaskId(), std::nullopt);
}

void TestActiveTaskState::idleUnlinkWithoutRecordContext()
{
    Fixture f(false);
    f.state.start();
    f.state.intake().setActiveTask(QUuid::createUuid());
    f.scheduler.advance(31min);
    QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskIdKey), std::nullopt);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskStartedAtKey), std::nullopt);
    QCOMPARE(logLines(u"focus session saved"_s), QStringList{});
    QCOMPARE(f.posted(u"/api/activity-sessions"_s, 0).size(), 0);
    f.state.stop();
}

void TestActiveTaskState::restore_data()
{
    QTest::addColumn<QString>("idText");    // "<task>": the stored task's id
    QTest::addColumn<QString>("startText"); // null: no key
    QTest::addColumn<int>("task");          // 0 open, 1 completed, 2 not stored
    QTest::addColumn<bool>("attached");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("idKept");
    QTest::addColumn<bool>("startKept");

    const QString start = QString::number(at(9, 0).toSecsSinceEpoch());
    QTest::newRow("an open task") << u"<task>"_s << start << 0 << true << true << true << true;
    QTest::newRow("a lower-case id") << u"<lower>"_s << start << 0 << true << true << true << true;
    QTest::newRow("no record context") << u"<task>"_s << start << 0 << false << false << true << true;
    QTest::newRow("an id that is no UUID") << u"6B29FC40-CA47"_s << start << 0 << true << false << true << true;
    QTest::newRow("a start of 0") << u"<task>"_s << u"0"_s << 0 << true << false << false << true;
    QTest::newRow("a negative start") << u"<task>"_s << u"-5"_s << 0 << true << false << false << true;
    QTest::newRow("a start no date holds") << u"<task>"_s << u"1e300"_s << 0 << true << false << false << true;
    QTest::newRow("no start") << u"<task>"_s << QString() << 0 << true << false << false << false;
    QTest::newRow("a completed task") << u"<task>"_s << start << 1 << true << false << false << false;
    QTest::newRow("a task no longer stored") << u"<task>"_s << start << 2 << true << false << false << false;
}

void TestActiveTaskState::restore()
{
    QFETCH(QString, idText);
    QFETCH(QString, startText);
    QFETCH(int, task);
    QFETCH(bool, attached);
    QFETCH(bool, restored);
    QFETCH(bool, idKept);
    QFETCH(bool, startKept);

    Fixture f(attached);
    auto record = TaskModel::make(u"이어서 할 일"_s, {}, task == 1);
    RecordContext setup(*f.store);
    if (task != 2) {
        setup.insert(record);
        addSession(setup, record->id(), at(7, 0), 900);
        QVERIFY(setup.save());
    }
    if (idText == u"<task>")
        idText = UuidText::format(record->id());
    else if (idText == u"<lower>")
        idText = UuidText::format(record->id()).toLower();
    UserDefaults::setString(EventIntakeController::activeTaskIdKey, idText);
    if (!startText.isNull())
        UserDefaults::setString(EventIntakeController::activeTaskStartedAtKey, startText);

    f.state.start();
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskIdKey).has_value(), idKept);
    QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskStartedAtKey).has_value(), startKept);
    if (idKept) // never rewritten
        QCOMPARE(UserDefaults::string(EventIntakeController::activeTaskIdKey), idText);
    const QStringList restoredLine = logLines(u"active task restored"_s);
    if (!restored) {
        QCOMPARE(f.state.intake().activeTaskId(), std::nullopt);
        QVERIFY(!f.state.intake().activeTaskController().context().isActive());
        QCOMPARE(restoredLine, QStringList{});
        f.state.stop();
        return;
    }
    QCOMPARE(f.state.intake().activeTaskId(), record->id());
    QCOMPARE(f.state.intake().activeTaskStartedAt(), at(9, 0));
    QCOMPARE(f.state.intake().activeTaskPriorSecondsToday(), 900.0);
    const ActiveTaskContext context = f.state.intake().activeTaskController().context();
    QCOMPARE(context.startedAt, at(9, 0));
    QCOMPARE(context.lastInputAt, at(10, 0));
    QCOMPARE(restoredLine,
             QStringList{u"active task restored on launch task="_s + UuidText::format(record->id())
                         + u" startedAt=2026-12-15 09:00:00 +0000"_s});
    f.state.stop();
}

void TestActiveTaskState::secondsTodayCountsEachSecondOnce()
{
    Fixture f;
    const QUuid task = QUuid::createUuid();
    QCOMPARE(f.state.intake().secondsToday(task), 0.0);
    addSession(f.context(), task, at(9, 0), 1800);
    addSession(f.context(), task, at(9, 15), 1800);      // overlaps: 09:30 to 09:45 new
    addSession(f.context(), task, at(9, 50), 600, true); // filtered
    addSession(f.context(), task, at(5, 0), 7200);       // began before the work day
    addSession(f.context(), QUuid::createUuid(), at(9, 0), 600);
    addSession(f.context(), task, at(6, 0).addDays(1), 60); // the next work day
    QVERIFY(f.context().save());
    QCOMPARE(f.state.intake().secondsToday(task), 2700.0);
}

QTEST_GUILESS_MAIN(TestActiveTaskState)
#include "test_active_task_state.moc"
