#pragma once

#include "TavikApp/Services/SignIn/GoogleSignInTypes.h"
#include "TavikApp/UI/Components/TavikWallpaper.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class GoogleSignInService;
class TavikLabel;
class ZadeAuthSession;
class LoginButton;

// The screen the main window shows while nobody is signed in: it introduces
// the program and offers one way in, the Google sign-in in the browser. A
// successful sign-in goes to `onAuthenticated`, which stores it and may
// replace this screen while it runs; the screen touches itself afterwards
// only if it still exists.
class LoginView : public TavikWallpaper
{
    Q_OBJECT

public:
    // Receives the result of a successful browser sign-in; done when the
    // result has been stored (or refused).
    using OnAuthenticated = std::function<QCoro::Task<void>(GoogleSignInResult)>;

    static inline const QString notConfiguredMessage = QStringLiteral("Google OAuth Client ID가 설정되지 않았습니다.");
    static inline const QString sessionNotUsableMessage = QStringLiteral(
        "브라우저 인증은 완료됐지만 앱 로그인 세션을 만들지 못했습니다. 앱을 재시작한 뒤 다시 시도해 주세요.");
    static constexpr qreal textColumnWidth = 390;

    // `signIn` and `session` default to the process's; they must outlive the screen.
    explicit LoginView(OnAuthenticated onAuthenticated, GoogleSignInService* signIn = nullptr,
                       ZadeAuthSession* session = nullptr, QWidget* parent = nullptr);
    ~LoginView() override;

    bool isSigningIn() const { return m_signingIn; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // The sign-in button's label now ("Google로 로그인", "Google 로그인 중").
    QString buttonText() const;
    QString versionText() const;

    // What the button does; a press while a sign-in runs does nothing.
    void startGoogleSignIn();

private:
    QCoro::Task<void> runSignIn();
    void setSigningIn(bool on);
    void setErrorMessage(const std::optional<QString>& message);

    OnAuthenticated m_onAuthenticated;
    GoogleSignInService* m_signIn;
    ZadeAuthSession* m_session;
    bool m_signingIn = false;
    std::optional<QString> m_errorMessage;

    LoginButton* m_button;
    TavikLabel* m_error;
    TavikLabel* m_version;
};
