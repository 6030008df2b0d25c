#include "TavikAppContainer.h"

#include "AppNotificationModel.h"
#include "MemoModel.h"
#include "ProjectModel.h"
#include "SettingsModel.h"
#include "TaskCommentModel.h"
#include "TaskModel.h"
#include "TimeEntryModel.h"
#include "WorkPunchModel.h"
#include "TavikApp/Utils/SupportFolder.h"

#include <QLoggingCategory>
#include <QMutex>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

// Captured-record classes that have no fields yet keep their place in the schema.
const RecordClass* placeholder(const QString& name)
{
    static QHash<QString, const RecordClass*> made;
    if (!made.contains(name))
        made.insert(name, new RecordClass(name, {}, nullptr));
    return made.value(name);
}

QMutex sinkMutex;
TavikAppContainer::LogSink sink;

void writeLog(const QString& line)
{
    TavikAppContainer::LogSink current;
    {
        QMutexLocker lock(&sinkMutex);
        current = sink;
    }
    if (current)
        current(line);
    else
        qCWarning(lcStore).noquote() << line;
}

} // namespace

namespace TavikAppContainer {

const StoreSchema& schema()
{
    static const StoreSchema value(1,
                                   {
                                       &TaskModel::description(),
                                       &ProjectModel::description(),
                                       placeholder(u"ActivitySessionModel"_s),
                                       placeholder(u"ChatConversationModel"_s),
                                       placeholder(u"ChatSnippetModel"_s),
                                       &TimeEntryModel::description(),
                                       placeholder(u"JiraIssueModel"_s),
                                       placeholder(u"JiraCommentModel"_s),
                                       placeholder(u"MeetingRecordingModel"_s),
                                       placeholder(u"EmailMessageModel"_s),
                                       placeholder(u"WebCalendarEventModel"_s),
                                       placeholder(u"GoogleDocActivityModel"_s),
                                       &WorkPunchModel::description(),
                                       placeholder(u"HiddenMeetingModel"_s),
                                       placeholder(u"AttendedMeetingModel"_s),
                                       placeholder(u"SharedFolderModel"_s),
                                       placeholder(u"UploadedFileModel"_s),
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
    if (auto store = RecordStore::openFile(path, schema(), &error))
        return store;
    log(u"TavikAppContainer: persistent store open failed, falling back to in-memory (store preserved): "_s + error);
    QString memoryError;
    if (auto store = RecordStore::openInMemory(schema(), &memoryError))
        return store;
    qFatal("Could not create ModelContainer (persistent and in-memory both failed): %s", qPrintable(memoryError));
    return nullptr;
}

RecordStore& shared()
{
    static const std::unique_ptr<RecordStore> store = build(storePath(), writeLog);
    return *store;
}

} // namespace TavikAppContainer
