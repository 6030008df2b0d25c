#include "LoginGate.h"

#include "TavikApp/Services/Diagnostics/AppLogService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/Utils/UserDefaults.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcGate, "tavik.app.gate", QtInfoMsg)

LoginGate::LoginGate(ZadeAuthSession& session, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_epoch(QUuid::createUuid())
{
    connect(&UserDefaultsChanges::shared(), &UserDefaultsChanges::changed, this, [this](const QString& key) {
        if (key == hasCompletedLoginKey || key == loginModeKey)
            Q_EMIT inputsChanged();
    });
    if (!m_session.isRestored()) {
        connect(
            &m_session, &ZadeAuthSession::restored, this,
            [this] {
                Q_EMIT restored();
                Q_EMIT inputsChanged();
            },
            Qt::SingleShotConnection);
    }
}

bool LoginGate::sessionRestored() const
{
    return m_session.isRestored();
}

LoginGate::Screen LoginGate::answer(bool hasCompletedLogin, const QString& loginMode, bool sessionRestored,
                                    bool sessionAuthenticated)
{
    if (!hasCompletedLogin || loginMode != googleMode)
        return Screen::signIn;
    if (!sessionRestored)
        return Screen::pending;
    return sessionAuthenticated ? Screen::mainContent : Screen::signIn;
}

LoginGate::Screen LoginGate::screen() const
{
    const bool completed = UserDefaults::boolean(hasCompletedLoginKey).value_or(false);
    const QString mode = UserDefaults::string(loginModeKey).value_or(QString());
    if (!completed || mode != googleMode)
        return Screen::signIn;
    return answer(completed, mode, m_session.isRestored(), m_session.isRestored() && m_session.isAuthenticated());
}

void LoginGate::renewEpoch()
{
    m_epoch = QUuid::createUuid();
    Q_EMIT epochChanged();
}

QCoro::Task<void> LoginGate::completeGoogleLogin(GoogleSignInResult result)
{
    const QPointer<LoginGate> self(this);
    const bool applied = co_await m_session.apply(result);
    if (!applied) {
        AppLogService::logClientError(u"LoginView"_s, u"Google 로그인 세션 저장 실패"_s,
                                      u"브라우저 인증은 완료됐지만 앱 세션을 만들지 못했습니다."_s);
        co_return;
    }
    if (!self)
        co_return;
    CommunityIdentity::startGoogle(result.email, result.displayName.value_or(defaultDisplayName));
    recordSignInKeyring();
    UserDefaults::setString(loginModeKey, googleMode);
    UserDefaults::setBoolean(hasCompletedLoginKey, true);
    qCDebug(lcGate) << "signed in";
    renewEpoch();
}

void LoginGate::recordSignInKeyring()
{
    const QString& mark = m_session.keyringMark();
    if (mark.isEmpty())
        UserDefaults::remove(signInKeyringKey);
    else if (UserDefaults::string(signInKeyringKey) != mark)
        UserDefaults::setString(signInKeyringKey, mark);
}

void LoginGate::reconcileStaleLoginFlags()
{
    if (!m_session.isRestored())
        return;
    // A keyring that could not be read says nothing about the session: the
    // flags stay for a start that can read it.
    if (m_session.restoreFailed())
        return;
    const bool authenticated = m_session.isAuthenticated();
    const bool completed = UserDefaults::boolean(hasCompletedLoginKey).value_or(false);
    const QString mode = UserDefaults::string(loginModeKey).value_or(QString());
    if (authenticated && mode == googleMode) {
        // A session from the environment lives in no keyring.
        if (!m_session.keyringMark().isEmpty())
            recordSignInKeyring();
        if (!completed) {
            UserDefaults::setBoolean(hasCompletedLoginKey, true);
            renewEpoch();
        }
        return;
    }
    if (completed || mode == googleMode) {
        // A keyring without a session says nothing about the one that
        // holds the sign-in (the desktop's, seen from a headless session).
        const QString signedInWith = UserDefaults::string(signInKeyringKey).value_or(QString());
        if (!authenticated && completed && mode == googleMode && !signedInWith.isEmpty()
            && signedInWith != m_session.keyringMark()) {
            qCDebug(lcGate) << "the sign-in is kept in another keyring: its flags stay";
            return;
        }
        UserDefaults::setBoolean(hasCompletedLoginKey, false);
        if (mode == googleMode)
            UserDefaults::setString(loginModeKey, QString());
        CommunityIdentity::reset();
        qCDebug(lcGate) << "stale login flags cleared";
        renewEpoch();
    }
}
