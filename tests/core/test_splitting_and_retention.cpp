#include "TavikAppCore/Services/RetentionPolicy.h"
#include "TavikAppCore/Services/SessionSplitter.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "support/FakeClock.h"
#include "support/TempHome.h"
#include "support/WallClock.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <limits>

using namespace Qt::StringLiterals;

class TestSplittingAndRetention : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { WorkDay::resetConfiguration(); }
    void cleanup() { WorkDay::resetConfiguration(); }

    void split_data();
    void split();
    void invalidTimesGiveNoPieces_data();
    void invalidTimesGiveNoPieces();
    void cutoff_data();
    void cutoff();
    void cutoffAcrossDaylightSaving();
    void shouldDeleteAndPartition();
};

void TestSplittingAndRetention::split_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QList<int>>("window");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("cuts"); // piece starts and the last end; empty: returned unchanged

    const QList<int> byDefault{6, 0, 6, 0};
    const QByteArray seoul = "Asia/Seoul";
    QTest::newRow("inside one work day") << seoul << byDefault << false << u"2026-12-15 05:00"_s
                                         << u"2026-12-15 05:59"_s << QStringList();
    QTest::newRow("across 06:00") << seoul << byDefault << false << u"2026-12-15 05:50"_s << u"2026-12-15 06:20"_s
                                  << QStringList{u"2026-12-15 05:50"_s, u"2026-12-15 06:00"_s, u"2026-12-15 06:20"_s};
    QTest::newRow("filtered, across 06:00") << seoul << byDefault << true << u"2026-12-15 05:50"_s
                                            << u"2026-12-15 06:20"_s
                                            << QStringList{u"2026-12-15 05:50"_s, u"2026-12-15 06:00"_s,
                                                           u"2026-12-15 06:20"_s};
    QTest::newRow("ends at 06:00") << seoul << byDefault << false << u"2026-12-15 05:40"_s << u"2026-12-15 06:00"_s
                                   << QStringList{u"2026-12-15 05:40"_s, u"2026-12-15 06:00"_s};
    QTest::newRow("05:00 to 07:00 next day")
        << seoul << byDefault << false << u"2026-12-15 05:00"_s << u"2026-12-16 07:00"_s
        << QStringList{u"2026-12-15 05:00"_s, u"2026-12-15 06:00"_s, u"2026-12-16 06:00"_s, u"2026-12-16 07:00"_s};
    QTest::newRow("over the 23-hour day")
        << QByteArray("America/New_York") << byDefault << false << u"2026-03-07 05:00"_s << u"2026-03-08 07:00"_s
        << QStringList{u"2026-03-07 05:00"_s, u"2026-03-07 06:00"_s, u"2026-03-08 06:00"_s, u"2026-03-08 07:00"_s};

    // Before 09:00 a moment lies past its work day's end (the previous 18:00);
    // cutting there would step back and never finish.
    const QList<int> office{9, 0, 18, 0};
    QTest::newRow("09-18: 08:00 to 10:00") << seoul << office << false << u"2026-12-15 08:00"_s
                                           << u"2026-12-15 10:00"_s
                                           << QStringList{u"2026-12-15 08:00"_s, u"2026-12-15 09:00"_s,
                                                          u"2026-12-15 10:00"_s};
    QTest::newRow("09-18: 17:00 to 19:00, one work day") << seoul << office << false << u"2026-12-15 17:00"_s
                                                         << u"2026-12-15 19:00"_s << QStringList();
    QTest::newRow("09-18: 17:00 to 10:00 next day")
        << seoul << office << false << u"2026-12-15 17:00"_s << u"2026-12-16 10:00"_s
        << QStringList{u"2026-12-15 17:00"_s, u"2026-12-15 18:00"_s, u"2026-12-16 09:00"_s, u"2026-12-16 10:00"_s};
    QTest::newRow("22-06: 05:00 to 23:00")
        << seoul << QList<int>{22, 0, 6, 0} << false << u"2026-12-15 05:00"_s << u"2026-12-15 23:00"_s
        << QStringList{u"2026-12-15 05:00"_s, u"2026-12-15 06:00"_s, u"2026-12-15 22:00"_s, u"2026-12-15 23:00"_s};
}

void TestSplittingAndRetention::split()
{
    QFETCH(QByteArray, zone);
    QFETCH(QList<int>, window);
    QFETCH(bool, filtered);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QStringList, cuts);

    TempHome home(zone);
    WorkDay::configure(window[0], window[1], window[2], window[3]);
    const QUuid taskId = QUuid::createUuid();
    // A duration that no piece would compute, to see that an unchanged session is the same value.
    ActivitySession session = ActivitySession::make(u"Chrome"_s, u"https://a.example/x"_s, u"a.example"_s, u"X"_s,
                                                    WallClock::at(start), WallClock::at(end), filtered, taskId,
                                                    ActivitySession::LinkSource::manual);
    session.duration = 1;

    const QList<ActivitySession> pieces = SessionSplitter::splitAcrossMidnight(session);
    if (cuts.isEmpty()) {
        QCOMPARE(pieces, QList<ActivitySession>{session});
        return;
    }

    QStringList got;
    for (const ActivitySession& piece : pieces)
        got << WallClock::of(piece.startTime);
    got << WallClock::of(pieces.last().endTime);
    QCOMPARE(got, cuts);

    QCOMPARE(pieces.first().id, session.id);
    QCOMPARE(pieces.first().startTime, session.startTime);
    QCOMPARE(pieces.last().endTime, session.endTime);
    QSet<QUuid> ids;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const ActivitySession& p = pieces[i];
        ids.insert(p.id);
        if (i > 0)
            QCOMPARE(p.startTime, pieces[i - 1].endTime);
        QVERIFY(p.startTime < p.endTime);
        QCOMPARE(WorkDay::start(p.startTime), WorkDay::start(p.endTime.addMSecs(-1)));
        QCOMPARE(p.duration, p.startTime.msecsTo(p.endTime) / 1000.0);
        QCOMPARE(p.isFiltered, filtered);
        QCOMPARE(p.taskId, std::optional(taskId));
        QCOMPARE(p.linkSource, std::optional(ActivitySession::LinkSource::manual));
        QCOMPARE(p.appName, session.appName);
        QCOMPARE(p.url, session.url);
        QCOMPARE(p.domain, session.domain);
        QCOMPARE(p.title, session.title);
    }
    QCOMPARE(ids.size(), pieces.size());
}

void TestSplittingAndRetention::invalidTimesGiveNoPieces_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");

    const QDateTime valid(QDate(2026, 12, 15), QTime(5, 50), Qt::UTC);
    QTest::newRow("invalid start") << QDateTime() << valid;
    QTest::newRow("invalid end") << valid << QDateTime();
    QTest::newRow("both invalid") << QDateTime() << QDateTime();
}

// An invalid start compares below every valid time and stays invalid: a
// cursor from it would never reach the end.
void TestSplittingAndRetention::invalidTimesGiveNoPieces()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);

    TempHome home("Asia/Seoul");
    const ActivitySession session =
        ActivitySession::make(u"Chrome"_s, std::nullopt, std::nullopt, std::nullopt, start, end);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"invalid start or end"_s));
    QCOMPARE(SessionSplitter::splitAcrossMidnight(session), QList<ActivitySession>());
}

void TestSplittingAndRetention::cutoff_data()
{
    QTest::addColumn<qint64>("days");
    QTest::addColumn<qint64>("secondsBefore");

    QTest::newRow("90 days") << qint64(90) << qint64(7'776'000);
    QTest::newRow("0 days: now") << qint64(0) << qint64(0);
    QTest::newRow("1 day") << qint64(1) << qint64(86'400);
}

void TestSplittingAndRetention::cutoff()
{
    QFETCH(qint64, days);
    QFETCH(qint64, secondsBefore);

    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0, 0, 123), Qt::UTC);
    QCOMPARE(now.msecsTo(RetentionPolicy::cutoffDate(days, now)), -secondsBefore * 1000);

    FakeClock clock(now);
    QCOMPARE(RetentionPolicy::cutoffDate(days), RetentionPolicy::cutoffDate(days, now));
}

void TestSplittingAndRetention::cutoffAcrossDaylightSaving()
{
    TempHome home("America/New_York");
    const QDateTime now = WallClock::at(u"2026-12-15 12:00"_s); // EST; 90 days back is in EDT
    const QDateTime cutoff = RetentionPolicy::cutoffDate(90, now);
    QCOMPARE(cutoff.secsTo(now), qint64(7'776'000));
    QCOMPARE(WallClock::of(cutoff), u"2026-09-16 13:00"_s);

    // Any 64-bit retention gives a defined moment.
    for (qint64 days : {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()})
        QVERIFY(RetentionPolicy::cutoffDate(days, now).isValid());
}

void TestSplittingAndRetention::shouldDeleteAndPartition()
{
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 0), Qt::UTC);
    const QDateTime cutoff = RetentionPolicy::cutoffDate(90, now);
    QVERIFY(!RetentionPolicy::shouldDelete(cutoff, 90, now));
    QVERIFY(RetentionPolicy::shouldDelete(cutoff.addMSecs(-1), 90, now));

    const QList<QDateTime> items{cutoff.addSecs(5), cutoff.addMSecs(-1), cutoff, cutoff.addDays(-3), now};
    const auto identity = [](const QDateTime& d) { return d; };
    const auto parts = RetentionPolicy::partition(items, 90, now, identity);
    QCOMPARE(parts.keep, (QList<QDateTime>{cutoff.addSecs(5), cutoff, now}));
    QCOMPARE(parts.purge, (QList<QDateTime>{cutoff.addMSecs(-1), cutoff.addDays(-3)}));

    const auto empty = RetentionPolicy::partition(QList<QDateTime>(), 90, now, identity);
    QVERIFY(empty.keep.isEmpty() && empty.purge.isEmpty());
}

QTEST_GUILESS_MAIN(TestSplittingAndRetention)
#include "test_splitting_and_retention.moc"
