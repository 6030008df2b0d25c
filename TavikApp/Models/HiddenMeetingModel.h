#pragma once

#include "TavikApp/Models/Store/Record.h"

enum class HiddenMeetingKind { hide, deleted };
QString toRaw(HiddenMeetingKind kind);
std::optional<HiddenMeetingKind> hiddenMeetingKindFromRaw(QStringView raw);

// A calendar meeting kept out of today's lists, unique by the meeting's id.
class HiddenMeetingModel : public Record
{
public:
    struct F
    {
        enum : int { meetingId, hiddenAt, title, kindRaw };
    };
    static const RecordClass& description();
    HiddenMeetingModel() : Record(description()) {}

    static std::shared_ptr<HiddenMeetingModel> make(QString meetingId, std::optional<QString> title,
                                                    HiddenMeetingKind kind = HiddenMeetingKind::hide);

    TAVIK_FIELD(QString, meetingId, setMeetingId, F::meetingId)
    TAVIK_FIELD(QDateTime, hiddenAt, setHiddenAt, F::hiddenAt)
    TAVIK_FIELD(std::optional<QString>, title, setTitle, F::title)
    TAVIK_FIELD(QString, kindRaw, setKindRaw, F::kindRaw)

    // An unknown raw value reads as hide; the stored raw value stays.
    HiddenMeetingKind kind() const;
    void setKind(HiddenMeetingKind kind);
};
