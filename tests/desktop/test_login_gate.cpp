// The login gate over the stored login flags and a sign-in session restored
// from the headless session's keyring, which may not be the keyring that
// holds the sign-in the flags tell of.
#include "support/FakeIdToken.h"
#include "support/RunTask.h"
#include "support/SecretItems.h"
#include "support/TempHome.h"
#include "support/TestBackend.h"

#include "TavikApp/App/LoginGate.h"
#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/SignIn/GoogleStoredAuthSession.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString service = u"com.tavik-app.test-login-gate"_s;
const QString account = ZadeAuthSession::keychainAccount;
const QString markAccount = ZadeAuthSession::keyringMarkAccount;
using Screen = LoginGate::Screen;

enum class Stored { nothing, valid, expiredWithRefresh, expiredWithoutRefresh };

QDateTime inSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + seconds, Qt::UTC);
}

void storeSession(Stored stored)
{
    SecretItems::clear(service, account);
    if (stored == Stored::nothing)
        return;
    const bool expired = stored != Stored::valid;
    const QDateTime expiry = inSeconds(expired ? -600 : 3600);
    GoogleStoredAuthSession record;
    record.idToken = FakeIdToken::make(u"user@example.com"_s, expiry);
    if (stored != Stored::expiredWithoutRefresh)
        record.refreshToken = u"1//refresh"_s;
    record.email = u"user@example.com"_s;
    record.idTokenExpiresAt = expiry;
    QVERIFY(SecretItems::store(service, account, record.toJson()));
}

// Stored values of one row: absent, or the text given.
void setStored(const QString& key, const std::optional<QString>& value)
{
    if (value)
        UserDefaults::setString(key, *value);
    else
        UserDefaults::remove(key);
}

GoogleSignInResult signInResult(const QDateTime& expiry, const std::optional<QString>& name,
                                const std::optional<QString>& refreshToken = u"1//new-refresh"_s)
{
    GoogleSignInResult result;
    result.idToken = FakeIdToken::make(u"new@example.com"_s, expiry);
    result.refreshToken = refreshToken;
    result.email = u"new@example.com"_s;
    result.displayName = name;
    result.idTokenExpiresAt = expiry;
    return result;
}

} // namespace

class TestLoginGate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void answerTable_data();
    void answerTable();
    void waitsForTheSession();
    void reconciliation_data();
    void reconciliation();
    void signInOfAnotherKeyring_data();
    void signInOfAnotherKeyring();
    void signInRecordsItsKeyring();
    void completion_data();
    void completion();
    void refusedSignInChangesNothing();
    void storedValueChangesAreTold();

private:
    std::unique_ptr<ZadeAuthSession> restoredSession();

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<TestBackend> m_backend;
};

void TestLoginGate::initTestCase()
{
    m_backend = std::make_unique<TestBackend>();
    m_backend->setRefusing(true); // log records stay queued, where the tests read them
    qputenv("TAVIK_APP_API_BASE_URL", m_backend->baseUrl().toEncoded());
}

void TestLoginGate::init()
{
    SecretItems::clear(service, markAccount);
    m_home = std::make_unique<TempHome>();
    AppLogService::Testing::clear();
}

void TestLoginGate::cleanup()
{
    m_home.reset();
}

void TestLoginGate::cleanupTestCase()
{
    SecretItems::clear(service, account);
    SecretItems::clear(service, markAccount);
}

std::unique_ptr<ZadeAuthSession> TestLoginGate::restoredSession()
{
    ZadeAuthSession::Options options;
    options.service = service;
    options.environment = QProcessEnvironment();
    auto session = std::make_unique<ZadeAuthSession>(options);
    if (!RunTask::run(session->restore()).finished)
        qWarning("the session was not restored");
    return session;
}

void TestLoginGate::answerTable_data()
{
    QTest::addColumn<std::optional<QString>>("completed");
    QTest::addColumn<std::optional<QString>>("mode");
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<Screen>("screen");

    const std::optional<QString> none;
    const std::optional<QString> yes = u"true"_s, no = u"false"_s;
    const std::optional<QString> google = u"google"_s, local = u"local"_s, empty = QString();
    QTest::newRow("first start") << none << none << Stored::nothing << Screen::signIn;
    QTest::newRow("signed in") << yes << google << Stored::valid << Screen::mainContent;
    QTest::newRow("expired, with refresh token") << yes << google << Stored::expiredWithRefresh << Screen::mainContent;
    QTest::newRow("expired, no refresh token") << yes << google << Stored::expiredWithoutRefresh << Screen::signIn;
    QTest::newRow("keyring item gone") << yes << google << Stored::nothing << Screen::signIn;
    QTest::newRow("flag false") << no << google << Stored::valid << Screen::signIn;
    QTest::newRow("flag missing") << none << google << Stored::valid << Screen::signIn;
    QTest::newRow("local mode") << yes << local << Stored::valid << Screen::signIn;
    QTest::newRow("empty mode") << yes << empty << Stored::valid << Screen::signIn;
    QTest::newRow("mode in other case") << yes << std::optional<QString>(u"Google"_s) << Stored::valid
                                        << Screen::signIn;
    QTest::newRow("flag written as a number") << std::optional<QString>(u"1"_s) << google << Stored::valid << Screen::mainContent;
}

void TestLoginGate::answerTable()
{
    QFETCH(std::optional<QString>, completed);
    QFETCH(std::optional<QString>, mode);
    QFETCH(Stored, stored);
    QFETCH(Screen, screen);
    storeSession(stored);
    setStored(LoginGate::hasCompletedLoginKey, completed);
    setStored(LoginGate::loginModeKey, mode);
    const auto session = restoredSession();
    LoginGate gate(*session);
    QCOMPARE(gate.screen(), screen);
}

void TestLoginGate::waitsForTheSession()
{
    storeSession(Stored::valid);
    UserDefaults::setBoolean(LoginGate::hasCompletedLoginKey, true);
    UserDefaults::setString(LoginGate::loginModeKey, u"google"_s);
    ZadeAuthSession::Options options;
    options.service = service;
    options.environment = QProcessEnvironment();
    ZadeAuthSession session(options);
    LoginGate gate(session);
    QSignalSpy changed(&gate, &LoginGate::inputsChanged);
    // The reconciliation must not read an empty session that is still loading.
    QCOMPARE(gate.screen(), Screen::pending);
    gate.reconcileStaleLoginFlags();
    QCOMPARE(UserDefaults::boolean(LoginGate::hasCompletedLoginKey), true);
    QVERIFY(changed.wait(TestWait::eventuallyMs));
    QCOMPARE(gate.screen(), Screen::mainContent);

    // Flags that do not agree need no session: the sign-in screen at once.
    UserDefaults::setString(LoginGate::loginModeKey, u"local"_s);
    ZadeAuthSession loading(options);
    QCOMPARE(LoginGate(loading).screen(), Screen::signIn);
    RunTask::run(loading.restore());
}

void TestLoginGate::reconciliation_data()
{
    QTest::addColumn<std::optional<QString>>("completed");
    QTest::addColumn<std::optional<QString>>("mode");
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<std::optional<QString>>("completedAfter");
    QTest::addColumn<std::optional<QString>>("modeAfter");
    QTest::addColumn<bool>("identityReset");
    QTest::addColumn<bool>("epochRenewed");

    const std::optional<QString> none;
    const std::optional<QString> yes = u"true"_s, no = u"false"_s;
    const std::optional<QString> google = u"google"_s, local = u"local"_s, empty = QString();
    QTest::newRow("first start") << none << none << Stored::nothing << none << none << false << false;
    QTest::newRow("agreeing") << yes << google << Stored::valid << yes << google << false << false;
    QTest::newRow("expired with refresh stays")
        << yes << google << Stored::expiredWithRefresh << yes << google << false << false;
    QTest::newRow("session gone") << yes << google << Stored::nothing << no << local << true << true;
    QTest::newRow("flag missing, session there") << none << google << Stored::valid << yes << google << false << true;
    QTest::newRow("flag false, session there") << no << google << Stored::valid << yes << google << false << true;
    QTest::newRow("local mode, flag true") << yes << local << Stored::valid << no << local << true << true;
    QTest::newRow("google mode, no flag, no session")
        << none << google << Stored::nothing << no << local << true << true;
    QTest::newRow("empty mode, flag true") << yes << empty << Stored::nothing << no << local << true << true;
    QTest::newRow("signed out") << no << local << Stored::nothing << no << local << false << false;
}

void TestLoginGate::reconciliation()
{
    QFETCH(std::optional<QString>, completed);
    QFETCH(std::optional<QString>, mode);
    QFETCH(Stored, stored);
    QFETCH(std::optional<QString>, completedAfter);
    QFETCH(std::optional<QString>, modeAfter);
    QFETCH(bool, identityReset);
    QFETCH(bool, epochRenewed);

    storeSession(stored);
    setStored(LoginGate::hasCompletedLoginKey, completed);
    setStored(LoginGate::loginModeKey, mode);
    UserDefaults::setString(u"loggedInEmail"_s, u"user@example.com"_s);
    UserDefaults::setString(u"communityProfileId"_s, u"6B29FC40-CA47-1067-B31D-00DD010662DA"_s);
    UserDefaults::setString(u"communityNickname"_s, u"타비"_s);
    UserDefaults::setString(CommunityIdentity::displayNameKey, u"사용자"_s);

    const auto session = restoredSession();
    LoginGate gate(*session);
    const QUuid epoch = gate.epoch();
    QSignalSpy renewed(&gate, &LoginGate::epochChanged);
    gate.reconcileStaleLoginFlags();

    QCOMPARE(UserDefaults::string(LoginGate::hasCompletedLoginKey), completedAfter);
    QCOMPARE(UserDefaults::string(LoginGate::loginModeKey), modeAfter);
    QCOMPARE(UserDefaults::string(u"loggedInEmail"_s).has_value(), !identityReset);
    QCOMPARE(UserDefaults::string(u"communityProfileId"_s).has_value(), !identityReset);
    QCOMPARE(UserDefaults::string(u"communityNickname"_s).has_value(), !identityReset);
    QCOMPARE(UserDefaults::string(CommunityIdentity::displayNameKey), u"사용자"_s);
    QCOMPARE(gate.epoch() != epoch, epochRenewed);
    QCOMPARE(renewed.size(), epochRenewed ? 1 : 0);

    // Once the flags agree with the session, running it again changes nothing.
    gate.reconcileStaleLoginFlags();
    QCOMPARE(renewed.size(), epochRenewed ? 1 : 0);
    QCOMPARE(UserDefaults::string(LoginGate::hasCompletedLoginKey), completedAfter);
}

void TestLoginGate::signInOfAnotherKeyring_data()
{
    QTest::addColumn<QString>("thisKeyring"); // its mark; empty: none
    QTest::addColumn<std::optional<QString>>("signedInWith");
    QTest::addColumn<bool>("cleared");

    QTest::newRow("kept in another keyring") << u"mark-a"_s << std::optional<QString>(u"mark-b"_s) << false;
    QTest::newRow("kept in another keyring, this one unmarked")
        << QString() << std::optional<QString>(u"mark-b"_s) << false;
    QTest::newRow("gone from this keyring") << u"mark-a"_s << std::optional<QString>(u"mark-a"_s) << true;
    QTest::newRow("signed in before keyrings had marks") << u"mark-a"_s << std::optional<QString>() << true;
}

// A start whose keyring holds no session (a headless session's throw-away
// keyring) shows the sign-in screen and leaves another keyring's sign-in
// as stored, for the start that can read that one.
void TestLoginGate::signInOfAnotherKeyring()
{
    QFETCH(QString, thisKeyring);
    QFETCH(std::optional<QString>, signedInWith);
    QFETCH(bool, cleared);
    storeSession(Stored::nothing);
    if (!thisKeyring.isEmpty())
        QVERIFY(SecretItems::store(service, markAccount, thisKeyring.toUtf8()));
    UserDefaults::setBoolean(LoginGate::hasCompletedLoginKey, true);
    UserDefaults::setString(LoginGate::loginModeKey, u"google"_s);
    setStored(LoginGate::signInKeyringKey, signedInWith);
    UserDefaults::setString(u"loggedInEmail"_s, u"user@example.com"_s);

    const auto session = restoredSession();
    LoginGate gate(*session);
    const QUuid epoch = gate.epoch();
    QCOMPARE(gate.screen(), Screen::signIn);
    gate.reconcileStaleLoginFlags();

    QCOMPARE(gate.screen(), Screen::signIn);
    QCOMPARE(UserDefaults::boolean(LoginGate::hasCompletedLoginKey), !cleared);
    QCOMPARE(UserDefaults::string(LoginGate::loginModeKey), cleared ? u"local"_s : u"google"_s);
    QCOMPARE(UserDefaults::string(u"loggedInEmail"_s).has_value(), !cleared);
    QCOMPARE(UserDefaults::string(LoginGate::signInKeyringKey), signedInWith);
    QCOMPARE(gate.epoch() != epoch, cleared);
    // Nothing was made in a keyring that holds no session.
    QCOMPARE(QString::fromUtf8(SecretItems::lookup(service, markAccount)), thisKeyring);
}

void TestLoginGate::signInRecordsItsKeyring()
{
    // Signed in before keyrings had marks: the keyring gets one at the start.
    storeSession(Stored::valid);
    UserDefaults::setBoolean(LoginGate::hasCompletedLoginKey, true);
    UserDefaults::setString(LoginGate::loginModeKey, u"google"_s);
    {
        const auto session = restoredSession();
        const QString mark = QString::fromUtf8(SecretItems::lookup(service, markAccount));
        QVERIFY(!mark.isEmpty());
        QCOMPARE(session->keyringMark(), mark);
        LoginGate gate(*session);
        gate.reconcileStaleLoginFlags();
        QCOMPARE(gate.screen(), Screen::mainContent);
        QCOMPARE(UserDefaults::string(LoginGate::signInKeyringKey), mark);
    }

    // Another keyring, empty: the sign-in stays for this one.
    const QByteArray kept = SecretItems::lookup(service, account);
    const QByteArray mark = SecretItems::lookup(service, markAccount);
    SecretItems::clear(service, account);
    SecretItems::clear(service, markAccount);
    {
        const auto session = restoredSession();
        LoginGate gate(*session);
        gate.reconcileStaleLoginFlags();
        QCOMPARE(gate.screen(), Screen::signIn);
        QCOMPARE(UserDefaults::string(LoginGate::hasCompletedLoginKey), u"true"_s);
    }

    // Back in the keyring that holds it: signed in, with nothing to sign in again.
    QVERIFY(SecretItems::store(service, account, kept));
    QVERIFY(SecretItems::store(service, markAccount, mark));
    const auto session = restoredSession();
    LoginGate gate(*session);
    gate.reconcileStaleLoginFlags();
    QCOMPARE(gate.screen(), Screen::mainContent);
}

void TestLoginGate::completion_data()
{
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("named") << std::optional<QString>(u"김타비"_s) << u"김타비"_s;
    QTest::newRow("no name") << std::optional<QString>() << u"모르반 앱 User"_s;
}

void TestLoginGate::completion()
{
    QFETCH(std::optional<QString>, name);
    QFETCH(QString, displayName);
    storeSession(Stored::nothing);
    UserDefaults::setString(u"communityProfileId"_s, u"6B29FC40-CA47-1067-B31D-00DD010662DA"_s);
    const auto session = restoredSession();
    LoginGate gate(*session);
    QCOMPARE(gate.screen(), Screen::signIn);
    const QUuid epoch = gate.epoch();

    QVERIFY(RunTask::run(gate.completeGoogleLogin(signInResult(inSeconds(3600), name))).finished);
    QVERIFY(gate.epoch() != epoch);
    QCOMPARE(gate.screen(), Screen::mainContent);
    QCOMPARE(UserDefaults::string(LoginGate::hasCompletedLoginKey), u"true"_s);
    QCOMPARE(UserDefaults::string(LoginGate::loginModeKey), u"google"_s);
    QCOMPARE(UserDefaults::string(u"loggedInEmail"_s), u"new@example.com"_s);
    QCOMPARE(UserDefaults::string(CommunityIdentity::displayNameKey), displayName);
    QCOMPARE(UserDefaults::string(u"communityProfileId"_s), std::nullopt);
    // Kept in the keyring for the next start, the flags naming that keyring.
    QVERIFY(!SecretItems::lookup(service, account).isEmpty());
    const QString mark = QString::fromUtf8(SecretItems::lookup(service, markAccount));
    QVERIFY(!mark.isEmpty());
    QCOMPARE(UserDefaults::string(LoginGate::signInKeyringKey), mark);
}

void TestLoginGate::refusedSignInChangesNothing()
{
    storeSession(Stored::nothing);
    const auto session = restoredSession();
    LoginGate gate(*session);
    const QUuid epoch = gate.epoch();
    // Expired and without a refresh token: the session will not hold it.
    const GoogleSignInResult unusable = signInResult(inSeconds(-60), u"김타비"_s, std::nullopt);
    QVERIFY(RunTask::run(gate.completeGoogleLogin(unusable)).finished);

    QCOMPARE(gate.epoch(), epoch);
    QCOMPARE(gate.screen(), Screen::signIn);
    QCOMPARE(UserDefaults::string(LoginGate::hasCompletedLoginKey), std::nullopt);
    QCOMPARE(UserDefaults::string(LoginGate::loginModeKey), std::nullopt);
    QList<QJsonObject> records;
    for (const QJsonObject& entry : AppLogService::Testing::pendingEntries()) {
        if (entry.value("source"_L1).toString() == u"LoginView"_s)
            records.append(entry);
    }
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().value("level"_L1).toString(), u"Error"_s);
    QCOMPARE(records.first().value("category"_L1).toString(), u"ClientError"_s);
    QCOMPARE(records.first().value("message"_L1).toString(), u"Google 로그인 세션 저장 실패"_s);
    QCOMPARE(records.first().value("detail"_L1).toString(),
             u"브라우저 인증은 완료됐지만 앱 세션을 만들지 못했습니다."_s);
}

void TestLoginGate::storedValueChangesAreTold()
{
    storeSession(Stored::nothing);
    const auto session = restoredSession();
    LoginGate gate(*session);
    QSignalSpy changed(&gate, &LoginGate::inputsChanged);
    // A sign-out from the settings writes the two values; the gate hears both.
    UserDefaults::setString(LoginGate::loginModeKey, QString());
    UserDefaults::setBoolean(LoginGate::hasCompletedLoginKey, false);
    UserDefaults::setString(u"themeMode"_s, u"dark"_s);
    QCOMPARE(changed.size(), 2);
}

QTEST_GUILESS_MAIN(TestLoginGate)
#include "test_login_gate.moc"
