#pragma once

#include <QString>
#include <QUrl>

// Limits and checks for what the program sends and fetches: which URLs are
// acceptable for the backend, the chat hub and updates, which relative
// paths may be joined to the backend's base URL, and what may travel as an
// HTTP header value. Pure functions of their arguments, callable from any thread.
namespace SecurityPolicy {

// The longest header value, in bytes of UTF-8, that a sanitised header carries.
inline constexpr qint64 maxHTTPHeaderValueBytes = 2048;
// The longest browser-event message accepted from the local socket or the journal.
inline constexpr qint64 maxIPCMessageBytes = 1'048'576;
// The largest journal file read at start.
inline constexpr qint64 maxJournalBytes = 10'485'760;
// The largest update package downloaded.
inline constexpr qint64 maxUpdateDownloadBytes = 536'870'912;
// The product's web host, the only host of update manifests and packages.
inline const QString trustedUpdateHost = QStringLiteral("tavik-app.com");

// "localhost", "127.0.0.1" or "::1" in any letter case; no other spelling.
bool isLoopbackHost(const QString& host);

// No user name or password in the authority, a scheme and a host, no
// fragment; then "https" to any host, "http" only to a loopback host.
// The query is not examined (request URLs carry one).
bool isAllowedAPIBaseURL(const QUrl& url);

// The same with "wss" and "ws".
bool isAllowedWebSocketURL(const QUrl& url);

// No credentials, "https" to trustedUpdateHost exactly, no fragment, and a
// last path component ending in ".zip" or ".dmg" (any letter case).
bool isTrustedUpdateURL(const QUrl& url);
// The same test against another host (a test server's "localhost").
bool isTrustedUpdateURL(const QUrl& url, const QString& host);

// Trimmed, not empty, no "://" anywhere, not beginning with "//", no control
// or format character. Dots, "?" and "&" pass: the check keeps a path from
// naming another host or scheme, and nothing more.
bool isSafeRelativeAPIPath(const QString& path);

// The value trimmed and stripped of control and format characters (Cc, Cf),
// or `fallback` (returned as given) when nothing is left or the result is
// longer than maxHTTPHeaderValueBytes.
QString sanitizedHTTPHeaderValue(const QString& value, const QString& fallback = {});

} // namespace SecurityPolicy
