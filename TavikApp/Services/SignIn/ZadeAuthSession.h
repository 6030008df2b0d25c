#pragma once

#include "GoogleSignInTypes.h"
#include "GoogleStoredAuthSession.h"
#include "TavikApp/Utils/SecretStore.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The one holder of the user's Google sign-in: the ID token that the backend
// takes as bearer credential, with its refresh token, e-mail, name and
// expiry. Taken at the start from the environment or else from the Secret
// Service item (service "com.tavik-app.google-signin", key
// "google-id-token-session"), kept there on every change, refreshed through
// Google shortly before it expires with one refresh at a time.
//
// An object of the main thread: its coroutines run there. accessToken() and
// isAuthenticated() may be read from any thread. The Secret Service is
// written in the background, in order, always with the latest session; a
// save that fails leaves the stored item as it was and the session in
// memory (saveFailed()). Tokens never enter a log record.
//
// Beside the session, under the same service and the key "keyring-mark",
// a keyring that has held a session keeps a random mark, which outlives the
// session: stored with the sign-in's flags it tells this keyring from
// another (a headless session's throw-away one) that never held it.
class ZadeAuthSession : public QObject
{
    Q_OBJECT

public:
    static inline const QString keychainService = QStringLiteral("com.tavik-app.google-signin");
    static inline const QString keychainAccount = QStringLiteral("google-id-token-session");
    static inline const QString keyringMarkAccount = QStringLiteral("keyring-mark");
    static constexpr qint64 refreshLeewaySeconds = 120;
    // What the login screen says when the Secret Service did not keep the session.
    static const QString notRememberedMessage;

    using Refresher = std::function<QCoro::Task<GoogleSignInResult>(QString refreshToken)>;

    struct Options
    {
        Refresher refresh; // empty: GoogleSignInService::shared().refresh
        std::function<QDateTime()> now; // empty: Clock::now
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QString service = keychainService;
        QString account = keychainAccount;
    };

    // Starts restoring the session at once (restore()).
    explicit ZadeAuthSession(Options options, QObject* parent = nullptr);
    ~ZadeAuthSession() override;

    // The session of the process, made on first use on the main thread; each
    // change of its token prepares the crash capture's request again.
    static ZadeAuthSession& shared();
    // The shared session's token from any thread, without making it; empty
    // when there is none.
    static QString sharedAccessToken();
    // The shared session once the program has made it, else none.
    static ZadeAuthSession* sharedIfMade() { return s_shared.load(); }

    // Waits until the session has been taken from the environment or the
    // Secret Service (at once when done). Before that the session is empty.
    QCoro::Task<void> restore();
    bool isRestored() const { return m_restored; }
    // The Secret Service could not be read at the start (not the same as
    // no item): the stored session is unknown for this run.
    bool restoreFailed() const { return m_restoreFailed; }

    // The ID token as held; empty when signed out. No expiry test.
    QString accessToken() const;
    // Whether the held session can give a token: a token that has not
    // expired, or a refresh token.
    bool isAuthenticated() const;
    // The bearer token to send now, refreshed first when it expires within
    // 120 s and a refresh token is held; never fails (the old token, or
    // empty, when the refresh does).
    QCoro::Task<QString> ensureFreshToken();
    // Makes a sign-in result the session and waits for its save; false (and
    // signed out) when the result is not usable.
    QCoro::Task<bool> apply(GoogleSignInResult result);
    // Replaces the ID token (blank: clear()); the refresh token stays.
    QCoro::Task<void> setAccessToken(QString token);
    // Signs out: forgets the session, drops the refresh in flight (its result
    // is never stored) and deletes the item; waits for the deletion.
    QCoro::Task<void> clear();

    // The mark of this keyring, read at the restore and made when the first
    // session is kept there; empty when it has none (nor ever held one) or
    // could not be read or written. Main thread.
    const QString& keyringMark() const { return m_keyringMark; }

    // The held record.
    GoogleStoredAuthSession session() const;
    // True when the latest save of the held session did not reach the
    // Secret Service: it lives for this run only.
    bool saveFailed() const { return m_saveFailed; }

Q_SIGNALS:
    // The held session changed.
    void changed();
    void restored();
    // A save or deletion ended.
    void persisted();
    void refreshEnded();

private:
    struct RefreshOperation;

    QDateTime now() const;
    bool isUsable(const GoogleStoredAuthSession& record) const;
    bool expiresSoon(const GoogleStoredAuthSession& record, qint64 leewaySeconds) const;
    std::optional<GoogleStoredAuthSession> sessionFromEnvironment() const;

    // The session becomes `record` and is saved in the background; gives
    // the save's generation.
    quint64 hold(const GoogleStoredAuthSession& record);
    // store(): a usable record is held; any other clears and is logged.
    std::optional<quint64> store(const GoogleStoredAuthSession& record);
    quint64 clearNow();
    std::optional<quint64> applyNow(const GoogleSignInResult& result);

    QCoro::Task<void> load();
    QCoro::Task<void> flush();
    // Leaves a new mark in a keyring that holds a session and has none.
    QCoro::Task<void> markKeyring();
    QCoro::Task<void> persistedUpTo(quint64 generation);
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshOperation> operation, QString refreshToken);
    QCoro::Task<QString> resolve(std::shared_ptr<RefreshOperation> operation, QString fallback);

    Options m_options;
    SecretStore m_store;
    SecretStore m_markStore;
    QString m_keyringMark; // main thread

    mutable QMutex m_lock; // guards m_session only: other threads read it
    GoogleStoredAuthSession m_session;

    // Main thread only.
    std::shared_ptr<RefreshOperation> m_refresh;
    quint64 m_nextRefreshId = 1;
    quint64 m_generation = 0; // changes that the Secret Service must see
    quint64 m_persisted = 0;  // the last generation written
    bool m_flushing = false;
    bool m_saveFailed = false;
    bool m_restored = false;
    bool m_restoreFailed = false;

    static std::atomic<ZadeAuthSession*> s_shared;
};
