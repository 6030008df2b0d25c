// The extension tab and the installer's desktop calls under the headless
// session: revealing a folder through the file manager's bus service (or
// opening it when there is none), and screenshots of the tab before and
// after the setup. Set TAVIK_SCREENSHOT_DIR to keep the shots (default:
// $TMPDIR/tavik-extension-tab).
#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"
#include "support/OpenedUrls.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Settings/ExtensionSettingsTab.h"
#include "desktop/ScreenshotDir.h"
#include "desktop/Screenshots.h"
#include "support/FakeFileManager.h"
#include "support/InstallerFixtures.h"
#include "support/OpenedUrls.h"
#include "support/TempHome.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace InstallerFixtures;
namespace Install = ChromeExtensionInstallService;

class TestExtensionTabScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(ScreenshotDir::open(m_dir, u"tavik-extension-tab"_s));
        ThemeController::shared().setThemeMode(u"light"_s);
    }
    void cleanup() { Install::setPlaces(std::nullopt); }

    void revealsThroughTheFileManager()
    {
        TempHome home;
        writeExtensionFolder(home.dataHome() + u"/tavik-app/chrome_extension"_s);
        FakeFileManager manager;
        QVERIFY(manager.isRegistered());
        const OpenedUrls catcher({u"file"_s});
        Install::openExtensionDirectory({});
        Install::openExtensionDirectory(home.path() + u"/missing"_s);
        Install::openExtensionDirectory(home.dataHome() + u"/tavik-app/chrome_extension"_s);
        QTRY_COMPARE(manager.shownItems(),
                     QStringList{QUrl::fromLocalFile(home.dataHome() + u"/tavik-app/chrome_extension"_s).toString()});
        // Its answer handled, the folder is not opened as well.
        QVERIFY(FakeFileManager::answersHandled());
        QCOMPARE(catcher.urls, QList<QUrl>());
    }

    void opensTheFolderWithoutAFileManager()
    {
        const QStringList activatable = QDBusConnection::sessionBus().interface()->activatableServiceNames();
        if (activatable.contains(u"org.freedesktop.FileManager1"_s))
            QSKIP("the session bus starts a real file manager");
        TempHome home;
        const QString folder = home.dataHome() + u"/tavik-app/chrome_extension"_s;
        writeExtensionFolder(folder);
        const OpenedUrls catcher({u"file"_s});
        Install::openExtensionDirectory(folder);
        QTRY_COMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(folder)});
    }

    // After "설치 도우미 시작", what did not open is named with where to go,
    // and nothing is said when everything opened.
    void helperSaysWhatToOpen()
    {
        const QStringList activatable = QDBusConnection::sessionBus().interface()->activatableServiceNames();
        if (activatable.contains(u"org.freedesktop.FileManager1"_s))
            QSKIP("the session bus starts a real file manager");
        TempHome home;
        Install::Places places;
        places.applicationFolder = home.path() + u"/app/bin"_s;
        Install::setPlaces(places);
        const QString folder = home.dataHome() + u"/tavik-app/chrome_extension"_s;
        writeExtensionFolder(folder);
        // A browser that writes down its call, alone on PATH.
        const QString bin = home.path() + u"/bin"_s;
        writeFile(bin + u"/google-chrome"_s, "#!/bin/sh\necho \"$@\" >> '" + QFile::encodeName(bin) + "/calls'\n");
        QFile::setPermissions(bin + u"/google-chrome"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto restorePath = qScopeGuard([path = qgetenv("PATH")] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(bin));
        const OpenedUrls catcher({u"file"_s, u"chrome"_s});
        ExtensionSettingsTab tab(nullptr);
        tab.resize(760, 1000);
        tab.move(0, 0);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab, TestWait::eventuallyMs));

        // No file manager: the folder to choose, by its path.
        tab.openChromeInstallHelper();
        QTRY_VERIFY(tab.openingHelp()->isVisible());
        QCOMPARE(tab.openingHelp()->text(),
                 u"파일 관리자가 설치 폴더를 보여 주지 못했습니다. 폴더가 열리지 않았다면 "
                 u"Chrome의 \"압축해제된 확장 프로그램을 로드\"에서 이 폴더를 직접 "
                 u"선택하세요: "_s
                     + folder);
        shoot(tab, u"extension-tab-no-file-manager"_s);

        // Nor a browser: the page to type in as well.
        QFile::remove(bin + u"/google-chrome"_s);
        tab.openChromeInstallHelper();
        QTRY_VERIFY(tab.openingHelp()->text().startsWith(
            u"Chrome을 찾지 못했습니다. Chrome 주소창에 chrome://extensions 를 입력해 여세요. "_s));

        // With a file manager and a browser: nothing to say.
        writeFile(bin + u"/google-chrome"_s, "#!/bin/sh\n");
        QFile::setPermissions(bin + u"/google-chrome"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            FakeFileManager manager;
            QVERIFY(manager.isRegistered());
            tab.openChromeInstallHelper();
            QVERIFY(!tab.openingHelp()->isVisible()); // hidden at the press
            QTRY_COMPARE(manager.shownItems().size(), 1);
            QVERIFY(FakeFileManager::answersHandled());
            QVERIFY(!tab.openingHelp()->isVisible());
        }
    }

    void screenshots()
    {
        TempHome home;
        Install::Places places;
        places.applicationFolder = home.path() + u"/app/bin"_s;
        Install::setPlaces(places);
        FakeFileManager manager;
        AppState state;
        ExtensionSettingsTab tab(&state);
        tab.resize(760, 1000);
        tab.move(0, 0);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab, TestWait::eventuallyMs));
        QCOMPARE(tab.installBadge()->text(), u"미설치"_s);
        QCOMPARE(tab.connectionBadge()->text(), u"미등록"_s);
        QVERIFY(!tab.registerButton()->isEnabled());
        shoot(tab, u"extension-tab-initial"_s);

        // Unpacked, loaded into the browser, the host installed: connected.
        const QString folder = home.dataHome() + u"/tavik-app/chrome_extension"_s;
        writeExtensionFolder(folder);
        writeHost(places.applicationFolder + u"/TavikAppHost"_s);
        writePreferences(u".config/google-chrome"_s, u"Default"_s, u"Preferences"_s, {{extensionId(0), folder, {}}});
        tab.checkChromeExtensionInstall();
        QTRY_COMPARE(tab.connectionBadge()->text(), u"연결됨"_s);
        QCOMPARE(tab.installBadge()->text(), u"설치됨"_s);
        QCOMPARE(tab.nextActionButton()->text(), u"설치 화면 다시 열기"_s);
        tab.reloadButton()->click();
        QVERIFY(tab.lastReloadRow()->isVisible());
        shoot(tab, u"extension-tab-connected"_s);
    }

private:
    void shoot(QWidget& window, const QString& name)
    {
        QVERIFY(Screenshots::save(window, m_dir.filePath(name + u".png"_s)));
    }

    QDir m_dir;
};

QTEST_MAIN(TestExtensionTabScreens)
#include "test_extension_tab_screens.moc"
