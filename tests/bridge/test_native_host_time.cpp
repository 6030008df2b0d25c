// Real native hosts and the program's own clock and focus: reports
// stamped ahead of the clock, a clock set back while the program runs, and
// whose page it is when two profiles' hosts report a window switch.
#include "bridge/ProgramHarness.h"

#include <QElapsedTimer>

#include "support/LogLines.h"

using namespace NativeHostTest;

class TestNativeHostTime : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The program's log lines stay queued.
        m_logBackend.setRefusing(true);
        qputenv("TAVIK_APP_API_BASE_URL", m_logBackend.baseUrl().toEncoded());
        intakeTrace();
    }
    void init() { m_home = std::make_unique<TempHome>(); }
    void cleanup() { m_home.reset(); }

    // The program's clock is the test's: the pages a second apart by it,
    // reported through a real host as the clock goes.
    void reportsAheadOfTheClockCountFromWhenTheyCame_data()
    {
        QTest::addColumn<qint64>("ahead");
        QTest::addColumn<int>("count");
        // A first time sync after login, a hardware clock that keeps local time.
        QTest::newRow("three pages 600 s ahead") << qint64(600) << 3;
        QTest::newRow("one page ten years ahead") << qint64(3650) * 86'400 << 1;
    }
    void reportsAheadOfTheClockCountFromWhenTheyCame()
    {
        QFETCH(qint64, ahead);
        QFETCH(int, count);
        const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-3600);
        FakeClock clock(t);
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;
        Host host;
        QVERIFY(host.started());
        QVERIFY(sendTaken(host, {page(u"x"_s, 0, t.addSecs(-10))}));
        for (int i = 0; i < count; ++i) {
            clock.set(t.addSecs(i));
            QVERIFY(sendTaken(host, {page(u"a"_s, i, t.addSecs(ahead))}));
        }
        QVERIFY(showPages(host, clock, u"p"_s, t.addSecs(count), 10));
        // Its last line is stamped by the machine's clock, ahead of the program's.
        const QDateTime end = t.addSecs(count + 10);
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QTRY_COMPARE(sessionsOf(state).size(), 1 + count + 10);
        // Each as long as it was shown, in one row each.
        QCOMPARE(pagesOf(*state.recordContext()),
                 secondApart(u"x"_s, t.addSecs(-10), 1, t) + secondApart(u"a"_s, t, count, t.addSecs(count))
                     + secondApart(u"p"_s, t.addSecs(count), 10, end));
        state.stop();
    }

    void aJournalOfTheStartAheadOfTheClockHoldsNoLivePage()
    {
        const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-3600);
        FakeClock clock(t);
        // Journaled while nobody listened, the last report by a clock 600 s ahead.
        QFile file(supportFile(u"pending.jsonl"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(page(u"j"_s, 0, t.addSecs(-20)) + '\n' + page(u"j"_s, 1, t.addSecs(-11)) + '\n'
                   + page(u"j"_s, 2, t.addSecs(598)) + '\n');
        file.close();

        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;
        QTRY_COMPARE(sessionsOf(state).size(), 2);
        Host host;
        QVERIFY(host.started());
        QVERIFY(showPages(host, clock, u"l"_s, t.addSecs(1), 11));
        const QDateTime end = t.addSecs(12);
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QTRY_COMPARE(sessionsOf(state).size(), 14);
        // The report ahead counts from the start, when it was read.
        QCOMPARE(pagesOf(*state.recordContext()),
                 (QList<std::pair<QString, Span>>{{u"https://j0.example/"_s, {t.addSecs(-20), t.addSecs(-10)}},
                                                  {u"https://j1.example/"_s, {t.addSecs(-10), t}},
                                                  {u"https://j2.example/"_s, {t, t.addSecs(1)}}})
                     + secondApart(u"l"_s, t.addSecs(1), 11, end));
        state.stop();
    }

    void aPageKeptAtAStopAheadOfTheClockHoldsNoLivePage()
    {
        const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-3600);
        // The run that stopped had a clock 600 s ahead.
        FakeClock clock(t.addSecs(600));
        Host host;
        QVERIFY(host.started());
        {
            RunningState running(m_home->path());
            QVERIFY(running.listening());
            QVERIFY(sendTaken(host, {page(u"k"_s, 0, t.addSecs(590))}));
            running.state.stop();
            QCOMPARE(pagesOf(*running.state.recordContext()), secondApart(u"k"_s, t.addSecs(590), 1, t.addSecs(600)));
        }

        // The next start, at the right time.
        clock.set(t);
        RunningState next(m_home->path());
        QVERIFY(next.listening());
        AppState& state = next.state;
        QTRY_VERIFY(!state.intake().isDrainingJournal());
        QVERIFY(showPages(host, clock, u"l"_s, t.addSecs(1), 11));
        const QDateTime end = t.addSecs(12);
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QTRY_COMPARE(sessionsOf(state).size(), 12);
        QCOMPARE(pagesOf(*state.recordContext()),
                 secondApart(u"l"_s, t.addSecs(1), 11, end) + secondApart(u"k"_s, t.addSecs(590), 1, t.addSecs(600)));
        state.stop();
    }

    void theClockSetBackWhileTheProgramRuns_data()
    {
        QTest::addColumn<bool>("lookedAt");
        // Noticed at the intake's next look, or by the next report.
        QTest::newRow("seen by a look") << true;
        QTest::newRow("seen by the next report") << false;
    }
    void theClockSetBackWhileTheProgramRuns()
    {
        QFETCH(bool, lookedAt);
        const QDateTime t = QDateTime::currentDateTimeUtc().addSecs(-3600);
        FakeClock clock(t);
        RunningState running(m_home->path(), {}, true);
        QVERIFY(running.listening());
        AppState& state = running.state;
        QTRY_VERIFY(!AppLogService::Testing::busy());
        AppLogService::Testing::clear();
        Host host;
        QVERIFY(host.started());
        // A page a minute, the last one read on for 30 s, seen by a look.
        for (int i = 0; i < 3; ++i) {
            clock.set(t.addSecs(60 * i));
            QVERIFY(sendTaken(host, {pageEvent(u"https://p%1.example/"_s.arg(i), t.addSecs(60 * i))}));
        }
        clock.set(t.addSecs(150));
        QElapsedTimer sinceSeen;
        sinceSeen.start();
        running.lookForAJournal();
        // Set back by 25 minutes.
        const QDateTime back = t.addSecs(150 - 1500);
        clock.set(back);
        if (lookedAt)
            running.lookForAJournal();
        const QDateTime first = back.addSecs(10);
        for (int i = 0; i < 3; ++i) {
            clock.set(first.addSecs(60 * i));
            QVERIFY(sendTaken(host, {pageEvent(u"https://q%1.example/"_s.arg(i), first.addSecs(60 * i))}));
        }
        // The clock's step was seen by now.
        const qint64 seenWithin = sinceSeen.elapsed();
        const QDateTime end = first.addSecs(180);
        clock.set(end);
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QList<std::pair<QString, Span>> expected{
            {u"https://p0.example/"_s, {t, t.addSecs(60)}},
            {u"https://p1.example/"_s, {t.addSecs(60), t.addSecs(120)}},
            {u"https://p2.example/"_s, {t.addSecs(120), t.addSecs(150)}},
            {u"https://q0.example/"_s, {first, first.addSecs(60)}},
            {u"https://q1.example/"_s, {first.addSecs(60), first.addSecs(120)}},
            {u"https://q2.example/"_s, {first.addSecs(120), end}},
        };
        // Still on screen after the look: it counts again from the new time.
        if (lookedAt)
            expected.append({u"https://p2.example/"_s, {back, first}});
        std::sort(expected.begin(), expected.end(),
                  [](const auto& a, const auto& b) { return a.second.first < b.second.first; });
        QTRY_COMPARE(sessionsOf(state).size(), expected.size());
        // The page on screen when the clock went back ends then, by the
        // monotonic time since the clock was last seen (this test's moments).
        QList<std::pair<QString, Span>> stored = pagesOf(*state.recordContext());
        for (auto& [url, span] : stored) {
            if (url == u"https://p2.example/"_s && span.first == t.addSecs(120)) {
                QVERIFY2(span.second >= t.addSecs(150) && span.second <= t.addSecs(150).addMSecs(seenWithin),
                         qPrintable(IsoDate::format(span.second)));
                span.second = t.addSecs(150);
            }
        }
        QCOMPARE(stored, expected);
        QCOMPARE(LogLines::messages(u"browser tracking: the clock went back by "_s).size(), 1);
        state.stop();
    }

    void aProfileSwitchGivesThePageToTheFocusedWindow_data()
    {
        QTest::addColumn<QString>("order");
        // A's focus loss and B's gain are stamped a moment apart by two
        // browsers and reach the program through two hosts.
        QTest::newRow("in order") << u"in order"_s;
        QTest::newRow("the loss stamped first, taken last") << u"loss last"_s;
        QTest::newRow("the loss stamped last, taken first") << u"loss first"_s;
        QTest::newRow("no loss from the profile left behind") << u"no loss"_s;
    }
    void aProfileSwitchGivesThePageToTheFocusedWindow()
    {
        QFETCH(QString, order);
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;
        Host a;
        Host b;
        QVERIFY(a.started());
        QVERIFY(b.started());
        const QString x = u"https://x.example/"_s;
        const QString y = u"https://y.example/"_s;
        const QString z = u"https://z.example/"_s;
        const QDateTime opened = QDateTime::currentDateTimeUtc().addSecs(-60);
        const QDateTime at = opened.addSecs(3);
        QVERIFY(sendTaken(a, {report(u"tabActivated"_s, opened, x)}));
        const QDateTime early = at;
        const QDateTime late = at.addMSecs(5);
        const auto lossAt = [&](const QDateTime& when) { return report(u"windowFocusLost"_s, when); };
        const auto gainAt = [&](const QDateTime& when) {
            return QList<QByteArray>{report(u"windowFocusChanged"_s, when, y), report(u"heartbeat"_s, when, y)};
        };
        if (order == u"in order"_s) {
            QVERIFY(sendTaken(a, {lossAt(early)}));
            QVERIFY(sendTaken(b, gainAt(late)));
        } else if (order == u"loss last"_s) {
            QVERIFY(sendTaken(b, gainAt(late)));
            QVERIFY(sendTaken(a, {lossAt(early)}));
        } else if (order == u"loss first"_s) {
            QVERIFY(sendTaken(a, {lossAt(late)}));
            QVERIFY(sendTaken(b, gainAt(early)));
        } else {
            QVERIFY(sendTaken(b, gainAt(early)));
        }
        // B's sign of life on the page it shows, then another tab of B's.
        QVERIFY(sendTaken(b, {report(u"heartbeat"_s, at.addSecs(10), y)}));
        QVERIFY(sendTaken(b, {report(u"tabActivated"_s, at.addMSecs(12'200), z)}));
        const QDateTime beforeEnd = QDateTime::currentDateTimeUtc();
        b.closeInput();
        QTRY_VERIFY(b.hasEnded());
        a.closeInput();
        QTRY_VERIFY(a.hasEnded());
        QVERIFY(allTaken(state, 0));
        QTRY_COMPARE(sessionsOf(state).size(), 3);
        QVERIFY(spansNear(pagesOf(*state.recordContext()),
                          {{x, {opened, at}}, {y, {at, at.addMSecs(12'200)}}, {z, {at.addMSecs(12'200), beforeEnd}}},
                          beforeEnd));
        state.stop();
    }

    void aReturnFromIdleIsTheFocusedProfiles()
    {
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;
        Host a;
        Host b;
        QVERIFY(a.started());
        QVERIFY(b.started());
        const QString x = u"https://x.example/"_s;
        const QDateTime opened = QDateTime::currentDateTimeUtc().addSecs(-120);
        QVERIFY(sendTaken(a, {report(u"tabActivated"_s, opened, x)}));
        // The machine idles: both profiles say so, and both say when it is back.
        const QDateTime idle = opened.addSecs(5);
        QVERIFY(sendTaken(a, {report(u"userIdle"_s, idle)}));
        QVERIFY(sendTaken(b, {report(u"userIdle"_s, idle)}));
        const QDateTime back = idle.addSecs(60);
        // B's window, behind A's, names its own tab first.
        QVERIFY(sendTaken(b, {report(u"userActive"_s, back), report(u"heartbeat"_s, back, u"https://y.example/"_s)}));
        QVERIFY(
            sendTaken(a, {report(u"userActive"_s, back.addMSecs(10)), report(u"heartbeat"_s, back.addMSecs(10), x)}));
        const QDateTime next = back.addMSecs(6050);
        QVERIFY(sendTaken(a, {report(u"tabActivated"_s, next, u"https://x2.example/"_s)}));
        const QDateTime beforeEnd = QDateTime::currentDateTimeUtc();
        a.closeInput();
        QTRY_VERIFY(a.hasEnded());
        b.closeInput();
        QTRY_VERIFY(b.hasEnded());
        QVERIFY(allTaken(state, 0));
        QTRY_COMPARE(sessionsOf(state).size(), 3);
        QVERIFY(spansNear(
            pagesOf(*state.recordContext()),
            {{x, {opened, idle}}, {x, {back.addMSecs(10), next}}, {u"https://x2.example/"_s, {next, beforeEnd}}},
            beforeEnd));
        state.stop();
    }

private:
    TestBackend m_logBackend;
    std::unique_ptr<TempHome> m_home;
};

QTEST_GUILESS_MAIN(TestNativeHostTime)
#include "test_native_host_time.moc"
