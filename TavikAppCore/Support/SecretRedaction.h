#pragma once

#include <QString>

// Removes secrets from text bound for a log record. Wherever a URL appears
// in the text (a request URL, or an error text of Qt's network layer, which
// quotes the full URL), the values of query and fragment parameters that
// carry keys, tokens, codes, secrets, passwords or signatures, and the
// password of a URL's user info, become "REDACTED". The rest is unchanged.
namespace SecretRedaction {

QString redact(const QString& text);

// Whether a parameter of that name carries a secret ("key", "access_token", ...).
bool isSecretParameter(QStringView name);

} // namespace SecretRedaction
