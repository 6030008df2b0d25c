#pragma once

#include "TavikApp/Models/Store/Record.h"

// One file added to the shared file area, kept in the support folder.
class UploadedFileModel : public Record
{
public:
    struct F
    {
        enum : int { id, folderId, fileName, savedAbsolutePath, sourceAbsolutePath, sizeBytes, uploadedAt, note, remoteFileId };
    };
    static const RecordClass& description();
    UploadedFileModel() : Record(description()) {}

    static std::shared_ptr<UploadedFileModel> make(QUuid folderId, QString fileName, QString savedAbsolutePath,
                                                   std::optional<QString> sourceAbsolutePath, qint64 sizeBytes,
                                                   std::optional<QString> note, std::optional<QString> remoteFileId);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QUuid, folderId, setFolderId, F::folderId)
    TAVIK_FIELD(QString, fileName, setFileName, F::fileName)
    TAVIK_FIELD(QString, savedAbsolutePath, setSavedAbsolutePath, F::savedAbsolutePath)
    TAVIK_FIELD(std::optional<QString>, sourceAbsolutePath, setSourceAbsolutePath, F::sourceAbsolutePath)
    TAVIK_FIELD(qint64, sizeBytes, setSizeBytes, F::sizeBytes)
    TAVIK_FIELD(QDateTime, uploadedAt, setUploadedAt, F::uploadedAt)
    TAVIK_FIELD(std::optional<QString>, note, setNote, F::note)
    TAVIK_FIELD(std::optional<QString>, remoteFileId, setRemoteFileId, F::remoteFileId)
};
