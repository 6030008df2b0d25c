#pragma once

#include "TavikApp/Models/Store/Record.h"

// A message the program leaves in its own notification centre.
class AppNotificationModel : public Record
{
public:
    struct F
    {
        enum : int { id, kind, title, bodyText, refId, createdAt, readAt };
    };
    static const RecordClass& description();
    AppNotificationModel() : Record(description()) {}

    static std::shared_ptr<AppNotificationModel> make(QString kind, QString title, std::optional<QString> bodyText,
                                                      std::optional<QUuid> refId);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, kind, setKind, F::kind)
    TAVIK_FIELD(QString, title, setTitle, F::title)
    TAVIK_FIELD(std::optional<QString>, bodyText, setBodyText, F::bodyText)
    TAVIK_FIELD(std::optional<QUuid>, refId, setRefId, F::refId)
    TAVIK_FIELD(QDateTime, createdAt, setCreatedAt, F::createdAt)
    TAVIK_FIELD(std::optional<QDateTime>, readAt, setReadAt, F::readAt)

    bool isRead() const { return readAt().has_value(); }
};
