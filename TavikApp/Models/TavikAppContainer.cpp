#include "TavikAppContainer.h"

#include "ActivitySessionModel.h"
#include "AppNotificationModel.h"
#include "AttendedMeetingModel.h"
#include "ChatConversationModel.h"
#include "ChatSnippetModel.h"
#include "EmailMessageModel.h"
#include "GoogleDocActivityModel.h"
#include "HiddenMeetingModel.h"
#include "JiraCommentModel.h"
#include "JiraIssueModel.h"
#include "MeetingRecordingModel.h"
#include "MemoModel.h"
#include "ProjectModel.h"
#include "SettingsModel.h"
#include "SharedFolderModel.h"
#include "TaskCommentModel.h"
#include "TaskModel.h"
#include "TimeEntryModel.h"
#include "UploadedFileModel.h"
#include "WebCalendarEventModel.h"
#include "WorkPunchModel.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QMutex>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

QMutex sinkMutex;
TavikAppContainer::LogSink sink;

} // namespace

namespace TavikAppContainer {

void log(const QString& line)
{
    TavikAppContainer::LogSink current;
    {
        QMutexLocker lock(&sinkMutex);
        current = sink;
    }
    if (current)
        current(line);
    else
        VQLog::write(line);
}

const StoreSchema& schema()
{
    // 1: work items, captured classes without fields; 2: captured records;
    // 3: pks never reused; 4: tables without declared defaults.
    static const StoreSchema value(4,
                                   {
                                       &TaskModel::description(),
                                       &ProjectModel::description(),
                                       &ActivitySessionModel::description(),
                                       &ChatConversationModel::description(),
                                       &ChatSnippetModel::description(),
                                       &TimeEntryModel::description(),
                                       &JiraIssueModel::description(),
                                       &JiraCommentModel::description(),
                                       &MeetingRecordingModel::description(),
                                       &EmailMessageModel::description(),
                                       &WebCalendarEventModel::description(),
                                       &GoogleDocActivityModel::description(),
                                       &WorkPunchModel::description(),
                                       &HiddenMeetingModel::description(),
                                       &AttendedMeetingModel::description(),
                                       &SharedFolderModel::description(),
                                       &UploadedFileModel::description(),
                                       &MemoModel::description(),
                                       &AppNotificationModel::description(),
                                       &TaskCommentModel::description(),
                                       &SettingsModel::description(),
                                   });
    return value;
}

QString storePath()
{
    return SupportFolder::filePath(u"default.store"_s);
}

void setLogSink(LogSink newSink)
{
    QMutexLocker lock(&sinkMutex);
    sink = std::move(newSink);
}

std::unique_ptr<RecordStore> build(const QString& path, const LogSink& log)
{
    QString error;
    if (path.isEmpty()) {
        // No path: the support folder cannot be used; the line says why.
        QString why;
        SupportFolder::path(&why);
        error = u"no store location: "_s + (why.isEmpty() ? u"no support folder"_s : why);
    } else if (auto store = RecordStore::openFile(path, schema(), &error)) {
        return store;
    }
    log(u"TavikAppContainer: persistent store open failed, falling back to in-memory (store preserved): "_s + error);
    QString memoryError;
    if (auto store = RecordStore::openInMemory(schema(), &memoryError))
        return store;
    qFatal("Could not create ModelContainer (persistent and in-memory both failed): %s", qPrintable(memoryError));
    return nullptr;
}

namespace {

std::atomic<bool> sharedBuilt = false;

// Made at its first use, so its end (when closeShared() did not come first)
// is among the first of the static destruction, ahead of Qt's globals.
std::unique_ptr<RecordStore>& sharedStore()
{
    static std::unique_ptr<RecordStore> store = [] {
        sharedBuilt = true;
        return build(storePath(), &TavikAppContainer::log);
    }();
    return store;
}

} // namespace

RecordStore& shared()
{
    RecordStore* store = sharedStore().get();
    if (!store)
        qFatal("The shared record store is used after it was closed");
    return *store;
}

void closeShared()
{
    if (sharedBuilt) // else nothing is open, and nothing is opened now
        sharedStore().reset();
}

} // namespace TavikAppContainer
