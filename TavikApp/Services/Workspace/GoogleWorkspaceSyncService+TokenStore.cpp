// The token store: one Secret Service item holding every account, each
// read-change-write alone.
#include "GoogleWorkspaceSyncService.h"

#include "TavikApp/Utils/SupportFolder.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcWorkspaceStore, "tavik.workspace.store", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void storeFailed()
{
    throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::tokenStoreFailed);
}

} // namespace

QCoro::Task<GoogleStoredTokenStore> GoogleWorkspaceSyncService::readStore()
{
    const SecretStore::ReadResult read = co_await m_secrets.read();
    using Status = SecretStore::ReadResult::Status;
    if (read.status == Status::failed) {
        qCWarning(lcWorkspaceStore) << "the Secret Service could not be read:" << read.error;
        storeFailed();
    }
    GoogleStoredTokenStore store;
    if (read.status == Status::found) {
        if (const auto decoded = GoogleStoredTokenStore::decode(read.text.toUtf8()))
            store = *decoded;
        else
            qCInfo(lcWorkspaceStore, "the stored accounts do not decode: read as none until the next save");
    }
    co_return store;
}

QCoro::Task<void> GoogleWorkspaceSyncService::deleteStore()
{
    const SecretStore::WriteResult outcome = co_await m_secrets.remove();
    if (!outcome.ok) {
        qCWarning(lcWorkspaceStore) << "the Secret Service item could not be deleted:" << outcome.error;
        storeFailed();
    }
}

QCoro::Task<void> GoogleWorkspaceSyncService::writeStore(GoogleStoredTokenStore store)
{
    if (store.accounts.isEmpty()) {
        co_await deleteStore();
        co_return;
    }
    QString json;
    try {
        json = QString::fromUtf8(store.encode());
    } catch (const Json::EncodeError& error) {
        // Not written, and not deleted either: the stored accounts stay.
        qCWarning(lcWorkspaceStore) << "the accounts could not be encoded:" << error.description();
        storeFailed();
    }
    const SecretStore::WriteResult outcome = co_await m_secrets.write(json);
    if (!outcome.ok) {
        qCWarning(lcWorkspaceStore) << "the Secret Service could not be written:" << outcome.error;
        storeFailed();
    }
}

QCoro::Task<GoogleStoredTokenStore> GoogleWorkspaceSyncService::loadTokenStore()
{
    co_await m_storeTurn.acquire();
    const CoroTurn::Held turn(&m_storeTurn);
    const GoogleStoredTokenStore store = co_await readStore();
    co_return store;
}

QCoro::Task<void> GoogleWorkspaceSyncService::saveTokenStore(GoogleStoredTokenStore store)
{
    co_await m_storeTurn.acquire();
    const CoroTurn::Held turn(&m_storeTurn);
    co_await writeStore(std::move(store));
}

QCoro::Task<GoogleStoredTokenStore> GoogleWorkspaceSyncService::changeTokenStore(
    std::function<void(GoogleStoredTokenStore&)> change)
{
    co_await m_storeTurn.acquire();
    const CoroTurn::Held turn(&m_storeTurn);
    GoogleStoredTokenStore store = co_await readStore();
    change(store);
    co_await writeStore(store);
    co_return store;
}

QCoro::Task<void> GoogleWorkspaceSyncService::upsertToken(GoogleStoredToken token)
{
    // A named function: g++ 12 mishandles temporaries built beside co_await.
    std::function<void(GoogleStoredTokenStore&)> change = [token](GoogleStoredTokenStore& store) {
        store.upsert(token);
        store.selectedAccountEmail = token.accountEmail;
    };
    co_await changeTokenStore(std::move(change));
}

QCoro::Task<void> GoogleWorkspaceSyncService::selectAccount(QString accountEmail)
{
    co_await m_storeTurn.acquire();
    const CoroTurn::Held turn(&m_storeTurn);
    GoogleStoredTokenStore store = co_await readStore();
    const bool known =
        std::any_of(store.accounts.cbegin(), store.accounts.cend(),
                    [&accountEmail](const GoogleStoredToken& token) { return token.matches(accountEmail); });
    if (!known)
        co_return;
    store.selectedAccountEmail = accountEmail;
    co_await writeStore(store);
}

QCoro::Task<void> GoogleWorkspaceSyncService::disconnect(QString accountEmail)
{
    if (accountEmail.trimmed().isEmpty())
        co_return;
    std::function<void(GoogleStoredTokenStore&)> change = [accountEmail](GoogleStoredTokenStore& store) {
        store.remove(accountEmail);
    };
    co_await changeTokenStore(std::move(change));
}

QCoro::Task<void> GoogleWorkspaceSyncService::disconnectAll()
{
    co_await m_storeTurn.acquire();
    const CoroTurn::Held turn(&m_storeTurn);
    co_await deleteStore();
}

QCoro::Task<GoogleWorkspaceConnectionState> GoogleWorkspaceSyncService::getConnectionState()
{
    const QString id = configuredClientId();
    std::optional<GoogleStoredTokenStore> store;
    try {
        store = co_await loadTokenStore();
    } catch (const GoogleWorkspaceError&) {
        // tokenStoreFailed: shown below
    }
    GoogleWorkspaceConnectionState state;
    if (!store) {
        state.isConfigured = !id.isEmpty() && !configuredClientSecret().isEmpty();
        state.status = GoogleWorkspaceError(GoogleWorkspaceError::Kind::tokenStoreFailed).description();
        co_return state;
    }
    const std::optional<GoogleStoredToken> chosen = store->selectToken();
    state.accounts = store->accountStates();
    const auto fromChosen = [&state, &chosen] {
        state.isConnected = !state.accounts.isEmpty();
        if (chosen) {
            state.accountEmail = chosen->accountEmail;
            state.lastSyncAt = chosen->lastSyncAtUtc;
        }
    };
    if (id.isEmpty()) {
        fromChosen();
        state.status = u"Google 연동 설정이 없습니다. OAuth Client ID를 저장해 주세요."_s;
    } else if (configuredClientSecret().isEmpty()) {
        fromChosen();
        state.status = u"Google OAuth Client Secret가 없습니다. 설정에서 저장하거나 "_s
            + SupportFolder::shownLocation(GoogleOAuthClientFiles::credentialsJsonFileName) + u"을 넣어 주세요."_s;
    } else if (state.accounts.isEmpty()) {
        state.isConfigured = true;
        state.status = u"Google 계정 연결 전입니다."_s;
    } else {
        state.isConfigured = true;
        fromChosen();
        state.status = state.accounts.size() == 1
            ? u"Google 계정이 연결되어 있습니다."_s
            : u"Google 계정 "_s + QString::number(state.accounts.size()) + u"개가 연결되어 있습니다."_s;
    }
    co_return state;
}
