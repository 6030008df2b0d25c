// The settings screen's account and about tabs on a real store file with a
// live central state and the test backend; nothing here touches the Secret
// Service (tests/desktop does).
#include "SettingsScreenFixture.h"

#include "support/PlatformTexts.h"
#include "support/UpdatePutBack.h"

#include "TavikApp/Utils/LocaleFormat.h"

#include <QProcess>

using namespace SettingsScreens;

Q_DECLARE_METATYPE(TlsUpdateServer::Answer)

class TestSettingsAccountTabs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startSettingsSuite(); }
    void init() { startSettingsTest(); }

    void displayName_data();
    void displayName();
    void nicknameLoad_data();
    void nicknameLoad();
    void nicknameSave();
    void withdrawalFailureClearsNothing();
    void withdrawalRunsOnce();
    void signOutWithoutSecretService();
    void about();
    void dataLocation_data();
    void dataLocation();
    void failedUpdateCheckSaysSo_data();
    void failedUpdateCheckSaysSo();
    void offerOfAVersionThatFailedToStart();
};

namespace {

// Set in the copy of this program that runs without a Secret Service.
const QByteArray noSecretServiceFlag = "TAVIK_TEST_WITHOUT_SECRET_SERVICE";

} // namespace

void TestSettingsAccountTabs::displayName_data()
{
    QTest::addColumn<QString>("loginMode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("nickname");        // the account tab's field afterwards
    QTest::addColumn<QVariant>("storedNickname"); // "communityNickname"
    QTest::addColumn<QVariant>("storedProfile");  // "communityProfileId"
    QTest::addColumn<QVariant>("storedName");     // "communityDisplayName"
    QTest::newRow("local") << u"local"_s << u" 김하나 "_s << u" 김하나 "_s << QVariant(u"김하나"_s) << QVariant()
                           << QVariant(u"김하나"_s);
    QTest::newRow("local, blanks only") << u""_s << u"   "_s << u"   "_s << QVariant() << QVariant() << QVariant();
    QTest::newRow("google") << u"google"_s << u"김하나"_s << u"서버닉"_s << QVariant(u"서버닉"_s) << QVariant(profileId)
                            << QVariant(u"김하나"_s);
}

void TestSettingsAccountTabs::displayName()
{
    QFETCH(QString, loginMode);
    QFETCH(QString, typed);
    QFETCH(QString, nickname);
    QFETCH(QVariant, storedNickname);
    QFETCH(QVariant, storedProfile);
    QFETCH(QVariant, storedName);
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, loginMode);
    CommunityIdentity::setProfile(QUuid::fromString(profileId), u"서버닉"_s, std::nullopt);
    auto view = f.view();
    view->state().setNickname(u"서버닉"_s);
    keyIn(view->generalTab()->displayNameField(), typed);
    QCOMPARE(f.stored()->userDisplayName(), typed);
    QCOMPARE(view->accountTab()->nicknameField()->text(), nickname);
    const auto asVariant = [](const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); };
    QCOMPARE(asVariant(UserDefaults::string(u"communityNickname"_s)), storedNickname);
    QCOMPARE(asVariant(UserDefaults::string(u"communityProfileId"_s)), storedProfile);
    QCOMPARE(asVariant(UserDefaults::string(CommunityIdentity::displayNameKey)), storedName);
}

void TestSettingsAccountTabs::nicknameLoad_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("profile");
    QTest::newRow("profile") << 200 << u"서버닉"_s << profileId;
    // A failed load falls back to the display name and keeps the stored id.
    QTest::newRow("failed") << 500 << u"표시이름"_s << u"6F9619FF-8B86-D011-B42D-00C04FC96401"_s;
}

void TestSettingsAccountTabs::nicknameLoad()
{
    QFETCH(int, status);
    QFETCH(QString, field);
    QFETCH(QString, profile);
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    CommunityIdentity::setProfile(QUuid::fromString(u"6F9619FF-8B86-D011-B42D-00C04FC96401"_s), std::nullopt,
                                  std::nullopt);
    f.backend.enqueue(
        "GET", u"/api/profile"_s,
        {.status = status,
         .body = json({{u"id"_s, profileId}, {u"email"_s, u"me@example.com"_s}, {u"nickname"_s, u"서버닉"_s}}),
         .delayMs = 100});
    auto view = f.view();
    view->state().edit([](SettingsModel& s) { s.setUserDisplayName(u"표시이름"_s); });
    view->state().loadNickname();
    QVERIFY(!view->accountTab()->nicknameField()->isEnabled());
    QTRY_VERIFY(!view->state().nicknameLoading());
    QVERIFY(view->accountTab()->nicknameField()->isEnabled());
    QCOMPARE(view->accountTab()->nicknameField()->text(), field);
    QCOMPARE(UserDefaults::string(u"communityProfileId"_s), profile);
    QVERIFY(!view->state().nicknameMessage());
}

void TestSettingsAccountTabs::nicknameSave()
{
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    f.backend.enqueue(
        "PUT", u"/api/profile"_s,
        {.body = json({{u"id"_s, profileId}, {u"email"_s, u"me@example.com"_s}, {u"nickname"_s, u"<b>abc</b>"_s}})});
    auto view = f.view();
    AccountSettingsTab* tab = view->accountTab();
    QLineEdit* field = tab->nicknameField();
    keyIn(field, u"   "_s);
    QVERIFY(!tab->nicknameSaveButton()->isEnabled());
    field->clear();
    keyIn(field, u"  abc "_s);
    QVERIFY(tab->nicknameSaveButton()->isEnabled());
    tab->nicknameSaveButton()->click();
    QCOMPARE(tab->nicknameSaveButton()->text(), u"저장 중…"_s);
    QTRY_VERIFY(!view->state().nicknameSaving());
    const QList<TestBackend::Request> puts = f.backend.requests(u"/api/profile"_s);
    QCOMPARE(puts.size(), 1);
    QCOMPARE(puts.first().body, QByteArray(R"({"nickname":"abc"})"));
    // The answer's nickname, shown as plain text.
    QCOMPARE(field->text(), u"<b>abc</b>"_s);
    QCOMPARE(tab->nicknameMessage()->text(), u"닉네임을 저장했습니다."_s);
    QCOMPARE(tab->nicknameMessage()->textFormat(), Qt::PlainText);
    QVERIFY(tab->nicknameMessage()->color() == Theme::success);
    QCOMPARE(UserDefaults::string(u"communityProfileId"_s), profileId);
}

void TestSettingsAccountTabs::withdrawalFailureClearsNothing()
{
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    UserDefaults::setBoolean(u"hasCompletedLogin"_s, true);
    CommunityIdentity::setProfile(QUuid::fromString(profileId), u"닉"_s, u"me@example.com"_s);
    f.backend.enqueue("DELETE", u"/api/auth/withdraw/"_s + profileId, {.status = 500});
    auto view = f.view();
    view->accountTab()->withdrawButton()->click();
    QTRY_VERIFY(!view->state().withdrawing());
    const QList<TestBackend::Request> requests = f.backend.requests(u"/api/auth/withdraw/"_s + profileId);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("DELETE"));
    QCOMPARE(view->accountTab()->accountMessage()->text(),
             u"계정 연결 해제에 실패했습니다: API request failed with HTTP 500."_s);
    QCOMPARE(UserDefaults::string(u"loginMode"_s), u"google"_s);
    QCOMPARE(UserDefaults::boolean(u"hasCompletedLogin"_s), true);
    QCOMPARE(UserDefaults::string(u"communityProfileId"_s), profileId);
    QCOMPARE(UserDefaults::string(u"loggedInEmail"_s), u"me@example.com"_s);
}

void TestSettingsAccountTabs::withdrawalRunsOnce()
{
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    CommunityIdentity::setProfile(QUuid::fromString(profileId), std::nullopt, std::nullopt);
    f.backend.enqueue("DELETE", u"/api/auth/withdraw/"_s + profileId, {.status = 500, .delayMs = 200});
    auto view = f.view();
    view->accountTab()->withdrawButton()->click();
    view->accountTab()->withdrawButton()->click();
    QTRY_VERIFY(!view->state().withdrawing());
    QVERIFY(Settle::network(f.network));
    QCOMPARE(f.backend.requests(u"/api/auth/withdraw/"_s + profileId).size(), 1);
}

void TestSettingsAccountTabs::signOutWithoutSecretService()
{
    if (!qEnvironmentVariableIsSet(noSecretServiceFlag.constData())) {
        // A process keeps the first session bus it meets: the case runs in a
        // copy of this program whose bus does not exist.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(noSecretServiceFlag), u"1"_s);
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"unix:path=/nonexistent/bus"_s);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {u"signOutWithoutSecretService"_s});
        QVERIFY(child.waitForFinished(120'000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        return;
    }
    Fixture f;
    UserDefaults::setString(u"loginMode"_s, u"google"_s);
    UserDefaults::setBoolean(u"hasCompletedLogin"_s, true);
    auto view = f.view(); // the process's session and Workspace service
    view->accountTab()->logoutButton()->click();
    // The flags go at once; both deletions fail, and the screen says so.
    QCOMPARE(UserDefaults::string(u"loginMode"_s), u""_s);
    QCOMPARE(UserDefaults::boolean(u"hasCompletedLogin"_s), false);
    QTRY_VERIFY(!view->state().signingOut());
    QCOMPARE(view->accountTab()->accountMessage()->text(), SettingsScreenState::logoutIncompleteText);
}

void TestSettingsAccountTabs::about()
{
    Fixture f;
    FakeScheduler scheduler(&f.clock);
    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const auto restoreTmp = qScopeGuard([] { qunsetenv("TMPDIR"); });
    TlsUpdateServer& server = *f.updateServer;
    auto view = f.view();
    AboutSettingsTab* tab = view->aboutTab();
    // Every tab says what this desktop has.
    QCOMPARE(PlatformTexts::foreignTexts(view.get()), QStringList());

    // Before the first check.
    QCOMPARE(tab->statusLine()->text(), u"업데이트를 확인하지 않았습니다."_s);
    QVERIFY(tab->checkButton()->isEnabled());
    QVERIFY(!tab->availableRows()->isVisibleTo(tab));
    QVERIFY(!tab->autoUpdateSwitch()->isEnabled());
    QVERIFY(tab->autoUpdateSwitch()->isChecked());

    // Nothing newer.
    server.setAnswer(u"/version-linux.json"_s,
                     {.body = json({{u"version"_s, u"1.0.0"_s}, {u"url"_s, server.url(u"/a.zip"_s).toString()}})});
    tab->checkButton()->click();
    QCOMPARE(tab->checkButton()->text(), u"확인 중…"_s);
    QTRY_VERIFY(view->state().updater().lastCheckedAt().has_value());
    QTRY_VERIFY(tab->statusLine()->text().startsWith(u"마지막 확인: "_s));
    QVERIFY(tab->statusLine()->text().endsWith(u" · 현재 최신 버전입니다."_s));
    QVERIFY(!tab->availableRows()->isVisibleTo(tab));

    // A bad digest: the rows stay, the install button offers another try, nothing quits.
    const qint64 size = 300'000;
    server.setAnswer(u"/pkg.zip"_s, {.generatedBytes = size});
    const auto manifest = [&](const QByteArray& digest) {
        return json({{u"version"_s, u"2.0.0"_s},
                     {u"url"_s, server.url(u"/pkg.zip"_s).toString()},
                     {u"notes"_s, u"<b>고침</b>"_s},
                     {u"sha256"_s, QString::fromLatin1(digest)}});
    };
    server.setAnswer(u"/version-linux.json"_s, {.body = manifest(QByteArray(64, 'a'))});
    tab->checkButton()->click();
    QTRY_VERIFY(tab->availableRows()->isVisibleTo(tab));
    QTRY_COMPARE(tab->statusLine()->text(), u"무결성 검증에 실패하여 설치를 중단했습니다."_s);
    QCOMPARE(tab->installButton()->text(), u"지금 설치"_s);
    QVERIFY(tab->installButton()->isEnabled());
    QCOMPARE(tab->releaseNotes()->text(), u"<b>고침</b>"_s);
    QCOMPARE(tab->releaseNotes()->textFormat(), Qt::PlainText);
    QCOMPARE(tab->availableVersion()->text(), u"새 버전 v2.0.0"_s);
    QVERIFY(tab->availableBadge()->isVisibleTo(tab));
    QCOMPARE(scheduler.count(u"SettingsView.quitAfterInstall"_s), 0);

    // A good one installs within the same action and quits 0.8 s later;
    // while it downloads, both buttons are off.
    server.setAnswer(u"/pkg.zip"_s, {.generatedBytes = size, .stallAt = 100'000});
    server.setAnswer(u"/version-linux.json"_s, {.body = manifest(TlsUpdateServer::generatedSha256Hex(size))});
    tab->checkButton()->click();
    QTRY_VERIFY(server.stalled());
    QTRY_VERIFY(tab->installButton()->text().startsWith(u"설치 중… "_s));
    QVERIFY(tab->installButton()->text().endsWith(u'%'));
    QVERIFY(!tab->installButton()->isEnabled());
    QVERIFY(!tab->checkButton()->isEnabled());
    server.resume();
    QTRY_COMPARE(scheduler.count(u"SettingsView.quitAfterInstall"_s), 1);
    QVERIFY(view->state().updater().statusMessage().has_value());
    for (const FakeScheduler::Entry& job : scheduler.jobs()) {
        if (job.name == u"SettingsView.quitAfterInstall"_s)
            QCOMPARE(job.interval, std::chrono::milliseconds(800));
    }
    QVERIFY(f.quits.isEmpty());
    scheduler.advance(std::chrono::milliseconds(799));
    QVERIFY(f.quits.isEmpty());
    scheduler.advance(std::chrono::milliseconds(1));
    QCOMPARE(f.quits.size(), 1);
}

void TestSettingsAccountTabs::dataLocation_data()
{
    QTest::addColumn<QString>("dataHome"); // null: unset; HOME and ELSEWHERE are replaced
    QTest::addColumn<QString>("shown");
    QTest::newRow("the default") << u"HOME/.local/share"_s << u"~/.local/share/tavik-app"_s;
    QTest::newRow("unset") << QString() << u"~/.local/share/tavik-app"_s;
    QTest::newRow("elsewhere in the home") << u"HOME/data"_s << u"~/data/tavik-app"_s;
    // A folder whose name only begins with the home folder's.
    QTest::newRow("outside the home") << u"ELSEWHERE"_s << u"ELSEWHERE/tavik-app"_s;
}

void TestSettingsAccountTabs::dataLocation()
{
    QFETCH(QString, dataHome);
    QFETCH(QString, shown);
    Fixture f;
    QTemporaryDir elsewhere(f.home.path() + u"-elsewhere-XXXXXX"_s);
    QVERIFY(elsewhere.isValid());
    const auto place = [&](QString text) {
        return text.replace(u"HOME"_s, f.home.path()).replace(u"ELSEWHERE"_s, elsewhere.path());
    };
    if (dataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", QFile::encodeName(place(dataHome)));
    auto view = f.view();
    QCOMPARE(view->aboutTab()->dataLocation()->text(), place(shown));
    QCOMPARE(view->aboutTab()->dataLocation()->textInteractionFlags(), Qt::TextSelectableByMouse);
}

void TestSettingsAccountTabs::failedUpdateCheckSaysSo_data()
{
    QTest::addColumn<bool>("serverGone");
    QTest::addColumn<TlsUpdateServer::Answer>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no server") << true << TlsUpdateServer::Answer{} << u"서버에 연결할 수 없습니다."_s;
    QTest::newRow("HTTP 503") << false << TlsUpdateServer::Answer{.status = 503}
                              << u"업데이트 서버가 오류(HTTP 503)로 답했습니다."_s;
    QTest::newRow("a manifest past its cap")
        << false << TlsUpdateServer::Answer{.generatedBytes = UpdateService::manifestCapBytes + 1}
        << u"업데이트 정보를 읽을 수 없습니다."_s;
}

void TestSettingsAccountTabs::failedUpdateCheckSaysSo()
{
    QFETCH(bool, serverGone);
    QFETCH(TlsUpdateServer::Answer, answer);
    QFETCH(QString, reason);
    Fixture f;
    auto view = f.view();
    AboutSettingsTab* tab = view->aboutTab();
    const QString checkedAt = u"마지막 확인: "_s + LocaleFormat::shortDateTime(moment);
    const QByteArray current =
        json({{u"version"_s, u"1.0.0"_s}, {u"url"_s, f.updateServer->url(u"/a.zip"_s).toString()}});
    f.updateServer->setAnswer(u"/version-linux.json"_s, {.body = current});
    tab->checkButton()->click();
    QTRY_COMPARE(tab->statusLine()->text(), checkedAt + u" · 현재 최신 버전입니다."_s);

    // A check that got no answer says so, and why: not "up to date".
    if (serverGone)
        f.updateServer.reset();
    else
        f.updateServer->setAnswer(u"/version-linux.json"_s, answer);
    tab->checkButton()->click();
    QTRY_COMPARE(tab->statusLine()->text(), checkedAt + u" · 확인하지 못했습니다: "_s + reason);
    if (serverGone)
        return;
    // The next answer clears it.
    f.updateServer->setAnswer(u"/version-linux.json"_s, {.body = current});
    tab->checkButton()->click();
    QTRY_COMPARE(tab->statusLine()->text(), checkedAt + u" · 현재 최신 버전입니다."_s);
}

void TestSettingsAccountTabs::offerOfAVersionThatFailedToStart()
{
    Fixture f;
    FakeScheduler scheduler(&f.clock);
    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const auto restoreTmp = qScopeGuard([] { qunsetenv("TMPDIR"); });
    TlsUpdateServer& server = *f.updateServer;
    const qint64 size = 300'000;
    server.setAnswer(u"/pkg.zip"_s, {.generatedBytes = size});
    const UpdateInfo offered{u"2.0.0"_s,
                             server.url(u"/pkg.zip"_s).toString(),
                             u"pkg.zip"_s,
                             u"고침"_s,
                             QString::fromLatin1(TlsUpdateServer::generatedSha256Hex(size)),
                             false,
                             std::nullopt};
    server.setAnswer(u"/version-linux.json"_s,
                     {.body = json({{u"version"_s, offered.version},
                                    {u"url"_s, offered.downloadURL},
                                    {u"notes"_s, offered.releaseNotes},
                                    {u"sha256"_s, *offered.sha256}})});
    // The installer put the previous version back after this one failed at its start.
    QVERIFY(UpdatePutBack::leaveMark(offered));
    auto view = f.view();
    view->resize(SettingsView::idealScreenSize);
    AboutSettingsTab* tab = view->aboutTab();
    QVERIFY(!tab->startFailedLine()->isVisibleTo(tab));

    // The check shows it, saying it failed, not that it is available, and
    // does not install it by itself.
    tab->checkButton()->click();
    QTRY_VERIFY(tab->availableRows()->isVisibleTo(tab));
    QTRY_VERIFY(!view->state().updater().isChecking());
    QVERIFY(tab->startFailedLine()->isVisibleTo(tab));
    QCOMPARE(tab->startFailedLine()->text(), u"지난번 설치 때 이 버전이 시작되지 않아 이전 버전으로 되돌렸습니다."_s);
    QCOMPARE(tab->startFailedLine()->color(), Theme::danger);
    QCOMPARE(tab->availableVersion()->text(), u"새 버전 v2.0.0"_s);
    QVERIFY(!tab->availableBadge()->isVisibleTo(tab));
    QCOMPARE(tab->statusLine()->text(),
             u"마지막 확인: "_s + LocaleFormat::shortDateTime(*view->state().updater().lastCheckedAt()));
    QVERIFY(tab->installButton()->isEnabled());
    QVERIFY(Settle::posted());
    QVERIFY(server.requests(u"/pkg.zip"_s).isEmpty());
    const QString dir = qEnvironmentVariable("TAVIK_SCREENSHOT_DIR", u"/tmp/tavik-settings-screens"_s);
    QVERIFY(QDir().mkpath(dir));
    view->tabs()->setCurrentWidget(tab);
    view->show();
    tab->ensureWidgetVisible(tab->statusLine());
    QVERIFY(view->grab().save(dir + u"/settings-about-start-failed.png"_s));

    // Asked for, it is installed.
    tab->installButton()->click();
    QTRY_COMPARE(scheduler.count(u"SettingsView.quitAfterInstall"_s), 1);
    QCOMPARE(server.requests(u"/pkg.zip"_s).size(), 1);
}

QTEST_MAIN(TestSettingsAccountTabs)
#include "test_settings_account_tabs.moc"
