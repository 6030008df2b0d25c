#pragma once

#include "TavikApp/Models/Store/Record.h"

// Work on one document during one work day.
class GoogleDocActivityModel : public Record
{
public:
    struct F
    {
        enum : int { id, docId, kind, title, url, didEdit, activeSeconds, openedAt, lastActiveAt, capturedAt };
    };
    static const RecordClass& description();
    GoogleDocActivityModel() : Record(description()) {}

    static std::shared_ptr<GoogleDocActivityModel> make(QString docId, QString kind, QString title,
                                                        std::optional<QString> url, bool didEdit, double activeSeconds,
                                                        QDateTime openedAt, QDateTime lastActiveAt);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, docId, setDocId, F::docId)
    TAVIK_FIELD(QString, kind, setKind, F::kind)
    TAVIK_FIELD(QString, title, setTitle, F::title)
    TAVIK_FIELD(std::optional<QString>, url, setUrl, F::url)
    TAVIK_FIELD(bool, didEdit, setDidEdit, F::didEdit)
    TAVIK_FIELD(double, activeSeconds, setActiveSeconds, F::activeSeconds)
    TAVIK_FIELD(QDateTime, openedAt, setOpenedAt, F::openedAt)
    TAVIK_FIELD(QDateTime, lastActiveAt, setLastActiveAt, F::lastActiveAt)
    TAVIK_FIELD(QDateTime, capturedAt, setCapturedAt, F::capturedAt)
};
