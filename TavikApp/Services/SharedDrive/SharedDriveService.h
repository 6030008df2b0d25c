#pragma once

#include "TavikApp/Utils/DescribedError.h"

#include <QList>
#include <QString>
#include <QUrl>

class SharedFolderModel;

// The local folders that Google Drive for Desktop keeps, and copying a file
// into a shared folder's local copy (the client then carries it to Drive).
// That client does not exist on Linux: the folders looked for under the home
// folder are normally missing, and nothing in the program calls this yet.
namespace SharedDriveService {

class UploadError final : public DescribedError
{
public:
    enum class Kind { localPathMissing, sourceMissing, copyFailed, localPathNotConfigured };

    static UploadError localPathMissing(const QString& path) { return UploadError(Kind::localPathMissing, path); }
    static UploadError sourceMissing(const QString& path) { return UploadError(Kind::sourceMissing, path); }
    static UploadError copyFailed(const QString& description) { return UploadError(Kind::copyFailed, description); }
    static UploadError localPathNotConfigured() { return UploadError(Kind::localPathNotConfigured, {}); }

    Kind kind() const { return m_kind; }
    // The path tried, or the copy failure's description.
    const QString& detail() const { return m_detail; }
    QString description() const override;

private:
    UploadError(Kind kind, QString detail) : m_kind(kind), m_detail(std::move(detail)) {}
    Kind m_kind;
    QString m_detail;
};

// "~/Library/CloudStorage/GoogleDrive-*" in listing order, then
// "~/Google Drive" when anything exists there.
QList<QUrl> candidateMountRoots();
bool isDriveForDesktopAvailable();
// Copies a file (a folder with its contents, links as links) into the
// folder's local path under a free name; the copy's URL. Throws UploadError.
QUrl copyIntoFolder(const QUrl& source, const SharedFolderModel& folder);

} // namespace SharedDriveService
