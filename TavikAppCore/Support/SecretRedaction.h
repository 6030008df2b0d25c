#pragma once

#include <QString>

// Removes secrets from text bound for a log record; the rest is unchanged.
// What becomes "REDACTED":
// - the value of a parameter whose name carries a key, token, code, secret,
//   password or signature, wherever "name=value" starts a word (a query, a
//   fragment, a form body, prose), the name also percent-encoded;
// - the value of a JSON member of such a name ("access_token": "…");
// - the value of an "Authorization", "Proxy-Authorization", "Cookie",
//   "Set-Cookie" or "X-Api-Key" header line, to the end of the line (an
//   authorization scheme word stays), and the token after any "Bearer";
// - the password of a URL's user info.
namespace SecretRedaction {

QString redact(const QString& text);

// Whether a parameter of that name carries a secret ("key", "access_token", ...).
bool isSecretParameter(QStringView name);

} // namespace SecretRedaction
