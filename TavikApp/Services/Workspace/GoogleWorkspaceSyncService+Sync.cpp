// The sync driver: for each account a usable token, the Calendar pull, the
// Gmail pull, the last sync stamped and the record context saved.
#include "GoogleWorkspaceSyncService.h"
#include "TavikAppCore/Support/Clock.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWorkspaceSync, "tavik.workspace.sync", QtInfoMsg)

using namespace Qt::StringLiterals;

namespace {

// A token expiring within this many seconds is refreshed first.
constexpr qint64 refreshMarginSeconds = 120;

[[noreturn]] void notConnected()
{
    throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::notConnected);
}

} // namespace

GoogleWorkspaceSyncService::Request GoogleWorkspaceSyncService::bearerRequest(const QUrl& url,
                                                                              const QString& accessToken)
{
    Request request;
    request.url = url;
    request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + accessToken.toUtf8()));
    return request;
}

RecordContext& GoogleWorkspaceSyncService::live(const QPointer<RecordContext>& context)
{
    if (!context)
        throw GoogleWorkspaceTransportError(QNetworkReply::OperationCanceledError);
    return *context;
}

QCoro::Task<std::optional<GoogleStoredTokenStore>> GoogleWorkspaceSyncService::changeStoredAccount(
    QString email, std::function<void(GoogleStoredToken&)> change)
{
    co_await m_storeTurn.acquire();
    const CoroTurn::Held turn(&m_storeTurn);
    GoogleStoredTokenStore store = co_await readStore();
    if (!store.updateAccount(email, change))
        co_return std::nullopt;
    co_await writeStore(store);
    const std::optional<GoogleStoredTokenStore> saved = store;
    co_return saved;
}

QCoro::Task<GoogleTokenSelection> GoogleWorkspaceSyncService::validToken(std::optional<QString> accountEmail)
{
    const GoogleStoredTokenStore loaded = co_await loadTokenStore();
    const std::optional<GoogleStoredToken> chosen = loaded.selectToken(accountEmail);
    if (!chosen)
        notConnected();
    GoogleTokenSelection selection;
    selection.store = loaded;
    selection.token = *chosen;
    if (chosen->expiresAtUtc > Clock::now().addSecs(refreshMarginSeconds))
        co_return selection;

    if (!chosen->refreshToken || chosen->refreshToken->isEmpty())
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::refreshTokenMissing);
    const std::optional<QString> client = clientId();
    if (!client || client->isEmpty())
        throw GoogleWorkspaceError(GoogleWorkspaceError::Kind::notConfigured);
    const GoogleTokenResponse answer = co_await refreshAccessToken(*client, *chosen->refreshToken);
    const QDateTime expiry = expiryAfter(Clock::now(), answer.expiresIn);
    // The answer's refresh token is not taken: the stored one stays.
    const std::function<void(GoogleStoredToken&)> refresh = [answer, expiry](GoogleStoredToken& token) {
        if (answer.accessToken && !answer.accessToken->isEmpty())
            token.accessToken = *answer.accessToken;
        token.expiresAtUtc = expiry;
        if (answer.scope)
            token.scope = answer.scope;
    };
    refresh(selection.token);
    const QString email = selection.token.accountEmail.value_or(QString());
    if (email.isEmpty()) // nothing stored can be changed for it
        co_return selection;
    const std::optional<GoogleStoredTokenStore> saved = co_await changeStoredAccount(email, refresh);
    if (!saved) {
        qCInfo(lcWorkspaceSync, "an account was disconnected while its token was refreshed");
        notConnected();
    }
    selection.store = *saved;
    co_return selection;
}

QCoro::Task<GoogleWorkspaceSyncResult> GoogleWorkspaceSyncService::syncAccount(QPointer<RecordContext> context,
                                                                               std::optional<QString> accountEmail)
{
    const GoogleTokenSelection selection = co_await validToken(accountEmail);
    const QString email = selection.token.accountEmail.value_or(QString());
    const QString accessToken = selection.token.accessToken;
    const qint64 events = co_await syncCalendar(&live(context), accessToken, email);
    const qint64 messages = co_await syncGmail(&live(context), accessToken, email);

    const QDateTime now = Clock::now();
    if (!email.isEmpty()) {
        const std::function<void(GoogleStoredToken&)> stamp = [now](GoogleStoredToken& token) {
            token.lastSyncAtUtc = now;
        };
        const std::optional<GoogleStoredTokenStore> saved = co_await changeStoredAccount(email, stamp);
        if (!saved) {
            qCInfo(lcWorkspaceSync, "an account was disconnected during its sync: nothing saved");
            notConnected();
        }
    }
    QString error;
    if (!live(context).save(&error))
        throw GoogleWorkspaceStoreError(error);
    GoogleWorkspaceSyncResult result;
    result.accountEmail = email;
    result.emailCount = messages;
    result.calendarEventCount = events;
    result.syncedAt = now;
    co_return result;
}

QCoro::Task<GoogleWorkspaceSyncResult> GoogleWorkspaceSyncService::sync(RecordContext* context,
                                                                        std::optional<QString> accountEmail)
{
    const QPointer<RecordContext> target(context);
    co_await m_syncTurn.acquire();
    const CoroTurn::Held turn(&m_syncTurn);
    const GoogleWorkspaceSyncResult result = co_await syncAccount(target, accountEmail);
    co_return result;
}

QCoro::Task<QList<GoogleWorkspaceSyncResult>> GoogleWorkspaceSyncService::syncAll(RecordContext* context)
{
    const QPointer<RecordContext> target(context);
    co_await m_syncTurn.acquire();
    const CoroTurn::Held turn(&m_syncTurn);
    const GoogleStoredTokenStore store = co_await loadTokenStore();
    QStringList emails;
    for (const GoogleStoredToken& token : store.accounts) {
        if (token.accountEmail && !token.accountEmail->isEmpty())
            emails.append(*token.accountEmail);
    }
    QList<GoogleWorkspaceSyncResult> results;
    for (const QString& email : std::as_const(emails)) {
        const GoogleWorkspaceSyncResult result = co_await syncAccount(target, email);
        results.append(result);
    }
    co_return results;
}
