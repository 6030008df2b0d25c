#pragma once

#include <QString>
#include <QUrl>

// Limits and checks for what the program sends to its backend: which base
// URLs are acceptable and what may travel as an HTTP header value. Pure
// functions of their arguments, callable from any thread.
namespace SecurityPolicy {

// The longest header value, in bytes of UTF-8, that a sanitised header carries.
inline constexpr qint64 maxHTTPHeaderValueBytes = 2048;

// "localhost", "127.0.0.1" or "::1" in any letter case; no other spelling.
bool isLoopbackHost(const QString& host);

// No user name or password in the authority, a scheme and a host, no
// fragment; then "https" to any host, "http" only to a loopback host.
bool isAllowedAPIBaseURL(const QUrl& url);

// The value trimmed and stripped of control and format characters (Cc, Cf),
// or `fallback` (returned as given) when nothing is left or the result is
// longer than maxHTTPHeaderValueBytes.
QString sanitizedHTTPHeaderValue(const QString& value, const QString& fallback = {});

} // namespace SecurityPolicy
