#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The consent-page address of an OAuth authorization-code flow with PKCE
// for a desktop client, as the sign-in and the Workspace accounts open it.
namespace OAuthAuthorizationUrl {

// The endpoint (no query of its own, https or loopback http) with the nine
// items client_id, redirect_uri, response_type "code", scope, access_type
// "offline", prompt "consent", state, code_challenge (S256 of the verifier)
// and code_challenge_method "S256", in this order. Blanks are %20; "&", "=",
// "+" and "#" are encoded, so no value can add an item. Absent when the
// endpoint is not acceptable or no URL results.
std::optional<QUrl> build(const QUrl& endpoint, const QString& clientId, const QString& redirectUri,
                          const QString& codeVerifier, const QString& state, const QString& scope);

} // namespace OAuthAuthorizationUrl
