#pragma once

#include "TavikApp/Services/SignIn/GoogleSignInTypes.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUuid>

class ZadeAuthSession;

// Decides what the main window shows: the main content only when the user
// default "hasCompletedLogin" is true, "loginMode" is "google" and the
// sign-in session can give a token; the sign-in screen otherwise. It owns
// the epoch of the gated content (a new epoch rebuilds it), completes a
// Google sign-in and brings stale login flags into line with the session.
// Main thread.
class LoginGate : public QObject
{
    Q_OBJECT

public:
    enum class Screen {
        // The flags agree, but the session is still being restored.
        pending,
        signIn,
        mainContent,
    };
    Q_ENUM(Screen)

    static inline const QString hasCompletedLoginKey = QStringLiteral("hasCompletedLogin");
    static inline const QString loginModeKey = QStringLiteral("loginMode");
    static inline const QString googleMode = QStringLiteral("google");
    // The mark of the keyring that holds the sign-in the flags tell of
    // (ZadeAuthSession::keyringMark()).
    static inline const QString signInKeyringKey = QStringLiteral("signInKeyring");
    static inline const QString defaultDisplayName = QStringLiteral("모르반 앱 User");

    // The session must outlive the gate.
    explicit LoginGate(ZadeAuthSession& session, QObject* parent = nullptr);

    // The gate's answer for the stored values and the session now. The
    // session is consulted only when both stored values agree.
    Screen screen() const;
    static Screen answer(bool hasCompletedLogin, const QString& loginMode, bool sessionRestored,
                         bool sessionAuthenticated);

    QUuid epoch() const { return m_epoch; }

    // Called by the sign-in screen with a successful browser sign-in.
    QCoro::Task<void> completeGoogleLogin(GoogleSignInResult result);
    // Runs when the window content comes on screen; does nothing until the
    // session has been restored (restored() says when to try again). Flags
    // of a sign-in that another keyring holds stay: this keyring not holding
    // it says nothing about that one (the sign-in screen shows all the same).
    void reconcileStaleLoginFlags();
    bool sessionRestored() const;

    ZadeAuthSession& session() const { return m_session; }

Q_SIGNALS:
    // A stored value of the gate changed, or the session finished restoring:
    // evaluate the gate again.
    void inputsChanged();
    // A new epoch: rebuild the gated content even when the answer stays.
    void epochChanged();
    void restored();

private:
    void renewEpoch();
    // The flags now tell of the sign-in this session's keyring holds.
    void recordSignInKeyring();

    ZadeAuthSession& m_session;
    QUuid m_epoch;
};
