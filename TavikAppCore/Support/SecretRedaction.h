#pragma once

#include <QString>
#include <optional>

// Removes secrets from text bound for a log record; the rest is unchanged.
// What becomes "REDACTED":
// - the value of a parameter whose name carries a secret (isSecretParameter),
//   wherever "name=value" starts a word (a query, a fragment, a form body,
//   prose, a URL inside another parameter's value, plain or percent-encoded
//   once or twice), the name also percent-encoded or a nested form field's
//   last key ("user[password]=…", "user%5Bpassword%5D=…"), the value also
//   in single or double quotes;
// - the value of a JSON or single-quoted member of such a name
//   ("access_token": "…", 'access_token': '…'; an array's every element),
//   of "name" => value, of a name/value pair of members
//   ({"name": "client_secret", "value": "…"}) and of a list of pairs
//   ([["Cookie", "…"]]);
// - the value of a form field of such a name (an HTML input, an XML
//   attribute, a multipart part's content) and of a password input;
// - in prose, the value after a name that is plainly a secret ("password",
//   "passphrase", "access_token", "api_key", "비밀번호", ...; not the bare
//   "key", "code", "sig", "auth" or "session") written "name: value",
//   "name = value" or "name is value" ("name:" ending its line: on the next
//   line, folded onto it or a word of its own), and the content of such an
//   XML element (<password>…</password>);
// - a command line's "--name value" of such a name ("--password x") and the
//   password of curl's "-u user:password" or "--user user:password";
// - the value of an "Authorization", "Proxy-Authorization", "Cookie",
//   "Set-Cookie", "X-Api-Key" or "X-Goog-Api-Key" header line, to the end of
//   the line and of the lines folded onto it (an authorization scheme word
//   stays); a value that the header's line leaves empty, after the name or
//   the scheme word ("Authorization: Bearer"), is on the next line, folded
//   or a word of its own; and the token after any "Bearer";
// - a PEM block's content (to the end of the text when it is cut short);
// - Google's tokens, keys, client secrets and authorization codes standing
//   alone ("ya29.…", "AIza…", "1//…", "GOCSPX-…", "4/0A…") and JSON Web
//   Tokens ("eyJ….eyJ….…");
// - the password of a URL's user info ('@' in it too).
namespace SecretRedaction {

QString redact(const QString& text);

// A page's address as it may be stored and sent. Only credentials go, as
// an address without its page would lose what tells it apart
// ("spaceKey=DEV", "code=SUMMER10", "sortKey=date" stay): in its query, its
// fragment (every parameter of it, a route's own query too, "#/cb?code=…")
// and its path parameters (";jsessionid=…"), the value of a name that is a
// credential by itself (CredentialNames.h: a token, secret, password,
// passphrase, signature, assertion, cookie, API or private key, a SAML
// response, a session's identifier: "PHPSESSID", "session_id", ...) but
// of a longer name ending in one ("show_password", "has_token") a flag
// (true, false, yes, no, on, off, 0 or 1, in any case) stays; of "code"
// in an OAuth answer (beside "state"), and of "code", "key" or another
// name ending in "key" or "session", "sid" and "auth" when the value (to
// a blank) has a credential's form (16 or more characters of a token's
// alphabet, letters and digits mixed) and is no address itself; and the
// password of its user info.
// An address inside a parameter's value, plain or percent-encoded (once
// or more, "continue=https%3A%2F%2F…"), is read by the same rule.
// Everything else stays as written, byte for byte; an address redacted
// before stays as it is.
QString redactAddress(const QString& address);
std::optional<QString> redactAddress(const std::optional<QString>& address);

// A page's title as it may be stored and sent: every word of it that may be
// an address passes redactAddress (a browser shows an untitled page's
// address as its title). A title that begins as an address (a '/' in its
// first word before any '?' or '#', and a '?' or '#' in the title) is read
// as one to its end instead: the address is shown decoded, and a blank
// ("%20") parts no parameter.
QString redactTitle(const QString& title);
std::optional<QString> redactTitle(const std::optional<QString>& title);

// Whether a parameter of that name carries a secret in a log record: a
// credential's name (CredentialNames.h) or one of the log's wider words
// ("key", "code", "session", "auth", a name ending in "_key", ...).
bool isSecretParameter(QStringView name);

} // namespace SecretRedaction
