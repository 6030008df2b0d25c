#include "support/FakeClock.h"
#include "support/FakeScheduler.h"

#include "TavikApp/Utils/Scheduler.h"

#include <QTest>
#include <QCoro/QCoroTask>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestScheduler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timersFireAndCancel();
    void deadOwnerNeverFires();
    void delayResumes_data();
    void delayResumes();
    void fakeListsAndFiresInTimeOrder();
    void fakeFiresByName();
};

void TestScheduler::timersFireAndCancel()
{
    QObject owner;
    int once = 0;
    int repeated = 0;
    QPointer<ScheduledJob> single = Scheduler::instance().singleShot(u"once"_s, 5ms, &owner, [&] { ++once; });
    QPointer<ScheduledJob> repeating = Scheduler::instance().repeating(u"again"_s, 5ms, &owner, [&] { ++repeated; });
    QCOMPARE(repeating->interval(), 5ms);
    QVERIFY(repeating->repeats());
    QTRY_VERIFY(repeated >= 3);
    QCOMPARE(once, 1);
    QTRY_VERIFY(!single); // a single shot goes after firing

    repeating->cancel();
    QVERIFY(!repeating->isActive());
    const int before = repeated;
    // A job of the same interval made after the cancel fires three times
    // while the cancelled one would have fired too.
    int marker = 0;
    Scheduler::instance().repeating(u"marker"_s, 5ms, &owner, [&] { ++marker; });
    QTRY_VERIFY(marker >= 3);
    QCOMPARE(repeated, before);
    QVERIFY(!repeating);
}

void TestScheduler::deadOwnerNeverFires()
{
    int fired = 0;
    auto owner = std::make_unique<QObject>();
    QPointer<ScheduledJob> single = Scheduler::instance().singleShot(u"once"_s, 1ms, owner.get(), [&] { ++fired; });
    QPointer<ScheduledJob> repeating = Scheduler::instance().repeating(u"again"_s, 1ms, owner.get(), [&] { ++fired; });
    owner.reset();
    QVERIFY(!single);
    QVERIFY(!repeating);
    // Jobs made after them with a longer delay have fired by the time theirs would have.
    QObject marker;
    int marks = 0;
    Scheduler::instance().singleShot(u"marker"_s, 2ms, &marker, [&] { ++marks; });
    Scheduler::instance().repeating(u"marker"_s, 2ms, &marker, [&] { ++marks; });
    QTRY_VERIFY(marks >= 3);
    QCOMPARE(fired, 0);
}

void TestScheduler::delayResumes_data()
{
    QTest::addColumn<bool>("ownerGoes");
    QTest::newRow("owner stays: true after the delay") << false;
    QTest::newRow("owner goes first: false at once") << true;
}

void TestScheduler::delayResumes()
{
    QFETCH(bool, ownerGoes);
    FakeScheduler scheduler;
    auto owner = std::make_unique<QObject>();
    std::optional<bool> outcome;
    auto waiting = [](QObject* context, std::optional<bool>* out) -> QCoro::Task<> {
        *out = co_await Scheduler::delay(u"pause"_s, 2s, context);
    };
    QCoro::Task<> task = waiting(owner.get(), &outcome);
    QCOMPARE(scheduler.names(), QStringList{u"pause"_s});
    QVERIFY(!outcome);
    if (ownerGoes) {
        owner.reset();
        QCOMPARE(outcome, false);
    } else {
        scheduler.advance(1999ms);
        QVERIFY(!outcome);
        scheduler.advance(1ms);
        QCOMPARE(outcome, true);
    }
    QVERIFY(scheduler.jobs().isEmpty());
}

void TestScheduler::fakeListsAndFiresInTimeOrder()
{
    FakeClock clock;
    const QDateTime start = clock.currentDateTimeUtc();
    FakeScheduler scheduler(&clock);
    QObject owner;
    QStringList fired;
    const auto note = [&](const QString& name) {
        return [&fired, &clock, start, name] {
            fired.append(u"%1@%2"_s.arg(name).arg(start.secsTo(clock.currentDateTimeUtc())));
        };
    };
    Scheduler::instance().repeating(u"a"_s, 60s, &owner, note(u"a"_s));
    Scheduler::instance().singleShot(u"b"_s, 90s, &owner, note(u"b"_s));
    Scheduler::instance().repeating(u"c"_s, 300s, &owner, note(u"c"_s));
    Scheduler::instance().singleShot(u"now"_s, 0ms, &owner, [&] {
        fired.append(u"now"_s);
        // Jobs scheduled by a job count from the time it ran.
        Scheduler::instance().singleShot(u"later"_s, 45s, &owner, note(u"later"_s));
    });

    const QList<FakeScheduler::Entry> jobs = scheduler.jobs();
    QCOMPARE(jobs.size(), 4);
    QCOMPARE(jobs.at(1).name, u"b"_s);
    QCOMPARE(jobs.at(1).interval, 90s);
    QVERIFY(!jobs.at(1).repeats);
    QVERIFY(jobs.at(2).repeats);

    scheduler.advance(300s);
    QCOMPARE(fired, (QStringList{u"now"_s, u"later@45"_s, u"a@60"_s, u"b@90"_s, u"a@120"_s, u"a@180"_s,
                                 u"a@240"_s, u"a@300"_s, u"c@300"_s}));
    QCOMPARE(start.secsTo(clock.currentDateTimeUtc()), 300);
    QCOMPARE(scheduler.names(), (QStringList{u"a"_s, u"c"_s}));
}

void TestScheduler::fakeFiresByName()
{
    FakeScheduler scheduler;
    auto owner = std::make_unique<QObject>();
    int ticks = 0;
    QPointer<ScheduledJob> job = Scheduler::instance().repeating(u"tick"_s, 200ms, owner.get(), [&] { ++ticks; });
    QVERIFY(scheduler.fire(u"tick"_s));
    QVERIFY(scheduler.fire(u"tick"_s));
    QCOMPARE(ticks, 2);
    QVERIFY(!scheduler.fire(u"other"_s));
    job->cancel();
    QVERIFY(!scheduler.fire(u"tick"_s));
    Scheduler::instance().repeating(u"tick"_s, 200ms, owner.get(), [&] { ++ticks; });
    owner.reset();
    QVERIFY(!scheduler.fire(u"tick"_s));
    QCOMPARE(ticks, 2);
}

QTEST_GUILESS_MAIN(TestScheduler)
#include "test_scheduler.moc"
