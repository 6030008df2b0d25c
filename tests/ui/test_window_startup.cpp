// The main window's start-up on the fake scheduler: its calls in order, the
// daily version check, stopping when hidden, the version gate's outcomes,
// the update state it shares with the settings and signing out while its
// work still waits.
#include "MainWindowSeeds.h"
#include "WindowCalls.h"

#include "support/ExtensionHome.h"
#include "support/FakeScheduler.h"
#include "support/Settle.h"
#include "support/TlsUpdateServer.h"

#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/MainWindow/ChromeExtensionInstallPromptView.h"
#include "TavikApp/UI/Settings/AboutSettingsTab.h"
#include "TavikApp/UI/Settings/SettingsView.h"
#include "TavikApp/UI/Update/ForceUpdateView.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Presentation = ContentView::Presentation;

namespace {

QByteArray version(const QString& minVersion)
{
    return QJsonDocument(QJsonObject{{"version", "9.9.9"}, {"minVersion", minVersion}, {"releaseNotes", "notes"}})
        .toJson(QJsonDocument::Compact);
}

UpdateInfo update(const QString& v, bool forced)
{
    // An address the updater refuses at once: the sheet's own download fails
    // without going anywhere.
    return UpdateInfo{v, u"https://updates.invalid/tavik-app.zip"_s, u"tavik-app.zip"_s, u"새 기능"_s,
                      QString(64, u'a'), forced, std::nullopt};
}

QCoro::Task<std::optional<UpdateInfo>> found(std::optional<UpdateInfo> info)
{
    co_return info;
}

QCoro::Task<UpdateService::InstallOutcome> installs(UpdateService::InstallOutcome outcome)
{
    co_return outcome;
}

} // namespace

class TestWindowStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startupOrderAndDailyCheck();
    void hiddenWithItsWindow();
    void versionGate_data();
    void versionGate();
    void alertQuits_data();
    void alertQuits();
    void sheetRefusesEscAndClose();
    void manualInstallOverTwoLaunches();
    void settingsShowTheStartupCheck();
    void oneInstallationAtATime();
    void signOutWhileWaiting();

private:
    // A new central state with an update service of `updates`, then the view.
    std::unique_ptr<ContentView> makeView(ContentView::Calls calls, UpdateService::Options updates = {});
    int daily() const { return int(m_scheduler->count(ContentView::dailyCheckJobName)); }

    std::unique_ptr<seeds::Store> m_s;
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<UpdateService> m_updates;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<windowcalls::Backend> m_net;
    std::unique_ptr<Settle::Replies> m_replies;
    std::shared_ptr<QStringList> m_log;
};

void TestWindowStartup::initTestCase()
{
    ThemeController::shared().setThemeMode(u"light"_s);
    QVERIFY(TlsUpdateServer::trustTestAuthority());
    QCoreApplication::setApplicationVersion(u"1.0.0"_s);
}

void TestWindowStartup::init()
{
    m_s = std::make_unique<seeds::Store>();
    m_scheduler = std::make_unique<FakeScheduler>(&m_s->clock);
    m_state = std::make_unique<AppState>();
    m_net = std::make_unique<windowcalls::Backend>();
    m_replies = std::make_unique<Settle::Replies>(m_net->network);
    m_log = std::make_shared<QStringList>();
}

void TestWindowStartup::cleanup()
{
    m_replies.reset();
    m_net.reset();
    m_state.reset();
    m_updates.reset();
    m_scheduler.reset();
    m_s.reset();
}

std::unique_ptr<ContentView> TestWindowStartup::makeView(ContentView::Calls calls, UpdateService::Options updates)
{
    m_state.reset();
    m_updates = std::make_unique<UpdateService>(std::move(updates));
    m_state = std::make_unique<AppState>(StateServices{.updates = m_updates.get()});
    auto view = std::make_unique<ContentView>(
        *m_state, m_s->context, ContentView::Environment{&m_net->api, windowcalls::recorded(std::move(calls), m_log)});
    view->resize(1100, 760);
    view->show();
    return view;
}

void TestWindowStartup::startupOrderAndDailyCheck()
{
    // Real calls: a connected extension, the backend on loopback, an update
    // server without an update.
    ExtensionHome home;
    home.loadExtension(InstallerFixtures::extensionId('c'));
    TlsUpdateServer updates;
    UpdateService::Options options;
    options.host = u"localhost"_s;
    options.port = updates.port();
    m_net->server.setAnswer("GET", u"/api/version"_s, {.body = version(u"1.0.0"_s)});
    ContentView::Calls calls = ContentView::Calls::real();
    calls.quit = [] {};

    auto view = makeView(calls, options);
    const QStringList first = {u"import"_s,     u"folder"_s,  u"setup"_s, u"setupState"_s,
                               u"permission"_s, u"version"_s, u"check"_s};
    QTRY_COMPARE(*m_log, first);
    QTRY_COMPARE(daily(), 1);
    QVERIFY(ContentView::extensionInstallPromptShown()); // connected: no prompt
    QCOMPARE(view->presented(), Presentation::none);
    QVERIFY(view->didImportCloudSnapshot());
    const QList<FakeScheduler::Entry> jobs = m_scheduler->jobs();
    const auto dailyJob = std::find_if(jobs.begin(), jobs.end(), [](const FakeScheduler::Entry& e) {
        return e.name == ContentView::dailyCheckJobName;
    });
    QCOMPARE(dailyJob->interval, 86'400'000ms);
    QVERIFY(!dailyJob->repeats);

    m_log->clear();
    QVERIFY(m_scheduler->fire(ContentView::dailyCheckJobName));
    QTRY_COMPARE(*m_log, (QStringList{u"version"_s, u"check"_s}));
    QTRY_COMPARE(daily(), 1);

    view->hide();
    QCOMPARE(daily(), 0);
    QVERIFY(!view->isStartupRunning());
    m_log->clear();
    UserDefaults::remove(ContentView::extensionInstallPromptShownKey);
    view->show();
    QTRY_COMPARE(*m_log, first.mid(1));
    QTRY_COMPARE(daily(), 1);

    // Hidden while the check waits: nothing more is called, no timer is left.
    m_log->clear();
    m_net->server.setAnswer("GET", u"/api/version"_s, {.body = version(u"1.0.0"_s), .delayMs = 300});
    QVERIFY(m_scheduler->fire(ContentView::dailyCheckJobName));
    QCOMPARE(*m_log, QStringList{u"version"_s});
    view->hide();
    // The answer has come and the check awaiting it has run on.
    QTRY_COMPARE_GE(m_replies->ended(), m_net->server.requestCount());
    QCOMPARE(*m_log, QStringList{u"version"_s});
    QCOMPARE(daily(), 0);
}

void TestWindowStartup::hiddenWithItsWindow()
{
    QWidget window;
    auto* view =
        new ContentView(*m_state, m_s->context, ContentView::Environment{&m_net->api, windowcalls::quiet()}, &window);
    window.show();
    QTRY_COMPARE(daily(), 1);
    // Closed to the tray: the program hides the window, and the content with it.
    window.hide();
    QVERIFY(!view->isStartupRunning());
    QCOMPARE(daily(), 0);
    window.show();
    QVERIFY(view->isStartupRunning());
    QTRY_COMPARE(daily(), 1);
}

void TestWindowStartup::versionGate_data()
{
    using Outcome = UpdateService::InstallOutcome;
    QTest::addColumn<QString>("minVersion"); // null: no backend
    QTest::addColumn<std::optional<UpdateInfo>>("update");
    QTest::addColumn<bool>("offered"); // by an earlier start-up
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<Presentation>("blocked");
    QTest::addColumn<QStringList>("calls"); // after the version request
    QTest::addColumn<bool>("dailyTimer");
    QTest::addColumn<bool>("quitTimer");

    const std::optional<UpdateInfo> none;
    const QStringList checked = {u"check"_s};
    const QStringList installed = {u"check"_s, u"notify 1.1.0 auto"_s, u"install 1.1.0"_s};
    const Outcome failed = Outcome::failed;
    QTest::newRow("equal") << u"1.0.0"_s << none << false << failed << Presentation::none << checked << true << false;
    QTest::newRow("v and suffix") << u"v1.0.0-beta.3"_s << none << false << failed << Presentation::none << checked
                                  << true << false;
    QTest::newRow("empty") << u""_s << none << false << failed << Presentation::none << checked << true << false;
    QTest::newRow("no backend") << QString() << none << false << failed << Presentation::none << checked << true
                                << false;
    QTest::newRow("newer, an update not flagged forced: the sheet, no install")
        << u"1.2"_s << std::optional(update(u"1.3.0"_s, false)) << false << Outcome::installerStarted
        << Presentation::forcedUpdate << checked << false << false;
    QTest::newRow("newer, no update: the alert")
        << u"v1.2"_s << none << false << failed << Presentation::minimumVersion << checked << false << false;
    QTest::newRow("installed: quits 0.8 s later")
        << u"1.0.0"_s << std::optional(update(u"1.1.0"_s, false)) << false << Outcome::installerStarted
        << Presentation::none << installed << true << true;
    QTest::newRow("install failed, compulsory: the sheet")
        << u"1.0.0"_s << std::optional(update(u"1.1.0"_s, true)) << false << failed << Presentation::forcedUpdate
        << installed + QStringList{u"notify 1.1.0"_s} << false << false;
    QTest::newRow("install failed, optional: the notice, the loop goes on")
        << u"1.0.0"_s << std::optional(update(u"1.1.0"_s, false)) << false << failed << Presentation::none
        << installed + QStringList{u"notify 1.1.0"_s} << true << false;
    QTest::newRow("opened for a manual install, optional: no quit, the loop goes on")
        << u"1.0.0"_s << std::optional(update(u"1.1.0"_s, false)) << false << Outcome::packageOpened
        << Presentation::none << installed << true << false;
    QTest::newRow("opened for a manual install, compulsory: quits")
        << u"1.0.0"_s << std::optional(update(u"1.1.0"_s, true)) << false << Outcome::packageOpened
        << Presentation::none << installed << true << true;
    QTest::newRow("offered before, optional: left alone")
        << u"1.0.0"_s << std::optional(update(u"1.1.0"_s, false)) << true << Outcome::installerStarted
        << Presentation::none << checked << true << false;
    QTest::newRow("offered before, compulsory: installed again")
        << u"1.0.0"_s << std::optional(update(u"1.1.0"_s, true)) << true << Outcome::installerStarted
        << Presentation::none << installed << true << true;
}

void TestWindowStartup::versionGate()
{
    QFETCH(QString, minVersion);
    QFETCH(std::optional<UpdateInfo>, update);
    QFETCH(bool, offered);
    QFETCH(UpdateService::InstallOutcome, outcome);
    QFETCH(Presentation, blocked);
    QFETCH(QStringList, calls);
    QFETCH(bool, dailyTimer);
    QFETCH(bool, quitTimer);

    if (minVersion.isNull())
        m_net->server.setRefusing(true);
    else
        m_net->server.setAnswer("GET", u"/api/version"_s, {.body = version(minVersion)});
    // The install prompt is open when the gate decides.
    ContentView::Calls scripted = windowcalls::quiet();
    scripted.setupState = [] { return ChromeExtensionSetupState{}; };
    scripted.checkVersion = ContentView::Calls::real().checkVersion;
    scripted.checkForUpdate = [update](UpdateService&) { return found(update); };
    scripted.wasOffered = [offered](const UpdateInfo&) { return offered; };
    scripted.downloadAndInstall = [outcome](UpdateService&, UpdateInfo) { return installs(outcome); };

    auto view = makeView(scripted);
    const auto afterVersion = [this] {
        return windowcalls::only(m_log->mid(m_log->indexOf(u"version"_s) + 1), {u"check"_s, u"notify"_s, u"install"_s});
    };
    QTRY_COMPARE(afterVersion(), calls);
    // The pass ends with its daily timer or with what blocks the window.
    QTRY_COMPARE(daily(), dailyTimer ? 1 : 0);
    QTRY_COMPARE(view->presented(), blocked == Presentation::none ? Presentation::installPrompt : blocked);
    QCOMPARE(m_scheduler->count(ContentView::quitJobName), quitTimer ? 1 : 0);
    QCOMPARE(afterVersion(), calls);
    QVERIFY(!ContentView::extensionInstallPromptShown());

    if (blocked == Presentation::forcedUpdate) {
        QCOMPARE(view->forceUpdate(), update);
        auto* sheet = qobject_cast<ForceUpdateView*>(view->presentedDialog());
        QVERIFY(sheet);
        QVERIFY(!view->showExtensionInstallPrompt());
    }
    if (blocked == Presentation::minimumVersion) {
        auto* box = qobject_cast<QMessageBox*>(view->presentedDialog());
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), u"필수 업데이트"_s);
        QCOMPARE(box->text(),
                 u"서버가 최소 클라이언트 v1.2 이상을 요구합니다. 최신 설치 파일을 받은 뒤 다시 실행해 주세요."_s);
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), u"앱 종료"_s);
        QCOMPARE(view->backendRequiredMinVersion(), minVersion);
        // The prompt it replaced is closed, not dealt with.
        QVERIFY(!view->showExtensionInstallPrompt());
        QVERIFY(!view->installPrompt());
    }
    if (quitTimer) {
        const QList<FakeScheduler::Entry> jobs = m_scheduler->jobs();
        const auto quit = std::find_if(jobs.begin(), jobs.end(), [](const FakeScheduler::Entry& e) {
            return e.name == ContentView::quitJobName;
        });
        QCOMPARE(quit->interval, 800ms);
        QVERIFY(!m_log->contains(u"quit"_s));
        m_scheduler->advance(800ms);
        QCOMPARE(m_log->count(u"quit"_s), 1);
    }
}

void TestWindowStartup::alertQuits_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << u"button"_s;
    QTest::newRow("Esc") << u"esc"_s;
    QTest::newRow("close") << u"close"_s;
}

void TestWindowStartup::alertQuits()
{
    QFETCH(QString, how);
    m_net->server.setAnswer("GET", u"/api/version"_s, {.body = version(u"2.0"_s)});
    ContentView::Calls calls = windowcalls::quiet();
    calls.checkVersion = ContentView::Calls::real().checkVersion;
    auto view = makeView(calls);
    QTRY_COMPARE(view->presented(), Presentation::minimumVersion);
    auto* box = qobject_cast<QMessageBox*>(view->presentedDialog());
    QVERIFY(box);
    if (how == u"button"_s)
        box->buttons().first()->click();
    else if (how == u"esc"_s)
        QTest::keyClick(box, Qt::Key_Escape);
    else
        box->close();
    QTRY_COMPARE(m_log->count(u"quit"_s), 1);
}

void TestWindowStartup::manualInstallOverTwoLaunches()
{
    // A system installation (nothing to replace in place) and a newer,
    // optional version served.
    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const auto restoreTmp = qScopeGuard([] { qunsetenv("TMPDIR"); });
    TlsUpdateServer updates;
    const qint64 size = 200'000;
    updates.setAnswer(u"/tavik-app-1.1.0.zip"_s, {.generatedBytes = size});
    updates.setAnswer(
        u"/version-linux.json"_s,
        {.body = QJsonDocument(QJsonObject{
                                   {"version", "1.1.0"},
                                   {"url", updates.url(u"/tavik-app-1.1.0.zip"_s).toString()},
                                   {"sha256", QString::fromLatin1(TlsUpdateServer::generatedSha256Hex(size))},
                               })
                     .toJson(QJsonDocument::Compact)});
    m_net->server.setAnswer("GET", u"/api/version"_s, {.body = version(u"1.0.0"_s)});
    int opened = 0;
    UpdateService::Options options;
    options.host = u"localhost"_s;
    options.port = updates.port();
    options.locateInstallation = [] { return std::nullopt; };
    options.openFile = [&opened](const QString&) { return ++opened, true; };
    options.revealFile = [](const QString&) { return false; };
    ContentView::Calls calls = ContentView::Calls::real();
    calls.notifyUpdateAvailable = [](const QString&, const QString&, bool) {};
    calls.quit = [] {};

    for (int launch = 1; launch <= 2; ++launch) {
        auto view = makeView(calls, options);
        // The pass ends with its daily timer.
        QTRY_COMPARE(updates.requests(u"/version-linux.json"_s).size(), launch);
        QTRY_COMPARE(daily(), 1);
        QCOMPARE(updates.requests(u"/tavik-app-1.1.0.zip"_s).size(), 1);
        QCOMPARE(opened, 1);
        QCOMPARE(m_scheduler->count(ContentView::quitJobName), 0);
        QCOMPARE(view->presented(), Presentation::installPrompt);
        QVERIFY(QDir(tmp.path()).isEmpty());
    }
}

void TestWindowStartup::sheetRefusesEscAndClose()
{
    m_net->server.setAnswer("GET", u"/api/version"_s, {.body = version(u"2.0"_s)});
    ContentView::Calls calls = windowcalls::quiet();
    calls.checkVersion = ContentView::Calls::real().checkVersion;
    calls.checkForUpdate = [](UpdateService&) { return found(update(u"2.0.0"_s, false)); };
    auto view = makeView(calls);
    QTRY_COMPARE(view->presented(), Presentation::forcedUpdate);
    const QPointer<QDialog> sheet = view->presentedDialog();
    QTest::keyClick(sheet, Qt::Key_Escape);
    sheet->close();
    QVERIFY(Settle::posted());
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    QCOMPARE(view->presentedDialog(), sheet);
    QVERIFY(!m_log->contains(u"quit"_s));
    QCOMPARE(daily(), 0);
}

void TestWindowStartup::settingsShowTheStartupCheck()
{
    // The start-up's check is the program's: a settings screen opened after
    // it tells of it, and follows the next one.
    TlsUpdateServer updates;
    const QJsonObject current{{"version", "1.0.0"}, {"url", updates.url(u"/tavik-app-1.0.0.zip"_s).toString()}};
    updates.setAnswer(u"/version-linux.json"_s, {.body = QJsonDocument(current).toJson(QJsonDocument::Compact)});
    UpdateService::Options options;
    options.host = u"localhost"_s;
    options.port = updates.port();
    ContentView::Calls calls = windowcalls::quiet();
    calls.checkForUpdate = ContentView::Calls::real().checkForUpdate;
    auto view = makeView(calls, options);
    QTRY_COMPARE(daily(), 1);
    QCOMPARE(updates.requests(u"/version-linux.json"_s).size(), 1);
    SettingsView settings(*m_state, m_s->context, {.api = &m_net->api});
    const TavikLabel* line = settings.aboutTab()->statusLine();
    QVERIFY2(line->text().startsWith(u"마지막 확인: "_s) && line->text().endsWith(u" · 현재 최신 버전입니다."_s),
             qPrintable(line->text()));

    updates.setAnswer(u"/version-linux.json"_s, {.status = 503});
    QVERIFY(m_scheduler->fire(ContentView::dailyCheckJobName));
    QTRY_COMPARE(updates.requests(u"/version-linux.json"_s).size(), 2);
    QTRY_VERIFY2(line->text().endsWith(u" · 확인하지 못했습니다: 업데이트 서버가 오류(HTTP 503)로 답했습니다."_s),
                 qPrintable(line->text()));
}

void TestWindowStartup::oneInstallationAtATime()
{
    // A settings screen installs an update when the daily check finds the
    // same one: the start-up leaves the installation to it.
    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const auto restoreTmp = qScopeGuard([] { qunsetenv("TMPDIR"); });
    TlsUpdateServer updates;
    const qint64 size = 300'000;
    const QString package = u"/tavik-app-1.1.0.zip"_s;
    updates.setAnswer(package, {.generatedBytes = size, .stallAt = 100'000});
    const auto manifest = [&](const QString& version) {
        const QJsonObject object{{"version", version},
                                 {"url", updates.url(package).toString()},
                                 {"sha256", QString::fromLatin1(TlsUpdateServer::generatedSha256Hex(size))}};
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    updates.setAnswer(u"/version-linux.json"_s, {.body = manifest(u"1.0.0"_s)});
    UpdateService::Options options;
    options.host = u"localhost"_s;
    options.port = updates.port();
    options.locateInstallation = [] { return std::nullopt; };
    options.openFile = [](const QString&) { return true; };
    options.revealFile = [](const QString&) { return false; };
    ContentView::Calls calls = windowcalls::quiet();
    calls.checkForUpdate = ContentView::Calls::real().checkForUpdate;
    calls.wasOffered = ContentView::Calls::real().wasOffered;
    calls.downloadAndInstall = ContentView::Calls::real().downloadAndInstall;
    auto view = makeView(calls, options);
    QTRY_COMPARE(daily(), 1);

    updates.setAnswer(u"/version-linux.json"_s, {.body = manifest(u"1.1.0"_s)});
    SettingsView settings(*m_state, m_s->context, {.api = &m_net->api, .quit = [] {}});
    settings.aboutTab()->checkButton()->click();
    QTRY_VERIFY(updates.stalled());
    QVERIFY(m_scheduler->fire(ContentView::dailyCheckJobName));
    QTRY_COMPARE(updates.requests(u"/version-linux.json"_s).size(), 3);
    QTRY_COMPARE(daily(), 1);
    QCOMPARE(updates.requests(package).size(), 1);

    updates.resume();
    QTRY_COMPARE(m_scheduler->count(u"SettingsView.quitAfterInstall"_s), 1);
    QCOMPARE(updates.requests(package).size(), 1);
    QCOMPARE(m_scheduler->count(ContentView::quitJobName), 0);
}

void TestWindowStartup::signOutWhileWaiting()
{
    m_net->server.setDefaultAnswer({.hang = true});
    ContentView::Calls calls = windowcalls::quiet();
    calls.checkVersion = ContentView::Calls::real().checkVersion;
    // The extension never shows up: the monitor keeps waiting.
    calls.setupState = [] { return ChromeExtensionSetupState{}; };
    calls.installState = [] { return ChromeExtensionInstallState{}; };
    auto view = makeView(calls);
    QTRY_COMPARE(m_net->server.inFlight(), 1); // the version request
    QTRY_COMPARE(view->presented(), Presentation::installPrompt);
    view->installPrompt()->openButton()->click();
    QCOMPARE(m_scheduler->count(ContentView::monitorJobName), 1);
    view->select(ContentView::SidebarItem::chat, ContentView::Writer::sidebar);
    QTRY_COMPARE(m_net->server.inFlight(), 2); // and the profile request

    // As the shell does on sign-out: the content goes, a new one comes.
    view.reset();
    QCOMPARE(m_scheduler->count(ContentView::monitorJobName), 0);
    m_log->clear();
    auto next = std::make_unique<ContentView>(
        *m_state, m_s->context, ContentView::Environment{&m_net->api, windowcalls::recorded(calls, m_log)});
    // Answers for the old content arrive now: the backend goes away.
    m_net->server.setRefusing(true);
    QTRY_COMPARE_GE(m_replies->ended(), m_net->server.requestCount());
    QCOMPARE(next->selection(), ContentView::SidebarItem::today);
    QCOMPARE(next->presented(), Presentation::none);
    QVERIFY(!next->showChatNicknamePrompt());
    QVERIFY(m_log->isEmpty());
}

QTEST_MAIN(TestWindowStartup)
#include "test_window_startup.moc"
