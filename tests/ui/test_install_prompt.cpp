// The extension install prompt: when the window offers it, its three
// buttons, the monitor after the install guide and the completion, over
// fixture browser profiles and a browser that writes down what it opened;
// and the prompt's looks per setup stage, with a screenshot of each.
#include "MainWindowSeeds.h"
#include "WindowCalls.h"

#include "support/ExtensionHome.h"
#include "support/FakeScheduler.h"
#include "support/OpenedUrls.h"
#include "support/RunTask.h"
#include "support/Settle.h"

#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikInsetSurface.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/MainWindow/ChromeExtensionInstallPromptView.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Presentation = ContentView::Presentation;
using View = ChromeExtensionInstallPromptView;
namespace Install = ChromeExtensionInstallService;
using Done = std::function<void(const Install::InstallOpening&)>;

namespace {

QCoro::Task<ChromeExtensionSetupState> nothingDone()
{
    co_return ChromeExtensionSetupState{};
}

ChromeExtensionSetupState stage(bool folder, bool installed, bool connected)
{
    ChromeExtensionSetupState s;
    s.hasExtensionDirectory = folder;
    s.isExtensionInstalled = installed;
    s.isNativeHostAuthorized = connected;
    s.isFullyConnected = connected;
    s.nextStepMessage = u"다음 단계 안내"_s;
    return s;
}

// Each column's content fits within the fixed size, which nothing scrolls.
QString overflow(const View& view)
{
    for (QWidget* column : {view.pill()->parentWidget(), view.nextStepBox()->parentWidget()}) {
        QLayout* layout = column->layout();
        const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(column->width())
                                                       : layout->totalMinimumSize().height();
        if (needed > column->height())
            return u"%1 > %2"_s.arg(needed).arg(column->height());
        if (!QRect(QPoint(), View::fixedSize).contains(column->geometry()))
            return u"a column outside the view"_s;
    }
    return {};
}

QString screenshotDir()
{
    const QString dir = qEnvironmentVariable("TAVIK_SCREENSHOT_DIR", u"/tmp/tavik-install-prompt"_s);
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class TestInstallPrompt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { ThemeController::shared().setThemeMode(u"light"_s); }
    void init();
    void cleanup();

    void markedDealtWithOffersNothing();
    void connectedAtStartSetsTheMark();
    void noFolderOpensOnlyTheExtensionsPage();
    void helperSaysWhatDidNotOpen();
    void installedAtTheThirdPoll();
    void sixtyEmptyPollsEndIt();
    void middleButton_data();
    void middleButton();
    void laterKeepsTheMonitor();
    void readsTheStageOnActivationOnly();
    void refusesEscAndClose();

    void stages_data();
    void stages();
    void fallbacksAndLongTexts();
    void stepBadges();

private:
    std::unique_ptr<ContentView> makeView();
    int polls() const { return int(m_log->count(u"state"_s)); }

    std::unique_ptr<seeds::Store> m_s;
    std::unique_ptr<FakeScheduler> m_scheduler;
    std::unique_ptr<ExtensionHome> m_home;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<windowcalls::Backend> m_net;
    std::shared_ptr<QStringList> m_log;
    ContentView::Calls m_calls;
};

void TestInstallPrompt::init()
{
    m_s = std::make_unique<seeds::Store>();
    m_scheduler = std::make_unique<FakeScheduler>(&m_s->clock);
    m_state = std::make_unique<AppState>();
    m_net = std::make_unique<windowcalls::Backend>();
    m_log = std::make_shared<QStringList>();
    // The installer for real, but the start-up's own completion does nothing,
    // so that the prompt finds the setup as the test left it; the folder is
    // shown through the browser only (no file manager here).
    m_calls = windowcalls::quiet();
    const ContentView::Calls real = ContentView::Calls::real();
    m_calls.setupState = real.setupState;
    m_calls.installState = real.installState;
    m_calls.openExtensionsPage = real.openExtensionsPage;
    m_calls.openInstallTargets = [](const ChromeExtensionInstallState&, Done) { Install::openChromeExtensionsPage(); };
    m_calls.tryCompleteSetup = [starts = std::make_shared<int>(0)] {
        return (*starts)++ == 0 ? nothingDone() : Install::tryCompleteSetup();
    };
}

void TestInstallPrompt::cleanup()
{
    m_net.reset();
    m_state.reset();
    m_home.reset();
    m_scheduler.reset();
    m_s.reset();
}

std::unique_ptr<ContentView> TestInstallPrompt::makeView()
{
    auto view = std::make_unique<ContentView>(
        *m_state, m_s->context, ContentView::Environment{&m_net->api, windowcalls::recorded(m_calls, m_log)});
    view->resize(1100, 760);
    view->show();
    return view;
}

void TestInstallPrompt::markedDealtWithOffersNothing()
{
    m_home = std::make_unique<ExtensionHome>(false);
    ContentView::setExtensionInstallPromptShown(true);
    auto view = makeView();
    QTRY_VERIFY(m_log->contains(u"check"_s));
    QCOMPARE(view->presented(), Presentation::none);
    QVERIFY(!m_log->contains(u"setupState"_s));
}

void TestInstallPrompt::connectedAtStartSetsTheMark()
{
    m_home = std::make_unique<ExtensionHome>();
    m_home->loadExtension(InstallerFixtures::extensionId('d'));
    QVERIFY(RunTask::run(Install::tryCompleteSetup()).value->isFullyConnected);
    auto view = makeView();
    QTRY_VERIFY(m_log->contains(u"check"_s));
    QCOMPARE(view->presented(), Presentation::none);
    QVERIFY(ContentView::extensionInstallPromptShown());
}

void TestInstallPrompt::noFolderOpensOnlyTheExtensionsPage()
{
    m_home = std::make_unique<ExtensionHome>(false);
    m_calls.openInstallTargets = ContentView::Calls::real().openInstallTargets; // nothing to reveal
    auto view = makeView();
    QTRY_COMPARE(view->presented(), Presentation::installPrompt);
    QCOMPARE(view->installPrompt()->pillLabel()->text(), u"폴더 없음"_s);
    view->installPrompt()->openButton()->click();
    QTRY_COMPARE(m_home->browserCalls(), QByteArray("chrome://extensions/\n"));
    QVERIFY(view->isMonitoring());
    QCOMPARE(m_scheduler->count(ContentView::monitorJobName), 1);

    // A second press: still one monitor, its count started again.
    m_scheduler->advance(10s);
    view->installPrompt()->openButton()->click();
    QCOMPARE(m_scheduler->count(ContentView::monitorJobName), 1);
    m_log->clear();
    m_scheduler->advance(2s * 60);
    QCOMPARE(polls(), 60);
    QVERIFY(!view->isMonitoring());
}

void TestInstallPrompt::helperSaysWhatDidNotOpen()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()
        && bus.interface()->activatableServiceNames().value().contains(u"org.freedesktop.FileManager1"_s))
        QSKIP("the session bus starts a real file manager");
    m_home = std::make_unique<ExtensionHome>();
    m_calls.openInstallTargets = ContentView::Calls::real().openInstallTargets;
    const OpenedUrls catcher({u"file"_s});
    auto view = makeView();
    QTRY_COMPARE(view->presented(), Presentation::installPrompt);
    View* prompt = view->installPrompt();
    QVERIFY(!prompt->openingHelp()->isVisible());

    // No file manager answers: the folder to choose, by its path, as the extension tab says it.
    prompt->openButton()->click();
    QTRY_VERIFY(prompt->openingHelp()->isVisible());
    QCOMPARE(prompt->openingHelp()->text(),
             u"파일 관리자가 설치 폴더를 보여 주지 못했습니다. 폴더가 열리지 않았다면 "
             u"Chrome의 \"압축해제된 확장 프로그램을 로드\"에서 이 폴더를 직접 "
             u"선택하세요: "_s
                 + m_home->folder());
    QVERIFY(prompt->openingHelp()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(!prompt->mascot()->isVisible());
    QTRY_COMPARE(m_home->browserCalls(), QByteArray("chrome://extensions/\n"));
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(m_home->folder())});
    QCOMPARE(prompt->size(), View::fixedSize);
    const QString overflowing = overflow(*prompt);
    QVERIFY2(overflowing.isEmpty(), qPrintable(overflowing));
    QVERIFY(prompt->grab().save(screenshotDir() + u"/install-prompt-no-file-manager.png"_s));

    // Once the browser has the extension, the next step is shown again.
    m_home->loadExtension(InstallerFixtures::extensionId('k'));
    prompt->refreshSetup();
    QVERIFY(!prompt->openingHelp()->isVisible());
    QVERIFY(prompt->mascot()->isVisible());
}

void TestInstallPrompt::installedAtTheThirdPoll()
{
    m_home = std::make_unique<ExtensionHome>();
    auto view = makeView();
    QTRY_COMPARE(view->presented(), Presentation::installPrompt);
    QCOMPARE(view->installPrompt()->pillLabel()->text(), u"설치 대기"_s);
    m_log->clear();
    view->installPrompt()->openButton()->click();
    QTRY_COMPARE(m_home->browserCalls(), QByteArray("chrome://extensions/\n"));
    QCOMPARE(polls(), 1);
    m_scheduler->fire(ContentView::monitorJobName);
    QCOMPARE(polls(), 2);
    m_home->loadExtension(InstallerFixtures::extensionId('e'));
    m_scheduler->fire(ContentView::monitorJobName);
    QTRY_VERIFY(!view->isMonitoring());
    QCOMPARE(m_log->count(u"setup"_s), 1);
    QVERIFY(ContentView::extensionInstallPromptShown());
    QVERIFY(!view->showExtensionInstallPrompt());
    QCOMPARE(view->presented(), Presentation::none);
    QCOMPARE(view->extensionInstallState().extensionId, InstallerFixtures::extensionId('e'));
    QCOMPARE(m_scheduler->count(ContentView::monitorJobName), 0);
    // A browser started by the completion would have written its line by now.
    QVERIFY(Settle::children());
    QCOMPARE(m_home->browserCalls(), QByteArray("chrome://extensions/\n"));
}

void TestInstallPrompt::sixtyEmptyPollsEndIt()
{
    m_home = std::make_unique<ExtensionHome>();
    auto view = makeView();
    QTRY_COMPARE(view->presented(), Presentation::installPrompt);
    m_log->clear();
    view->installPrompt()->openButton()->click();
    for (int i = 0; i < 59; ++i)
        QVERIFY(m_scheduler->fire(ContentView::monitorJobName));
    QCOMPARE(polls(), 60);
    QVERIFY(!view->isMonitoring());
    QCOMPARE(m_scheduler->count(ContentView::monitorJobName), 0);
    QCOMPARE(view->presented(), Presentation::installPrompt);
    QVERIFY(!ContentView::extensionInstallPromptShown());
}

void TestInstallPrompt::middleButton_data()
{
    QTest::addColumn<bool>("admitted");
    QTest::newRow("loaded from the folder: connects") << true;
    QTest::newRow("matched by name only: the extensions page") << false;
}

void TestInstallPrompt::middleButton()
{
    QFETCH(bool, admitted);
    m_home = std::make_unique<ExtensionHome>();
    const QString id = InstallerFixtures::extensionId('f');
    if (admitted)
        m_home->loadExtension(id);
    else
        m_home->loadExtensionByNameOnly(id);
    auto view = makeView();
    QTRY_COMPARE(view->presented(), Presentation::installPrompt);
    QCOMPARE(view->installPrompt()->pillLabel()->text(), u"연결 대기"_s);
    QCOMPARE(view->installPrompt()->checkButton()->text(), u"설치 확인하기"_s);
    view->installPrompt()->checkButton()->click();

    const QString manifest = Install::nativeHostManifestDirectories().first() + u'/' + Install::nativeHostName + u".json"_s;
    if (admitted) {
        QTRY_COMPARE(view->presented(), Presentation::none);
        QVERIFY(QFileInfo::exists(manifest));
        QVERIFY(ContentView::extensionInstallPromptShown());
        QVERIFY(Settle::children());
        QCOMPARE(m_home->browserCalls(), QByteArray());
    } else {
        QTRY_COMPARE(m_home->browserCalls(), QByteArray("chrome://extensions/\n"));
        QVERIFY(!QFileInfo::exists(manifest));
        QCOMPARE(view->presented(), Presentation::installPrompt);
        QVERIFY(!ContentView::extensionInstallPromptShown());
    }
}

void TestInstallPrompt::laterKeepsTheMonitor()
{
    m_home = std::make_unique<ExtensionHome>();
    auto view = makeView();
    QTRY_COMPARE(view->presented(), Presentation::installPrompt);
    view->installPrompt()->openButton()->click();
    view->installPrompt()->laterButton()->click();
    QVERIFY(ContentView::extensionInstallPromptShown());
    QVERIFY(!view->showExtensionInstallPrompt());
    QCOMPARE(view->presented(), Presentation::none);
    QVERIFY(view->isMonitoring());
    m_log->clear();
    QVERIFY(m_scheduler->fire(ContentView::monitorJobName));
    QCOMPARE(polls(), 1);
    QCOMPARE(m_scheduler->count(ContentView::monitorJobName), 1);
}

void TestInstallPrompt::readsTheStageOnActivationOnly()
{
    m_home = std::make_unique<ExtensionHome>();
    auto view = makeView();
    QTRY_COMPARE(view->presented(), Presentation::installPrompt);
    View* prompt = view->installPrompt();
    QCOMPARE(prompt->pillLabel()->text(), u"설치 대기"_s);
    m_home->loadExtension(InstallerFixtures::extensionId('g'));
    m_log->clear();
    prompt->repaint();
    QCOMPARE(prompt->pillLabel()->text(), u"설치 대기"_s);
    QVERIFY(!m_log->contains(u"setupState"_s));
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(view->presentedDialog(), &activate);
    QCOMPARE(prompt->pillLabel()->text(), u"연결 대기"_s);
    QCOMPARE(m_log->count(u"setupState"_s), 1);
    // The snapshot passed in stays until the state changes.
    QCOMPARE(prompt->extensionIdText()->toPlainText(), u"설치 후 자동 감지됩니다."_s);
}

void TestInstallPrompt::refusesEscAndClose()
{
    m_home = std::make_unique<ExtensionHome>();
    auto view = makeView();
    QTRY_COMPARE(view->presented(), Presentation::installPrompt);
    QDialog* sheet = view->presentedDialog();
    QTest::keyClick(sheet, Qt::Key_Escape);
    QVERIFY(!sheet->close());
    QVERIFY(sheet->isVisible());
    QVERIFY(view->showExtensionInstallPrompt());
    QCOMPARE(view->presentedDialog(), sheet);
}

void TestInstallPrompt::stages_data()
{
    QTest::addColumn<ChromeExtensionSetupState>("setup");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<AdaptiveColor>("pillText");
    QTest::addColumn<AdaptiveColor>("accent");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<AdaptiveColor>("fill");
    const AdaptiveColor lagoon = Theme::lagoon.opacity(0.13);
    QTest::newRow("connected") << stage(true, true, true) << u"연결 완료"_s << Theme::leafDeep << Theme::leafDeep
                               << u"닫기"_s << Theme::leafDeep.opacity(0.13);
    QTest::newRow("installed") << stage(true, true, false) << u"연결 대기"_s << Theme::text << Theme::honey
                               << u"설치 확인하기"_s << lagoon;
    QTest::newRow("folder") << stage(true, false, false) << u"설치 대기"_s << Theme::text << Theme::honey
                            << u"설치 확인하기"_s << lagoon;
    QTest::newRow("no folder") << stage(false, false, false) << u"폴더 없음"_s << Theme::text << Theme::honey
                               << u"설치 확인하기"_s << lagoon;
    // The pill asks connected, installed, folder, in that order.
    QTest::newRow("installed without a folder") << stage(false, true, false) << u"연결 대기"_s << Theme::text
                                                << Theme::honey << u"설치 확인하기"_s << lagoon;
}

void TestInstallPrompt::stages()
{
    QFETCH(ChromeExtensionSetupState, setup);
    QFETCH(QString, pill);
    QFETCH(AdaptiveColor, pillText);
    QFETCH(AdaptiveColor, accent);
    QFETCH(QString, middle);
    QFETCH(AdaptiveColor, fill);
    TempHome home;
    const ChromeExtensionInstallState state{setup.isExtensionInstalled, u"/home/user/.local/share/tavik-app/chrome_extension"_s,
                                            u"설치됨"_s, InstallerFixtures::extensionId('h'), false, u"미등록"_s, {}};
    View view(state, [] {}, [] {}, [] {}, [setup] { return setup; });
    view.show();
    QCOMPARE(view.pillLabel()->text(), pill);
    QCOMPARE(view.pillLabel()->color(), pillText);
    QCOMPARE(view.pillAccent(), accent);
    QCOMPARE(view.checkButton()->text(), middle);
    QCOMPARE(view.nextStepBox()->fill(), fill);
    QCOMPARE(view.nextStepLabel()->text(), u"다음 단계 안내"_s);
    QCOMPARE(view.laterButton()->text(), u"나중에"_s);
    QCOMPARE(view.openButton()->text(), u"설치 도우미 시작하기"_s);
    QCOMPARE(view.openButton()->tone(), Theme::Tone::primary);
    QCOMPARE(view.checkButton()->tone(), Theme::Tone::secondary);
    QCOMPARE(view.size(), View::fixedSize);
    QCOMPARE(view.extensionIdText()->toPlainText(), state.extensionId);
    QCOMPARE(view.folderText()->toPlainText(), state.extensionDirectory);
    const QString name =
        screenshotDir() + u"/install-prompt-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    QVERIFY(view.grab().save(name + u"-light.png"_s));
    ThemeController::shared().setThemeMode(u"dark"_s);
    QVERIFY(view.grab().save(name + u"-dark.png"_s));
    ThemeController::shared().setThemeMode(u"light"_s);
}

void TestInstallPrompt::fallbacksAndLongTexts()
{
    TempHome home;
    ChromeExtensionInstallState state;
    auto setup = std::make_shared<ChromeExtensionSetupState>(stage(false, false, false));
    View view(state, [] {}, [] {}, [] {}, [setup] { return *setup; });
    view.show();
    QCOMPARE(view.extensionIdText()->toPlainText(), u"설치 후 자동 감지됩니다."_s);
    QCOMPARE(view.folderText()->toPlainText(), u"설치 폴더를 찾지 못했습니다."_s);

    // Disk texts are plain and whole, cut to two lines; everything still fits.
    state.extensionId = u"<b>id</b>"_s + QString(120, u'x');
    state.extensionDirectory = u"/home/"_s + QString(40, u'a') + u"/<i>folder</i>/"_s + QString(300, u'b');
    *setup = stage(true, true, true);
    setup->nextStepMessage = u"설치 확인하기를 누른 뒤 Chrome 확장 화면에서 새로고침(↻)을 눌러 주세요."_s;
    view.setState(state);
    QCoreApplication::processEvents();
    QCOMPARE(view.extensionIdText()->toPlainText(), state.extensionId);
    QCOMPARE(view.folderText()->toPlainText(), state.extensionDirectory);
    QVERIFY(view.folderText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(view.extensionIdText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    QCOMPARE(view.folderText()->shownLines(), 2);
    QVERIFY(view.folderText()->height() <= 2 * view.folderText()->fontMetrics().lineSpacing() + 4);
    QCOMPARE(view.size(), View::fixedSize);
    const QString overflowing = overflow(view);
    QVERIFY2(overflowing.isEmpty(), qPrintable(overflowing));
    QCOMPARE(view.pillLabel()->text(), u"연결 완료"_s);
    QCOMPARE(view.checkButton()->text(), u"닫기"_s);
    QVERIFY(view.grab().save(screenshotDir() + u"/install-prompt-long-texts.png"_s));
}

void TestInstallPrompt::stepBadges()
{
    TempHome home;
    View view({}, [] {}, [] {}, [] {}, [] { return ChromeExtensionSetupState{}; });
    QStringList numbers;
    for (QWidget* badge : view.badges())
        numbers.append(badge->accessibleName());
    QCOMPARE(numbers, (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    QList<AdaptiveColor> inks;
    QList<AdaptiveColor> fills;
    for (const View::Step& step : View::installSteps()) {
        inks.append(step.numberColor);
        fills.append(step.color);
    }
    QCOMPARE(inks, (QList<AdaptiveColor>{Theme::onAccent, Theme::onBrightAccent, Theme::onBrightAccent, Theme::onAccent}));
    QCOMPARE(fills, (QList<AdaptiveColor>{Theme::leafDeep, Theme::lagoon, Theme::honey, Theme::leafDeep}));
}

QTEST_MAIN(TestInstallPrompt)
#include "test_install_prompt.moc"
