#include "GoogleSignInTypes.h"

#include "TavikApp/Utils/NetworkErrorText.h"
#include "TavikAppCore/Support/Json.h"
#include "TavikAppCore/Support/JsonTree.h"

using namespace Qt::StringLiterals;

std::optional<GoogleSignInTokenResponse> GoogleSignInTokenResponse::decode(QByteArrayView body)
{
    const auto tree = Json::Tree::parse(body);
    if (!tree || tree->node(Json::Tree::root()).kind != Json::Tree::Kind::Object)
        return std::nullopt;
    Json::Reader r(Json::Object(&*tree, Json::Tree::root()));
    GoogleSignInTokenResponse response{
        .accessToken = r.optString("access_token"_L1),
        .refreshToken = r.optString("refresh_token"_L1),
        .expiresIn = r.optInt64("expires_in"_L1),
        .scope = r.optString("scope"_L1),
        .idToken = r.optString("id_token"_L1),
    };
    if (!r.ok())
        return std::nullopt;
    return response;
}

const char* GoogleSignInFailure::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = description().toUtf8();
    return m_what.constData();
}

GoogleSignInError GoogleSignInError::authorizationFailed(QString message)
{
    GoogleSignInError error(Kind::authorizationFailed);
    error.m_message = std::move(message);
    return error;
}

GoogleSignInError GoogleSignInError::http(int statusCode, QString message)
{
    GoogleSignInError error(Kind::http);
    error.m_statusCode = statusCode;
    error.m_message = std::move(message);
    return error;
}

QString GoogleSignInError::description() const
{
    switch (m_kind) {
    case Kind::authorizationFailed: return u"Google OAuth 실패: "_s + m_message;
    case Kind::http: return u"Google API 실패: HTTP %1 "_s.arg(m_statusCode) + m_message;
    case Kind::notConfigured: return u"Google OAuth Client ID가 설정되지 않았습니다."_s;
    case Kind::clientSecretMissing:
        return u"Google OAuth Client Secret가 없습니다. 설정에서 저장하거나 google-oauth-credentials.json을 "
               u"~/.local/share/tavik-app에 넣어 주세요."_s;
    case Kind::refreshTokenMissing: return u"Google refresh token이 없습니다. 다시 로그인해 주세요."_s;
    case Kind::idTokenUnavailable: return u"Google ID 토큰을 받지 못했습니다."_s;
    case Kind::invalidAuthorizationURL: return u"Google 인증 URL을 만들지 못했습니다."_s;
    case Kind::invalidResponse: return u"Google 응답 형식이 올바르지 않습니다."_s;
    case Kind::invalidRedirect: return u"Google OAuth 리디렉션 요청을 읽지 못했습니다."_s;
    case Kind::invalidIDToken: return u"Google ID 토큰 형식이 올바르지 않습니다."_s;
    case Kind::idTokenExpired: return u"Google ID 토큰이 이미 만료되었습니다."_s;
    case Kind::emailMissing: return u"Google ID 토큰에서 이메일을 찾지 못했습니다."_s;
    case Kind::stateMismatch: return u"Google OAuth state 값이 일치하지 않습니다."_s;
    case Kind::authorizationCodeMissing: return u"Google OAuth authorization code가 없습니다."_s;
    case Kind::authorizationTimedOut: return u"Google OAuth 대기 시간이 초과되었습니다."_s;
    case Kind::listenerFailed: return u"로컬 OAuth 수신기를 시작하지 못했습니다."_s;
    case Kind::openBrowserFailed: return u"Google 동의 화면을 열지 못했습니다."_s;
    case Kind::randomFailed: return u"보안 난수 생성에 실패했습니다."_s;
    }
    return {};
}

QString GoogleSignInTransportError::description() const
{
    return NetworkErrorText::describe(m_code);
}
