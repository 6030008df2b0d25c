#pragma once

#include <QString>
#include <optional>

// Proof Key for Code Exchange (RFC 7636, method S256) and the random texts
// of an OAuth authorization request.
namespace Pkce {

// Bytes of the code verifier (43 characters) and of the state (22 characters).
inline constexpr int verifierBytes = 32;
inline constexpr int stateBytes = 16;

// `byteCount` bytes from the kernel's secure generator, written as
// base64url without padding; absent when the generator fails.
std::optional<QString> randomBase64URL(int byteCount);

// base64url (no padding) of the SHA-256 of the verifier's UTF-8 bytes.
QString codeChallenge(const QString& codeVerifier);

} // namespace Pkce
