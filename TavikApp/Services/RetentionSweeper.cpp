#include "RetentionSweeper.h"

#include "TavikApp/Services/Diagnostics/VQLog.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/ChatConversationModel.h"
#include "TavikApp/Models/ChatSnippetModel.h"
#include "TavikApp/Models/EmailMessageModel.h"
#include "TavikApp/Models/GoogleDocActivityModel.h"
#include "TavikApp/Models/JiraCommentModel.h"
#include "TavikApp/Models/MeetingRecordingModel.h"
#include "TavikApp/Models/RecordFiles.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/WebCalendarEventModel.h"
#include "TavikAppCore/Services/RetentionPolicy.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

struct SweptClass
{
    const RecordClass& cls;
    QString dateField;
};

void removeAudio(const MeetingRecordingModel& recording)
{
    const QString path = recording.audioPath().trimmed();
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return;
    QString why;
    const RecordFiles::Removal removal = RecordFiles::remove(path, {u"recordings"_s}, &why);
    if (removal == RecordFiles::Removal::failed || removal == RecordFiles::Removal::refused)
        VQLog::write(u"retention sweep failed to delete recording file: "_s + why);
}

} // namespace

namespace RetentionSweeper {

qint64 purge(RecordContext& context, qint64 retentionDays, const QDateTime& now)
{
    const QDateTime cutoff = RetentionPolicy::cutoffDate(effectiveDays(retentionDays), now);
    // Snippets go by their own time before the conversations, so an active
    // conversation loses only its old snippets.
    const SweptClass classes[] = {
        {ActivitySessionModel::description(), u"startTime"_s},
        {ChatSnippetModel::description(), u"timestamp"_s},
        {ChatConversationModel::description(), u"lastMessageAt"_s},
        {EmailMessageModel::description(), u"receivedAt"_s},
        {GoogleDocActivityModel::description(), u"lastActiveAt"_s},
        {WebCalendarEventModel::description(), u"endDate"_s},
        {JiraCommentModel::description(), u"createdAt"_s},
        {MeetingRecordingModel::description(), u"endedAt"_s},
    };
    qint64 deleted = 0;
    for (const SweptClass& swept : classes) {
        QString error;
        const QList<std::shared_ptr<Record>> old =
            context.fetchRecords(swept.cls, FetchDescriptor{Where::lt(swept.dateField, cutoff)}, &error);
        if (!error.isEmpty())
            continue;
        for (const std::shared_ptr<Record>& record : old) {
            if (&swept.cls == &MeetingRecordingModel::description())
                removeAudio(static_cast<const MeetingRecordingModel&>(*record));
            context.remove(record);
        }
        deleted += old.size();
    }
    context.save();
    return deleted;
}

} // namespace RetentionSweeper
