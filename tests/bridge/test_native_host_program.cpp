// Real native hosts handing their lines to the program's central state:
// whose page a host's end ends, a host restarted, a host journaling while
// the program runs.
#include "bridge/ProgramHarness.h"

#include <QScopeGuard>

#include "support/LogLines.h"
#include "support/UnixSocketClient.h"

#include <fcntl.h>
#include <sys/file.h>

using namespace NativeHostTest;

class TestNativeHostProgram : public QObject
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

    void endOfInputEndsTheOpenPage()
    {
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;

        Host host;
        QVERIFY(host.started());
        const QDateTime opened = QDateTime::currentDateTimeUtc().addSecs(-60);
        host.send(pageEvent(u"https://a.example/"_s, opened));
        const QDateTime before = QDateTime::currentDateTimeUtc();
        host.closeInput(); // the browser has gone
        QTRY_VERIFY(host.hasEnded());
        const QDateTime after = QDateTime::currentDateTimeUtc();

        // The page ends when the host did, not when the program stops.
        const auto sessions = [&] {
            return state.recordContext()->fetch<ActivitySessionModel>(FetchDescriptor{Where::all(), {}});
        };
        QTRY_COMPARE(sessions().size(), 1);
        const auto session = sessions().first();
        QCOMPARE(session->url().value_or(QString()), u"https://a.example/"_s);
        QCOMPARE(session->startTime(), opened);
        QVERIFY2(session->endTime() >= before && session->endTime() <= after,
                 qPrintable(IsoDate::format(session->endTime())));
        state.stop();
        QCOMPARE(sessions().size(), 1);
    }

    void oneHostsEndLeavesAnothersPage()
    {
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;

        // Two browser profiles, each with its host: A showed a page, then B.
        Host a;
        Host b;
        QVERIFY(a.started());
        QVERIFY(b.started());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        a.send(pageEvent(u"https://a.example/"_s, now.addSecs(-120)));
        QTRY_VERIFY(state.intake().tracker().current().has_value());
        b.send(pageEvent(u"https://b.example/"_s, now.addSecs(-60)));
        QTRY_COMPARE(sessionsOf(state).size(), 1);

        // A's browser quits while B's page is being read.
        a.closeInput();
        QTRY_VERIFY(a.hasEnded());
        QVERIFY(allTaken(state, 1));
        QVERIFY(state.intake().tracker().current().has_value());
        QCOMPARE(state.intake().tracker().current()->url, u"https://b.example/"_s);
        QVERIFY(state.intake().tracker().isBrowserFocused());

        const QDateTime beforeBEnds = QDateTime::currentDateTimeUtc();
        b.closeInput();
        QTRY_VERIFY(b.hasEnded());
        QTRY_COMPARE(sessionsOf(state).size(), 2);
        const auto read = sessionsOf(state).at(1);
        QCOMPARE(read->url().value_or(QString()), u"https://b.example/"_s);
        QCOMPARE(read->startTime(), now.addSecs(-60));
        QVERIFY2(read->endTime() >= beforeBEnds, qPrintable(IsoDate::format(read->endTime())));
        state.stop();
    }

    void anotherProfilesHeartbeatLeavesThePage_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("other");
        // Pages of one key: only the query, the fragment or nothing tells them apart.
        QTest::newRow("two videos") << u"https://www.youtube.com/watch?v=AAAAAAAAAAA"_s
                                    << u"https://www.youtube.com/watch?v=BBBBBBBBBBB"_s;
        QTest::newRow("two searches") << u"https://www.google.com/search?q=a"_s << u"https://www.google.com/search?q=b"_s;
        QTest::newRow("two mail tabs") << u"https://mail.google.com/mail/u/0/#inbox"_s
                                       << u"https://mail.google.com/mail/u/0/#inbox/FMfcgz"_s;
        QTest::newRow("one home page") << u"https://news.example/"_s << u"https://news.example/"_s;
    }
    void anotherProfilesHeartbeatLeavesThePage()
    {
        QFETCH(QString, read);
        QFETCH(QString, other);
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;

        Host a;
        Host b;
        QVERIFY(a.started());
        QVERIFY(b.started());
        const QDateTime opened = QDateTime::currentDateTimeUtc().addSecs(-60);
        a.send(pageEvent(read, opened));
        QTRY_VERIFY(state.intake().tracker().current().has_value());
        // B's extension names its own tab once a minute, focused or not; then its browser quits.
        b.send(heartbeatEvent(other, QDateTime::currentDateTimeUtc()));
        b.closeInput();
        QTRY_VERIFY(b.hasEnded());
        QVERIFY(allTaken(state, 1));
        QVERIFY(state.intake().tracker().current().has_value());
        QCOMPARE(state.intake().tracker().current()->url, read);

        const QDateTime beforeAEnds = QDateTime::currentDateTimeUtc();
        a.closeInput();
        QTRY_VERIFY(a.hasEnded());
        QTRY_COMPARE(sessionsOf(state).size(), 1);
        const auto session = sessionsOf(state).first();
        QCOMPARE(session->startTime(), opened);
        QVERIFY2(session->endTime() >= beforeAEnds, qPrintable(IsoDate::format(session->endTime())));
        state.stop();
    }

    void aRestartedHostReadsThePageOn_data()
    {
        QTest::addColumn<bool>("oldEndsFirst");
        // The extension's reload: the old host's last line and the new
        // host's first reports reach the program in either order.
        QTest::newRow("the old host's end first") << true;
        QTest::newRow("the new host's reports first") << false;
    }
    void aRestartedHostReadsThePageOn()
    {
        QFETCH(bool, oldEndsFirst);
        RunningState running(m_home->path());
        QVERIFY(running.listening());
        AppState& state = running.state;

        const QString page = u"https://read.example/"_s;
        const QDateTime opened = QDateTime::currentDateTimeUtc().addSecs(-60);
        Host old;
        QVERIFY(old.started());
        old.send(pageEvent(page, opened));
        QTRY_VERIFY(state.intake().tracker().current().has_value());
        Host fresh;
        QVERIFY(fresh.started());
        // The new host connects with its first report.
        const auto endOld = [&] {
            old.closeInput();
            return TestWait::until([&] { return old.hasEnded(); }) && allTaken(state, oldEndsFirst ? 0 : 1);
        };
        if (oldEndsFirst)
            QVERIFY(endOld());
        // The extension's first reports to its new host: the focused window, then the page in front.
        const qsizetype takenBefore = eventsTaken();
        const QDateTime reported = QDateTime::currentDateTimeUtc();
        fresh.send(
            u"{\"type\":\"windowFocusChanged\",\"timestamp\":\"%1\",\"windowId\":1}"_s.arg(IsoDate::format(reported))
                .toUtf8());
        fresh.send(heartbeatEvent(page, reported));
        QVERIFY(TestWait::until([&] { return eventsTaken() == takenBefore + 2; }));
        QVERIFY(allTaken(state, oldEndsFirst ? 1 : 2));
        if (!oldEndsFirst)
            QVERIFY(endOld());
        QVERIFY(state.intake().tracker().current().has_value());

        const QDateTime beforeEnd = QDateTime::currentDateTimeUtc();
        fresh.closeInput();
        QTRY_VERIFY(fresh.hasEnded());
        QTRY_VERIFY(!state.intake().tracker().current().has_value());
        // Read from its opening to the new host's end, less at most the
        // moment between the old host's end and the new one's reports.
        const auto sessions = sessionsOf(state);
        QVERIFY(!sessions.isEmpty());
        QCOMPARE(sessions.first()->startTime(), opened);
        QVERIFY2(sessions.last()->endTime() >= beforeEnd, qPrintable(IsoDate::format(sessions.last()->endTime())));
        qint64 gaps = 0;
        for (qsizetype i = 1; i < sessions.size(); ++i)
            gaps += sessions.at(i - 1)->endTime().msecsTo(sessions.at(i)->startTime());
        QVERIFY2(gaps >= 0 && gaps < 5000, qPrintable(QString::number(gaps)));
        state.stop();
    }

    void aJournalOfTheStartReadLateIsMergedByTime()
    {
        // Five pages journaled a second apart while nobody listened, and a
        // host stopped while it holds the journal's lock.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QDateTime journaled = now.addSecs(-300);
        QFile file(supportFile(u"pending.jsonl"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 5; ++i)
            file.write(page(u"j"_s, i, journaled) + '\n');
        file.close();
        const int held = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        auto letGo = qScopeGuard([held] { ::close(held); });
        QCOMPARE(::flock(held, LOCK_EX), 0);

        RunningState running(m_home->path(), {}, true);
        QVERIFY(running.listening());
        AppState& state = running.state;
        // The browser reports on: five pages, a second apart.
        const QDateTime live = now.addSecs(-100);
        Host host;
        QVERIFY(host.started());
        for (int i = 0; i < 5; ++i)
            host.send(page(u"l"_s, i, live));
        QTRY_COMPARE(sessionsOf(state).size(), 4);

        // The lock goes: the next look takes the journal, older than all of them.
        letGo.dismiss();
        ::close(held);
        running.lookForAJournal();
        QTRY_COMPARE(sessionsOf(state).size(), 9);
        QTRY_VERIFY(!QFileInfo::exists(supportFile(u"pending.jsonl.draining"_s)));
        const QDateTime beforeEnd = QDateTime::currentDateTimeUtc();
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QTRY_COMPARE(sessionsOf(state).size(), 10);
        // Each page once, as long as it was shown: the journal's last one
        // until the first live report.
        QCOMPARE(pagesOf(*state.recordContext(), beforeEnd),
                 secondApart(u"j"_s, journaled, 5, live) + secondApart(u"l"_s, live, 5, beforeEnd));
        state.stop();
    }

    void aProgramThatTakesNothingIsWaitedFor()
    {
        IntakeLimits limits;
        limits.socket.maxQueuedLines = 16;
        RunningState running(m_home->path(), limits);
        QVERIFY(running.listening());
        AppState& state = running.state;

        // A host told to wait no longer than 0.2 s for a program that takes nothing.
        qputenv("TAVIK_APP_HOST_WAIT_MS", "200");
        Host host;
        qunsetenv("TAVIK_APP_HOST_WAIT_MS");
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages().size(), 1);
        // 300 pages a second apart, more than the socket holds: the host
        // keeps what it cannot send.
        constexpr int pages = 300;
        const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-pages - 100);
        for (int i = 0; i < pages; ++i)
            host.send(page(u"p"_s, i, first, 4000));
        QVERIFY(host.flush());
        // The program takes nothing (its main thread, this one, is busy)
        // while the host's loop goes round twice, half a second apart.
        QVERIFY(commandPassedOn(host, 1, false));
        QVERIFY(commandPassedOn(host, 2, false));
        QCOMPARE(journal(), QByteArray());

        // Every page once and in order when the program takes them.
        const QDateTime beforeEnd = QDateTime::currentDateTimeUtc();
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QTRY_COMPARE_WITH_TIMEOUT(sessionsOf(state).size(), pages, TestWait::eventuallyMs);
        QTRY_VERIFY(!state.intake().tracker().current().has_value());
        QCOMPARE(pagesOf(*state.recordContext(), beforeEnd), secondApart(u"p"_s, first, pages, beforeEnd));
        state.stop();
    }

    void aStopDuringAFloodCountsEachPageOnce()
    {
        constexpr int pages = 2000;
        const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-pages - 600);
        Host host;
        QVERIFY(host.started());
        QDateTime beforeEnd;
        {
            RunningState running(m_home->path());
            QVERIFY(running.listening());
            // The first half on its way, the program told to quit in the middle of it.
            for (int i = 0; i < pages / 2; ++i)
                host.send(page(u"p"_s, i, first, 1000));
            QTRY_VERIFY(sessionsOf(running.state).size() >= 50);
            running.state.stop();
            QVERIFY(sessionsOf(running.state).size() < pages / 2);
            // The browser goes on while nobody listens, then quits.
            for (int i = pages / 2; i < pages; ++i)
                host.send(page(u"p"_s, i, first, 1000));
            beforeEnd = QDateTime::currentDateTimeUtc();
            host.closeInput();
            QTRY_VERIFY(host.hasEnded());
        }

        // The next start reads what the host journaled: the page the stop
        // ended was shown until the next one, and counts until then.
        RunningState next(m_home->path());
        QVERIFY(next.listening());
        QTRY_COMPARE_WITH_TIMEOUT(sessionsOf(next.state).size(), pages, TestWait::eventuallyMs);
        QTRY_VERIFY(!next.state.intake().isDrainingJournal());
        QVERIFY(!next.state.intake().tracker().current().has_value());
        QCOMPARE(pagesOf(*next.state.recordContext(), beforeEnd), secondApart(u"p"_s, first, pages, beforeEnd));
        next.state.stop();
        QCOMPARE(sessionsOf(next.state).size(), pages);
    }

    void aHostHoldsItsLinesUntilItsJournalIsTaken()
    {
        IntakeLimits limits;
        limits.socket.maxClients = 1;
        RunningState running(m_home->path(), limits, true);
        QVERIFY(running.listening());
        AppState& state = running.state;
        const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-100);
        Host host;
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages().size(), 1);
        host.send(page(u"p"_s, 0, first));
        QTRY_VERIFY(state.intake().tracker().current().has_value());

        // The host loses its connection and finds nobody at the socket's path: it journals.
        const QByteArray socket = QFile::encodeName(supportFile(u"host.sock"_s));
        QCOMPARE(::rename(socket.constData(), (socket + ".away").constData()), 0);
        const auto replaced = [] { return LogLines::messages(u"SocketServer closed the longest-silent"_s).size(); };
        const qsizetype replacedBefore = replaced();
        UnixSocketClient newcomer;
        QVERIFY(newcomer.connectTo(QFile::decodeName(socket + ".away")));
        QTRY_COMPARE(replaced(), replacedBefore + 1);
        for (int i = 1; i < 4; ++i)
            host.send(page(u"p"_s, i, first));
        QTRY_COMPARE(journal().count('\n'), 3);
        // The socket is back while that journal still holds its lines: the
        // host's next ones wait for the program to take it.
        QCOMPARE(::rename((socket + ".away").constData(), socket.constData()), 0);
        newcomer.close();
        for (int i = 4; i < 7; ++i)
            host.send(page(u"p"_s, i, first));
        QVERIFY(commandPassedOn(host, 1));
        QVERIFY(commandPassedOn(host, 2));
        QCOMPARE(state.intake().tracker().current()->url, u"https://p0.example/"_s);

        running.lookForAJournal();
        const QDateTime beforeEnd = QDateTime::currentDateTimeUtc();
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());
        QTRY_COMPARE(sessionsOf(state).size(), 7);
        QCOMPARE(pagesOf(*state.recordContext(), beforeEnd), secondApart(u"p"_s, first, 7, beforeEnd));
        state.stop();
    }

    void whatAHostJournalsWhileTheProgramRunsIsTakenInOrder()
    {
        IntakeLimits limits;
        limits.socket.maxClients = 1;
        RunningState running(m_home->path(), limits);
        QVERIFY(running.listening());
        AppState& state = running.state;

        // Ten pages a second apart.
        const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-100);
        const auto page = [&](int i) { return pageEvent(u"https://p%1.example/"_s.arg(i), first.addSecs(i)); };
        Host host;
        QVERIFY(host.started());
        for (int i = 0; i < 3; ++i)
            host.send(page(i));
        QTRY_COMPARE(sessionsOf(state).size(), 2);

        // The host loses its connection and finds nobody at the socket's
        // path: it journals, while the program runs.
        const QByteArray socket = QFile::encodeName(supportFile(u"host.sock"_s));
        QCOMPARE(::rename(socket.constData(), (socket + ".away").constData()), 0);
        const auto replaced = [] { return LogLines::messages(u"SocketServer closed the longest-silent"_s).size(); };
        const qsizetype replacedBefore = replaced();
        UnixSocketClient newcomer;
        QVERIFY(newcomer.connectTo(QFile::decodeName(socket + ".away")));
        QTRY_COMPARE(replaced(), replacedBefore + 1);
        for (int i = 3; i < 6; ++i)
            host.send(page(i));
        // Taken while the program runs: the pages before the last are stored.
        QTRY_COMPARE_WITH_TIMEOUT(sessionsOf(state).size(), 5, TestWait::eventuallyMs);
        QCOMPARE(::rename((socket + ".away").constData(), socket.constData()), 0);
        newcomer.close();
        for (int i = 6; i < 10; ++i)
            host.send(page(i));
        const QDateTime beforeEnd = QDateTime::currentDateTimeUtc();
        host.closeInput();
        QTRY_VERIFY(host.hasEnded());

        // Taken while the program runs and in order: each page counted once,
        // the last one ended by the host's end, nothing left for the next start.
        QTRY_COMPARE_WITH_TIMEOUT(sessionsOf(state).size(), 10, TestWait::eventuallyMs);
        QTRY_VERIFY(!state.intake().tracker().current().has_value());
        const auto sessions = sessionsOf(state);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(sessions.at(i)->url().value_or(QString()), u"https://p%1.example/"_s.arg(i));
            QCOMPARE(sessions.at(i)->startTime(), first.addSecs(i));
            if (i < 9)
                QCOMPARE(sessions.at(i)->endTime(), first.addSecs(i + 1));
        }
        QVERIFY(sessions.last()->endTime() >= beforeEnd);
        state.stop();
        QCOMPARE(sessionsOf(state).size(), 10);
        for (const QString& left : {u"pending.jsonl"_s, u"pending.jsonl.draining"_s, u"pending.jsonl.held"_s})
            QVERIFY2(QFileInfo(supportFile(left)).size() == 0, qPrintable(left));
    }

    void linesUnreadInTheSocketGoAheadOfAJournal()
    {
        IntakeLimits limits;
        limits.socket.maxQueuedLines = 16;
        RunningState running(m_home->path(), limits, true);
        QVERIFY(running.listening());
        AppState& state = running.state;
        Host host;
        QVERIFY(host.started());
        QTRY_COMPARE(host.messages().size(), 1);
        // 300 pages a second apart while the program takes nothing (its main
        // thread, this one, is busy): the socket's queue fills, then what
        // its connection holds, and the host keeps the rest.
        constexpr int pages = 300;
        const QDateTime first = QDateTime::currentDateTimeUtc().addSecs(-pages - 100);
        for (int i = 0; i < pages; ++i)
            host.send(page(u"p"_s, i, first, 4000));
        QVERIFY(host.flush());
        // The browser quits: the host journals what it could not send and ends.
        host.closeInput();
        QVERIFY(host.waitForEnd());
        QVERIFY(journal().count('\n') > 0);
        QVERIFY(state.socketServer()->queuedLines() > 0);
        // The intake's look takes that journal while the socket still holds
        // lines the host sent before it, some of them unread.
        running.lookForAJournal();
        QTRY_COMPARE_WITH_TIMEOUT(sessionsOf(state).size(), pages, TestWait::eventuallyMs);
        QTRY_VERIFY(!state.intake().isDrainingJournal());
        const auto stored = pagesOf(*state.recordContext());
        QCOMPARE(stored.mid(0, pages - 1), secondApart(u"p"_s, first, pages, first).mid(0, pages - 1));
        QCOMPARE(stored.last().first, u"https://p%1.example/"_s.arg(pages - 1));
        state.stop();
        QCOMPARE(sessionsOf(state).size(), pages);
    }

private:
    TestBackend m_logBackend;
    std::unique_ptr<TempHome> m_home;
};

QTEST_GUILESS_MAIN(TestNativeHostProgram)
#include "test_native_host_program.moc"
