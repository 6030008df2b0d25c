#include "SettingsScreenState.h"

#include "TavikApp/Services/Workspace/GoogleWorkspaceSyncService.h"
#include "TavikApp/State/AIAutomationController.h"
#include "TavikApp/State/AppState.h"
#include "TavikApp/Utils/UserFacingError.h"
#include "TavikApp/Utils/LocaleFormat.h"

using namespace Qt::StringLiterals;

void SettingsScreenState::applyConnectionState(const GoogleWorkspaceConnectionState& state)
{
    const bool pickerWasShown = !m_accounts.isEmpty();
    m_accounts = state.accounts;
    m_workspaceStatus = state.status;
    QString selected;
    for (const GoogleWorkspaceAccountState& account : m_accounts) {
        if (account.isSelected) {
            selected = account.accountEmail;
            break;
        }
    }
    if (selected.isEmpty() && state.accountEmail)
        selected = *state.accountEmail;
    if (selected.isEmpty() && !m_accounts.isEmpty())
        selected = m_accounts.first().accountEmail;
    selectAccountEmail(selected, pickerWasShown);
}

void SettingsScreenState::selectAccountEmail(const QString& email, bool pickerWasShown)
{
    if (email == m_selectedEmail)
        return;
    m_selectedEmail = email;
    // Not when the picker first comes into view, nor while it is hidden.
    if (pickerWasShown && !m_accounts.isEmpty() && !email.isEmpty())
        runChoose(this, email);
}

QString SettingsScreenState::googleWorkspaceLastSyncText() const
{
    for (const GoogleWorkspaceAccountState& account : m_accounts) {
        if (account.accountEmail != m_selectedEmail)
            continue;
        if (!account.lastSyncAt)
            break;
        return u"마지막 동기화: "_s + LocaleFormat::shortDateTime(*account.lastSyncAt);
    }
    return u"동기화 기록 없음"_s;
}

void SettingsScreenState::loadGoogleOAuthClientId()
{
    m_clientId = GoogleWorkspaceSyncService::configuredClientId();
    m_clientSecret = GoogleWorkspaceSyncService::configuredClientSecret();
    changedScreen();
}

void SettingsScreenState::refreshGoogleWorkspaceState()
{
    runRefresh(this);
}

QCoro::Task<void> SettingsScreenState::runRefresh(QPointer<SettingsScreenState> self)
{
    GoogleWorkspaceSyncService& service = self->workspace();
    const GoogleWorkspaceConnectionState state = co_await service.getConnectionState();
    if (!self)
        co_return;
    // A connect or a sync owns the status line while it runs.
    const QString status = self->m_workspaceStatus;
    self->applyConnectionState(state);
    if (self->m_workspaceBusy)
        self->m_workspaceStatus = status;
    self->changedScreen();
    Q_EMIT self->workspaceRefreshed();
}

void SettingsScreenState::saveGoogleOAuthClientId()
{
    try {
        GoogleWorkspaceSyncService::saveOAuthCredentials(m_clientId, m_clientSecret);
    } catch (const std::exception&) {
        m_clientIdStatus = UserFacingError::save(u"Google OAuth 설정"_s);
        changedScreen();
        return;
    }
    loadGoogleOAuthClientId();
    const bool hasId = !m_clientId.trimmed().isEmpty();
    const bool hasSecret = !m_clientSecret.trimmed().isEmpty();
    if (!hasId && !hasSecret)
        m_clientIdStatus = u"설정이 삭제되었습니다."_s;
    else if (hasId && hasSecret)
        m_clientIdStatus = u"설정이 저장되었습니다."_s;
    else
        m_clientIdStatus = u"Client ID와 Client Secret을 모두 입력해 주세요."_s;
    changedScreen();
    refreshGoogleWorkspaceState();
}

void SettingsScreenState::connectGoogleWorkspace()
{
    if (m_workspaceBusy)
        return;
    runConnect(this);
}

QCoro::Task<void> SettingsScreenState::runConnect(QPointer<SettingsScreenState> self)
{
    self->m_workspaceBusy = true;
    self->m_workspaceStatus = u"브라우저에서 Google 권한을 허용해 주세요."_s;
    self->changedScreen();
    GoogleWorkspaceSyncService& service = self->workspace();
    std::optional<GoogleWorkspaceConnectionState> state;
    QString failure;
    try {
        state = co_await service.connect();
    } catch (const GoogleWorkspaceFailure& error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    if (state) {
        const bool pickerWasShown = !self->m_accounts.isEmpty();
        self->m_accounts = state->accounts;
        self->selectAccountEmail(state->accountEmail.value_or(
                                     self->m_accounts.isEmpty() ? QString() : self->m_accounts.first().accountEmail),
                                 pickerWasShown);
        self->m_workspaceStatus = state->accountEmail ? u"Google 계정 연결이 완료되었습니다: "_s + *state->accountEmail
                                                      : u"Google 계정 연결이 완료되었습니다."_s;
    } else {
        const GoogleWorkspaceConnectionState fresh = co_await service.getConnectionState();
        if (!self)
            co_return;
        self->applyConnectionState(fresh);
        self->m_workspaceStatus = u"Google 계정 연결 실패: "_s + failure;
    }
    self->m_workspaceBusy = false;
    self->changedScreen();
}

void SettingsScreenState::syncGoogleWorkspace()
{
    if (m_workspaceBusy)
        return;
    if (m_selectedEmail.isEmpty()) {
        m_workspaceStatus = u"동기화할 Google 계정을 먼저 연결해 주세요."_s;
        changedScreen();
        return;
    }
    runSync(this, m_selectedEmail);
}

QCoro::Task<void> SettingsScreenState::runSync(QPointer<SettingsScreenState> self, QString email)
{
    self->m_workspaceBusy = true;
    self->m_workspaceStatus = email + u" Gmail과 Calendar를 동기화하는 중입니다."_s;
    self->changedScreen();
    GoogleWorkspaceSyncService& service = self->workspace();
    std::optional<GoogleWorkspaceSyncResult> result;
    QString failure;
    try {
        result = co_await service.sync(&self->context(), email);
    } catch (const GoogleWorkspaceFailure& error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    const GoogleWorkspaceConnectionState fresh = co_await service.getConnectionState();
    if (!self)
        co_return;
    self->applyConnectionState(fresh);
    if (!result) {
        self->m_workspaceStatus = u"Google 동기화 실패: "_s + failure;
        self->m_workspaceBusy = false;
        self->changedScreen();
        co_return;
    }
    self->m_workspaceStatus = result->accountEmail + u" 동기화 완료: 메일 "_s + QString::number(result->emailCount)
        + u"건, 일정 "_s + QString::number(result->calendarEventCount) + u"건"_s;
    self->changedScreen();
    // The buttons stay off until the analysis of the new mail has returned.
    const QPointer<AppState> state = self->m_appState;
    if (state)
        co_await state->automation().analyzeEmailsForTasks(true);
    if (!self)
        co_return;
    self->m_workspaceBusy = false;
    self->changedScreen();
}

void SettingsScreenState::disconnectGoogleWorkspace()
{
    if (m_selectedEmail.isEmpty()) {
        m_workspaceStatus = u"해제할 Google 계정을 선택해 주세요."_s;
        changedScreen();
        return;
    }
    if (m_workspaceBusy)
        return;
    runDisconnect(this, m_selectedEmail);
}

QCoro::Task<void> SettingsScreenState::runDisconnect(QPointer<SettingsScreenState> self, QString email)
{
    GoogleWorkspaceSyncService& service = self->workspace();
    std::optional<QString> failure;
    try {
        co_await service.disconnect(email);
    } catch (const GoogleWorkspaceFailure& error) {
        failure = error.description();
    }
    if (!self)
        co_return;
    const GoogleWorkspaceConnectionState fresh = co_await service.getConnectionState();
    if (!self)
        co_return;
    self->applyConnectionState(fresh);
    self->m_workspaceStatus =
        failure ? u"Google 계정 연결 해제 실패: "_s + *failure : email + u" 연결을 해제했습니다."_s;
    self->changedScreen();
}

void SettingsScreenState::chooseGoogleWorkspaceAccount(const QString& email)
{
    if (email == m_selectedEmail || email.isEmpty() || m_accounts.isEmpty())
        return;
    selectAccountEmail(email, true);
    changedScreen();
}

QCoro::Task<void> SettingsScreenState::runChoose(QPointer<SettingsScreenState> self, QString email)
{
    GoogleWorkspaceSyncService& service = self->workspace();
    try {
        co_await service.selectAccount(email);
    } catch (const GoogleWorkspaceFailure&) {
        // The refresh shows the store's state.
    }
    if (self)
        self->refreshGoogleWorkspaceState();
}
