// The settings screen in the headless session: shown, with the real
// gnome-keyring behind sign-out, withdrawal and the Workspace accounts
// (loopback stand-ins for the backend and Google), and screenshots of every
// tab to $TAVIK_SCREENSHOT_DIR (default /tmp/tavik-settings-screens).
#include "Screenshots.h"
#include "ai/AiTestSupport.h"
#include "support/FakeBrowser.h"
#include "support/FakeClock.h"
#include "support/FakeIdToken.h"
#include "support/RunTask.h"
#include "support/SecretTool.h"
#include "support/StoreFixtures.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"
#include "support/WorkspacePulls.h"

#include "TavikApp/App/LoginGate.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Services/Ai/AIService.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/SignIn/GoogleIdToken.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceError.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/UI/Components/TavikBadge.h"
#include "TavikApp/UI/Components/TavikLabel.h"
#include "TavikApp/UI/Components/TavikPillButton.h"
#include "TavikApp/UI/Settings/AccountSettingsTab.h"
#include "TavikApp/UI/Settings/PrivacySettingsTab.h"
#include "TavikApp/UI/Settings/SettingsStepper.h"
#include "TavikApp/UI/Settings/SettingsView.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikApp/Utils/UserDefaults.h"
#include "TavikAppCore/Services/WorkDay.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QTabWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace WorkspacePulls;

namespace {

using Service = GoogleWorkspaceSyncService;

const SecretTool workspaceItem(Service::keychainService, Service::keychainAccount);
const SecretTool signInItem(ZadeAuthSession::keychainService, ZadeAuthSession::keychainAccount);
const QString profileId = u"1B4E28BA-2FA1-11D2-883F-0016D3CCA427"_s;

QByteArray accounts(const QStringList& emails, const QString& selected)
{
    QJsonArray list;
    for (const QString& email : emails)
        list.append(QJsonObject{{"accessToken", u"ya29."_s + email.section(u'@', 0, 0)},
                                {"accountEmail", email},
                                {"refreshToken", u"1//refresh"_s},
                                {"expiresAtUtc", 2'000'000'000.0}});
    return json({{"accounts", list}, {"selectedAccountEmail", selected}});
}

QString storedSelection()
{
    return QJsonDocument::fromJson(workspaceItem.lookup()).object().value("selectedAccountEmail"_L1).toString();
}

// A keyring that refuses to change the store: the disconnection fails as
// tokenStoreFailed, reading stays real.
class RefusingDisconnect : public Service
{
public:
    using Service::Service;
    QCoro::Task<void> disconnect(QString) override
    {
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::tokenStoreFailed);
        co_return;
    }
};

} // namespace

class TestSettingsScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void showingWritesNothing();
    void signOutClearsBothItems();
    void withdrawalSendsTheProfileId();
    void oauthClientFile();
    void pickerAndSync();
    void connectAnAccount();
    void selectionRuleOnEveryChange();
    void refusedDisconnectSaysSo();
    void screenshots();

private:
    std::unique_ptr<SettingsView> makeView();
    void signIn();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
    std::unique_ptr<TestBackend> m_google;
    QNetworkAccessManager m_network;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<Service> m_workspace;
    std::unique_ptr<ZadeAuthSession> m_session;
    std::unique_ptr<RecordStore> m_store;
    // The state's AI, which only a test that sets a key reaches.
    std::unique_ptr<TestBackend> m_fakeAI;
    std::unique_ptr<AIService> m_ai;
    std::unique_ptr<AppState> m_state;
};

void TestSettingsScreens::initTestCase()
{
    m_home = std::make_unique<TempHome>();
    m_backend = std::make_unique<TestBackend>();
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
    m_api = std::make_unique<ApiService>(&m_network, m_backend->baseUrl(), ApiService::TokenSource{});
}

void TestSettingsScreens::init()
{
    QVERIFY(workspaceItem.clear());
    QVERIFY(signInItem.clear());
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
    QFile::remove(SupportFolder::filePath(Service::clientIdFileName));
    m_backend->setDefaultAnswer({.body = "{}"});
    m_backend->clearRequests();
    m_google = std::make_unique<TestBackend>();
    m_google->setDefaultAnswer({.status = 404, .body = R"({"error":{"message":"not scripted"}})"});
    m_workspace = std::make_unique<Service>(&m_network, options(*m_google));
    ZadeAuthSession::Options sessionOptions;
    sessionOptions.environment = QProcessEnvironment();
    m_session = std::make_unique<ZadeAuthSession>(sessionOptions);
    QVERIFY(RunTask::run(m_session->restore()).finished);
    const QString path = m_home->dataHome() + u"/"_s + QString::fromLatin1(QTest::currentTestFunction()) + u".store"_s;
    m_store = openStore(path);
    m_fakeAI = std::make_unique<TestBackend>();
    m_ai = std::make_unique<AIService>(m_fakeAI->originUrl());
    m_state = std::make_unique<AppState>(StateServices{.ai = m_ai.get()});
    m_state->attach(*m_store);
    WorkDay::resetConfiguration();
    for (const QString& key :
         {u"loginMode"_s, u"hasCompletedLogin"_s, u"communityProfileId"_s, u"communityNickname"_s, u"loggedInEmail"_s})
        UserDefaults::remove(key);
}

void TestSettingsScreens::cleanup()
{
    if (!Settle::pushes({m_backend.get(), m_google.get()}))
        qWarning("requests still under way");
    m_state.reset();
    m_ai.reset();
    m_fakeAI.reset();
    m_store.reset();
    m_session.reset();
    m_workspace.reset();
    m_google.reset();
}

void TestSettingsScreens::cleanupTestCase()
{
    workspaceItem.clear();
    signInItem.clear();
}

std::unique_ptr<SettingsView> TestSettingsScreens::makeView()
{
    SettingsScreenState::Options options;
    options.api = m_api.get();
    options.workspace = m_workspace.get();
    options.session = m_session.get();
    return std::make_unique<SettingsView>(*m_state, *m_state->recordContext(), options);
}

// Signed in with Google: the session in its item, the flags, a Workspace account.
void TestSettingsScreens::signIn()
{
    GoogleSignInResult result;
    result.idToken = FakeIdToken::make(u"me@example.com"_s, QDateTime::currentDateTimeUtc().addSecs(3600));
    result.refreshToken = u"1//refresh"_s;
    result.email = u"me@example.com"_s;
    result.displayName = u"나"_s;
    result.idTokenExpiresAt = *GoogleIdToken::readClaims(result.idToken).expiresAt;
    QCOMPARE(RunTask::run(m_session->apply(result)).value, true);
    QVERIFY(workspaceItem.store(accounts({u"a@x.com"_s}, u"a@x.com"_s)));
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    UserDefaults::setBoolean(u"hasCompletedLogin"_s, true);
    CommunityIdentity::setProfile(QUuid::fromString(profileId), u"닉"_s, u"me@example.com"_s);
    QVERIFY(!signInItem.lookup().isEmpty());
    QVERIFY(!workspaceItem.lookup().isEmpty());
}

void TestSettingsScreens::showingWritesNothing()
{
    auto first = makeView();
    auto second = makeView();
    QCOMPARE(m_state->recordContext()->fetchCount(SettingsModel::description()), qint64(1));
    int commits = 0;
    connect(m_state->recordContext(), &RecordContext::changed, this, [&commits] { ++commits; });
    for (SettingsView* view : {first.get(), second.get()}) {
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view, TestWait::eventuallyMs));
        for (int i = 0; i < view->tabs()->count(); ++i) {
            view->tabs()->setCurrentIndex(i);
            QVERIFY(Settle::painted(*view));
        }
    }
    QTRY_VERIFY(!first->state().googleWorkspaceStatus().isEmpty());
    // A change after them commits and pushes after anything they started.
    first->privacyTab()->retentionStepper()->stepBy(1);
    QTRY_COMPARE(m_backend->requests(u"/api/settings"_s).size(), 1);
    QVERIFY(Settle::pushes({m_backend.get()}));
    QCOMPARE(commits, 1);
    QCOMPARE(m_backend->requests(u"/api/settings"_s).size(), 1);
    QVERIFY(!UserDefaults::string(u"themeMode"_s));
    // Reopened, the screen starts on its first tab.
    first.reset();
    auto again = makeView();
    QCOMPARE(again->tabs()->currentIndex(), 0);
}

void TestSettingsScreens::signOutClearsBothItems()
{
    signIn();
    LoginGate gate(*m_session);
    QCOMPARE(gate.screen(), LoginGate::Screen::mainContent);
    auto view = makeView();
    view->accountTab()->logoutButton()->click();
    // The gate turns at once, before the keyring has answered.
    QCOMPARE(gate.screen(), LoginGate::Screen::signIn);
    QCOMPARE(UserDefaults::string(u"loginMode"_s), u""_s);
    QCOMPARE(UserDefaults::boolean(u"hasCompletedLogin"_s), false);
    QTRY_COMPARE(view->accountTab()->accountMessage()->text(), u"로그아웃했습니다."_s);
    QCOMPARE(signInItem.lookup(), QByteArray());
    QCOMPARE(workspaceItem.lookup(), QByteArray());
    QCOMPARE(view->accountTab()->accountStatus()->text(), u"계정 정보 없음"_s);
    QTRY_COMPARE(view->accountTab()->connectionBadge()->text(), u"연결 안 됨"_s);
    QVERIFY(!UserDefaults::string(u"communityProfileId"_s));
    QVERIFY(m_backend->requests().isEmpty());
}

void TestSettingsScreens::withdrawalSendsTheProfileId()
{
    signIn();
    m_backend->enqueue("DELETE", u"/api/auth/withdraw/"_s + profileId, {.body = R"({"message":"bye"})"});
    auto view = makeView();
    view->accountTab()->withdrawButton()->click();
    QTRY_VERIFY(!view->state().withdrawing());
    const auto requests = m_backend->requests(u"/api/auth/withdraw/"_s + profileId);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("DELETE"));
    QCOMPARE(view->accountTab()->accountMessage()->text(),
             u"계정 연결을 해제했습니다. 업무 데이터 동기화는 다시 로그인하면 재개됩니다."_s);
    QCOMPARE(signInItem.lookup(), QByteArray());
    QCOMPARE(workspaceItem.lookup(), QByteArray());
    QCOMPARE(UserDefaults::string(u"loginMode"_s), u""_s);
}

void TestSettingsScreens::oauthClientFile()
{
    auto view = makeView();
    SettingsScreenState& state = view->state();
    AccountSettingsTab* tab = view->accountTab();
    const QString file = SupportFolder::filePath(Service::clientIdFileName);

    // An identifier alone: one "CLIENT_ID=" line, 0600; no secret resolves.
    tab->clientIdField()->setText({});
    QTest::keyClicks(tab->clientIdField(), u"  1234-abc.apps.googleusercontent.com "_s);
    tab->clientSecretField()->clear();
    state.setGoogleOAuthClientSecret({});
    tab->clientSaveButton()->click();
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("CLIENT_ID=1234-abc.apps.googleusercontent.com\n"));
    // The user bits of Qt's permissions are the file mode's: 0600.
    QCOMPARE(written.permissions() & 0x0FFF, QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(tab->clientIdField()->text(), u"1234-abc.apps.googleusercontent.com"_s);
    QCOMPARE(tab->clientStatus()->text(), u"Client ID와 Client Secret을 모두 입력해 주세요."_s);

    // Both emptied: the file goes.
    tab->clientIdField()->clear();
    state.setGoogleOAuthClientId({});
    tab->clientSaveButton()->click();
    QVERIFY(!QFile::exists(file));
    if (Service::defaultClientId().isEmpty())
        QCOMPARE(tab->clientStatus()->text(), u"설정이 삭제되었습니다."_s);
}

void TestSettingsScreens::pickerAndSync()
{
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-settings");
    QVERIFY(workspaceItem.store(accounts({u"a@x"_s, u"b@x"_s}, u"b@x"_s)));
    auto view = makeView();
    SettingsScreenState& state = view->state();
    AccountSettingsTab* tab = view->accountTab();
    QSignalSpy refreshed(&state, &SettingsScreenState::workspaceRefreshed);
    state.refreshGoogleWorkspaceState();
    QTRY_COMPARE(refreshed.size(), 1);
    QCOMPARE(tab->accountPicker()->count(), 2);
    QCOMPARE(tab->accountPicker()->currentText(), u"b@x"_s);
    QCOMPARE(tab->connectionBadge()->text(), u"연결됨"_s);
    QCOMPARE(tab->lastSyncText()->text(), u"동기화 기록 없음"_s);

    // Refilled from the store: the selection is not written back.
    const QByteArray before = workspaceItem.lookup();
    state.refreshGoogleWorkspaceState();
    QTRY_COMPARE(refreshed.size(), 2);
    QCOMPARE(workspaceItem.lookup(), before);

    // The user's choice selects the account.
    tab->accountPicker()->activated(0);
    QTRY_COMPARE(QJsonDocument::fromJson(workspaceItem.lookup()).object().value("selectedAccountEmail"_L1).toString(),
                 u"a@x"_s);

    // A sync shows its counts; the buttons stay off until the e-mail scan returns.
    m_google->enqueue("GET", calendarPath,
                      {.body = calendarItems({QJsonObject{{"id", u"E1"_s}, {"summary", u"회의"_s}},
                                              QJsonObject{{"id", u"E2"_s}, {"summary", u"점심"_s}}})});
    m_google->enqueue("GET", gmailListPath, {.body = gmailList({u"M1"_s, u"M2"_s, u"M3"_s})});
    for (const QString& id : {u"M1"_s, u"M2"_s, u"M3"_s})
        m_google->enqueue("GET", gmailDetailPath(id), {.body = json(gmailMessage(id))});
    QTRY_COMPARE(tab->accountPicker()->currentText(), u"a@x"_s);
    // Today's unlinked mail makes the scan after the sync ask the (slow) AI.
    TestBackend& fakeAI = *m_fakeAI;
    fakeAI.setDefaultAnswer({.hang = true}); // until the buttons are checked
    AiTest::setKey("planted-key");
    m_state->recordContext()->insert(
        EmailMessageModel::make(std::nullopt, std::nullopt, u"오늘 메일"_s, u"본문"_s, u"a <a@example.com>"_s, {},
                                QDateTime::currentDateTimeUtc(), EmailDirection::inbound, std::nullopt));
    QVERIFY(m_state->recordContext()->save());
    tab->syncButton()->click();
    QVERIFY(!tab->syncButton()->isEnabled());
    QVERIFY(!tab->connectButton()->isEnabled());
    QCOMPARE(tab->connectButton()->text(), u"처리 중…"_s);
    QTRY_COMPARE(tab->workspaceStatus()->text(), u"a@x 동기화 완료: 메일 3건, 일정 2건"_s);
    // The counts stand while the scan still waits for the AI: the buttons stay off.
    QTRY_COMPARE(fakeAI.inFlight(), 1);
    QVERIFY(!tab->syncButton()->isEnabled());
    QVERIFY(!tab->disconnectButton()->isEnabled());
    QCOMPARE(tab->connectButton()->text(), u"처리 중…"_s);
    const TestBackend::Answer noResults{.body = AiTest::answer(u"{\"results\":[]}"_s)};
    fakeAI.setDefaultAnswer(noResults);
    fakeAI.answerHanging(noResults);
    QTRY_VERIFY(!state.googleWorkspaceBusy());
    AiTest::setKey({});
    QVERIFY(tab->syncButton()->isEnabled());
    QVERIFY(tab->lastSyncText()->text().startsWith(u"마지막 동기화: "_s));
    // Google's words reach the screen as plain text.
    QCOMPARE(tab->workspaceStatus()->textFormat(), Qt::PlainText);
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
}

void TestSettingsScreens::connectAnAccount()
{
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-settings");
    FakeBrowser browser;
    Service::Options withBrowser = options(*m_google);
    withBrowser.openBrowser = [&browser](const QUrl& url) { return browser.open(url); };
    m_workspace = std::make_unique<Service>(&m_network, withBrowser);
    // Google's answers to one consent for `email`.
    const auto consent = [&](const QString& email) {
        m_google->enqueue("POST", u"/token"_s,
                          {.body = json({{"access_token", u"ya29.new"_s},
                                         {"refresh_token", u"1//new"_s},
                                         {"expires_in", 3599},
                                         {"scope", u"openid email"_s},
                                         {"token_type", u"Bearer"_s}})});
        m_google->enqueue("GET", u"/v1/userinfo"_s, {.body = json({{"email", email}, {"name", u"N"_s}})});
    };
    consent(u"new@x"_s);
    auto view = makeView();
    AccountSettingsTab* tab = view->accountTab();
    QVERIFY(!tab->accountPicker()->isVisibleTo(tab));
    tab->connectButton()->click();
    QCOMPARE(tab->workspaceStatus()->text(), u"브라우저에서 Google 권한을 허용해 주세요."_s);
    QCOMPARE(tab->connectButton()->text(), u"처리 중…"_s);
    QTRY_VERIFY(!view->state().googleWorkspaceBusy());
    QCOMPARE(tab->workspaceStatus()->text(), u"Google 계정 연결이 완료되었습니다: new@x"_s);
    QCOMPARE(tab->connectionBadge()->text(), u"연결됨"_s);
    QVERIFY(tab->accountPicker()->isVisibleTo(tab));
    QCOMPARE(tab->accountPicker()->currentText(), u"new@x"_s);
    QVERIFY(tab->syncButton()->isEnabled());

    // A refused exchange: Google's words after the prefix, the list as stored.
    m_google->enqueue("POST", u"/token"_s,
                      {.status = 400, .body = R"({"error":"invalid_grant","error_description":"<b>Bad</b>"})"});
    tab->connectButton()->click();
    QTRY_VERIFY(!view->state().googleWorkspaceBusy());
    QVERIFY(tab->workspaceStatus()->text().startsWith(u"Google 계정 연결 실패: "_s));
    QCOMPARE(tab->accountPicker()->count(), 1);

    // Another account while the picker is shown: the new choice is stored
    // and the state read again, so the line ends with the count.
    consent(u"other@x"_s);
    tab->connectButton()->click();
    QTRY_COMPARE(tab->workspaceStatus()->text(), u"Google 계정 2개가 연결되어 있습니다."_s);
    QCOMPARE(tab->accountPicker()->currentText(), u"other@x"_s);
    QCOMPARE(storedSelection(), u"other@x"_s);
    // The one already chosen, again: the confirmation stays.
    consent(u"other@x"_s);
    tab->connectButton()->click();
    QTRY_VERIFY(!view->state().googleWorkspaceBusy());
    QCOMPARE(tab->workspaceStatus()->text(), u"Google 계정 연결이 완료되었습니다: other@x"_s);
    QCOMPARE(tab->accountPicker()->count(), 2);
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
}

void TestSettingsScreens::selectionRuleOnEveryChange()
{
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-settings");
    QVERIFY(workspaceItem.store(accounts({u"a@x"_s, u"b@x"_s, u"c@x"_s}, u"b@x"_s)));
    auto view = makeView();
    SettingsScreenState& state = view->state();
    AccountSettingsTab* tab = view->accountTab();
    state.refreshGoogleWorkspaceState();
    QTRY_COMPARE(tab->accountPicker()->count(), 3);
    QCOMPARE(tab->accountPicker()->currentText(), u"b@x"_s);
    QCOMPARE(storedSelection(), u"b@x"_s); // coming into view chose nothing

    // Disconnecting the chosen one moves the choice: it is stored and the
    // state read again, whose text ends the status line.
    tab->disconnectButton()->click();
    QTRY_COMPARE(tab->accountPicker()->count(), 2);
    QTRY_COMPARE(storedSelection(), tab->accountPicker()->currentText());
    QVERIFY(storedSelection() != u"b@x"_s);
    QTRY_COMPARE(tab->workspaceStatus()->text(), u"Google 계정 2개가 연결되어 있습니다."_s);

    // The user's choice: stored at once, the state read again.
    const int other = tab->accountPicker()->currentIndex() == 0 ? 1 : 0;
    const QString chosen = tab->accountPicker()->itemText(other);
    tab->accountPicker()->setCurrentIndex(other);
    Q_EMIT tab->accountPicker()->activated(other);
    QTRY_COMPARE(storedSelection(), chosen);
    QCOMPARE(state.selectedGoogleWorkspaceAccountEmail(), chosen);

    // Down to the last account, then none: the picker goes, the confirmation stays.
    tab->disconnectButton()->click();
    QTRY_COMPARE(tab->accountPicker()->count(), 1);
    const QString last = tab->accountPicker()->currentText();
    QTRY_COMPARE(storedSelection(), last);
    tab->disconnectButton()->click();
    QTRY_COMPARE(tab->workspaceStatus()->text(), last + u" 연결을 해제했습니다."_s);
    QVERIFY(!tab->accountPicker()->isVisibleTo(tab));
    QCOMPARE(tab->connectionBadge()->text(), u"연결 안 됨"_s);
    QCOMPARE(workspaceItem.lookup(), QByteArray());
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
}

void TestSettingsScreens::refusedDisconnectSaysSo()
{
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "1234-abc.apps.googleusercontent.com");
    qputenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOCSPX-settings");
    QVERIFY(workspaceItem.store(accounts({u"a@x"_s, u"b@x"_s}, u"a@x"_s)));
    m_workspace = std::make_unique<RefusingDisconnect>(&m_network, options(*m_google));
    auto view = makeView();
    AccountSettingsTab* tab = view->accountTab();
    view->state().refreshGoogleWorkspaceState();
    QTRY_COMPARE(tab->accountPicker()->count(), 2);
    const QByteArray before = workspaceItem.lookup();
    tab->disconnectButton()->click();
    const QString failed = GoogleWorkspaceError(GoogleWorkspaceError::Kind::tokenStoreFailed).description();
    QTRY_COMPARE(tab->workspaceStatus()->text(), u"Google 계정 연결 해제 실패: "_s + failed);
    QCOMPARE(tab->accountPicker()->count(), 2);
    QCOMPARE(workspaceItem.lookup(), before);
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID");
    qunsetenv("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET");
}

void TestSettingsScreens::screenshots()
{
    QDir dir(qEnvironmentVariable("TAVIK_SCREENSHOT_DIR", u"/tmp/tavik-settings-screens"_s));
    QVERIFY(dir.mkpath(u"."_s));
    QVERIFY(workspaceItem.store(accounts({u"a@x"_s}, u"a@x"_s)));
    auto view = makeView();
    view->resize(SettingsView::idealScreenSize);
    view->show();
    const QStringList names{u"general"_s, u"extension"_s, u"speech"_s,  u"tracking"_s,
                            u"privacy"_s, u"report"_s,    u"account"_s, u"about"_s};
    for (int i = 0; i < view->tabs()->count(); ++i) {
        view->tabs()->setCurrentIndex(i);
        QVERIFY(Screenshots::shoot(*view, dir, u"settings-"_s + names.at(i)));
    }
}

QTEST_MAIN(TestSettingsScreens)
#include "test_settings_screens.moc"
