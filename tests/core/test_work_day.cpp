#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Services/WorkWeek.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/WallClock.h"

#include <QRegularExpression>
#include <QTest>
#include <atomic>
#include <limits>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kZones[] = {"Asia/Seoul", "America/New_York"};

// A daylight-saving change of each zone, both on a Sunday at 02:00 or 03:00;
// Seoul last observed daylight saving in 1988.
struct DstDays
{
    QString springDay; // the 23-hour calendar day
    QString fallDay;   // the 25-hour calendar day
    QString springWeekMonday;
};

DstDays dstDays(const QByteArray& zone)
{
    if (zone == "Asia/Seoul")
        return {u"1988-05-08"_s, u"1988-10-09"_s, u"1988-05-02"_s};
    return {u"2026-03-08"_s, u"2026-11-01"_s, u"2026-03-02"_s};
}

QString dayAfter(const QString& day, int days)
{
    return QDate::fromString(day, Qt::ISODate).addDays(days).toString(Qt::ISODate);
}

constexpr int kAbsent = std::numeric_limits<int>::min();

} // namespace

class TestWorkDay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { WorkDay::resetConfiguration(); }
    void cleanup() { WorkDay::resetConfiguration(); }

    void configure_data();
    void configure();
    void bounds_data();
    void bounds();
    void week_data();
    void week();
    void todayAndThisWeek();
    void invalidSystemZoneFallsBackToUtc();
    void oneReadPerOperation();
};

void TestWorkDay::configure_data()
{
    QTest::addColumn<int>("startHour");
    QTest::addColumn<int>("startMinute");
    QTest::addColumn<int>("endHour");
    QTest::addColumn<int>("endMinute");
    QTest::addColumn<QList<int>>("stored");

    QTest::newRow("start only") << 9 << 0 << kAbsent << kAbsent << QList<int>{9, 0, 9, 0};
    QTest::newRow("end minute only") << 9 << 15 << kAbsent << 30 << QList<int>{9, 15, 9, 30};
    QTest::newRow("full window") << 22 << 30 << 6 << 45 << QList<int>{22, 30, 6, 45};
    QTest::newRow("edges") << 0 << 0 << 23 << 59 << QList<int>{0, 0, 23, 59};
    QTest::newRow("start minute 60") << 23 << 60 << kAbsent << kAbsent << QList<int>{6, 0, 6, 0};
    QTest::newRow("end hour 24") << 9 << 0 << 24 << 0 << QList<int>{6, 0, 6, 0};
    QTest::newRow("negative start hour") << -1 << 0 << 18 << 0 << QList<int>{6, 0, 6, 0};
    QTest::newRow("negative end minute") << 9 << 0 << 18 << -5 << QList<int>{6, 0, 6, 0};
}

void TestWorkDay::configure()
{
    QFETCH(int, startHour);
    QFETCH(int, startMinute);
    QFETCH(int, endHour);
    QFETCH(int, endMinute);
    QFETCH(QList<int>, stored);

    // An invalid request must not leave this window in force.
    WorkDay::configure(9, 0, 18, 0);
    const auto given = [](int v) { return v == kAbsent ? std::nullopt : std::optional<qint64>(v); };
    WorkDay::configure(startHour, startMinute, given(endHour), given(endMinute));
    QCOMPARE((QList<int>{WorkDay::startHour(), WorkDay::startMinute(), WorkDay::endHour(), WorkDay::endMinute()}),
             stored);
    QCOMPARE(WorkWeek::startHour(), stored[0]);
    QCOMPARE(WorkWeek::startMinute(), stored[1]);
}

void TestWorkDay::bounds_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QList<int>>("window"); // start hour, minute, end hour, minute
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("hours"); // end minus start

    const QList<int> byDefault{6, 0, 6, 0};
    for (const QByteArray& zone : kZones) {
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow((zone + ": " + name).constData()) << zone;
        };
        // 2026-12-15 is a Tuesday.
        row("default 05:59") << byDefault << u"2026-12-15 05:59"_s << u"2026-12-14 06:00"_s << u"2026-12-15 06:00"_s
                              << 24;
        row("default 06:00") << byDefault << u"2026-12-15 06:00"_s << u"2026-12-15 06:00"_s << u"2026-12-16 06:00"_s
                              << 24;
        row("default 00:00") << byDefault << u"2026-12-15 00:00"_s << u"2026-12-14 06:00"_s << u"2026-12-15 06:00"_s
                              << 24;
        row("09-18 at 10:00") << QList<int>{9, 0, 18, 0} << u"2026-12-14 10:00"_s << u"2026-12-14 09:00"_s
                               << u"2026-12-14 18:00"_s << 9;
        // After the end the work day has not changed: its end lies before the moment.
        row("09-18 at 20:00") << QList<int>{9, 0, 18, 0} << u"2026-12-14 20:00"_s << u"2026-12-14 09:00"_s
                               << u"2026-12-14 18:00"_s << 9;
        row("09-18 at 08:00") << QList<int>{9, 0, 18, 0} << u"2026-12-15 08:00"_s << u"2026-12-14 09:00"_s
                               << u"2026-12-14 18:00"_s << 9;
        row("22-06 at 03:00") << QList<int>{22, 0, 6, 0} << u"2026-12-15 03:00"_s << u"2026-12-14 22:00"_s
                               << u"2026-12-15 06:00"_s << 8;
        row("22-06 at 23:00") << QList<int>{22, 0, 6, 0} << u"2026-12-15 23:00"_s << u"2026-12-15 22:00"_s
                               << u"2026-12-16 06:00"_s << 8;
        row("06-02 at 01:00") << QList<int>{6, 0, 2, 0} << u"2026-12-15 01:00"_s << u"2026-12-14 06:00"_s
                               << u"2026-12-15 02:00"_s << 20;

        const DstDays dst = dstDays(zone);
        row("23-hour day") << byDefault << dst.springDay + u" 05:00"_s << dayAfter(dst.springDay, -1) + u" 06:00"_s
                            << dst.springDay + u" 06:00"_s << 23;
        row("25-hour day") << byDefault << dst.fallDay + u" 05:00"_s << dayAfter(dst.fallDay, -1) + u" 06:00"_s
                            << dst.fallDay + u" 06:00"_s << 25;
        // 02:30 does not exist that day: the start moves forward by the gap,
        // and the end is one calendar day after it.
        row("start in the gap") << QList<int>{2, 30, 2, 30} << dst.springDay + u" 12:00"_s
                                 << dst.springDay + u" 03:30"_s << dayAfter(dst.springDay, 1) + u" 03:30"_s
                                 << 24;
    }
}

void TestWorkDay::bounds()
{
    QFETCH(QByteArray, zone);
    QFETCH(QList<int>, window);
    QFETCH(QString, moment);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(int, hours);

    TempHome home(zone);
    WorkDay::configure(window[0], window[1], window[2], window[3]);
    const QDateTime m = WallClock::at(moment);
    const QDateTime s = WorkDay::start(m);
    const QDateTime e = WorkDay::end(m);
    QCOMPARE(s.timeSpec(), Qt::UTC);
    QCOMPARE(WallClock::of(s), start);
    QVERIFY(s <= m);
    QCOMPARE(WallClock::of(e), end);
    QCOMPARE(s.secsTo(e), qint64(hours) * 3600);
    // The same answers for the zone given explicitly.
    QCOMPARE(WorkDay::start(m, QTimeZone(zone)), s);
    QCOMPARE(WorkDay::end(m, QTimeZone(zone)), e);
}

void TestWorkDay::week_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QList<int>>("window");
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("hours");

    const QList<int> byDefault{6, 0, 6, 0};
    for (const QByteArray& zone : kZones) {
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::newRow((zone + ": " + name).constData()) << zone;
        };
        // 2026-12-14 is a Monday.
        row("Monday 05:00") << byDefault << u"2026-12-14 05:00"_s << u"2026-12-07 06:00"_s << 168;
        row("Monday 06:00") << byDefault << u"2026-12-14 06:00"_s << u"2026-12-14 06:00"_s << 168;
        row("Sunday 23:00") << byDefault << u"2026-12-20 23:00"_s << u"2026-12-14 06:00"_s << 168;
        row("next Monday 05:59") << byDefault << u"2026-12-21 05:59"_s << u"2026-12-14 06:00"_s << 168;
        row("09:30 start, Wednesday") << QList<int>{9, 30, 18, 0} << u"2026-12-16 12:00"_s
                                       << u"2026-12-14 09:30"_s << 168;
        // Monday 03:00 still belongs to Sunday 22:00's work day, of the week before.
        row("22:00 start, Monday 03:00") << QList<int>{22, 0, 6, 0} << u"2026-12-14 03:00"_s
                                          << u"2026-12-07 22:00"_s << 168;
        const DstDays dst = dstDays(zone);
        row("week of the spring change") << byDefault << dst.springDay + u" 12:00"_s
                                          << dst.springWeekMonday + u" 06:00"_s << 167;
    }
}

void TestWorkDay::week()
{
    QFETCH(QByteArray, zone);
    QFETCH(QList<int>, window);
    QFETCH(QString, moment);
    QFETCH(QString, start);
    QFETCH(int, hours);

    TempHome home(zone);
    WorkDay::configure(window[0], window[1], window[2], window[3]);
    const QDateTime m = WallClock::at(moment);
    const QDateTime s = WorkWeek::start(m);
    const QDateTime e = WorkWeek::end(m);
    QCOMPARE(WallClock::of(s), start);
    QCOMPARE(WallClock::of(e), WallClock::of(s.toLocalTime().addDays(7)));
    QCOMPARE(s.secsTo(e), qint64(hours) * 3600);
}

void TestWorkDay::todayAndThisWeek()
{
    TempHome home("Asia/Seoul");
    FakeClock clock(WallClock::at(u"2026-12-14 20:00"_s)); // Monday

    WorkDay::configure(9, 0, 18, 0);
    QCOMPARE(WallClock::of(WorkDay::currentStart()), u"2026-12-14 09:00"_s);
    QVERIFY(WorkDay::isToday(WallClock::at(u"2026-12-14 09:00"_s)));
    QVERIFY(WorkDay::isToday(WallClock::at(u"2026-12-14 17:59"_s)));
    QVERIFY(!WorkDay::isToday(WallClock::at(u"2026-12-14 18:00"_s)));
    QVERIFY(!WorkDay::isToday(WallClock::at(u"2026-12-14 19:00"_s)));
    QVERIFY(!WorkDay::isToday(WallClock::at(u"2026-12-14 08:59"_s)));

    WorkDay::resetConfiguration();
    QCOMPARE(WallClock::of(WorkWeek::currentStart()), u"2026-12-14 06:00"_s);
    QCOMPARE(WallClock::of(WorkWeek::currentEnd()), u"2026-12-21 06:00"_s);
    QVERIFY(WorkWeek::isThisWeek(WorkWeek::currentStart()));
    QVERIFY(WorkWeek::isThisWeek(WallClock::at(u"2026-12-21 05:59"_s)));
    QVERIFY(!WorkWeek::isThisWeek(WorkWeek::currentEnd()));
    QVERIFY(!WorkWeek::isThisWeek(WallClock::at(u"2026-12-14 05:59"_s)));
}

void TestWorkDay::invalidSystemZoneFallsBackToUtc()
{
    TempHome home("Nowhere/Bogus");
    QVERIFY(!QTimeZone::systemTimeZone().isValid());
    const QDateTime tuesday(QDate(2026, 12, 15), QTime(5, 59), Qt::UTC);
    FakeClock clock(tuesday);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Nowhere/Bogus.*not valid.*UTC"_s));
    QCOMPARE(WorkDay::start(tuesday), QDateTime(QDate(2026, 12, 14), QTime(6, 0), Qt::UTC));
    // One line for the process, not one per call.
    QTest::failOnWarning(QRegularExpression(u"."_s));
    QCOMPARE(WorkDay::end(tuesday), QDateTime(QDate(2026, 12, 15), QTime(6, 0), Qt::UTC));
    QVERIFY(WorkDay::isToday(tuesday));
    QCOMPARE(WorkWeek::start(tuesday), QDateTime(QDate(2026, 12, 14), QTime(6, 0), Qt::UTC));
    QCOMPARE(WorkWeek::end(tuesday), QDateTime(QDate(2026, 12, 21), QTime(6, 0), Qt::UTC));
    QVERIFY(WorkWeek::isThisWeek(tuesday));
}

// A configure() on another thread must never mix two windows in one answer.
// With 06:00-06:00 and 02:00-02:00, Tuesday 04:00 ends at Tuesday 06:00 or
// Wednesday 02:00; the end hour of one with the start of the other gives
// Tuesday 02:00, before the moment, and Tuesday 03:00 then falls out of today.
void TestWorkDay::oneReadPerOperation()
{
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime moment(QDate(2026, 12, 15), QTime(4, 0), Qt::UTC);
    const QDateTime inBoth(QDate(2026, 12, 15), QTime(3, 0), Qt::UTC);
    FakeClock clock(moment);
    const QList<QDateTime> ends{QDateTime(QDate(2026, 12, 15), QTime(6, 0), Qt::UTC),
                                QDateTime(QDate(2026, 12, 16), QTime(2, 0), Qt::UTC)};
    WorkDay::configure(6, 0);
    QCOMPARE(WorkDay::end(moment, utc), ends[0]);
    WorkDay::configure(2, 0);
    QCOMPARE(WorkDay::end(moment, utc), ends[1]);

    std::atomic_bool done{false};
    std::thread switcher([&done] {
        while (!done.load(std::memory_order_relaxed)) {
            WorkDay::configure(6, 0);
            WorkDay::configure(2, 0);
        }
    });
    int wrongEnds = 0;
    int wrongToday = 0;
    for (int i = 0; i < 20'000; ++i) {
        if (!ends.contains(WorkDay::end(moment, utc)))
            ++wrongEnds;
        if (!WorkDay::isToday(inBoth, utc))
            ++wrongToday;
    }
    done = true;
    switcher.join();
    QCOMPARE(wrongEnds, 0);
    QCOMPARE(wrongToday, 0);
}

QTEST_GUILESS_MAIN(TestWorkDay)
#include "test_work_day.moc"
