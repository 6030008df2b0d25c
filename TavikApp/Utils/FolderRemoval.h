#pragma once

#include <QByteArray>
#include <QByteArrayList>

// Removing a folder's content without following links: every step goes
// through descriptors (openat with O_NOFOLLOW, unlinkat), never through a
// path, so a link that takes a sub-folder's place at any moment is removed
// as a link and what it names stays.
namespace FolderRemoval {

// The names in the folder open at `folder`, without "." and "..".
QByteArrayList entries(int folder);

// Removes everything in the folder open at `folder`; the folder stays.
// False when something could not be removed.
bool removeContents(int folder);

// Removes the entry `name` of the folder open at `parent`, with all it holds
// when it is a folder. False when something stayed.
bool removeAt(int parent, const QByteArray& name);

} // namespace FolderRemoval
