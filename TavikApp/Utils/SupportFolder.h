#pragma once

#include <QString>

// The program's private support folder, $XDG_DATA_HOME/tavik-app
// (~/.local/share/tavik-app), where the store, the socket, the journal,
// recordings and shared files live. Every caller goes through here.
namespace SupportFolder {

// The folder's path, created with mode 0700 when missing (and set to 0700
// when it exists with other rights). Empty when it cannot be created or
// used, and when it is a symbolic link or a folder of another user (never
// changed then); `why` names the path and the cause ("Not a directory",
// "is a symbolic link", ...), and the first time a cause is met it is
// written as one critical line under "tavik.files".
QString path(QString* why = nullptr);

// The folder's path as path() would give it, nothing created or checked
// (empty without a home folder).
QString location();
// location(), or `name` inside it, as the user is shown it: "~/…" when
// under the home folder.
QString shownLocation(const QString& name = {});

// `name` inside the folder (the folder is created as by path()).
QString filePath(const QString& name, QString* why = nullptr);

// Creates `name` (a sub-folder such as "recordings") with mode 0700; empty on
// failure, and for a link or another user's folder as for the folder itself.
QString subfolder(const QString& name);

// `name` in the program's cache folder, $XDG_CACHE_HOME/tavik-app
// (~/.cache/tavik-app): what may be fetched again (downloaded update
// packages). Both are made with mode 0700; empty, with `why`, on failure.
QString cacheSubfolder(const QString& name, QString* why = nullptr);
// The same when both folders exist already; empty, and nothing made, when not.
QString existingCacheSubfolder(const QString& name);

} // namespace SupportFolder
