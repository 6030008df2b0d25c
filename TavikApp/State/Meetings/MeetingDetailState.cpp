#include "MeetingDetailState.h"

#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Utils/LocaleFormat.h"
#include "TavikApp/Utils/StringExtras.h"

using namespace Qt::StringLiterals;

QString toRaw(MeetingDeletionTarget target)
{
    switch (target) {
    case MeetingDeletionTarget::audio: return u"audio"_s;
    case MeetingDeletionTarget::minutes: return u"minutes"_s;
    case MeetingDeletionTarget::meeting: return u"meeting"_s;
    }
    return {};
}

std::optional<MeetingDeletionTarget> meetingDeletionTargetFromRaw(QStringView raw)
{
    for (auto target : {MeetingDeletionTarget::audio, MeetingDeletionTarget::minutes, MeetingDeletionTarget::meeting})
        if (raw == toRaw(target))
            return target;
    return std::nullopt;
}

MeetingDetailState::MeetingDetailState(RecordContext& context, std::shared_ptr<MeetingRecordingModel> recording,
                                       Remover remover)
    : m_context(context)
    , m_recording(std::move(recording))
    // A recording's audio lives in the recordings folder and nowhere else.
    , m_remover(remover ? std::move(remover) : Remover([](const QString& path, QString* error) {
        return RecordFiles::remove(path, {QStringLiteral("recordings")}, error);
    }))
{
}

std::shared_ptr<TaskModel> MeetingDetailState::linkedTask() const
{
    const auto id = m_recording->linkedTaskId();
    if (!id)
        return nullptr;
    // A failed fetch counts as no linked task.
    return m_context.fetchFirst<TaskModel>(Where::eq(u"id"_s, *id));
}

void MeetingDetailState::saveTitle(const QString& text)
{
    const QString t = text.trimmed();
    m_recording->setCalendarMeetingTitle(nilIfEmpty(t));
    if (const auto task = linkedTask())
        task->setTitle(t.isEmpty() ? u"회의 - "_s + LocaleFormat::shortTime(m_recording->startedAt())
                                   : u"회의: "_s + t);
    m_context.save();
}

void MeetingDetailState::saveMinutes(const QString& text)
{
    m_recording->setMinutes(nilIfEmpty(text.trimmed()));
    if (const auto task = linkedTask())
        task->setNotes(m_recording->minutes() ? m_recording->minutes() : m_recording->transcript());
    m_context.save();
}

void MeetingDetailState::saveTranscript(const QString& text)
{
    m_recording->setTranscript(nilIfEmpty(text.trimmed()));
    m_context.save();
}

std::optional<QString> MeetingDetailState::removeAudioFile()
{
    const QString path = m_recording->audioPath().trimmed();
    if (path.isEmpty())
        return std::nullopt;
    QString error;
    // A refused path (outside the recordings folder) is left in place and
    // logged by the remover; the deletion goes on as for a missing file.
    if (m_remover(path, &error) == RecordFiles::Removal::failed)
        return error;
    return std::nullopt;
}

std::optional<QString> MeetingDetailState::remove(MeetingDeletionTarget target)
{
    switch (target) {
    case MeetingDeletionTarget::audio:
        if (auto failure = removeAudioFile())
            return failure;
        m_recording->setAudioPath(QString());
        break;
    case MeetingDeletionTarget::minutes: m_recording->setMinutes(std::nullopt); break;
    case MeetingDeletionTarget::meeting:
        if (auto failure = removeAudioFile())
            return failure;
        m_context.remove(m_recording);
        break;
    }
    QString error;
    if (!m_context.save(&error))
        return error;
    return std::nullopt;
}
