#pragma once

#include "TavikApp/Models/RecordFiles.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class MeetingRecordingModel;
class RecordContext;
class TaskModel;

// What a deletion in the meeting detail sheet removes.
enum class MeetingDeletionTarget { audio, minutes, meeting };
QString toRaw(MeetingDeletionTarget target);
std::optional<MeetingDeletionTarget> meetingDeletionTargetFromRaw(QStringView raw);

// The meeting detail sheet's record changes: edits of one meeting record
// (the title and the minutes also into its linked task) and its deletions,
// each saved in the screen's record context. Nothing is sent to the backend.
class MeetingDetailState
{
public:
    // Removes a file a record names; RecordFiles::remove within the
    // recordings folder unless a test gives another.
    using Remover = std::function<RecordFiles::Removal(const QString& path, QString* error)>;

    MeetingDetailState(RecordContext& context, std::shared_ptr<MeetingRecordingModel> recording, Remover remover = {});

    // The task the record links to; none when it links none or the fetch fails.
    std::shared_ptr<TaskModel> linkedTask() const;

    // Each takes the editor's text, trims it, stores it (blank: none) and saves.
    void saveTitle(const QString& text);
    void saveMinutes(const QString& text);
    void saveTranscript(const QString& text);
    // Deletes the target (the audio file too where the record names one) and
    // saves; the failure's description when a file or the save failed.
    std::optional<QString> remove(MeetingDeletionTarget target);

private:
    // The failure's description when the record's audio file could not go.
    std::optional<QString> removeAudioFile();

    RecordContext& m_context;
    std::shared_ptr<MeetingRecordingModel> m_recording;
    Remover m_remover;
};
