// The central state's trigger of the Google Workspace sync, against a
// scripted sync: when it syncs, what it skips, its lines, and the e-mail
// scan after mail came in.
#include "AIStateFixture.h"
#include "TavikApp/State/AIAutomationController.h"

#include "TavikApp/Services/Workspace/GoogleWorkspaceError.h"
#include "TavikApp/State/WorkspaceSyncSource.h"

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace AIStateTest;

namespace {

class ScriptedSync : public QObject, public WorkspaceSyncSource
{
    Q_OBJECT

public:
    GoogleWorkspaceConnectionState connection{
        .isConfigured = true, .isConnected = true, .accounts = {{.accountEmail = u"me@example.com"_s}}};
    QList<GoogleWorkspaceSyncResult> results;
    std::optional<GoogleWorkspaceError> failure;
    bool hold = false;
    int syncs = 0;
    RecordContext* context = nullptr;

    QCoro::Task<GoogleWorkspaceConnectionState> getConnectionState() override
    {
        const GoogleWorkspaceConnectionState copy = connection;
        co_return copy;
    }

    QCoro::Task<QList<GoogleWorkspaceSyncResult>> syncAll(RecordContext* into) override
    {
        ++syncs;
        context = into;
        if (hold)
            co_await qCoro(this, &ScriptedSync::released);
        if (failure)
            throw *failure;
        const QList<GoogleWorkspaceSyncResult> copy = results;
        co_return copy;
    }

    void release()
    {
        hold = false;
        Q_EMIT released();
    }

Q_SIGNALS:
    void released();
};

GoogleWorkspaceSyncResult result(const QString& account, qint64 emails, qint64 events)
{
    return {account, emails, events, QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC)};
}

} // namespace

class TestWorkspaceTrigger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { refuseLogUploads(); }
    void syncsOncePerInterval();
    void heldSyncBlocksTicks();
    void failedSyncCountsAsStart();
    void guards_data();
    void guards();
    void mailStartsEmailScan();
    void noMailNoScan();
    void forceLiftsOnlyTheInterval();
};

void TestWorkspaceTrigger::syncsOncePerInterval()
{
    ScriptedSync sync;
    Fixture f(&sync);
    f.state.automation().installGoogleWorkspaceSyncTriggers();
    QCOMPARE(f.scheduler.count(u"AppState.googleWorkspaceSyncFirst"_s), 1);
    QCOMPARE(f.scheduler.count(u"AppState.googleWorkspaceSyncTimer"_s), 1);

    f.scheduler.advance(30s);
    QCOMPARE(sync.syncs, 1);
    QCOMPARE(sync.context, f.state.recordContext());
    f.scheduler.advance(870s); // the tick at 900 s: 870 s since that start
    QCOMPARE(sync.syncs, 1);
    f.scheduler.advance(900s);
    QCOMPARE(sync.syncs, 2);
    QCOMPARE(logLines(u"google workspace"_s).size(), 2);

    f.state.automation().stopAIAutomationTimers();
    f.scheduler.advance(1800s);
    QCOMPARE(sync.syncs, 2);
}

void TestWorkspaceTrigger::heldSyncBlocksTicks()
{
    ScriptedSync sync;
    Fixture f(&sync);
    sync.hold = true;
    f.state.automation().installGoogleWorkspaceSyncTriggers();
    f.scheduler.advance(30s);
    QCOMPARE(sync.syncs, 1);
    f.scheduler.advance(1800s); // ticks at 900 s and 1,800 s while it is held
    QCOMPARE(sync.syncs, 1);
    sync.release();
    QTRY_COMPARE(logLines(u"google workspace"_s).size(), 1);
    f.scheduler.advance(900s);
    QCOMPARE(sync.syncs, 2);
}

void TestWorkspaceTrigger::failedSyncCountsAsStart()
{
    ScriptedSync sync;
    Fixture f(&sync);
    sync.failure = GoogleWorkspaceError(GoogleWorkspaceError::Kind::notConnected);
    f.state.automation().installGoogleWorkspaceSyncTriggers();
    f.scheduler.advance(30s);
    QCOMPARE(logLines(u"google workspace"_s),
             QStringList{u"google workspace sync failed: "_s + sync.failure->description()});
    f.scheduler.advance(870s);
    QCOMPARE(sync.syncs, 1);
    f.scheduler.advance(900s);
    QCOMPARE(sync.syncs, 2);
}

void TestWorkspaceTrigger::guards_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("not configured") << u"not configured"_s;
    QTest::newRow("no account connected") << u"not connected"_s;
    QTest::newRow("no accounts") << u"no accounts"_s;
    QTest::newRow("no record context") << u"no context"_s;
    QTest::newRow("no sync source") << u"no source"_s;
}

void TestWorkspaceTrigger::guards()
{
    QFETCH(QString, setup);
    ScriptedSync sync;
    Fixture f(setup == u"no source" ? nullptr : &sync);
    if (setup == u"not configured")
        sync.connection.isConfigured = false;
    if (setup == u"not connected")
        sync.connection.isConnected = false;
    if (setup == u"no accounts")
        sync.connection.accounts.clear();
    AppState bare({.workspaceSync = &sync});
    AppState& state = setup == u"no context" ? bare : f.state;
    state.automation().installGoogleWorkspaceSyncTriggers();
    f.scheduler.advance(1800s);
    QCOMPARE(sync.syncs, 0);
    QVERIFY(logLines(u"google workspace"_s).isEmpty());
}

void TestWorkspaceTrigger::mailStartsEmailScan()
{
    ScriptedSync sync;
    Fixture f(&sync);
    f.addEmail(u"새 메일"_s, f.now().addSecs(-60));
    f.save();
    sync.results = {result(u"a@example.com"_s, 3, 10), result(u"b@example.com"_s, 2, 0)};
    f.fakeAI.enqueue({.body = aiAnswer({{u"results"_s, QJsonArray()}}), .delayMs = 800});
    const auto run = RunTask::start(f.state.automation().syncGoogleWorkspaceIfNeeded(false));
    QTRY_COMPARE(f.fakeAI.requestCount(), 1);
    // Still in flight while the e-mail scan waits.
    QVERIFY(RunTask::run(f.state.automation().syncGoogleWorkspaceIfNeeded(true)).finished);
    QCOMPARE(sync.syncs, 1);
    QVERIFY(RunTask::wait(run));
    QCOMPARE(logLines(u"google workspace"_s),
             QStringList{u"google workspace sync completed accounts=2 emails=5 events=10"_s});
    QCOMPARE(logLines(u"autoAnalyzeEmails: 1 emails"_s).size(), 1);
    QVERIFY(RunTask::run(f.state.automation().syncGoogleWorkspaceIfNeeded(true)).finished);
    QCOMPARE(sync.syncs, 2);
}

void TestWorkspaceTrigger::noMailNoScan()
{
    ScriptedSync sync;
    Fixture f(&sync);
    f.addEmail(u"메일"_s, f.now().addSecs(-60));
    f.save();
    sync.results = {result(u"a@example.com"_s, 0, 4)};
    QVERIFY(RunTask::run(f.state.automation().syncGoogleWorkspaceIfNeeded(false)).finished);
    QCOMPARE(logLines(u"google workspace"_s),
             QStringList{u"google workspace sync completed accounts=1 emails=0 events=4"_s});
    QCOMPARE(f.fakeAI.requestCount(), 0);
}

void TestWorkspaceTrigger::forceLiftsOnlyTheInterval()
{
    ScriptedSync sync;
    Fixture f(&sync);
    QVERIFY(RunTask::run(f.state.automation().syncGoogleWorkspaceIfNeeded(false)).finished);
    f.clock.advance(10000);
    QVERIFY(RunTask::run(f.state.automation().syncGoogleWorkspaceIfNeeded(false)).finished);
    QCOMPARE(sync.syncs, 1);
    QVERIFY(RunTask::run(f.state.automation().syncGoogleWorkspaceIfNeeded(true)).finished);
    QCOMPARE(sync.syncs, 2);
    sync.hold = true;
    const auto held = RunTask::start(f.state.automation().syncGoogleWorkspaceIfNeeded(true));
    QVERIFY(RunTask::run(f.state.automation().syncGoogleWorkspaceIfNeeded(true)).finished);
    QCOMPARE(sync.syncs, 3);
    sync.release();
    QVERIFY(RunTask::wait(held));
}

QTEST_GUILESS_MAIN(TestWorkspaceTrigger)
#include "test_workspace_trigger.moc"
