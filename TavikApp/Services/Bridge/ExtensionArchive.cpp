#include "ExtensionArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <optional>

using namespace Qt::StringLiterals;

namespace ExtensionArchive {

namespace {

const QString unpackFailed = u"chrome_extension 압축 해제 실패"_s;

// Relative, no "." or ".." step, no empty step: stays inside the target.
std::optional<QString> safeEntryPath(const char* raw)
{
    if (!raw)
        return std::nullopt;
    QString path = QString::fromUtf8(raw);
    while (path.endsWith(u'/'))
        path.chop(1);
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(u'\\') || path.contains(QChar(0)))
        return std::nullopt;
    for (const QString& step : path.split(u'/')) {
        if (step.isEmpty() || step == "."_L1 || step == ".."_L1)
            return std::nullopt;
    }
    return path;
}

struct ArchiveReader
{
    archive* handle = archive_read_new();
    ~ArchiveReader() { archive_read_free(handle); }
};

} // namespace

void unzipArchive(const QString& archivePath, const QString& destination)
{
    if (!QDir().mkpath(destination))
        throw PlatformError(destination + u": 폴더를 만들지 못했습니다."_s);
    ArchiveReader reader;
    archive_read_support_format_zip(reader.handle);
    archive_read_support_filter_none(reader.handle);
    if (archive_read_open_filename(reader.handle, QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        throw ChromeExtensionInstallServiceError(unpackFailed);
    qint64 total = 0;
    int entries = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.handle, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK || ++entries > maxArchiveEntries)
            throw ChromeExtensionInstallServiceError(unpackFailed);
        const auto path = safeEntryPath(archive_entry_pathname_utf8(entry) ? archive_entry_pathname_utf8(entry)
                                                                           : archive_entry_pathname(entry));
        const mode_t type = archive_entry_filetype(entry);
        // Links (symbolic or hard) and special files are refused outright.
        if (!path || archive_entry_hardlink(entry) || archive_entry_symlink(entry)
            || (type != AE_IFREG && type != AE_IFDIR))
            throw ChromeExtensionInstallServiceError(unpackFailed);
        const QString target = destination + u'/' + *path;
        // A parent made earlier as a file, or a link, cannot be walked through.
        const QString parent = QFileInfo(target).path();
        if (!QDir().mkpath(parent) || QFileInfo(parent).isSymLink() || !QFileInfo(parent).isDir())
            throw ChromeExtensionInstallServiceError(unpackFailed);
        if (type == AE_IFDIR) {
            if (!QDir().mkpath(target))
                throw ChromeExtensionInstallServiceError(unpackFailed);
            continue;
        }
        QFile out(target);
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink() || !out.open(QIODevice::NewOnly))
            throw ChromeExtensionInstallServiceError(unpackFailed);
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.handle, buffer, sizeof buffer);
            if (n == 0)
                break;
            total += n;
            if (n < 0 || total > maxUnpackedBytes || out.write(buffer, n) != n)
                throw ChromeExtensionInstallServiceError(unpackFailed);
        }
    }
}

} // namespace ExtensionArchive
