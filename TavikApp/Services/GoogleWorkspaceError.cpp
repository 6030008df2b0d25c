#include "GoogleWorkspaceError.h"

#include "TavikApp/Utils/NetworkErrorText.h"

using namespace Qt::StringLiterals;

const char* GoogleWorkspaceFailure::what() const noexcept
{
    if (m_what.isEmpty())
        m_what = description().toUtf8();
    return m_what.constData();
}

GoogleWorkspaceError GoogleWorkspaceError::authorizationFailed(QString message)
{
    GoogleWorkspaceError error(Kind::authorizationFailed);
    error.m_message = std::move(message);
    return error;
}

GoogleWorkspaceError GoogleWorkspaceError::http(int statusCode, QString message)
{
    GoogleWorkspaceError error(Kind::http);
    error.m_statusCode = statusCode;
    error.m_message = std::move(message);
    return error;
}

QString GoogleWorkspaceError::description() const
{
    switch (m_kind) {
    case Kind::authorizationFailed: return u"Google OAuth 실패: "_s + m_message;
    case Kind::http: return u"Google API 실패: HTTP %1 "_s.arg(m_statusCode) + m_message;
    case Kind::notConfigured: return u"Google OAuth Client ID가 설정되지 않았습니다."_s;
    case Kind::clientSecretMissing:
        return u"Google OAuth Client Secret가 없습니다. 설정에서 저장하거나 google-oauth-credentials.json을 "
               u"~/.local/share/tavik-app에 넣어 주세요."_s;
    case Kind::notConnected: return u"연결된 Google 계정이 없습니다."_s;
    case Kind::refreshTokenMissing: return u"Google refresh token이 없습니다. 계정을 다시 연결해 주세요."_s;
    case Kind::tokenUnavailable: return u"Google access token을 받지 못했습니다."_s;
    case Kind::invalidAuthorizationURL: return u"Google 인증 URL을 만들지 못했습니다."_s;
    case Kind::invalidResponse: return u"Google API 응답 형식이 올바르지 않습니다."_s;
    case Kind::invalidRedirect: return u"Google OAuth 리디렉션 요청을 읽지 못했습니다."_s;
    case Kind::stateMismatch: return u"Google OAuth state 값이 일치하지 않습니다."_s;
    case Kind::authorizationCodeMissing: return u"Google OAuth authorization code가 없습니다."_s;
    case Kind::authorizationTimedOut: return u"Google OAuth 대기 시간이 초과되었습니다."_s;
    case Kind::listenerFailed: return u"로컬 OAuth 수신기를 시작하지 못했습니다."_s;
    case Kind::openBrowserFailed: return u"Google OAuth 동의 화면을 열지 못했습니다."_s;
    case Kind::randomFailed: return u"보안 난수 생성에 실패했습니다."_s;
    case Kind::tokenStoreFailed: return u"Google 계정 정보를 보안 저장소에서 읽거나 쓰지 못했습니다."_s;
    }
    return {};
}

QString GoogleWorkspaceTransportError::description() const
{
    return NetworkErrorText::describe(m_code);
}

QString GoogleWorkspaceDecodingError::description() const
{
    return u"Google API 응답을 읽지 못했습니다: "_s + m_detail;
}

QString GoogleWorkspaceSettingsError::description() const
{
    switch (m_kind) {
    case Kind::invalidValue: return u"Client ID와 Client Secret에는 줄바꿈이나 제어 문자를 넣을 수 없습니다."_s;
    case Kind::writeFailed: return u"google-oauth-config.txt 파일을 저장하지 못했습니다: "_s + m_reason;
    }
    return {};
}
