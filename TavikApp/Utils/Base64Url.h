#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

// Base64 with the URL-safe alphabet ("-" and "_" for "+" and "/") and no
// "=" padding, as OAuth (PKCE values) and JSON Web Tokens write it.
namespace Base64Url {

QString encode(QByteArrayView bytes);

// Reads base64url with or without padding: "-" and "_" become "+" and "/",
// "=" is appended up to a multiple of four, and the result must be strict
// standard base64 (no white space or other characters, no data after the
// padding). Absent otherwise.
std::optional<QByteArray> decode(QStringView text);

} // namespace Base64Url
