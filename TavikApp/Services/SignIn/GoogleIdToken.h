#pragma once

#include "GoogleSignInTypes.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

// The claims of a Google ID token (a JSON Web Token), read without checking
// its signature: the backend does that. Only the e-mail, the name and the
// expiry are read.
namespace GoogleIdToken {

// The payload: the token split at "." (empty pieces dropped), its second
// piece read as base64url and then as a JSON object. Absent otherwise.
std::optional<QJsonObject> payload(const QString& token);

// A JSON number, or a string that spells a decimal number whole (sign,
// digits, fraction, exponent; no blanks); finite only.
std::optional<double> numericClaim(const QJsonValue& value);

// A moment given in seconds from an epoch (fractions kept to the
// nearest millisecond), held to the years 1 to 9999.
QDateTime secondsSince(const QDateTime& epoch, double seconds);

// What a stored session takes from its token; each part absent when the
// token does not give it.
struct Claims
{
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QDateTime> expiresAt;
};
Claims readClaims(const QString& token);

// The claims a sign-in result needs, in this order of checks: the payload
// (invalidIDToken), "email" a non-blank string (emailMissing), "exp" a
// number (invalidIDToken), the expiry strictly after `now` (idTokenExpired).
// "name" is the display name when it is a non-blank string.
GoogleIDTokenIdentity decodeIdentity(const QString& token, const QDateTime& now);

} // namespace GoogleIdToken
