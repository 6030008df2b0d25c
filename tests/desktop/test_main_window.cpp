// The application in this process: launch order, the main window and its
// menu commands, the stored theme, reopen and quit.
#include "support/RunTask.h"
#include "support/Settle.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/App/AppDelegate.h"
#include "TavikApp/App/MainWindow.h"
#include "TavikApp/App/TavikAppApp.h"
#include "TavikApp/UI/Settings/SettingsView.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TavikAppContainer.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/MenuBar/MenuBarController.h"
#include "TavikApp/Utils/AppNotifications.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QTest>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

QStringList traced;
QtMessageHandler previousHandler = nullptr;

// Keeps the shell's trace lines ("category: message") for the order tests.
void keepTrace(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString category = QString::fromLatin1(context.category ? context.category : "");
    if (category.startsWith(u"tavik.app"_s))
        traced.append(category + u": "_s + message);
    if (previousHandler)
        previousHandler(type, context, message);
}

QStringList actionTexts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        out.append(action->isSeparator() ? u"-"_s : action->text());
    return out;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void launchOrder();
    void windowAndMenus();
    void commands_data();
    void commands();
    void storedThemeIsFollowed_data();
    void storedThemeIsFollowed();
    void reopen();
    void closeShortcut();
    void quitStopsTheCentralStateOnce();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<ZadeAuthSession> m_session;
    std::unique_ptr<TavikAppApp> m_app;
};

void TestMainWindow::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_backend = std::make_unique<TestBackend>();
    m_backend->setRefusing(true); // the records stay queued, where the test reads them
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    QLoggingCategory::setFilterRules(u"tavik.app.*.debug=true"_s);
    previousHandler = qInstallMessageHandler(keepTrace);

    ZadeAuthSession::Options options;
    options.service = u"com.tavik-app.test-main-window"_s;
    options.environment = QProcessEnvironment();
    m_session = std::make_unique<ZadeAuthSession>(options);
    m_app = std::make_unique<TavikAppApp>(*m_session);
}

void TestMainWindow::cleanupTestCase()
{
    m_app.reset();
    qInstallMessageHandler(previousHandler);
}

void TestMainWindow::launchOrder()
{
    const std::terminate_handler before = std::get_terminate();
    AppState& state = m_app->delegate().appState();
    QVERIFY(!state.recordContext());
    QVERIFY(!m_app->delegate().menuBarController());

    QSignalSpy launched(m_app.get(), &TavikAppApp::launched);
    m_app->launch();
    QVERIFY(launched.wait(TestWait::eventuallyMs));
    QStringList order;
    for (const QString& line : std::as_const(traced)) {
        if (line.startsWith(u"tavik.app.launch"_s) || line.endsWith(u"main window painted"_s))
            order.append(line);
    }
    // The first picture comes before anything opens the store.
    QCOMPARE(order,
             (QStringList{
                 u"tavik.app.window: main window painted"_s,
                 u"tavik.app.launch: crash capture installed"_s,
                 u"tavik.app.launch: log queue started"_s,
                 u"tavik.app.launch: central state attached to the record store"_s,
                 u"tavik.app.launch: tray item shown"_s,
                 u"tavik.app.launch: central state started"_s,
             }));

    QVERIFY(std::get_terminate() != before);
    bool startRecord = false;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries())
        startRecord |= entry.value("message"_L1).toString() == u"서버 진단 로그 수집이 시작되었습니다."_s;
    QVERIFY(startRecord);
    QVERIFY(state.recordContext());
    QCOMPARE(&state.recordContext()->store(), &TavikAppContainer::shared());
    QVERIFY(!TavikAppContainer::shared().isInMemory());
    QVERIFY(QFile::exists(TavikAppContainer::storePath()));
    QVERIFY(m_app->delegate().menuBarController());
    QTRY_VERIFY(m_app->delegate().menuBarController()->statusItem()->isVisible());
    QVERIFY(state.isStarted());
}

void TestMainWindow::windowAndMenus()
{
    MainWindow& window = m_app->mainWindow();
    QCOMPARE(window.windowTitle(), u"모르반 앱"_s);
    QCOMPARE(window.size(), QSize(1280, 820));
    QCOMPARE(window.centralWidget()->minimumSize(), QSize(900, 640));
    window.resize(400, 300);
    QTRY_VERIFY(window.width() >= 900);
    window.resize(1280, 820);
    QCOMPARE(window.shownScreen(), LoginGate::Screen::signIn);

    const QList<QAction*> menus = window.menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus.at(0)->text(), u"파일"_s);
    QCOMPARE(actionTexts(menus.at(0)->menu()),
             (QStringList{u"New Task"_s, u"Toggle Active Task"_s, u"설정…"_s, u"-"_s, u"창 닫기"_s, u"Quit"_s}));
    QCOMPARE(menus.at(1)->text(), u"보기"_s);
    QCOMPARE(actionTexts(menus.at(1)->menu()), QStringList{u"통합 검색"_s});

    // The program's own icon, drawn for the desktop file and the windows.
    QVERIFY(QSvgRenderer(u":/tavik-app/tavik-app.svg"_s).isValid());
}

void TestMainWindow::commands_data()
{
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<AppNotifications::Name>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("New Task") << QKeySequence(u"Ctrl+Shift+N"_s) << AppNotifications::Name::quickAddTask
                              << u"tavik-app.quickAddTask"_s;
    QTest::newRow("Toggle Active Task") << QKeySequence(u"Ctrl+Alt+T"_s) << AppNotifications::Name::toggleActiveTask
                                        << u"tavik-app.toggleActiveTask"_s;
    QTest::newRow("설정") << QKeySequence(u"Ctrl+,"_s) << AppNotifications::Name::openSettings
                          << u"tavik-app.openSettings"_s;
    QTest::newRow("통합 검색") << QKeySequence(u"Ctrl+K"_s) << AppNotifications::Name::openGlobalSearch
                               << u"tavik-app.openGlobalSearch"_s;
}

void TestMainWindow::commands()
{
    QFETCH(QKeySequence, keys);
    QFETCH(AppNotifications::Name, name);
    QFETCH(QString, text);
    MainWindow& window = m_app->mainWindow();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::eventuallyMs));
    QCOMPARE(window.command(name)->shortcut(), keys);
    QCOMPARE(AppNotifications::text(name), text);

    QSignalSpy posted(&AppNotifications::shared(), &AppNotifications::posted);
    QTest::keySequence(&window, keys);
    QCOMPARE(posted.size(), 1);
    QCOMPARE(posted.first().first().value<AppNotifications::Name>(), name);
    window.command(name)->trigger();
    QCOMPARE(posted.size(), 2);
    QCOMPARE(posted.last().first().value<AppNotifications::Name>(), name);
    // The settings command opens the settings window; it goes again so the next rows find the main window active.
    if (name == AppNotifications::Name::openSettings) {
        QVERIFY(m_app->settingsWindow());
        QVERIFY(m_app->settingsWindow()->isVisible());
        m_app->settingsWindow()->close();
        QTRY_VERIFY(!m_app->settingsWindow());
    }
}

void TestMainWindow::storedThemeIsFollowed_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<Appearance>("appearance");
    // The session has no settings portal: the desktop states no preference.
    QTest::newRow("dark") << std::optional<QString>(u"dark"_s) << Appearance::dark;
    QTest::newRow("light") << std::optional<QString>(u"light"_s) << Appearance::light;
    QTest::newRow("wrong case follows the desktop") << std::optional<QString>(u"Dark"_s) << Appearance::light;
    QTest::newRow("system") << std::optional<QString>(u"system"_s) << Appearance::light;
    QTest::newRow("dark again") << std::optional<QString>(u"dark"_s) << Appearance::dark;
    QTest::newRow("nothing stored") << std::optional<QString>() << Appearance::light;
}

void TestMainWindow::storedThemeIsFollowed()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(Appearance, appearance);
    if (stored)
        UserDefaults::setString(u"themeMode"_s, *stored);
    else
        UserDefaults::remove(u"themeMode"_s);
    QTRY_COMPARE(ThemeController::shared().appearance(), appearance);
}

void TestMainWindow::reopen()
{
    MainWindow& window = m_app->mainWindow();
    AppDelegate& delegate = m_app->delegate();
    QVERIFY(window.isVisible());
    QVERIFY(delegate.applicationShouldHandleReopen(true));
    QVERIFY(window.isVisible());

    window.close(); // hidden, the program goes on in the tray
    QVERIFY(!window.isVisible());
    QVERIFY(m_app->delegate().menuBarController()->statusItem()->isVisible());
    QVERIFY(delegate.applicationShouldHandleReopen(false));
    QVERIFY(window.isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::eventuallyMs));

    window.hide();
    m_app->reopen(); // as a later start asks for it
    QVERIFY(window.isVisible());
}

void TestMainWindow::closeShortcut()
{
    MainWindow& window = m_app->mainWindow();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::eventuallyMs));
    QCOMPARE(window.closeCommand()->shortcut(), QKeySequence(u"Ctrl+W"_s));
    QTest::keySequence(&window, QKeySequence(u"Ctrl+W"_s));
    QVERIFY(!window.isVisible()); // to the tray, as the close button does
    QVERIFY(m_app->delegate().menuBarController()->statusItem()->isVisible());

    // The settings window closes with it too.
    AppNotifications::post(AppNotifications::Name::openSettings);
    QPointer<SettingsView> settings = m_app->settingsWindow();
    QVERIFY(settings);
    QVERIFY(QTest::qWaitForWindowActive(settings, TestWait::eventuallyMs));
    QTest::keySequence(settings, QKeySequence(u"Ctrl+W"_s));
    QTRY_VERIFY(!settings);

    // The tray's "Open 모르반 앱..." brings the closed window back, in front.
    QVERIFY(!window.isVisible());
    QVERIFY(Settle::withdrawn(window));
    QAction* open = nullptr;
    for (QAction* action : m_app->delegate().menuBarController()->menu()->actions())
        if (action->text() == u"Open 모르반 앱..."_s)
            open = action;
    QVERIFY(open);
    open->trigger();
    QVERIFY(window.isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&window, TestWait::eventuallyMs));
}

void TestMainWindow::quitStopsTheCentralStateOnce()
{
    traced.clear();
    AppState& state = m_app->delegate().appState();
    m_app->delegate().applicationWillTerminate();
    m_app->delegate().applicationWillTerminate();
    QVERIFY(!state.isStarted());
    QCOMPARE(traced.count(u"tavik.app.launch: central state stopped"_s), 1);
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
