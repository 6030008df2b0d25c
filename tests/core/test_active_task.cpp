#include "TavikAppCore/Services/ActiveTaskController.h"

#include "support/FakeClock.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
const QDateTime t0 = QDateTime(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
const QUuid taskA = QUuid::fromString(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s);
const QUuid taskB = QUuid::fromString(u"0F7A2A4E-94B0-4C55-8E2B-1A2B3C4D5E6F"_s);

AppSettings withIdleMinutes(qint64 minutes)
{
    AppSettings s = AppSettings::defaults();
    s.autoUnlinkAfterIdleMinutes = minutes;
    return s;
}
} // namespace

class TestActiveTask : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inactiveControllerDoesNothing();
    void startStopAndInput();
    void unlinksAfterTheLimitNotAtIt_data();
    void unlinksAfterTheLimitNotAtIt();
    void limitIsReadAtEachTick();
    void hugeLimitSaturates_data();
    void hugeLimitSaturates();
    void contextWithoutInputIsNeverStopped();
    void defaultsUseTheClock();
    void contextJson();
};

void TestActiveTask::inactiveControllerDoesNothing()
{
    int asked = 0;
    ActiveTaskController c({}, [&] { ++asked; return withIdleMinutes(0); });
    QVERIFY(!c.context().isActive());
    c.registerUserInput(t0);
    QCOMPARE(c.context(), ActiveTaskContext{});
    QVERIFY(!c.tickAndMaybeUnlink(t0.addDays(1)));
    QCOMPARE(asked, 0);
}

void TestActiveTask::startStopAndInput()
{
    ActiveTaskController c({}, [] { return withIdleMinutes(30); });
    c.start(taskA, t0);
    QCOMPARE(c.context(), (ActiveTaskContext{taskA, t0, t0}));

    c.registerUserInput(t0.addSecs(100));
    c.registerUserInput(t0.addSecs(40)); // earlier input moves it back
    QCOMPARE(c.context().lastInputAt, t0.addSecs(40));

    const QDateTime later = t0.addSecs(500);
    c.start(taskB, later);
    QCOMPARE(c.context(), (ActiveTaskContext{taskB, later, later}));
    c.start(taskB, later.addSecs(1)); // the same task restarts too
    QCOMPARE(c.context().startedAt, later.addSecs(1));

    c.stop();
    QCOMPARE(c.context(), ActiveTaskContext{});
}

void TestActiveTask::unlinksAfterTheLimitNotAtIt_data()
{
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("idleMsecs");
    QTest::addColumn<bool>("unlinked");
    QTest::newRow("exactly the limit keeps") << qint64(30) << qint64(1'800'000) << false;
    QTest::newRow("half a second over unlinks") << qint64(30) << qint64(1'800'500) << true;
    QTest::newRow("a millisecond over unlinks") << qint64(30) << qint64(1'800'001) << true;
    QTest::newRow("next tick unlinks") << qint64(30) << qint64(1'801'000) << true;
    QTest::newRow("tick before the last input") << qint64(30) << qint64(-5'000) << false;
    QTest::newRow("zero limit, no idle") << qint64(0) << qint64(0) << false;
    QTest::newRow("zero limit, any idle") << qint64(0) << qint64(1) << true;
}

void TestActiveTask::unlinksAfterTheLimitNotAtIt()
{
    QFETCH(qint64, minutes);
    QFETCH(qint64, idleMsecs);
    QFETCH(bool, unlinked);
    ActiveTaskController c({}, [&] { return withIdleMinutes(minutes); });
    c.start(taskA, t0.addSecs(-100));
    c.registerUserInput(t0);
    QCOMPARE(c.tickAndMaybeUnlink(t0.addMSecs(idleMsecs)), unlinked);
    QCOMPARE(c.context().isActive(), !unlinked);
    if (unlinked)
        QCOMPARE(c.context(), ActiveTaskContext{});
}

void TestActiveTask::limitIsReadAtEachTick()
{
    AppSettings settings = withIdleMinutes(30);
    ActiveTaskController c({}, [&] { return settings; });
    c.start(taskA, t0);
    QVERIFY(!c.tickAndMaybeUnlink(t0.addSecs(1800)));
    QVERIFY(c.context().isActive());
    // A tick at exactly the limit keeps the task; the next one a minute later unlinks.
    QVERIFY(c.tickAndMaybeUnlink(t0.addSecs(1860)));
    QVERIFY(!c.tickAndMaybeUnlink(t0.addSecs(1920)));

    c.start(taskA, t0);
    settings.autoUnlinkAfterIdleMinutes = 60; // no call on the controller
    QVERIFY(!c.tickAndMaybeUnlink(t0.addSecs(1860)));
    settings.autoUnlinkAfterIdleMinutes = 5;
    QVERIFY(c.tickAndMaybeUnlink(t0.addSecs(1860)));
}

void TestActiveTask::hugeLimitSaturates_data()
{
    constexpr qint64 maxI = std::numeric_limits<qint64>::max();
    constexpr qint64 minI = std::numeric_limits<qint64>::min();
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<qint64>("seconds");
    QTest::newRow("ordinary") << qint64(30) << qint64(1800);
    QTest::newRow("largest exact") << maxI / 60 << (maxI / 60) * 60;
    QTest::newRow("one past") << maxI / 60 + 1 << maxI;
    QTest::newRow("max") << maxI << maxI;
    QTest::newRow("negative overflow") << minI << minI;
}

void TestActiveTask::hugeLimitSaturates()
{
    QFETCH(qint64, minutes);
    QFETCH(qint64, seconds);
    QCOMPARE(ActiveTaskController::idleLimitSeconds(minutes), seconds);
    if (seconds > 0) {
        // Under UBSan an unchecked multiplication would abort here.
        ActiveTaskController c({}, [&] { return withIdleMinutes(minutes); });
        c.start(taskA, t0);
        QCOMPARE(c.tickAndMaybeUnlink(t0.addYears(5000)), seconds < 3600);
    }
}

void TestActiveTask::contextWithoutInputIsNeverStopped()
{
    ActiveTaskController c(ActiveTaskContext{taskA, t0, std::nullopt}, [] { return withIdleMinutes(0); });
    QVERIFY(c.context().isActive());
    QVERIFY(!c.tickAndMaybeUnlink(t0.addYears(1)));
    QVERIFY(c.context().isActive());

    // Restored at launch: the idle clock starts at the input, not at the saved start.
    c.registerUserInput(t0.addDays(2));
    QVERIFY(!c.tickAndMaybeUnlink(t0.addDays(2)));
}

void TestActiveTask::defaultsUseTheClock()
{
    FakeClock clock(t0);
    ActiveTaskController c; // no provider: the built-in settings (30 minutes)
    c.start(taskA);
    QCOMPARE(c.context().startedAt, t0);
    clock.advance(1000);
    c.registerUserInput();
    QCOMPARE(c.context().lastInputAt, t0.addSecs(1));
    clock.advance(1'800'000);
    QVERIFY(!c.tickAndMaybeUnlink());
    clock.advance(1);
    QVERIFY(c.tickAndMaybeUnlink());
}

void TestActiveTask::contextJson()
{
    const ActiveTaskContext full{taskA, t0, t0.addMSecs(1500)};
    const QJsonObject json = full.toJson();
    QCOMPARE(QJsonDocument(json).toJson(QJsonDocument::Compact),
             R"({"currentTaskId":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","lastInputAt":"2026-12-15T09:00:01.500Z","startedAt":"2026-12-15T09:00:00.000Z"})");
    QCOMPARE(ActiveTaskContext::fromJson(json), full);

    QVERIFY(ActiveTaskContext{}.toJson().isEmpty());
    QCOMPARE(ActiveTaskContext::fromJson(QJsonObject{{u"startedAt"_s, QJsonValue::Null}}), ActiveTaskContext{});
    QString error;
    QVERIFY(!ActiveTaskContext::fromJson(QJsonObject{{u"currentTaskId"_s, 7}}, &error));
    QVERIFY(error.contains(u"currentTaskId"_s));
}

QTEST_GUILESS_MAIN(TestActiveTask)
#include "test_active_task.moc"
