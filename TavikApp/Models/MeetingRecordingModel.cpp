#include "MeetingRecordingModel.h"

#include "TavikAppCore/Support/Clock.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

const RecordClass& MeetingRecordingModel::description()
{
    static const RecordClass cls(
        u"MeetingRecordingModel"_s,
        {
            Fields::uuid(u"id"_s).unique(),
            Fields::text(u"audioPath"_s),
            Fields::text(u"transcript"_s).optional(),
            Fields::text(u"minutes"_s).optional(),
            Fields::real(u"durationSeconds"_s),
            Fields::date(u"startedAt"_s),
            Fields::date(u"endedAt"_s),
            Fields::text(u"calendarMeetingTitle"_s).optional(),
            Fields::uuid(u"linkedTaskId"_s).optional(),
            Fields::date(u"createdAt"_s),
            Fields::text(u"transcriptEngine"_s).optional(),
            Fields::text(u"transcriptDiagnostics"_s).optional(),
        },
        [] { return RecordClass::make<MeetingRecordingModel>(); },
        {{u"startedAt"_s}, {u"endedAt"_s}});
    return cls;
}

std::shared_ptr<MeetingRecordingModel> MeetingRecordingModel::make(QString audioPath, double durationSeconds,
                                                                   QDateTime startedAt, QDateTime endedAt,
                                                                   std::optional<QString> calendarMeetingTitle)
{
    auto r = std::make_shared<MeetingRecordingModel>();
    r->setId(QUuid::createUuid());
    r->setAudioPath(audioPath);
    r->setDurationSeconds(durationSeconds);
    r->setStartedAt(startedAt);
    r->setEndedAt(endedAt);
    r->setCalendarMeetingTitle(calendarMeetingTitle);
    r->setCreatedAt(Clock::now());
    return r;
}


bool hasAudioReference(const MeetingRecordingModel& recording)
{
    return !recording.audioPath().trimmed().isEmpty();
}

bool hasAudioFile(const MeetingRecordingModel& recording)
{
    return hasAudioReference(recording) && QFileInfo::exists(recording.audioPath());
}

bool hasMinutesDocument(const MeetingRecordingModel& recording)
{
    const std::optional<QString> minutes = recording.minutes();
    return minutes && !minutes->trimmed().isEmpty();
}
