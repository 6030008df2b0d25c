#pragma once

#include "TavikApp/Services/Update/UpdateInfo.h"

#include <QString>
#include <optional>

// The update packages kept in the cache folder (~/.cache/tavik-app/updates),
// so that a version is downloaded once whatever the number of launches: one
// folder per package digest holding the verified package, partial downloads
// and "package.json" ({"version", "offered", "startFailed"}). "offered" is
// set once the package was opened for the user or handed to the installer;
// "startFailed" once the installer put it back. Main thread.
namespace UpdateCache {

struct Entry
{
    QString folder;  // updates/<sha256>
    QString package; // folder/<file name>
};

// The folder of every entry; empty, with `why`, when it cannot be made.
QString root(QString* why = nullptr);

// The entry of `info` (its digest is 64 lower-case hexadecimal digits),
// made when missing; every other entry goes, as the manifest no longer offers
// it. Absent, with `why`, when its folder cannot be made.
std::optional<Entry> prepare(const UpdateInfo& info, QString* why = nullptr);

// A file of its own for one download into `entry`, renamed to the package once verified.
QString partialPath(const Entry& entry);

// Whether the package of `info` was opened for the user or handed to the
// installer by this or an earlier run.
bool isOffered(const UpdateInfo& info);
void markOffered(const UpdateInfo& info);

// Where the installer leaves its mark when the version of `entry` ended with
// a failure at its start and the previous one was put back; the mark holds
// that exit status and that version, a line each.
QString startFailureMark(const Entry& entry);
// Whether the package of `info` was put back after a failed start.
bool failedToStart(const UpdateInfo& info);
struct StartFailure
{
    QString version;
    QString status; // the exit status the new version ended with
};
// A put-back not told yet: its mark becomes part of the entry's state (a
// new one, of the mark's version, when it cannot be read), so each is
// answered once.
std::optional<StartFailure> takeStartFailure();

// Removes the entries of versions that are not newer than `running`: that
// version, or a later one, has been installed.
void prune(const QString& running);

// Removes `entry` when it holds no package (a download that failed).
void removeIfEmpty(const Entry& entry);

// The SHA-256 of a file in lower-case hexadecimal, empty when it cannot be
// read. Blocking: it reads the whole file.
QString digestOf(const QString& path);

} // namespace UpdateCache
