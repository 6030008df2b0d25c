#pragma once

#include <QList>
#include <QString>
#include <optional>

// Where the program's Google OAuth desktop client (identifier and secret)
// comes from, for the sign-in and the Workspace accounts alike: the
// environment, then "google-oauth-config.txt" and, for the secret,
// "google-oauth-credentials.json" (Google's client download), each looked
// for in the application's resources and then in the support folder.
// Nothing is cached: every resolution reads every source again, and makes
// sure the support folder exists with mode 0700. Nothing is logged.
namespace GoogleOAuthClientFiles {

inline const QString clientIdFileName = QStringLiteral("google-oauth-config.txt");
inline const QString credentialsJsonFileName = QStringLiteral("google-oauth-credentials.json");

// The application's resources: the folder "tavik-app" in the first system
// data folder ($XDG_DATA_DIRS, e.g. /usr/share) that has one. The user's own
// data folder is the support folder, never a resource.
std::optional<QString> resourcesFolder();

// `name` in the resources folder; absent without one.
std::optional<QString> resourceFile(const QString& name);
// `name` in the support folder (created 0700); absent when it cannot be made.
std::optional<QString> supportFile(const QString& name);

// The identifier of a "google-oauth-config.txt": the first line (trimmed,
// "#" lines and empty lines skipped) that begins with "CLIENT_ID=" gives the
// rest, trimmed, even when empty; a line without any "=" gives itself.
// Absent when the file is missing, unreadable or not UTF-8, or no line counts.
std::optional<QString> readClientIdFile(const std::optional<QString>& path);

// The value of the first line beginning with `key` and "=" (key exact, case
// and all), trimmed, possibly empty; other lines are skipped.
std::optional<QString> readConfigValueFile(const std::optional<QString>& path, const QString& key);

// "client_secret" (a string, trimmed, not empty) of the object "installed",
// or of "web" only when "installed" is not an object.
std::optional<QString> readClientSecretFromCredentialsJson(const std::optional<QString>& path);

// The first candidate that is not empty once trimmed, trimmed.
std::optional<QString> firstNonEmpty(const QList<std::optional<QString>>& candidates);

// The environment ("TAVIK_APP_GOOGLE_OAUTH_CLIENT_ID", "GOOGLE_OAUTH_CLIENT_ID",
// "GOOGLE_CLIENT_ID"), the resources' then the support folder's config file,
// then `builtInClientId`.
std::optional<QString> resolveClientId(const QString& builtInClientId);

// The environment ("TAVIK_APP_GOOGLE_OAUTH_CLIENT_SECRET", "GOOGLE_OAUTH_CLIENT_SECRET",
// "GOOGLE_CLIENT_SECRET"), "CLIENT_SECRET=" of the resources' then the support
// folder's config file, then the resources' then the support folder's
// credentials download. There is no built-in secret.
std::optional<QString> resolveClientSecret();

} // namespace GoogleOAuthClientFiles
