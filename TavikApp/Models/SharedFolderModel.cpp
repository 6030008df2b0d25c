#include "SharedFolderModel.h"

#include "TavikAppCore/Support/Clock.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

const RecordClass& SharedFolderModel::description()
{
    static const RecordClass cls(
        u"SharedFolderModel"_s,
        {
            Fields::uuid(u"id"_s).unique(),
            Fields::text(u"displayName"_s),
            Fields::text(u"driveUrl"_s),
            Fields::text(u"driveFolderId"_s).optional(),
            Fields::text(u"localPath"_s).optional(),
            Fields::date(u"createdAt"_s),
        },
        [] { return RecordClass::make<SharedFolderModel>(); });
    return cls;
}

std::shared_ptr<SharedFolderModel> SharedFolderModel::make(QString displayName, QString driveUrl,
                                                           std::optional<QString> localPath)
{
    auto r = std::make_shared<SharedFolderModel>();
    r->setId(QUuid::createUuid());
    r->setDisplayName(displayName);
    r->setDriveUrl(driveUrl);
    r->setDriveFolderId(extractFolderId(driveUrl));
    r->setLocalPath(localPath);
    r->setCreatedAt(Clock::now());
    return r;
}

std::optional<QString> SharedFolderModel::extractFolderId(const QString& driveUrl)
{
    static const QRegularExpression pattern(u"/folders/([a-zA-Z0-9_\\-]+)"_s);
    const QRegularExpressionMatch match = pattern.match(driveUrl);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

