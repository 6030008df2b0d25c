#pragma once

#include <QString>
#include <optional>

// Removes secrets from text bound for a log record; the rest is unchanged.
// What becomes "REDACTED":
// - the value of a parameter whose name carries a key, token, code, secret,
//   password or signature, wherever "name=value" starts a word (a query, a
//   fragment, a form body, prose, a URL inside another parameter's value),
//   the name also percent-encoded, the value also in single or double quotes;
// - the value of a JSON or single-quoted member of such a name
//   ("access_token": "…", 'access_token': '…');
// - in prose, the value after a name that is plainly a secret ("password",
//   "access_token", "api_key", ...; not the bare "key" or "code") written
//   "name: value", "name = value" or "name is value", and the content of
//   such an XML element (<password>…</password>);
// - the value of an "Authorization", "Proxy-Authorization", "Cookie",
//   "Set-Cookie", "X-Api-Key" or "X-Goog-Api-Key" header line, to the end of
//   the line (an authorization scheme word stays), and the token after any
//   "Bearer";
// - Google's tokens and keys standing alone ("ya29.…", "AIza…", "1//…") and
//   JSON Web Tokens ("eyJ….….…");
// - the password of a URL's user info.
namespace SecretRedaction {

QString redact(const QString& text);

// A page's address as it may be stored and sent: the values of its query
// and fragment parameters whose names carry a secret (isSecretParameter,
// the name percent-decoded; a fragment's own query too, "#/cb?code=…") and
// the password of its user info become "REDACTED"; everything else stays as
// written, byte for byte.
QString redactAddress(const QString& address);
std::optional<QString> redactAddress(const std::optional<QString>& address);

// Whether a parameter of that name carries a secret ("key", "access_token", ...).
bool isSecretParameter(QStringView name);

} // namespace SecretRedaction
