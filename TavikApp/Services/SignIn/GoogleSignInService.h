#pragma once

#include "GoogleOAuthFlow.h"
#include "GoogleSignInTypes.h"
#include "LoopbackOAuthReceiver.h"
#include "TavikApp/Utils/FormEncoding.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// Google sign-in as a desktop application: Google's OAuth flow
// (GoogleOAuthFlow) read as ID tokens and their claims. One object of the
// main thread; its operations are coroutines and fail with a
// GoogleSignInFailure (the flow's failures as GoogleSignInError). Nothing is logged or stored here: the
// sign-in session (ZadeAuthSession) keeps the result.
class GoogleSignInService : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QUrl authorizationEndpoint = defaultAuthorizationEndpoint();
        QUrl tokenEndpoint = defaultTokenEndpoint();
        LoopbackOAuthReceiver::BrowserOpener openBrowser; // empty: the desktop's browser, by a ForwardingPage
        int receiverTimeoutMs = 180'000;
        std::function<QDateTime()> now; // empty: Clock::now
    };

    // Google's endpoints. Any endpoint must be "https", or "http" to a
    // loopback host (SecurityPolicy::isAllowedAPIBaseURL).
    static QUrl defaultAuthorizationEndpoint();
    static QUrl defaultTokenEndpoint();
    // The built-in desktop client identifier (the build setting
    // TAVIK_GOOGLE_DESKTOP_CLIENT_ID); empty when the build sets none.
    static QString defaultClientId();
    static inline const QString scopes = QStringLiteral("openid email profile");
    static constexpr int tokenRequestTimeoutMs = GoogleOAuthFlow::requestTimeoutMs;

    // The pages the browser is shown at the end (UTF-8 HTML).
    static QByteArray successPage();
    static QByteArray failurePage();

    // The OAuth client, read afresh at every call (GoogleOAuthClientFiles).
    static std::optional<QString> clientId();
    static std::optional<QString> clientSecret();
    static bool isConfigured();

    // `network` must outlive the service, and the service every call it started.
    GoogleSignInService(QNetworkAccessManager* network, Options options, QObject* parent = nullptr);

    // The service of the process: Google's endpoints and the desktop's browser.
    static GoogleSignInService& shared();

    // The whole sign-in in the browser. Fails with notConfigured or
    // clientSecretMissing before anything listens or opens, then with the
    // receiver's, the exchange's or the result's failure.
    QCoro::Task<GoogleSignInResult> signIn();

    // A fresh ID token for a refresh token; the result keeps the given
    // refresh token (trimmed) when the answer carries none.
    QCoro::Task<GoogleSignInResult> refresh(QString refreshToken);

    QCoro::Task<GoogleSignInTokenResponse> exchangeCode(QString clientId, QString redirectUri, QString codeVerifier,
                                                        QString code);
    QCoro::Task<GoogleSignInTokenResponse> refreshIDToken(QString clientId, QString refreshToken);
    // One form POST to the token endpoint: 60 s, same-origin redirects only.
    QCoro::Task<GoogleSignInTokenResponse> postTokenForm(FormEncoding::Fields form);

    // The authorization URL: the endpoint with the nine query items of the
    // flow, in order. Fails with invalidAuthorizationURL.
    static QUrl buildAuthorizationURL(const QUrl& endpoint, const QString& clientId, const QString& redirectUri,
                                      const QString& codeVerifier, const QString& state);

    // The result of a token answer (idTokenUnavailable, or the claims' failures).
    static GoogleSignInResult makeResult(const GoogleSignInTokenResponse& response,
                                         const std::optional<QString>& fallbackRefreshToken, const QDateTime& now);

    // The message of a failed answer: "error_description", "error", or
    // "error"."message" of a JSON object; else the body's first 500
    // characters; "(empty error body)", "(binary error body)".
    static QString extractGoogleError(const QByteArray& body);

    // A receiver failure as the sign-in reports it.
    static GoogleSignInError translate(const LoopbackOAuthReceiver::Error& error);

private:
    QDateTime now() const;
    GoogleOAuthFlow::Settings flowSettings() const;
    // A flow call's body as a token answer, its failures as the sign-in's.
    static QCoro::Task<GoogleSignInTokenResponse> readTokenAnswer(QCoro::Task<QByteArray> call);

    QNetworkAccessManager* m_network;
    Options m_options;
};
