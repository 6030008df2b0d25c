#include "support/FakeNotificationService.h"
#include "support/TempHome.h"

#include "TavikApp/Services/Update/UpdateNotifier.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kStored = u"lastNotifiedUpdateVersion"_s;

} // namespace

class TestUpdateNotifier : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_home = std::make_unique<TempHome>(); }
    // A notice's answer may still be on its way when its test ends; handled
    // here, it cannot store a version in the next test's home.
    void cleanup()
    {
        QVERIFY(FakeNotificationService::answersHandled());
        m_home.reset();
    }
    void availablePostsOncePerVersion();
    void automaticKindPostsEveryTime();
    void noServiceStoresNothing();
    void errorReplyStoresNothing();
    void bodyIsEscapedForMarkup();

private:
    std::unique_ptr<TempHome> m_home;
};

void TestUpdateNotifier::availablePostsOncePerVersion()
{
    FakeNotificationService service;
    QVERIFY(service.isRegistered());
    UpdateNotifier::requestAuthorizationIfNeeded();
    UpdateNotifier::notifyUpdateAvailable(u"2.1.0"_s, u"notes are not shown"_s);
    QTRY_COMPARE(service.notices().size(), 1);
    const auto notice = service.notices()[0];
    QCOMPARE(notice.summary, u"모르반 앱 업데이트"_s);
    QCOMPARE(notice.body, u"새 버전 v2.1.0 사용 가능 — 설정에서 설치하세요."_s);
    QCOMPARE(notice.replacesId, 0u);
    QTRY_COMPARE(UserDefaults::string(kStored), u"2.1.0"_s);

    // Not again; the next notice shows that none came before it.
    UpdateNotifier::notifyUpdateAvailable(u"2.1.0"_s);
    // Plain text: another spelling is another version.
    UpdateNotifier::notifyUpdateAvailable(u"v2.1.0"_s);
    QTRY_COMPARE(service.notices().size(), 2);
    QCOMPARE(service.notices()[1].body, u"새 버전 vv2.1.0 사용 가능 — 설정에서 설치하세요."_s);
    QTRY_COMPARE(UserDefaults::string(kStored), u"v2.1.0"_s);
    QCOMPARE(UpdateNotifier::notice(u"2.1.0"_s, false).identifier, u"tavik-app.update.2.1.0"_s);
}

void TestUpdateNotifier::automaticKindPostsEveryTime()
{
    FakeNotificationService service;
    UserDefaults::setString(kStored, u"3.0"_s);
    UpdateNotifier::notifyUpdateAvailable(u"3.0"_s, {}, true);
    QTRY_COMPARE(service.notices().size(), 1);
    UpdateNotifier::notifyUpdateAvailable(u"3.0"_s, {}, true);
    QTRY_COMPARE(service.notices().size(), 2);
    const auto notices = service.notices();
    QCOMPARE(notices[0].body, u"새 버전 v3.0을 자동으로 다운로드합니다."_s);
    // The same identifier replaces its earlier notice.
    QCOMPARE(notices[1].replacesId, notices[0].id);
    QCOMPARE(UpdateNotifier::notice(u"3.0"_s, true).identifier, u"tavik-app.update.auto.3.0"_s);
    QVERIFY(service.passMarker());
    QCOMPARE(UserDefaults::string(kStored), u"3.0"_s);

    UserDefaults::remove(kStored);
    UpdateNotifier::notifyUpdateAvailable(u"3.1"_s, {}, true);
    QTRY_COMPARE(service.notices().size(), 3);
    QVERIFY(service.passMarker());
    QVERIFY(!UserDefaults::string(kStored));
    // The automatic kind stored nothing, so "available" still posts.
    UpdateNotifier::notifyUpdateAvailable(u"3.1"_s);
    QTRY_COMPARE(service.notices().size(), 4);
    QCOMPARE(service.notices()[3].replacesId, 0u);
    QTRY_COMPARE(UserDefaults::string(kStored), u"3.1"_s);
}

void TestUpdateNotifier::noServiceStoresNothing()
{
    UpdateNotifier::notifyUpdateAvailable(u"4.0"_s);
    QVERIFY(FakeNotificationService::answersHandled()); // refused by the bus
    QVERIFY(!UserDefaults::string(kStored));
    // Once a service is there, the same version posts.
    FakeNotificationService service;
    UpdateNotifier::notifyUpdateAvailable(u"4.0"_s);
    QTRY_COMPARE(service.notices().size(), 1);
    QTRY_COMPARE(UserDefaults::string(kStored), u"4.0"_s);
}

void TestUpdateNotifier::errorReplyStoresNothing()
{
    FakeNotificationService service;
    service.setFailing(true);
    UpdateNotifier::notifyUpdateAvailable(u"5.0"_s);
    QTRY_COMPARE(service.refusals(), 1);
    service.setFailing(false);
    QVERIFY(service.passMarker());
    QVERIFY(!UserDefaults::string(kStored));
    UpdateNotifier::notifyUpdateAvailable(u"5.0"_s);
    QTRY_COMPARE(service.notices().size(), 1);
    QTRY_COMPARE(UserDefaults::string(kStored), u"5.0"_s);
}

void TestUpdateNotifier::bodyIsEscapedForMarkup()
{
    FakeNotificationService service({u"body"_s, u"body-markup"_s});
    UpdateNotifier::notifyUpdateAvailable(u"6<b>&"_s);
    QTRY_COMPARE(service.notices().size(), 1);
    QCOMPARE(service.notices()[0].body, u"새 버전 v6&lt;b&gt;&amp; 사용 가능 — 설정에서 설치하세요."_s);
}

QTEST_GUILESS_MAIN(TestUpdateNotifier)
#include "test_update_notifier.moc"
