#include "KeptChanges.h"

#include "TavikApp/Models/MemoModel.h"
#include "TavikApp/Models/SettingsModel.h"
#include "TavikApp/Models/Store/PendingChangesFile.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikApp/Services/Diagnostics/VQLog.h"
#include "TavikApp/Services/Sync/CloudDataSyncService.h"
#include "TavikApp/Utils/AtomicFile.h"
#include "TavikApp/Utils/SupportFolder.h"
#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/IsoDate.h"
#include "TavikAppCore/Support/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// "MemoModel=1 TaskModel=2": what a loss was made of.
QString countsByClass(const RecordContext::PendingChanges& pending)
{
    QMap<QString, qsizetype> counts;
    for (const auto& r : pending.inserted)
        ++counts[r->recordClass().name()];
    for (const auto& changed : pending.changed)
        ++counts[changed.first->recordClass().name()];
    for (const auto& r : pending.removed)
        ++counts[r->recordClass().name()];
    QStringList parts;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        parts.append(it.key() + u'=' + QString::number(it.value()));
    return parts.join(u' ');
}

// n of "unsaved-records-<n>.json"; 0 for any other name.
qint64 keptNumber(const QString& name)
{
    if (!name.startsWith(KeptChanges::filePrefix) || !name.endsWith(u".json"_s))
        return 0;
    bool ok = false;
    const qint64 n = QStringView(name).sliced(KeptChanges::filePrefix.size()).chopped(5).toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

// The stop's outcome also where nobody reads the log: its upload ends with the process.
void tellStandardError(const QString& line)
{
    std::fprintf(stderr, "tavik-app: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

KeptChanges::KeptChanges(ApiService* api, std::chrono::milliseconds storeWait) : m_api(api), m_storeWait(storeWait) {}

QStringList KeptChanges::keptFiles()
{
    const QString folder = SupportFolder::path();
    if (folder.isEmpty())
        return {};
    QMap<qint64, QString> byNumber;
    for (const QString& name : QDir(folder).entryList({filePrefix + u"*.json"_s}, QDir::Files)) {
        if (const qint64 n = keptNumber(name))
            byNumber.insert(n, folder + u'/' + name);
    }
    return byNumber.values();
}

void KeptChanges::takeAtStart(RecordContext& context)
{
    if (context.store().isInMemory())
        return;
    reportLoss();
    for (const QString& path : keptFiles())
        take(context, path);
}

void KeptChanges::take(RecordContext& context, const QString& path)
{
    // A context of its own: a file the store refuses keeps no save of this
    // run from holding.
    RecordContext own(context.store());
    QString error;
    const std::optional<PendingChangesFile::Applied> applied = PendingChangesFile::apply(own, path, &error);
    if (!applied) {
        VQLog::write(u"reading the unsaved records kept at a stop failed: "_s + error);
        return;
    }
    const QString records = u"records="_s + QString::number(applied->changes);
    if (!own.save(&error)) {
        VQLog::write(u"storing the unsaved records kept at a stop failed "_s + records + u": "_s + error);
        return;
    }
    if (!QFile::remove(path) && QFile::exists(path))
        VQLog::write(u"removing the unsaved records taken at the start failed: "_s + path);
    VQLog::write(u"unsaved records kept at a stop taken "_s + records);

    ApiService& api = m_api ? *m_api : ApiService::shared();
    for (const auto& r : applied->written) {
        if (r->isDeleted())
            continue;
        if (&r->recordClass() == &TaskModel::description())
            CloudDataSyncService::pushTask(static_cast<const TaskModel&>(*r), api);
        else if (&r->recordClass() == &MemoModel::description())
            CloudDataSyncService::pushMemo(static_cast<const MemoModel&>(*r), api);
        else if (&r->recordClass() == &SettingsModel::description())
            CloudDataSyncService::pushSettings(static_cast<const SettingsModel&>(*r), api);
    }
    for (const auto& [cls, id] : applied->removed) {
        if (!id.isValid())
            continue;
        if (cls == &TaskModel::description())
            CloudDataSyncService::deleteTask(id.toUuid(), api);
        else if (cls == &MemoModel::description())
            CloudDataSyncService::deleteMemo(id.toUuid(), api);
    }
}

void KeptChanges::reportLoss()
{
    const QString path = SupportFolder::filePath(lostFileName);
    QFile note(path);
    if (path.isEmpty() || !note.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument document = QJsonDocument::fromJson(note.readAll());
    QString why;
    Json::Reader r(document.object(), &why, u"loss note"_s);
    const QDateTime at = r.date("at"_L1);
    const qint64 records = r.int64("records"_L1);
    const QString classes = r.string("classes"_L1);
    const QString reason = r.string("reason"_L1);
    if (r.ok()) {
        VQLog::write(u"unsaved records lost at the last stop records="_s + QString::number(records) + u" ("_s + classes
                     + u") at "_s + IsoDate::format(at) + u": "_s + reason);
    } else {
        VQLog::write(u"reading the note of unsaved records lost at the last stop failed: "_s + why);
    }
    note.close();
    QFile::remove(path);
}

bool KeptChanges::saveAtStop(RecordContext* context)
{
    if (!context)
        return true;
    QString error;
    if (context->saveWaiting(m_storeWait, &error))
        return true;
    keep(*context, error);
    return false;
}

void KeptChanges::keep(RecordContext& context, const QString& saveError)
{
    const RecordContext::PendingChanges pending = context.pendingChanges();
    const QString records = u"records="_s + QString::number(pending.size());
    QString why;
    const QString folder = SupportFolder::path(&why);
    const QStringList kept = keptFiles();
    const qint64 next = kept.isEmpty() ? 1 : keptNumber(QFileInfo(kept.last()).fileName()) + 1;
    const QString path = folder.isEmpty() ? QString() : folder + u'/' + filePrefix + QString::number(next) + u".json"_s;
    const QString failure = path.isEmpty() ? why : PendingChangesFile::write(context, path);
    if (failure.isEmpty()) {
        const QString line =
            u"unsaved records kept for the next start after a failed save "_s + records + u": "_s + saveError;
        VQLog::write(line);
        tellStandardError(line + u" (in "_s + path + u')');
        return;
    }
    const QString classes = countsByClass(pending);
    QString line = u"unsaved records lost after a failed save "_s + records + u" ("_s + classes + u"): "_s + saveError
        + u"; keeping them failed: "_s + failure;
    VQLog::write(line);
    QJsonObject note{
        {u"records"_s, qint64(pending.size())}, {u"classes"_s, classes}, {u"reason"_s, saveError + u"; "_s + failure}};
    Json::put(note, "at"_L1, Clock::now());
    const QString notePath = SupportFolder::filePath(lostFileName);
    const QString noteFailure =
        notePath.isEmpty() ? u"no support folder"_s : AtomicFile::replace(notePath, QJsonDocument(note).toJson());
    if (!noteFailure.isEmpty())
        line += u"; the next start will not know of it: "_s + noteFailure;
    tellStandardError(line);
}
