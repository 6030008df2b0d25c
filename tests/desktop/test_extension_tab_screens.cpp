// The extension tab and the installer's desktop calls under the headless
// session: revealing a folder through the file manager's bus service (or
// opening it when there is none), and screenshots of the tab before and
// after the setup. Set TAVIK_SCREENSHOT_DIR to keep the shots (default:
// $TMPDIR/tavik-extension-tab).
#include "TavikApp/Services/Bridge/ChromeExtensionInstallService.h"
#include "support/OpenedUrls.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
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
