// A memo whose target date has come, end to end: the central state's minute
// tick makes the in-app notification and posts the desktop notice to
// org.freedesktop.Notifications (a stand-in service on the session bus).
#include "state/CaptureFixture.h"
#include "support/FakeNotificationService.h"

#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Services/Notices/MemoLocalNotifier.h"
#include "TavikAppCore/Support/UuidText.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using CaptureTest::Fixture;

namespace {

std::shared_ptr<MemoModel> dueMemo(Fixture& f, const QString& title, const QString& body)
{
    auto memo = MemoModel::make(title, body, std::nullopt, f.now().addSecs(30));
    f.context().insert(memo);
    if (!f.context().save())
        qFatal("the memo was not saved");
    return memo;
}

} // namespace

class TestMemoAlarms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { CaptureTest::refuseLogUploads(); }
    void dueMemoOnTheMinuteTick();
    void rearmedMemoReplacesItsNotice();
    void withoutAServiceOnlyInApp();
};

void TestMemoAlarms::dueMemoOnTheMinuteTick()
{
    FakeNotificationService service;
    QVERIFY(service.isRegistered());
    Fixture f;
    const auto memo = dueMemo(f, u"주간 보고"_s, u"금요일까지 제출"_s);
    f.state.start();
    // The first check comes with the first tick, a minute after start.
    QVERIFY(service.passMarker());
    QCOMPARE(service.notices().size(), 0);
    QCOMPARE(f.stored(u"AppNotificationModel"_s), u"0"_s);
    f.scheduler.advance(60s);
    QTRY_COMPARE(service.notices().size(), 1);
    const FakeNotificationService::Notice notice = service.notices().first();
    QCOMPARE(notice.appName, u"tavik-app"_s);
    QCOMPARE(notice.summary, u"메모 목표일이 도래했습니다: 주간 보고"_s);
    QCOMPARE(notice.body, u"금요일까지 제출"_s);
    QCOMPARE(f.query(u"SELECT kind, title, bodyText, refId FROM AppNotificationModel"_s),
             u"memo-target|메모 목표일이 도래했습니다: 주간 보고|금요일까지 제출|"_s + UuidText::format(memo->id()));

    // The next tick makes none.
    f.scheduler.advance(60s);
    QVERIFY(service.passMarker());
    QCOMPARE(service.notices().size(), 1);
    QCOMPARE(f.stored(u"AppNotificationModel"_s), u"1"_s);
    QCOMPARE(f.query(u"SELECT targetNotified FROM MemoModel"_s), u"1"_s);
    f.state.stop();
}

void TestMemoAlarms::rearmedMemoReplacesItsNotice()
{
    FakeNotificationService service;
    Fixture f;
    const auto memo = dueMemo(f, u"회의"_s, u""_s);
    f.clock.advance(60'000);
    f.state.captures().checkMemoTargets();
    QTRY_COMPARE(service.notices().size(), 1);
    // The editor moved the target on and armed it again.
    memo->setTargetDate(f.now().addSecs(60));
    memo->setTargetNotified(false);
    f.clock.advance(120'000);
    f.state.captures().checkMemoTargets();
    QTRY_COMPARE(service.notices().size(), 2);
    const auto notices = service.notices();
    QCOMPARE(notices[1].body, u"회의"_s);
    QCOMPARE(notices[1].replacesId, notices[0].id);
    QCOMPARE(f.stored(u"AppNotificationModel"_s), u"2"_s);
    QCOMPARE(MemoLocalNotifier::identifier(memo->id()), u"tavik-app.memo-target."_s + UuidText::format(memo->id()));
}

void TestMemoAlarms::withoutAServiceOnlyInApp()
{
    Fixture f;
    dueMemo(f, u"주간 보고"_s, u"본문"_s);
    f.clock.advance(60'000);
    f.state.captures().checkMemoTargets();
    // The bus refuses the notice's first call: nothing more comes of it.
    QVERIFY(FakeNotificationService::answersHandled());
    QCOMPARE(f.stored(u"AppNotificationModel"_s), u"1"_s);
    QCOMPARE(f.query(u"SELECT targetNotified FROM MemoModel"_s), u"1"_s);
}

QTEST_GUILESS_MAIN(TestMemoAlarms)
#include "test_memo_alarms.moc"
