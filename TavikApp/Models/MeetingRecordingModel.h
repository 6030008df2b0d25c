#pragma once

#include "TavikApp/Models/Store/Record.h"

// One meeting recorded from the microphone, with its transcript and minutes.
class MeetingRecordingModel : public Record
{
public:
    struct F
    {
        enum : int { id, audioPath, transcript, minutes, durationSeconds, startedAt, endedAt, calendarMeetingTitle, linkedTaskId, createdAt, transcriptEngine, transcriptDiagnostics };
    };
    static const RecordClass& description();
    MeetingRecordingModel() : Record(description()) {}

    static std::shared_ptr<MeetingRecordingModel> make(QString audioPath, double durationSeconds, QDateTime startedAt,
                                                       QDateTime endedAt, std::optional<QString> calendarMeetingTitle);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, audioPath, setAudioPath, F::audioPath)
    TAVIK_FIELD(std::optional<QString>, transcript, setTranscript, F::transcript)
    TAVIK_FIELD(std::optional<QString>, minutes, setMinutes, F::minutes)
    TAVIK_FIELD(double, durationSeconds, setDurationSeconds, F::durationSeconds)
    TAVIK_FIELD(QDateTime, startedAt, setStartedAt, F::startedAt)
    TAVIK_FIELD(QDateTime, endedAt, setEndedAt, F::endedAt)
    TAVIK_FIELD(std::optional<QString>, calendarMeetingTitle, setCalendarMeetingTitle, F::calendarMeetingTitle)
    TAVIK_FIELD(std::optional<QUuid>, linkedTaskId, setLinkedTaskId, F::linkedTaskId)
    TAVIK_FIELD(QDateTime, createdAt, setCreatedAt, F::createdAt)
    TAVIK_FIELD(std::optional<QString>, transcriptEngine, setTranscriptEngine, F::transcriptEngine)
    TAVIK_FIELD(std::optional<QString>, transcriptDiagnostics, setTranscriptDiagnostics, F::transcriptDiagnostics)
};

// What a meeting record still has, computed on each call. The path is
// trimmed for the tests and taken as stored for the file look-up.
// A non-blank audio path.
bool hasAudioReference(const MeetingRecordingModel& recording);
// Such a path at which a file exists (asks the file system).
bool hasAudioFile(const MeetingRecordingModel& recording);
// Minutes that are present and not blank.
bool hasMinutesDocument(const MeetingRecordingModel& recording);
