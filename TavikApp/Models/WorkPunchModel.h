#pragma once

#include "TavikApp/Models/Store/Record.h"

// One clock-in and, once closed, its clock-out.
class WorkPunchModel : public Record
{
public:
    struct F
    {
        enum : int { id, punchInAt, punchOutAt, note };
    };
    static const RecordClass& description();
    WorkPunchModel() : Record(description()) {}

    // `punchInAt` absent: now.
    static std::shared_ptr<WorkPunchModel> make(std::optional<QDateTime> punchInAt, std::optional<QDateTime> punchOutAt,
                                                std::optional<QString> note);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QDateTime, punchInAt, setPunchInAt, F::punchInAt)
    TAVIK_FIELD(std::optional<QDateTime>, punchOutAt, setPunchOutAt, F::punchOutAt)
    TAVIK_FIELD(std::optional<QString>, note, setNote, F::note)

    bool isOpen() const { return !punchOutAt().has_value(); }
    // To the punch-out, or to now while open; not clamped.
    double duration() const;
};
