#pragma once

#include "TavikApp/Models/Store/Record.h"

// A shared Drive folder and where Drive for Desktop keeps it locally.
class SharedFolderModel : public Record
{
public:
    struct F
    {
        enum : int { id, displayName, driveUrl, driveFolderId, localPath, createdAt };
    };
    static const RecordClass& description();
    SharedFolderModel() : Record(description()) {}

    static std::shared_ptr<SharedFolderModel> make(QString displayName, QString driveUrl, std::optional<QString> localPath);

    // The identifier after the first "/folders/" that is followed by letters, digits, "_" or "-".
    static std::optional<QString> extractFolderId(const QString& driveUrl);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, displayName, setDisplayName, F::displayName)
    TAVIK_FIELD(QString, driveUrl, setDriveUrl, F::driveUrl)
    TAVIK_FIELD(std::optional<QString>, driveFolderId, setDriveFolderId, F::driveFolderId)
    TAVIK_FIELD(std::optional<QString>, localPath, setLocalPath, F::localPath)
    TAVIK_FIELD(QDateTime, createdAt, setCreatedAt, F::createdAt)
};
