#include "GoogleWorkspaceError.h"

using namespace Qt::StringLiterals;

QString GoogleWorkspaceError::description() const
{
    switch (kind()) {
    case Kind::notConnected: return u"연결된 Google 계정이 없습니다."_s;
    case Kind::refreshTokenMissing: return u"Google refresh token이 없습니다. 계정을 다시 연결해 주세요."_s;
    case Kind::tokenUnavailable: return u"Google access token을 받지 못했습니다."_s;
    case Kind::invalidResponse: return u"Google API 응답 형식이 올바르지 않습니다."_s;
    case Kind::openBrowserFailed: return u"Google OAuth 동의 화면을 열지 못했습니다."_s;
    case Kind::tokenStoreFailed: return u"Google 계정 정보를 보안 저장소에서 읽거나 쓰지 못했습니다."_s;
    default: return flowDescription();
    }
}

QString GoogleWorkspaceDecodingError::description() const
{
    return u"Google API 응답을 읽지 못했습니다: "_s + detail();
}

QString GoogleWorkspaceSettingsError::description() const
{
    switch (m_kind) {
    case Kind::invalidValue: return u"Client ID와 Client Secret에는 줄바꿈이나 제어 문자를 넣을 수 없습니다."_s;
    case Kind::writeFailed: return u"google-oauth-config.txt 파일을 저장하지 못했습니다: "_s + m_reason;
    }
    return {};
}
