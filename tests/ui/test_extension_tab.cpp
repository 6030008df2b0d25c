#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Settings/ExtensionSettingsTab.h"
#include "support/FakeFileManager.h"
#include "support/FakeScheduler.h"
#include "support/InstallerFixtures.h"
#include "support/OpenedUrls.h"
#include "support/TempHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace InstallerFixtures;
namespace Install = ChromeExtensionInstallService;

namespace {

const QString stable = u".config/google-chrome"_s;

// A home with the extension unpacked in the support folder, a host in the
// installation, a browser on PATH that writes down its arguments, and
// release places.
class Fixture
{
public:
    Fixture()
    {
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(path(u"bin"_s)) + ':' + m_path);
        writeFile(path(u"bin/google-chrome"_s),
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + QFile::encodeName(browserLog()) + "'\n");
        QFile::setPermissions(path(u"bin/google-chrome"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        places.applicationFolder = path(u"app/bin"_s);
        Install::setPlaces(places);
        writeExtensionFolder(folder());
        writeHost(places.applicationFolder + u"/TavikAppHost"_s);
    }
    ~Fixture()
    {
        Install::setPlaces(std::nullopt);
        qputenv("PATH", m_path);
    }

    QString path(const QString& name) const { return m_home.path() + u'/' + name; }
    QString folder() const { return m_home.dataHome() + u"/tavik-app/chrome_extension"_s; }
    QString browserLog() const { return path(u"browser.log"_s); }
    QByteArray browserCalls() const
    {
        QFile file(browserLog());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void loadExtension(const QString& id) const
    {
        writePreferences(stable, u"Default"_s, u"Preferences"_s, {{id, folder(), {}}});
    }

    Install::Places places;

private:
    TempHome m_home;
    QByteArray m_path;
};

bool isBerry(TavikBadge* badge)
{
    return badge->color() == Theme::berry;
}

} // namespace

class TestExtensionTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWithTheInitialValues()
    {
        TempHome home;
        ExtensionSettingsTab tab(nullptr);
        tab.show();
        QCOMPARE(tab.fields(), ExtensionTabFields{});
        QCOMPARE(tab.installBadge()->text(), u"미설치"_s);
        QVERIFY(isBerry(tab.installBadge()));
        QCOMPARE(tab.connectionBadge()->text(), u"미등록"_s);
        QVERIFY(isBerry(tab.connectionBadge()));
        QVERIFY(!tab.registerButton()->isEnabled());
        QVERIFY(tab.loadStepsBody()->isVisible());
        QStringList numbers;
        for (auto* label : tab.loadStepsBody()->findChildren<TavikLabel*>()) {
            if (label->text().endsWith(u'.') && label->text().size() == 2)
                numbers.append(label->text());
        }
        QCOMPARE(numbers, QStringList({u"1."_s, u"2."_s, u"3."_s, u"4."_s}));
        QCOMPARE(ExtensionTabFields::chromeExtensionLocalLoadSteps.at(2),
                 u"\"압축해제된 확장 프로그램을 로드\"를 누릅니다."_s);
        QVERIFY(!tab.lastReloadRow()->isVisible());
        QVERIFY(!tab.reloadErrorRow()->isVisible());
    }

    void badgeColours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("positive");
        QTest::newRow("installed") << u"설치됨"_s << true;
        QTest::newRow("connected") << u"연결됨"_s << true;
        QTest::newRow("failed") << u"등록 실패"_s << false;
        QTest::newRow("no folder") << u"chrome_extension 폴더를 찾지 못했습니다."_s << false;
        QTest::newRow("installed with a space") << u"설치됨 "_s << false;
    }
    void badgeColours()
    {
        QFETCH(QString, text);
        QFETCH(bool, positive);
        QCOMPARE(ExtensionSettingsTab::isPositiveStatus(text), positive);
    }

    void installMapping_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("shownId");
        QTest::addColumn<QString>("guide");
        QTest::addColumn<QString>("action");
        const QString start = u"설치 도우미 시작"_s;
        const QString waiting =
            u"확장은 설치됐지만 앱과 연결되지 않았습니다. 확장 새로고침 후 완료 확인을 눌러 주세요."_s;
        QTest::newRow("installed, no identifier")
            << u"/x"_s << true << QString() << false << u"설치 후 자동 감지됩니다."_s << waiting << start;
        QTest::newRow("no folder")
            << QString() << false << QString() << false << u"설치 후 자동 감지됩니다."_s
            << u"Chrome 확장 폴더가 없습니다. scripts/install로 다시 설치하거나 앱을 재시작해 주세요."_s << start;
        QTest::newRow("no folder, installed") << QString() << true << u"abc"_s << false << u"abc"_s << waiting << start;
        QTest::newRow("folder only")
            << u"/x"_s << false << QString() << false << u"설치 후 자동 감지됩니다."_s
            << u"설치 도우미가 Chrome 확장 관리 화면과 설치 폴더를 엽니다. Chrome에서는 개발자 "
               u"모드를 켠 뒤 열린 설치 폴더를 선택해 주세요."_s
            << start;
        QTest::newRow("connected") << u"/x"_s << true << u"abc"_s << true << u"abc"_s
                                   << u"Chrome 확장 설치와 앱 연결이 모두 확인됐습니다."_s << u"설치 화면 다시 열기"_s;
    }
    void installMapping()
    {
        QFETCH(QString, directory);
        QFETCH(bool, installed);
        QFETCH(QString, id);
        QFETCH(bool, connected);
        QFETCH(QString, shownId);
        QFETCH(QString, guide);
        QFETCH(QString, action);
        ChromeExtensionInstallState s{.isInstalled = installed, .extensionDirectory = directory, .extensionId = id};
        ChromeExtensionSetupState u{
            .isExtensionInstalled = installed, .isNativeHostAuthorized = connected, .isFullyConnected = connected};
        ExtensionTabFields f;
        f.applyInstall(s, u);
        QCOMPARE(f.chromeExtensionDirectory, directory.isEmpty() ? u"폴더를 찾지 못했습니다."_s : directory);
        QCOMPARE(f.chromeExtensionId, shownId);
        QCOMPARE(f.chromeExtensionInstallGuideText, guide);
        QCOMPARE(f.chromeExtensionNextActionText, action);

        // The setup's authorisation goes before the registration's own texts.
        const MacNativeHostRegistrationState r{.connectionStatus = u"미등록"_s, .statusText = u"own"_s};
        f.applyNativeMessaging(u, r);
        QCOMPARE(f.nativeMessagingConnectionStatus, connected ? u"연결됨"_s : u"미등록"_s);
        QCOMPARE(f.nativeMessagingStatus, connected ? u"Native Messaging 연결됨"_s : u"own"_s);
        QCOMPARE(f.nativeMessagingManifestPath, u"매니페스트 없음"_s);
        QCOMPARE(f.nativeMessagingHostPath, u"호스트 실행 파일 없음"_s);
    }

    void registersByHand()
    {
        Fixture f;
        f.loadExtension(extensionId(0));
        ExtensionSettingsTab tab(nullptr);
        tab.refreshChromeExtensionState();
        QCOMPARE(tab.installBadge()->text(), u"설치됨"_s);
        QVERIFY(!isBerry(tab.installBadge()));
        QCOMPARE(tab.fields().chromeExtensionId, extensionId(0));
        QCOMPARE(tab.fields().chromeExtensionDirectory, f.folder());
        QCOMPARE(tab.connectionBadge()->text(), u"미등록"_s);
        QVERIFY(tab.registerButton()->isEnabled());
        tab.registerButton()->click();
        QCOMPARE(tab.connectionBadge()->text(), u"연결됨"_s);
        QCOMPARE(tab.fields().nativeMessagingStatus, u"Native Messaging 매니페스트가 등록되어 있습니다."_s);
        QCOMPARE(tab.fields().nativeMessagingHostPath, f.places.applicationFolder + u"/TavikAppHost"_s);
        // A later refresh shows the setup's own connected texts.
        tab.refreshChromeExtensionState();
        QCOMPARE(tab.fields().nativeMessagingStatus, u"Native Messaging 연결됨"_s);
        QCOMPARE(tab.fields().chromeExtensionNextActionText, u"설치 화면 다시 열기"_s);
    }

    void failedRegistrationSaysSo()
    {
        Fixture f;
        // Loaded from another folder under our name: found, not ours to admit.
        writePreferences(stable, u"Default"_s, u"Preferences"_s,
                         {{extensionId(4), f.path(u"elsewhere"_s), u"tavik-app Collector"_s}});
        ExtensionSettingsTab tab(nullptr);
        tab.registerNativeMessagingHost();
        QCOMPARE(tab.fields().chromeExtensionId, extensionId(4));
        QCOMPARE(tab.connectionBadge()->text(), u"등록 실패"_s);
        QVERIFY(isBerry(tab.connectionBadge()));
        QCOMPARE(tab.fields().nativeMessagingStatus,
                 u"유효한 Chrome Extension ID가 필요합니다. 확장 프로그램을 로드한 뒤 완료 확인을 눌러 주세요."_s);
        QVERIFY(!tab.registerButton()->isEnabled());
    }

    void monitorChecksSixtyTimesAlone()
    {
        Fixture f;
        FakeScheduler scheduler;
        ExtensionSettingsTab tab(nullptr);
        QSignalSpy refreshes(&tab, &ExtensionSettingsTab::fieldsChanged);
        QSignalSpy finished(&tab, &ExtensionSettingsTab::monitorFinished);
        tab.openChromeInstallHelper();
        QTRY_VERIFY(f.browserCalls().contains("chrome://extensions/"));
        QVERIFY(tab.isMonitorRunning());
        refreshes.clear(); // the helper's own refresh and the first check
        QCOMPARE(scheduler.count(u"ExtensionSettingsTab.monitor"_s), 1);
        // A second press while it runs starts no second monitor.
        tab.openChromeInstallHelper();
        QCOMPARE(scheduler.count(u"ExtensionSettingsTab.monitor"_s), 1);
        // It takes a full count again: 60 more checks, each followed by its wait.
        refreshes.clear();
        for (int i = 0; i < ExtensionSettingsTab::monitorChecks; ++i)
            scheduler.advance(std::chrono::seconds(2));
        QCOMPARE(refreshes.size(), ExtensionSettingsTab::monitorChecks);
        QCOMPARE(finished.size(), 0);
        scheduler.advance(std::chrono::seconds(2));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(refreshes.size(), ExtensionSettingsTab::monitorChecks);
        QCOMPARE(scheduler.count(u"ExtensionSettingsTab.monitor"_s), 0);
        QVERIFY(!tab.isMonitorRunning());
    }

    void helperHandsTheFolderToTheOpener()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected()
            && bus.interface()->activatableServiceNames().value().contains(u"org.freedesktop.FileManager1"_s))
            QSKIP("the session bus starts a real file manager");
        Fixture f;
        FakeScheduler scheduler;
        ExtensionSettingsTab tab(nullptr);
        QVERIFY(FakeFileManager::answersHandled()); // the folders of the tests before
        m_opened.urls.clear();
        tab.openChromeInstallHelper();
        QTRY_COMPARE(m_opened.urls, QList<QUrl>{QUrl::fromLocalFile(f.folder())});
    }

    void monitorRegistersOnceInstalled()
    {
        Fixture f;
        FakeScheduler scheduler;
        ExtensionSettingsTab tab(nullptr);
        QSignalSpy finished(&tab, &ExtensionSettingsTab::monitorFinished);
        tab.openChromeInstallHelper();
        scheduler.advance(std::chrono::seconds(2));
        f.loadExtension(extensionId(2));
        scheduler.advance(std::chrono::seconds(2));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(tab.connectionBadge()->text(), u"연결됨"_s);
        QCOMPARE(tab.fields().setupStatusMessage, u"Native Messaging 설정 완료: 1개 Chrome 프로필에 적용했습니다."_s);
        QVERIFY(Install::setupState().isFullyConnected);
    }

    void monitorEndsWithTheTab()
    {
        Fixture f;
        FakeScheduler scheduler;
        auto* tab = new ExtensionSettingsTab(nullptr);
        tab->openChromeInstallHelper();
        QCOMPARE(scheduler.count(u"ExtensionSettingsTab.monitor"_s), 1);
        delete tab;
        QCOMPARE(scheduler.count(u"ExtensionSettingsTab.monitor"_s), 0);
        scheduler.advance(std::chrono::seconds(10));
    }

    void completionCheckOpensThePageOnlyWhenWaiting()
    {
        Fixture f;
        ExtensionSettingsTab tab(nullptr);
        QSignalSpy refreshes(&tab, &ExtensionSettingsTab::fieldsChanged);
        tab.checkChromeExtensionInstall(); // not installed
        QTRY_VERIFY(!refreshes.isEmpty());
        QTRY_COMPARE(tab.fields().setupStatusMessage, u"아직 Chrome 확장 설치가 확인되지 않았습니다."_s);
        QCOMPARE(f.browserCalls(), QByteArray());

        // Installed but the host cannot be found: waiting, so the page opens.
        QFile::remove(f.places.applicationFolder + u"/TavikAppHost"_s);
        f.loadExtension(extensionId(6));
        tab.checkChromeExtensionInstall();
        QTRY_VERIFY(f.browserCalls().contains("chrome://extensions/"));
        QCOMPARE(tab.installBadge()->text(), u"설치됨"_s);
    }

    void reloadRows()
    {
        TempHome home;
        AppState state;
        ExtensionSettingsTab tab(&state);
        tab.show();
        QVERIFY(!tab.lastReloadRow()->isVisible());
        tab.reloadButton()->click();
        QVERIFY(tab.lastReloadRow()->isVisible());
        QVERIFY(tab.lastReloadLabel()->text().startsWith(u"마지막 요청: "_s));
        QVERIFY(!tab.reloadErrorRow()->isVisible());
        // A support folder that cannot be made: the error row joins it.
        const QString data = home.dataHome();
        QDir(data).removeRecursively();
        writeFile(data, "not a folder");
        tab.reloadButton()->click();
        QVERIFY(tab.reloadErrorRow()->isVisible());
        QVERIFY(tab.lastReloadRow()->isVisible());
    }

    void reloadTimeHasSeconds()
    {
        // Korean whatever the locale the program runs in.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString text =
            ExtensionSettingsTab::reloadTimeText(QDateTime(QDate(2026, 12, 15), QTime(15, 4, 5), Qt::LocalTime));
        QLocale::setDefault(QLocale::system());
        QCOMPARE(text, u"오후 3:04:05"_s);
    }

private:
    // The test's own opener for the whole run, never the desktop's, which
    // would start a browser in the test's home: without a file manager a
    // folder is opened when the bus answers, which may be after the test
    // that asked for it has ended.
    OpenedUrls m_opened{{u"file"_s}};
};

QTEST_MAIN(TestExtensionTab)
#include "test_extension_tab.moc"
