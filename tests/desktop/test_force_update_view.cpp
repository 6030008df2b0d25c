// The forced-update screen over a real update service and the loopback TLS
// server, in the headless session. Set TAVIK_SCREENSHOT_DIR to keep the shots
// (default: a folder under /tmp).
#include "desktop/ScreenshotDir.h"
#include "desktop/Screenshots.h"
#include "support/FakeScheduler.h"
#include "support/TempHome.h"
#include "support/TlsUpdateServer.h"
#include "support/UpdatePutBack.h"

#include "TavikApp/Services/Update/UpdateService.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Components/Theme.h"
#include "TavikApp/UI/Components/ThemeController.h"
#include "TavikApp/UI/Update/ForceUpdateView.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSize = 624'152; // 262,144 bytes of it are 42 %

} // namespace

class TestForceUpdateView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void downloadsOnShowAndQuitsAfterSuccess();
    void failureEnablesTheButtonsAgain();
    void waitsForTheUserAfterAFailedStart();
    void refusesEscapeAndClose();
    void closesWhenTheApplicationQuits();
    void notesAreShownAsGiven_data();
    void notesAreShownAsGiven();

private:
    UpdateInfo info(const QString& notes = {}, bool wrongDigest = false) const;
    void shoot(QWidget& window, const QString& name);

    QDir m_dir;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<TlsUpdateServer> m_server;
    std::unique_ptr<UpdateService> m_service;
    std::unique_ptr<FakeScheduler> m_scheduler;
};

void TestForceUpdateView::initTestCase()
{
    QVERIFY(TlsUpdateServer::trustTestAuthority());
    QCoreApplication::setApplicationVersion(u"1.4.2"_s);
    QVERIFY(ScreenshotDir::open(m_dir, u"tavik-update-screens"_s));
}

void TestForceUpdateView::init()
{
    m_home = std::make_unique<TempHome>();
    m_tmp = std::make_unique<QTemporaryDir>();
    qputenv("TMPDIR", QFile::encodeName(m_tmp->path()));
    m_server = std::make_unique<TlsUpdateServer>();
    UpdateService::Options o;
    o.host = u"localhost"_s;
    o.port = m_server->port();
    o.locateInstallation = [] { return std::nullopt; };
    o.openFile = [](const QString&) { return true; };
    m_service = std::make_unique<UpdateService>(o);
    m_scheduler = std::make_unique<FakeScheduler>();
    ThemeController::shared().setThemeMode(u"light"_s);
}

void TestForceUpdateView::cleanup()
{
    m_service.reset();
    m_server.reset();
    m_scheduler.reset();
    m_tmp.reset();
    m_home.reset();
    qunsetenv("TMPDIR");
}

UpdateInfo TestForceUpdateView::info(const QString& notes, bool wrongDigest) const
{
    return UpdateInfo{u"2.0.0"_s,
                      m_server->url(u"/tavik-app-2.0.0.dmg"_s).toString(),
                      u"tavik-app-2.0.0.dmg"_s,
                      notes,
                      QString::fromLatin1(TlsUpdateServer::generatedSha256Hex(wrongDigest ? 1 : kSize)),
                      true,
                      std::nullopt};
}

void TestForceUpdateView::shoot(QWidget& window, const QString& name)
{
    QVERIFY(Screenshots::shoot(window, m_dir, name));
}

void TestForceUpdateView::downloadsOnShowAndQuitsAfterSuccess()
{
    m_server->setAnswer(u"/tavik-app-2.0.0.dmg"_s, {.generatedBytes = kSize, .stallAt = 300'000});
    QWidget window;
    window.resize(900, 640);
    window.show();
    ForceUpdateView view(info(u"• 회의 녹음이 더 안정적으로 저장돼요.\n• 검색이 빨라졌어요."_s), m_service.get(),
                         &window);
    int quits = 0;
    view.setQuitHook([&] { ++quits; });
    QVERIFY(!view.status());
    QVERIFY(view.updateButton()->isEnabled());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QVERIFY(m_scheduler->fire(u"ForceUpdateView.start"_s));
    QVERIFY(view.working());
    QVERIFY(!view.updateButton()->isEnabled());
    QVERIFY(!view.quitButton()->isEnabled());
    QCOMPARE(view.status(), u"다운로드 중…"_s);
    QTRY_COMPARE(view.status(), u"다운로드 중 42%"_s);
    QVERIFY(m_server->stalled());
    QVERIFY(!view.updateButton()->isEnabled());
    QCOMPARE(view.statusLabel()->color(), Theme::leafDeep);
    // Shown again while it runs: nothing new starts.
    view.hide();
    QVERIFY(Settle::withdrawn(view));
    view.show();
    QVERIFY(m_scheduler->fire(u"ForceUpdateView.start"_s));
    shoot(view, u"force-update-downloading"_s);

    m_server->resume();
    QTRY_COMPARE(view.status(),
                 u"업데이트 설치를 시작합니다. 권한이 필요한 위치에서는 열린 설치 파일의 안내를 따라 진행하세요."_s);
    QCOMPARE(m_server->requests().size(), 1);
    QVERIFY(!view.statusIsError());
    QVERIFY(!view.updateButton()->isEnabled());
    QVERIFY(!view.quitButton()->isEnabled());
    const auto jobs = m_scheduler->jobs();
    const auto quitJob =
        std::find_if(jobs.begin(), jobs.end(), [](const auto& job) { return job.name == u"ForceUpdateView.quit"_s; });
    QVERIFY(quitJob != jobs.end());
    QCOMPARE(quitJob->interval, std::chrono::milliseconds(1000));
    m_scheduler->advance(std::chrono::milliseconds(999));
    QCOMPARE(quits, 0);
    m_scheduler->advance(std::chrono::milliseconds(1));
    QCOMPARE(quits, 1);
}

void TestForceUpdateView::failureEnablesTheButtonsAgain()
{
    m_server->setAnswer(u"/tavik-app-2.0.0.dmg"_s, {.generatedBytes = kSize});
    QWidget window;
    window.resize(900, 640);
    window.show();
    ForceUpdateView view(info({}, true), m_service.get(), &window);
    int quits = 0;
    view.setQuitHook([&] { ++quits; });
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QVERIFY(m_scheduler->fire(u"ForceUpdateView.start"_s));
    QTRY_COMPARE(view.status(), u"다운로드/검증에 실패했어요. 잠시 후 다시 시도해 주세요."_s);
    QVERIFY(view.statusIsError());
    QCOMPARE(view.statusLabel()->color(), Theme::danger);
    QVERIFY(view.updateButton()->isEnabled());
    QVERIFY(view.quitButton()->isEnabled());
    QCOMPARE(m_scheduler->count(u"ForceUpdateView.quit"_s), 0);
    shoot(view, u"force-update-failed"_s);

    QTest::mouseClick(view.updateButton(), Qt::LeftButton);
    QCOMPARE(view.status(), u"다운로드 중…"_s);
    QVERIFY(!view.statusIsError());
    QVERIFY(!view.updateButton()->isEnabled());
    QTRY_VERIFY(view.statusIsError());
    QCOMPARE(m_server->requests().size(), 2);

    QTest::mouseClick(view.quitButton(), Qt::LeftButton);
    QCOMPARE(quits, 1);
}

void TestForceUpdateView::waitsForTheUserAfterAFailedStart()
{
    m_server->setAnswer(u"/tavik-app-2.0.0.dmg"_s, {.generatedBytes = kSize});
    QVERIFY(UpdatePutBack::leaveMark(info()));
    QWidget window;
    window.resize(900, 640);
    window.show();
    ForceUpdateView view(info(), m_service.get(), &window);
    view.setQuitHook([] {});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QCOMPARE(m_scheduler->count(u"ForceUpdateView.start"_s), 0);
    QCOMPARE(view.status(), ForceUpdateView::startFailedText);
    QVERIFY(view.statusIsError());
    QVERIFY(!view.working());
    QVERIFY(view.updateButton()->isEnabled());
    QVERIFY(view.quitButton()->isEnabled());
    shoot(view, u"force-update-start-failed"_s);

    // Another try only when asked for.
    QTest::mouseClick(view.updateButton(), Qt::LeftButton);
    QCOMPARE(view.status(), u"다운로드 중…"_s);
    QTRY_VERIFY(view.status()->startsWith(u"업데이트 설치를 시작합니다."_s));
    QCOMPARE(m_server->requests().size(), 1);
}

void TestForceUpdateView::refusesEscapeAndClose()
{
    QWidget window;
    window.show();
    ForceUpdateView view(info(), m_service.get(), &window);
    view.setQuitHook([] {});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QTest::keyClick(&view, Qt::Key_Escape);
    QVERIFY(!view.close());
    QVERIFY(view.isVisible());
    QCOMPARE(view.windowModality(), Qt::WindowModal);
}

void TestForceUpdateView::closesWhenTheApplicationQuits()
{
    // Stands in for the event loop's own handling, so the test goes on.
    struct SwallowQuit : QObject
    {
        bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Quit; }
    } swallow;
    qApp->installEventFilter(&swallow);
    QWidget window;
    window.show();
    ForceUpdateView view(info(), m_service.get(), &window);
    view.setQuitHook([] {});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    QVERIFY(view.close());
    qApp->removeEventFilter(&swallow);
}

void TestForceUpdateView::notesAreShownAsGiven_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QString() << u"이번 업데이트의 변경 내용 정보가 없어요."_s;
    QTest::newRow("blank is kept") << u" \n "_s << u" \n "_s;
    QTest::newRow("markup is text") << u"<b>굵게</b> &amp;"_s << u"<b>굵게</b> &amp;"_s;
}

void TestForceUpdateView::notesAreShownAsGiven()
{
    QFETCH(QString, notes);
    QFETCH(QString, shown);
    ForceUpdateView view(info(notes), m_service.get());
    auto* label = view.findChild<TavikLabel*>(u"releaseNotes"_s);
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

QTEST_MAIN(TestForceUpdateView)
#include "test_force_update_view.moc"
