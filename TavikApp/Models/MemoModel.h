#pragma once

#include "TavikApp/Models/Store/Record.h"

// One memo of the memo pad, with its optional reminder.
class MemoModel : public Record
{
public:
    struct F
    {
        enum : int { id, title, bodyText, memoDate, targetDate, targetNotified, createdAt, updatedAt };
    };
    static const RecordClass& description();
    MemoModel() : Record(description()) {}

    // `memoDate` absent: now.
    static std::shared_ptr<MemoModel> make(QString title, QString bodyText, std::optional<QDateTime> memoDate,
                                           std::optional<QDateTime> targetDate);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, title, setTitle, F::title)
    TAVIK_FIELD(QString, bodyText, setBodyText, F::bodyText)
    TAVIK_FIELD(QDateTime, memoDate, setMemoDate, F::memoDate)
    TAVIK_FIELD(std::optional<QDateTime>, targetDate, setTargetDate, F::targetDate)
    TAVIK_FIELD(bool, targetNotified, setTargetNotified, F::targetNotified)
    TAVIK_FIELD(QDateTime, createdAt, setCreatedAt, F::createdAt)
    TAVIK_FIELD(QDateTime, updatedAt, setUpdatedAt, F::updatedAt)
};
