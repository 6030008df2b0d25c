#include "SettingsScreenState.h"

#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Services/Api/ApiError.h"
#include "TavikApp/Services/Api/ApiService.h"
#include "TavikApp/Services/Community/CommunityIdentity.h"
#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"
#include "TavikApp/Services/SignIn/ZadeAuthSession.h"
#include "TavikApp/Utils/UserFacingError.h"
#include "TavikApp/Utils/UserDefaults.h"

using namespace Qt::StringLiterals;

namespace {

const QString loginModeKey = u"loginMode"_s;
const QString hasCompletedLoginKey = u"hasCompletedLogin"_s;
const QString withdrawnText = u"계정 연결을 해제했습니다. 업무 데이터 동기화는 다시 로그인하면 재개됩니다."_s;

} // namespace

QString SettingsScreenState::accountStatusText(const QString& loginMode)
{
    if (loginMode == u"google"_s)
        return u"Google 계정으로 사용 중 · "_s + CommunityIdentity::accountLabel();
    if (loginMode == u"local"_s)
        return u"로그인이 필요합니다"_s;
    return u"계정 정보 없음"_s;
}

void SettingsScreenState::setNickname(const QString& text)
{
    if (m_nickname == text)
        return;
    m_nickname = text;
    changedScreen();
}

void SettingsScreenState::loadNickname()
{
    const QString displayName = settings()->userDisplayName();
    if (!displayName.trimmed().isEmpty())
        CommunityIdentity::setDisplayName(displayName);
    if (CommunityIdentity::isLocalMode()) {
        m_nickname = displayName;
        CommunityIdentity::setProfile(std::nullopt, displayName, std::nullopt);
        changedScreen();
        return;
    }
    if (m_nicknameLoading)
        return;
    runLoadNickname(this);
}

QCoro::Task<void> SettingsScreenState::runLoadNickname(QPointer<SettingsScreenState> self)
{
    self->m_nicknameLoading = true;
    self->changedScreen();
    ApiService& api = self->api();
    std::optional<Api::ProfileResponse> profile;
    try {
        profile = co_await api.getProfile();
    } catch (const HttpFailure&) {
        // Shown as the local fallback below.
    }
    if (!self)
        co_return;
    if (profile) {
        self->m_nickname = profile->nickname;
        CommunityIdentity::setProfile(profile->id, profile->nickname, profile->email);
    } else {
        const QString displayName = self->settings()->userDisplayName();
        self->m_nickname = displayName;
        // The stored profile id stays: withdrawal still needs it after a
        // load that only failed to reach the backend.
        CommunityIdentity::setProfile(CommunityIdentity::myProfileId(), displayName, std::nullopt);
    }
    self->m_nicknameLoading = false;
    self->changedScreen();
}

bool SettingsScreenState::canSaveNickname() const
{
    return CommunityIdentity::isUsableNickname(m_nickname) && !m_nicknameSaving && !m_nicknameLoading;
}

void SettingsScreenState::saveNickname()
{
    if (!canSaveNickname())
        return;
    const QString trimmed = m_nickname.trimmed();
    if (CommunityIdentity::isLocalMode()) {
        settings()->setUserDisplayName(trimmed);
        CommunityIdentity::setDisplayName(trimmed);
        CommunityIdentity::setProfile(std::nullopt, trimmed, std::nullopt);
        saveSettings(false);
        m_nicknameMessage = u"닉네임을 로컬 세션에 적용했습니다."_s;
        changedScreen();
        return;
    }
    runSaveNickname(this, trimmed);
}

QCoro::Task<void> SettingsScreenState::runSaveNickname(QPointer<SettingsScreenState> self, QString trimmed)
{
    self->m_nicknameSaving = true;
    self->changedScreen();
    ApiService& api = self->api();
    std::optional<Api::ProfileResponse> profile;
    try {
        profile = co_await api.updateProfile(trimmed);
    } catch (const HttpFailure&) {
        // The save-failure line below.
    }
    if (!self)
        co_return;
    if (profile) {
        self->m_nickname = profile->nickname;
        CommunityIdentity::setDisplayName(profile->nickname);
        CommunityIdentity::setProfile(profile->id, profile->nickname, profile->email);
        self->m_nicknameMessage = u"닉네임을 저장했습니다."_s;
    } else {
        self->m_nicknameMessage = UserFacingError::save(u"닉네임"_s);
    }
    self->m_nicknameSaving = false;
    self->changedScreen();
}

// Steps 1 to 6 of sign-out. The login flags change at once, so the gate
// shows the sign-in screen without waiting; both Secret Service deletions
// are then awaited. False when one of them failed.
QCoro::Task<bool> SettingsScreenState::signOut(QPointer<SettingsScreenState> self, ZadeAuthSession* session,
                                               GoogleWorkspaceSyncService* workspace)
{
    // The process's own are made only now: a screen that never signs out never touches them.
    if (!session)
        session = &ZadeAuthSession::shared();
    if (!workspace)
        workspace = &GoogleWorkspaceSyncService::shared();
    const QPointer<ZadeAuthSession> guardedSession(session);
    // Both start now (tasks run until their first wait).
    QCoro::Task<void> signInGone = session->clear();
    QCoro::Task<void> accountsGone = workspace->disconnectAll();
    CommunityIdentity::reset();
    UserDefaults::setString(loginModeKey, QString());
    UserDefaults::setBoolean(hasCompletedLoginKey, false);
    bool ok = true;
    co_await signInGone;
    if (!guardedSession || guardedSession->saveFailed())
        ok = false;
    try {
        co_await accountsGone;
    } catch (const GoogleWorkspaceFailure&) {
        ok = false;
    }
    if (self)
        self->refreshGoogleWorkspaceState();
    co_return ok;
}

void SettingsScreenState::logout()
{
    if (m_signingOut)
        return;
    runLogout(this);
}

QCoro::Task<void> SettingsScreenState::runLogout(QPointer<SettingsScreenState> self)
{
    self->m_signingOut = true;
    self->changedScreen();
    const bool ok = co_await signOut(self, self->m_options.session, self->m_options.workspace);
    if (!self)
        co_return;
    self->m_accountMessage = ok ? u"로그아웃했습니다."_s : logoutIncompleteText;
    self->m_signingOut = false;
    self->changedScreen();
}

void SettingsScreenState::withdrawAccount()
{
    // One withdrawal at a time.
    if (m_withdrawing || m_signingOut)
        return;
    const std::optional<QUuid> id = CommunityIdentity::myProfileId();
    runWithdraw(this, id.value_or(QUuid()));
}

QCoro::Task<void> SettingsScreenState::runWithdraw(QPointer<SettingsScreenState> self, QUuid id)
{
    self->m_withdrawing = true;
    self->changedScreen();
    // Taken now: a withdrawal the backend did must sign out even when the screen closed meanwhile.
    ZadeAuthSession* session = self->m_options.session;
    GoogleWorkspaceSyncService* workspace = self->m_options.workspace;
    if (!id.isNull()) {
        ApiService& api = self->api();
        std::optional<QString> failure;
        try {
            co_await api.withdraw(id);
        } catch (const HttpFailure& error) {
            failure = error.description();
        }
        if (failure && !self)
            co_return;
        if (failure) {
            self->m_accountMessage = u"계정 연결 해제에 실패했습니다: "_s + *failure;
            self->m_withdrawing = false;
            self->changedScreen();
            co_return;
        }
    }
    const bool ok = co_await signOut(self, session, workspace);
    if (!self)
        co_return;
    self->m_accountMessage = ok ? withdrawnText : withdrawnText + u' ' + logoutIncompleteText;
    self->m_withdrawing = false;
    self->changedScreen();
}
