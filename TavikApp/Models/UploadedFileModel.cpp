#include "UploadedFileModel.h"

#include "TavikAppCore/Support/Clock.h"

using namespace Qt::StringLiterals;

const RecordClass& UploadedFileModel::description()
{
    static const RecordClass cls(
        u"UploadedFileModel"_s,
        {
            Fields::uuid(u"id"_s).unique(),
            Fields::uuid(u"folderId"_s),
            Fields::text(u"fileName"_s),
            Fields::text(u"savedAbsolutePath"_s),
            Fields::text(u"sourceAbsolutePath"_s).optional(),
            Fields::int64(u"sizeBytes"_s),
            Fields::date(u"uploadedAt"_s),
            Fields::text(u"note"_s).optional(),
            Fields::text(u"remoteFileId"_s).optional(),
        },
        [] { return RecordClass::make<UploadedFileModel>(); },
        {{u"uploadedAt"_s}});
    return cls;
}

std::shared_ptr<UploadedFileModel> UploadedFileModel::make(QUuid folderId, QString fileName, QString savedAbsolutePath,
                                                           std::optional<QString> sourceAbsolutePath, qint64 sizeBytes,
                                                           std::optional<QString> note,
                                                           std::optional<QString> remoteFileId)
{
    auto r = std::make_shared<UploadedFileModel>();
    r->setId(QUuid::createUuid());
    r->setFolderId(folderId);
    r->setFileName(fileName);
    r->setSavedAbsolutePath(savedAbsolutePath);
    r->setSourceAbsolutePath(sourceAbsolutePath);
    r->setSizeBytes(sizeBytes);
    r->setUploadedAt(Clock::now());
    r->setNote(note);
    r->setRemoteFileId(remoteFileId);
    return r;
}

