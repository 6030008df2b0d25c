#pragma once

#include "TavikApp/Services/SignIn/GoogleOAuthClientFiles.h"
#include "TavikApp/Services/SignIn/GoogleOAuthFlow.h"
#include "GoogleWorkspaceError.h"
#include "GoogleWorkspaceRecords.h"
#include "GoogleWorkspaceTypes.h"
#include "TavikApp/Services/SignIn/LoopbackOAuthReceiver.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Utils/CoroTurn.h"
#include "TavikApp/Utils/FormEncoding.h"
#include "TavikApp/Utils/SecretStore.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// Google's addresses that the Workspace accounts talk to. Each must pass
// SecurityPolicy::isAllowedAPIBaseURL ("https", or "http" to a loopback host):
// a request elsewhere is refused before anything is sent.
struct GoogleEndpoints
{
    QUrl authorization = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
    QUrl token = QUrl(QStringLiteral("https://oauth2.googleapis.com/token"));
    QUrl userInfo = QUrl(QStringLiteral("https://openidconnect.googleapis.com/v1/userinfo"));
    QUrl gmailApi = QUrl(QStringLiteral("https://gmail.googleapis.com"));
    QUrl calendarApi = QUrl(QStringLiteral("https://www.googleapis.com"));
    QUrl gmailWeb = QUrl(QStringLiteral("https://mail.google.com")); // the web client's origin, for links

    bool operator==(const GoogleEndpoints&) const = default;
    // Every address passes SecurityPolicy::isAllowedAPIBaseURL.
    bool isAllowed() const;
};

// The Google accounts that the program reads Gmail and Calendar of, under
// its own OAuth client: their connection through the browser, their tokens
// in one Secret Service item (service "com.tavik-app.google-workspace", key
// "accounts": the JSON of GoogleStoredTokenStore), every request to Google,
// and the sync that pulls recent mail and events into the record store.
//
// One object of the main thread; its operations are coroutines that never
// block, and fail with a GoogleWorkspaceFailure. Every read-change-write of
// the token store runs alone, one after the other, so overlapping callers
// (a connection and a disconnection) both hold. A store that cannot be
// read (no Secret Service, a locked or refused keyring) is not an empty
// one: nothing is written after such a read, and the operation fails with
// tokenStoreFailed; a failed write or deletion fails the same way. Tokens,
// codes and the client secret never reach a log record or an error text.
class GoogleWorkspaceSyncService : public QObject
{
    Q_OBJECT

public:
    using BrowserOpener = LoopbackOAuthReceiver::BrowserOpener;

    struct Options
    {
        GoogleEndpoints endpoints;
        BrowserOpener openBrowser; // empty: the desktop's browser, by a ForwardingPage
        int receiverTimeoutMs = 180'000;
    };

    static inline const QString clientIdFileName = GoogleOAuthClientFiles::clientIdFileName;
    static inline const QString credentialsJsonFileName = GoogleOAuthClientFiles::credentialsJsonFileName;
    static inline const QString keychainService = QStringLiteral("com.tavik-app.google-workspace");
    static inline const QString keychainAccount = QStringLiteral("accounts");
    static inline const QString logSource = QStringLiteral("GoogleWorkspaceSync");
    static const QStringList scopes;
    // Every request's bound (our own timer: a time-out is told from a cancellation).
    static constexpr int requestTimeoutMs = GoogleOAuthFlow::requestTimeoutMs;
    // The most of one answer taken (a page of messages or events); past it
    // a request fails with HttpTooLargeError.
    static constexpr qint64 answerCapBytes = 32 << 20;
    // The program's desktop client identifier, the same build setting as the sign-in's.
    static QString defaultClientId();

    // The pages the browser is shown at the end of a connection (UTF-8 HTML).
    static QByteArray successPage();
    static QByteArray failurePage();

    // `network` must outlive the service, and the service every call it started.
    GoogleWorkspaceSyncService(QNetworkAccessManager* network, Options options, QObject* parent = nullptr);

    // The service of the process: Google's addresses and the desktop's browser.
    static GoogleWorkspaceSyncService& shared();

    const GoogleEndpoints& endpoints() const { return m_options.endpoints; }

    // OAuth client settings. Read afresh at every call (GoogleOAuthClientFiles).

    static std::optional<QString> clientId();
    static std::optional<QString> clientSecret();
    // What the settings screen shows: the values in force, or "".
    static QString configuredClientId();
    static QString configuredClientSecret();
    // Writes the support folder's "google-oauth-config.txt" ("CLIENT_ID=" and
    // "CLIENT_SECRET=" lines of the trimmed values that are not empty), mode
    // 0600 from its first byte, replacing the old file only once the new one
    // is whole; two empty values delete it. Refuses values holding a line
    // break or another control character. Fails with GoogleWorkspaceSettingsError.
    static void saveOAuthCredentials(const QString& clientId, const QString& clientSecret);
    // The given identifier beside the secret in force.
    static void saveClientId(const QString& clientId);

    // The token store. Each call runs alone; each fails with tokenStoreFailed.

    // The stored record: empty when there is no item, or one that does not
    // decode (that item stays until the next save).
    QCoro::Task<GoogleStoredTokenStore> loadTokenStore();
    // Writes the record in place, or deletes the item when it has no account.
    QCoro::Task<void> saveTokenStore(GoogleStoredTokenStore store);
    // Reads the record, applies `change` and saves it; gives what was saved.
    QCoro::Task<GoogleStoredTokenStore> changeTokenStore(std::function<void(GoogleStoredTokenStore&)> change);
    // Stores the token (GoogleStoredTokenStore::upsert) and selects its account.
    QCoro::Task<void> upsertToken(GoogleStoredToken token);
    // Selects a stored account, the e-mail kept as given; an e-mail that
    // matches none changes and writes nothing.
    QCoro::Task<void> selectAccount(QString accountEmail);
    // Removes the accounts matching the e-mail as given (untrimmed); blanks
    // do nothing. The item goes with the last account. Virtual: tests stand
    // in a keyring that refuses the change.
    using QObject::disconnect;
    virtual QCoro::Task<void> disconnect(QString accountEmail);
    // Deletes the item: sign-out and withdrawal.
    QCoro::Task<void> disconnectAll();
    // The snapshot for the settings screen, the dashboard and the sync
    // timer; never fails. A store that cannot be read shows no account, and
    // its status line says why.
    QCoro::Task<GoogleWorkspaceConnectionState> getConnectionState();

    // Authorization.

    // Connects an account through the browser (authorization code with PKCE
    // through a loopback receiver), stores it and selects it; gives the new
    // snapshot. Fails with notConfigured or clientSecretMissing before
    // anything listens or opens; nothing is stored unless the whole flow
    // succeeded, and it never succeeds with nothing stored.
    using QObject::connect;
    QCoro::Task<GoogleWorkspaceConnectionState> connect();
    // The authorization-code grant: the token of the answer, expiring
    // max(60, expires_in) seconds after it was read, without an e-mail.
    QCoro::Task<GoogleStoredToken> exchangeCode(QString clientId, QString redirectUri, QString codeVerifier,
                                                QString code);
    // The account's e-mail from the user-info endpoint, trimmed; absent when blank.
    QCoro::Task<std::optional<QString>> resolveAccountEmail(QString accessToken);
    // The refresh-token grant, its answer unchecked.
    QCoro::Task<GoogleTokenResponse> refreshAccessToken(QString clientId, QString refreshToken);
    // One form POST to the token endpoint, the client secret added by the caller.
    QCoro::Task<GoogleTokenResponse> postTokenForm(FormEncoding::Fields form);

    // The consent page for one attempt: the endpoint with the nine query
    // items, the five scopes joined by %20. Fails with invalidAuthorizationURL.
    static QUrl buildAuthorizationURL(const QUrl& endpoint, const QString& clientId, const QString& redirectUri,
                                      const QString& codeVerifier, const QString& state);
    // A receiver failure as the Workspace reports it.
    static GoogleWorkspaceError translate(const LoopbackOAuthReceiver::Error& error);
    // `now` plus max(60, `expiresIn`) seconds, held within years 1 to 9999.
    static QDateTime expiryAfter(const QDateTime& now, qint64 expiresIn);

    // JSON exchange.

    struct Request
    {
        QByteArray method = "GET";
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int timeoutMs = requestTimeoutMs;
    };

    // Sends the request (same-origin redirects only) and decodes a 2xx
    // answer as T (T::fromJson of one JSON object), failing with
    // GoogleWorkspaceDecodingError otherwise. Any other status files one
    // API-error record (source "GoogleWorkspaceSync", the message of
    // extractGoogleError, the body as detail) and fails with http. No HTTP
    // answer: invalidResponse; no answer at all: GoogleWorkspaceTransportError.
    template <typename T>
    QCoro::Task<T> sendJSON(Request request);
    // The same without decoding: the 2xx body.
    QCoro::Task<QByteArray> send(Request request);
    // The message of a refused answer (GoogleErrorBody::message).
    static QString extractGoogleError(const QByteArray& body);

    // Sync: the settings screen's "지금 동기화" calls sync(), the central
    // state's timer syncAll(). Syncs never overlap: one started while
    // another runs waits for it. Rows go into `context` (of this thread; it
    // must outlive the call, or the sync fails as cancelled), which a
    // successful sync saves once at its end; a failed one saves nothing.

    // One account (absent or "": the selected one, else the first): a
    // usable token (refreshed when it expires within 120 s), the Calendar
    // pull, the Gmail pull, the account's last sync stamped, the context
    // saved. The token store is re-read for each write and only an account
    // still stored is changed: one disconnected meanwhile fails the sync
    // with notConnected, and stays disconnected.
    QCoro::Task<GoogleWorkspaceSyncResult> sync(RecordContext* context,
                                                std::optional<QString> accountEmail = std::nullopt);
    // Every stored account with an e-mail, in stored order; the first
    // failure ends the run and is thrown (accounts synced before it stay
    // synced). The last account synced is the selected one afterwards.
    QCoro::Task<QList<GoogleWorkspaceSyncResult>> syncAll(RecordContext* context);

    // The two pulls, each into `context` without saving it; each gives the
    // number of rows it created.

    // Events of the primary calendar from yesterday's local midnight to a
    // week after today's, as WebCalendarEventModel rows keyed
    // "google-api:<account>:<event>".
    QCoro::Task<qint64> syncCalendar(RecordContext* context, QString accessToken, QString accountEmail);
    // The last three days' messages (their metadata), as EmailMessageModel
    // rows keyed "gmail:<account>:<message>".
    QCoro::Task<qint64> syncGmail(RecordContext* context, QString accessToken, QString accountEmail);

    // The request addresses at this moment.
    QUrl buildGmailListURL() const;
    QUrl buildGmailDetailURL(const QString& id) const; // `id` must pass GmailPull::isPathSafeId
    QUrl buildCalendarEventsURL() const;

private:
    QCoro::Task<GoogleWorkspaceSyncResult> syncAccount(QPointer<RecordContext> context,
                                                       std::optional<QString> accountEmail);
    // The chosen token, refreshed first when it expires within 120 s.
    QCoro::Task<GoogleTokenSelection> validToken(std::optional<QString> accountEmail);
    // Re-reads the store and changes the account of `email`, when it is
    // still stored, and selects it; gives what was saved, or nothing
    // (nothing written) when the account is gone.
    QCoro::Task<std::optional<GoogleStoredTokenStore>> changeStoredAccount(
        QString email, std::function<void(GoogleStoredToken&)> change);
    static Request bearerRequest(const QUrl& url, const QString& accessToken);
    GoogleOAuthFlow::Settings flowSettings() const;
    // A flow call's body as a token answer, its failures as the Workspace's.
    static QCoro::Task<GoogleTokenResponse> readTokenAnswer(QCoro::Task<QByteArray> call);
    // The token of a code grant's answer (tokenUnavailable), without an e-mail.
    static GoogleStoredToken storedToken(const GoogleTokenResponse& response);
    // A 2xx body as T, or GoogleWorkspaceDecodingError.
    template <typename T>
    static T decodeAnswer(const QByteArray& body);
    // The context, or a cancellation when it went during a wait.
    static RecordContext& live(const QPointer<RecordContext>& context);

    // Unguarded halves: callers hold the turn.
    QCoro::Task<GoogleStoredTokenStore> readStore();
    QCoro::Task<void> writeStore(GoogleStoredTokenStore store);
    QCoro::Task<void> deleteStore();

    QNetworkAccessManager* m_network;
    Options m_options;
    SecretStore m_secrets;
    CoroTurn m_storeTurn; // every token-store operation
    CoroTurn m_syncTurn;  // every sync
};

template <typename T>
T GoogleWorkspaceSyncService::decodeAnswer(const QByteArray& body)
{
    QString error;
    std::optional<T> value = GoogleWorkspaceJson::decodeObject<T>(body, &error);
    if (!value)
        throw GoogleWorkspaceDecodingError(error);
    return std::move(*value);
}

template <typename T>
QCoro::Task<T> GoogleWorkspaceSyncService::sendJSON(Request request)
{
    const QByteArray body = co_await send(std::move(request));
    const T decoded = decodeAnswer<T>(body);
    co_return decoded;
}
