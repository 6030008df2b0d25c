#pragma once

#include "TavikApp/Utils/DescribedError.h"

#include <QString>

// The installer's failure: one Korean message, also its description.
class ChromeExtensionInstallServiceError : public DescribedError
{
public:
    explicit ChromeExtensionInstallServiceError(QString message) : message(std::move(message)) {}
    QString description() const override { return message; }

    QString message;
};

// The unpacking of the extension's zip archive, apart so that it builds
// alone (fuzz/fuzz_extension_archive.cpp).
namespace ExtensionArchive {

inline constexpr qint64 maxUnpackedBytes = 128 * 1024 * 1024;
inline constexpr int maxArchiveEntries = 10000;

// Unpacks a zip archive into `destination` (created): only folders and
// regular files; a link, a special file, an absolute path or one with a
// "." or ".." step, or too much content fails the whole archive with
// "chrome_extension 압축 해제 실패" (what was written so far stays, inside
// `destination`). A folder that cannot be made throws PlatformError.
void unzipArchive(const QString& archivePath, const QString& destination);

} // namespace ExtensionArchive
