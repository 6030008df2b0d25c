// The sign-in screen, alone and in the main window, with a loopback Google,
// a stand-in browser and the session kept in the headless session's keyring.
#include "support/FakeBrowser.h"
#include "support/FakeIdToken.h"
#include "support/FakeScheduler.h"
#include "support/RunTask.h"
#include "support/SecretItems.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "ui/WindowCalls.h"

#include "TavikApp/App/LoginGate.h"
#include "TavikApp/App/MainWindow.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/SignIn/GoogleSignInService.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/MainWindow/ContentView.h"
#include "TavikApp/Utils/AppNotifications.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/LoginView.h"
#include "TavikAppCore/Version.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString keyringService = u"com.tavik-app.test-login-view"_s;

QCoro::Task<void> finished()
{
    co_return;
}

QByteArray tokenAnswer(const QString& email)
{
    const QDateTime expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QString idToken = FakeIdToken::make(email, expiry, u"김타비"_s);
    return QJsonDocument(QJsonObject{{"id_token", idToken}, {"refresh_token", u"1//refresh"_s}})
        .toJson(QJsonDocument::Compact);
}

QAbstractButton* signInButton(QWidget* view)
{
    return view->findChild<TavikPillButton*>();
}

} // namespace

class TestLoginView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void cleanupTestCase();
    void layoutTexts();
    void withoutClientIdentifierNothingStarts();
    void onePressOneSignInAndTheTimeOutText();
    void unusableSessionKeepsTheScreen();
    void screenGoneDuringItsCallback();
    void signInReplacesTheScreen();
    void mainContentStartsAgainAfterSignOut();

private:
    std::unique_ptr<GoogleSignInService> makeService();
    std::unique_ptr<ZadeAuthSession> makeSession();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_google;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<FakeBrowser> m_browser;
    QNetworkAccessManager m_network;
};

void TestLoginView::init()
{
    m_home = std::make_unique<TempHome>();
    m_google = std::make_unique<TestBackend>();
    m_backend = std::make_unique<TestBackend>();
    m_backend->setRefusing(true);
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    m_browser = std::make_unique<FakeBrowser>();
    // No client files in the system folders either.
    qputenv("XDG_DATA_DIRS", m_home->path().toUtf8());
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-secret");
    SecretItems::clear(keyringService, ZadeAuthSession::keychainAccount);
}

void TestLoginView::cleanup()
{
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
    m_browser.reset();
    m_google.reset();
    m_home.reset();
}

void TestLoginView::cleanupTestCase()
{
    SecretItems::clear(keyringService, ZadeAuthSession::keychainAccount);
}

std::unique_ptr<GoogleSignInService> TestLoginView::makeService()
{
    GoogleSignInService::Options options;
    options.authorizationEndpoint = m_google->originUrl().resolved(QUrl(u"/o/oauth2/v2/auth"_s));
    options.tokenEndpoint = m_google->originUrl().resolved(QUrl(u"/token"_s));
    options.openBrowser = [this](const QUrl& url) { return m_browser->open(url); };
    return std::make_unique<GoogleSignInService>(&m_network, options);
}

std::unique_ptr<ZadeAuthSession> TestLoginView::makeSession()
{
    ZadeAuthSession::Options options;
    options.service = keyringService;
    options.environment = QProcessEnvironment();
    auto session = std::make_unique<ZadeAuthSession>(options);
    RunTask::run(session->restore());
    return session;
}

void TestLoginView::layoutTexts()
{
    auto service = makeService();
    auto session = makeSession();
    LoginView view([](GoogleSignInResult) -> QCoro::Task<void> { co_return; }, service.get(), session.get());
    view.resize(1280, 800);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, TestWait::eventuallyMs));
    QCOMPARE(view.versionText(), u"v"_s + TavikAppCore::version());
    QCOMPARE(view.buttonText(), u"Google로 로그인"_s);
    QStringList texts;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->isVisible())
            texts.append(label->text());
    }
    for (const QString& text : {u"느긋한 업무 비서"_s, u"모르반 앱"_s, u"천천히, 놓치지 않게"_s,
                                u"Chrome 활동, 회의, 채팅에서 생기는 일을 조용히 모아 업무 흐름을 정리합니다."_s,
                                u"졸린 타비크가 오늘의 일을 천천히 챙겨둘게요."_s})
        QVERIFY2(texts.contains(text), qPrintable(text));
    // The description wraps inside the text column instead of being cut.
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text().startsWith(u"Chrome 활동"_s)) {
            QVERIFY(label->wordWrap());
            QVERIFY(label->width() <= int(LoginView::textColumnWidth));
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
        }
    }
}

void TestLoginView::withoutClientIdentifierNothingStarts()
{
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    if (!GoogleSignInService::defaultClientId().isEmpty())
        QSKIP("this build carries a built-in client identifier");
    auto service = makeService();
    auto session = makeSession();
    int callbacks = 0;
    LoginView view(
        [&callbacks](GoogleSignInResult) -> QCoro::Task<void> {
            ++callbacks;
            return finished();
        },
        service.get(), session.get());
    view.show();
    QTest::mouseClick(signInButton(&view), Qt::LeftButton);
    QCOMPARE(view.errorMessage(), u"Google OAuth Client ID가 설정되지 않았습니다."_s);
    QVERIFY(!view.isSigningIn());
    QCOMPARE(view.buttonText(), u"Google로 로그인"_s);
    QVERIFY(signInButton(&view)->isEnabled());
    // Refused before anything started: nothing can still come.
    QVERIFY(m_browser->opened.isEmpty());
    QCOMPARE(m_google->requestCount(), 0);
    QCOMPARE(callbacks, 0);
}

void TestLoginView::onePressOneSignInAndTheTimeOutText()
{
    m_browser->comesBack = false; // the user never finishes in the browser
    auto service = makeService();
    auto session = makeSession();
    FakeScheduler scheduler;
    LoginView view([](GoogleSignInResult) -> QCoro::Task<void> { co_return; }, service.get(), session.get());
    view.show();
    QAbstractButton* button = signInButton(&view);
    QTest::mouseClick(button, Qt::LeftButton);
    view.startGoogleSignIn(); // a second press, past the disabled button
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(view.isSigningIn());
    QCOMPARE(view.buttonText(), u"Google 로그인 중"_s);
    QVERIFY(!button->isEnabled());
    QTRY_COMPARE(m_browser->opened.size(), 1);
    QCOMPARE(scheduler.count(u"LoopbackOAuthReceiver.timeout"_s), 1);

    QVERIFY(scheduler.fire(u"LoopbackOAuthReceiver.timeout"_s));
    QTRY_VERIFY(!view.isSigningIn());
    QCOMPARE(view.errorMessage(), u"Google OAuth 대기 시간이 초과되었습니다."_s);
    QCOMPARE(m_browser->opened.size(), 1);
    QVERIFY(button->isEnabled());
    QCOMPARE(view.buttonText(), u"Google로 로그인"_s);
    // Google's own words are shown as they are, never as markup.
    const auto* error = view.findChild<QLabel*>(u"errorMessage"_s);
    QVERIFY(error && error->isVisible());
    QCOMPARE(error->textFormat(), Qt::PlainText);

    // A new attempt clears the old message at once.
    view.startGoogleSignIn();
    QCOMPARE(view.errorMessage(), std::nullopt);
    QVERIFY(!error->isVisible());
    QTRY_COMPARE(m_browser->opened.size(), 2);
    QVERIFY(scheduler.fire(u"LoopbackOAuthReceiver.timeout"_s));
    QTRY_VERIFY(!view.isSigningIn());
}

void TestLoginView::unusableSessionKeepsTheScreen()
{
    m_google->enqueue("POST", u"/token"_s, {.body = tokenAnswer(u"user@example.com"_s)});
    auto service = makeService();
    auto session = makeSession();
    QList<GoogleSignInResult> handed;
    // A completion that stores nothing: the session stays empty.
    LoginView view(
        [&handed](GoogleSignInResult result) -> QCoro::Task<void> {
            handed.append(result);
            return finished();
        },
        service.get(), session.get());
    view.show();
    QTest::mouseClick(signInButton(&view), Qt::LeftButton);
    QTRY_VERIFY(!view.isSigningIn());
    QCOMPARE(handed.size(), 1);
    QCOMPARE(handed.first().email, u"user@example.com"_s);
    QCOMPARE(view.errorMessage(), LoginView::sessionNotUsableMessage);
    QVERIFY(signInButton(&view)->isEnabled());
}

void TestLoginView::screenGoneDuringItsCallback()
{
    m_google->enqueue("POST", u"/token"_s, {.body = tokenAnswer(u"user@example.com"_s)});
    auto service = makeService();
    auto session = makeSession();
    QPointer<LoginView> view;
    bool called = false;
    // The callback takes the screen away at once, and the session stays
    // empty: the screen must not write its message into a deleted widget.
    view = new LoginView(
        [&view, &called](GoogleSignInResult) -> QCoro::Task<void> {
            called = true;
            delete view.data();
            return finished();
        },
        service.get(), session.get());
    view->show();
    QTest::mouseClick(signInButton(view), Qt::LeftButton);
    QTRY_VERIFY(called);
    // The screen's task went on from the callback in the same step.
    QVERIFY(!view);
}

void TestLoginView::signInReplacesTheScreen()
{
    m_google->enqueue("POST", u"/token"_s, {.body = tokenAnswer(u"user@example.com"_s)});
    auto service = makeService();
    auto session = makeSession();
    LoginGate gate(*session);
    MainWindow window(gate, service.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::eventuallyMs));
    QCOMPARE(window.shownScreen(), LoginGate::Screen::signIn);
    QPointer<LoginView> login = qobject_cast<LoginView*>(window.gatedContent());
    QVERIFY(login);

    // The completion rebuilds the window while the screen's own task runs on.
    QTest::mouseClick(signInButton(login), Qt::LeftButton);
    QTRY_COMPARE(window.shownScreen(), LoginGate::Screen::mainContent);
    QTRY_VERIFY(!login); // deleted once its task, and the window's completion in it, let go
    QCOMPARE(window.gatedContent()->objectName(), u"MainContentPlaceholder"_s);
    QVERIFY(session->isAuthenticated());
    QVERIFY(!session->saveFailed());
    QVERIFY(!SecretItems::lookup(keyringService, ZadeAuthSession::keychainAccount).isEmpty());
    QVERIFY(!window.findChild<QMessageBox*>());
}

void TestLoginView::mainContentStartsAgainAfterSignOut()
{
    m_google->enqueue("POST", u"/token"_s, {.body = tokenAnswer(u"user@example.com"_s)});
    auto service = makeService();
    auto session = makeSession();
    auto store = openStore();
    RecordContext context(*store);
    AppState state;
    LoginGate gate(*session);
    MainWindow window(gate, service.get());
    window.setMainContentFactory([&]() -> QWidget* {
        return new ContentView(state, context, ContentView::Environment{nullptr, windowcalls::quiet()});
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, TestWait::eventuallyMs));
    QTest::mouseClick(signInButton(qobject_cast<LoginView*>(window.gatedContent())), Qt::LeftButton);
    QTRY_COMPARE(window.shownScreen(), LoginGate::Screen::mainContent);
    QPointer<ContentView> first = qobject_cast<ContentView*>(window.gatedContent());
    QVERIFY(first);
    first->select(ContentView::SidebarItem::manual, ContentView::Writer::sidebar);
    AppNotifications::post(AppNotifications::Name::openGlobalSearch);

    UserDefaults::setBoolean(LoginGate::hasCompletedLoginKey, false); // signed out
    QTRY_COMPARE(window.shownScreen(), LoginGate::Screen::signIn);
    UserDefaults::setBoolean(LoginGate::hasCompletedLoginKey, true); // and in again
    QTRY_COMPARE(window.shownScreen(), LoginGate::Screen::mainContent);
    auto* again = qobject_cast<ContentView*>(window.gatedContent());
    QVERIFY(again);
    QTRY_VERIFY(!first);
    QCOMPARE(again->selection(), ContentView::SidebarItem::today);
    QVERIFY(!again->showGlobalSearch());
}

QTEST_MAIN(TestLoginView)
#include "test_login_view.moc"
