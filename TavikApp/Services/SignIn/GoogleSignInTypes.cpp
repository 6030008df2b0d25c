#include "GoogleSignInTypes.h"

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

QString GoogleSignInError::description() const
{
    switch (kind()) {
    case Kind::refreshTokenMissing: return u"Google refresh token이 없습니다. 다시 로그인해 주세요."_s;
    case Kind::idTokenUnavailable: return u"Google ID 토큰을 받지 못했습니다."_s;
    case Kind::invalidIDToken: return u"Google ID 토큰 형식이 올바르지 않습니다."_s;
    case Kind::idTokenExpired: return u"Google ID 토큰이 이미 만료되었습니다."_s;
    case Kind::emailMissing: return u"Google ID 토큰에서 이메일을 찾지 못했습니다."_s;
    default: return flowDescription();
    }
}
