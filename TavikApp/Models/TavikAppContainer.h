#pragma once

#include "TavikApp/Models/Store/RecordStore.h"

#include <functional>

// The program's one record store of all 21 record classes: the store file in
// the support folder, or, when that cannot be opened, an empty store in
// memory for the rest of the process (the file is left as it was).
namespace TavikAppContainer {

using LogSink = std::function<void(const QString&)>;

const StoreSchema& schema();
// "default.store" in the support folder.
QString storePath();

// Where the store's lines go instead of VQLog::write (tests).
void setLogSink(LogSink sink);
// Writes one line there (the store layer's own lines).
void log(const QString& line);

// Built on first use, once per process, and never replaced.
RecordStore& shared();
// Closes it (its checkpoint thread ends) before the static destruction
// begins: at the end of the process, once nothing uses it any more. Main thread.
void closeShared();

// The procedure behind shared(), for a given file (empty: the support folder
// cannot be used). Ends the process when not even the in-memory store opens.
std::unique_ptr<RecordStore> build(const QString& path, const LogSink& log);

} // namespace TavikAppContainer
