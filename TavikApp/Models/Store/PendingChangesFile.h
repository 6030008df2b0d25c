#pragma once

#include "RecordContext.h"

#include <QPair>
#include <optional>

// A record context's unsaved changes as a file, which a later process
// applies to its own context: what a save could not store outlives the
// process that held it. Every class goes through its description: a record
// is its column fields by name, each as its column holds it (JSON null for
// absent), and a relation is the target's identity. A record's identity is
// its unique value; for a class without one, its persistent id, which only a
// context on the same store file uses; for a record inserted in the same
// file, also its place there.
namespace PendingChangesFile {

// Writes every unsaved change of `context` to `path`, whole or not at all
// (AtomicFile: a failed write leaves what was there). Empty on success,
// else the reason.
QString write(RecordContext& context, const QString& path);

// What an apply did to a context (nothing saved yet).
struct Applied
{
    qsizetype changes = 0; // entries of the file
    // The records inserted or written, in the file's order.
    QList<std::shared_ptr<Record>> written;
    // The classes and unique values of the records the file removes, found or not.
    QList<QPair<const RecordClass*, QVariant>> removed;
};

// Reads `path` and applies its changes to `context`, unsaved: an insert
// takes the place of the record holding its unique value (as every insert
// does) or is new; a changed record found by its identity gets the fields
// that were changed, and one that is gone is inserted again with all its
// fields; a removed record found is removed. A file that cannot be read in
// full, or whose records cannot be looked up, changes nothing: nothing, and
// the reason in `error`.
std::optional<Applied> apply(RecordContext& context, const QString& path, QString* error = nullptr);

} // namespace PendingChangesFile
