// The central state's in-app notifications and the memo target check that
// makes them (the desktop notice itself: tests/desktop/test_memo_alarms).
#include "CaptureFixture.h"

#include "TavikApp/Models/AppNotificationModel.h"
#include "TavikApp/Models/MemoModel.h"

using namespace Qt::StringLiterals;
using CaptureTest::Fixture;

namespace {

std::shared_ptr<AppNotificationModel> notification(Fixture& f, const QString& title,
                                                   std::optional<QDateTime> readAt = std::nullopt)
{
    auto n = AppNotificationModel::make(CaptureController::memoTargetKind, title, std::nullopt, std::nullopt);
    n->setReadAt(readAt);
    f.context().insert(n);
    return n;
}

QString readTimes(Fixture& f)
{
    return f.query(u"SELECT title || '=' || ifnull(readAt, '-') FROM AppNotificationModel ORDER BY title"_s);
}

} // namespace

class TestNotifications : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { CaptureTest::refuseLogUploads(); }
    void memoTarget_data();
    void memoTarget();
    void markOneRead();
    void markAllRead();
    void deleteOne();
};

void TestNotifications::memoTarget_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");
    QTest::addColumn<qint64>("targetFromNow");  // seconds; -1000000: no target date
    QTest::addColumn<QString>("expectedTitle"); // empty: not due
    QTest::addColumn<QString>("expectedBody");

    const QString prefix = u"메모 목표일이 도래했습니다: "_s;
    QTest::newRow("due now") << u"주간 보고"_s << u"금요일까지 제출"_s << qint64(0) << prefix + u"주간 보고"_s
                             << u"금요일까지 제출"_s;
    QTest::newRow("past") << u"주간 보고"_s << u"금요일까지 제출"_s << qint64(-86'400) << prefix + u"주간 보고"_s
                          << u"금요일까지 제출"_s;
    QTest::newRow("a second ahead waits") << u"주간 보고"_s << u"x"_s << qint64(1) << QString() << QString();
    QTest::newRow("no target date") << u"주간 보고"_s << u"x"_s << qint64(-1'000'000) << QString() << QString();
    QTest::newRow("empty body: the title twice")
        << u"회의 준비"_s << QString() << qint64(0) << prefix + u"회의 준비"_s << u"회의 준비"_s;
    QTest::newRow("both empty") << QString() << QString() << qint64(0) << prefix + u"(제목 없음)"_s << QString();
    QTest::newRow("the title as it is") << u"  두 칸 "_s << u"본문"_s << qint64(0) << prefix + u"  두 칸 "_s
                                        << u"본문"_s;
    QTest::newRow("a long body cut to 200 characters")
        << u"긴 메모"_s << QString(250, u'가') << qint64(0) << prefix + u"긴 메모"_s << QString(200, u'가');
}

void TestNotifications::memoTarget()
{
    QFETCH(QString, title);
    QFETCH(QString, body);
    QFETCH(qint64, targetFromNow);
    QFETCH(QString, expectedTitle);
    QFETCH(QString, expectedBody);
    Fixture f;
    const std::optional<QDateTime> target =
        targetFromNow == -1'000'000 ? std::nullopt : std::optional(f.now().addSecs(targetFromNow));
    const auto memo = MemoModel::make(title, body, std::nullopt, target);
    f.context().insert(memo);
    QVERIFY(f.context().save());

    f.state.captures().checkMemoTargets();
    f.state.captures().checkMemoTargets();
    RecordContext fresh(*f.store);
    const auto made = fresh.fetch<AppNotificationModel>();
    QCOMPARE(f.query(u"SELECT targetNotified FROM MemoModel"_s), expectedTitle.isEmpty() ? u"0"_s : u"1"_s);
    if (expectedTitle.isEmpty()) {
        QCOMPARE(made.size(), 0);
        return;
    }
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.first()->kind(), u"memo-target"_s);
    QCOMPARE(made.first()->title(), expectedTitle);
    QCOMPARE(made.first()->bodyText(), expectedBody);
    QCOMPARE(made.first()->refId(), memo->id());
    QCOMPARE(made.first()->createdAt(), f.now());
    QVERIFY(!made.first()->isRead());
}

void TestNotifications::markOneRead()
{
    Fixture f;
    const auto a = notification(f, u"a"_s);
    notification(f, u"b"_s);
    QVERIFY(f.context().save());
    f.state.captures().markNotificationRead(a->id());
    QCOMPARE(readTimes(f), u"a=2026-12-15T10:00:00.000Z\nb=-"_s);
    // Read again later: the later time.
    f.clock.advance(60'000);
    f.state.captures().markNotificationRead(a->id());
    QCOMPARE(readTimes(f), u"a=2026-12-15T10:01:00.000Z\nb=-"_s);
    f.state.captures().markNotificationRead(QUuid::createUuid());
    QCOMPARE(readTimes(f), u"a=2026-12-15T10:01:00.000Z\nb=-"_s);
}

void TestNotifications::markAllRead()
{
    Fixture f;
    notification(f, u"read"_s, QDateTime(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC));
    QVERIFY(f.context().save());
    f.state.captures().markAllNotificationsRead();
    QCOMPARE(readTimes(f), u"read=2026-12-14T08:00:00.000Z"_s);

    notification(f, u"x"_s);
    notification(f, u"y"_s);
    QVERIFY(f.context().save());
    f.state.captures().markAllNotificationsRead();
    QCOMPARE(readTimes(f), u"read=2026-12-14T08:00:00.000Z\nx=2026-12-15T10:00:00.000Z\ny=2026-12-15T10:00:00.000Z"_s);
}

void TestNotifications::deleteOne()
{
    Fixture f;
    const auto a = notification(f, u"a"_s);
    notification(f, u"b"_s);
    QVERIFY(f.context().save());
    f.state.captures().deleteNotification(a->id());
    QCOMPARE(readTimes(f), u"b=-"_s);
    f.state.captures().deleteNotification(a->id());
    QCOMPARE(readTimes(f), u"b=-"_s);
}

QTEST_GUILESS_MAIN(TestNotifications)
#include "test_notifications.moc"
