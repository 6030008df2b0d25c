#include "Task.h"

#include "TavikAppCore/Support/Clock.h"
#include "TavikAppCore/Support/Json.h"

#include <QHash>

using namespace Qt::StringLiterals;

VQTask VQTask::make(QString title)
{
    VQTask t;
    t.title = std::move(title);
    t.createdAt = Clock::now();
    return t;
}

std::optional<VQTask::Priority> priorityFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<VQTask::Priority>(raw);
}

QString label(VQTask::Priority p)
{
    switch (p) {
    case VQTask::Priority::none:
        return u"없음"_s;
    case VQTask::Priority::low:
        return u"낮음"_s;
    case VQTask::Priority::medium:
        return u"보통"_s;
    case VQTask::Priority::high:
        return u"높음"_s;
    }
    return {};
}

const QList<VQTask::Priority>& allPriorities()
{
    static const QList<VQTask::Priority> all{VQTask::Priority::none, VQTask::Priority::low, VQTask::Priority::medium,
                                             VQTask::Priority::high};
    return all;
}

std::optional<VQTask> VQTask::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    VQTask t;
    t.id = r.uuid("id"_L1);
    t.title = r.string("title"_L1);
    t.notes = r.optString("notes"_L1);
    t.isCompleted = r.boolean("isCompleted"_L1);
    t.dueDate = r.optDate("dueDate"_L1);
    const qint64 rawPriority = r.int64("priority"_L1);
    if (r.ok()) {
        const auto p = priorityFromRaw(rawPriority);
        if (!p)
            r.fail("priority"_L1, QStringLiteral("not 0 to 3"));
        else
            t.priority = *p;
    }
    t.projectId = r.optUuid("projectId"_L1);
    t.estimatedDuration = r.optNumber("estimatedDuration"_L1);
    t.keywords = r.stringList("keywords"_L1);
    t.relatedDomains = r.stringList("relatedDomains"_L1);
    t.createdAt = r.date("createdAt"_L1);
    t.completedAt = r.optDate("completedAt"_L1);
    if (!r.ok())
        return std::nullopt;
    return t;
}

QJsonObject VQTask::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "title"_L1, title);
    Json::put(o, "notes"_L1, notes);
    Json::put(o, "isCompleted"_L1, isCompleted);
    Json::put(o, "dueDate"_L1, dueDate);
    Json::put(o, "priority"_L1, qint64(toRaw(priority)));
    Json::put(o, "projectId"_L1, projectId);
    Json::put(o, "estimatedDuration"_L1, estimatedDuration);
    Json::put(o, "keywords"_L1, keywords);
    Json::put(o, "relatedDomains"_L1, relatedDomains);
    Json::put(o, "createdAt"_L1, createdAt);
    Json::put(o, "completedAt"_L1, completedAt);
    return o;
}

size_t qHash(const VQTask& t, size_t seed)
{
    return qHashMulti(seed, t.id, t.title, t.notes.value_or(QString()), t.isCompleted,
                      t.dueDate.value_or(QDateTime()), toRaw(t.priority), t.projectId.value_or(QUuid()),
                      t.estimatedDuration.value_or(-1.0), t.keywords, t.relatedDomains, t.createdAt,
                      t.completedAt.value_or(QDateTime()));
}

VQProject VQProject::make(QString name)
{
    VQProject p;
    p.name = std::move(name);
    p.createdAt = Clock::now();
    return p;
}

std::optional<VQProject> VQProject::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    VQProject p;
    p.id = r.uuid("id"_L1);
    p.name = r.string("name"_L1);
    p.colorHex = r.string("colorHex"_L1);
    p.sortOrder = r.int64("sortOrder"_L1);
    p.createdAt = r.date("createdAt"_L1);
    if (!r.ok())
        return std::nullopt;
    return p;
}

QJsonObject VQProject::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "name"_L1, name);
    Json::put(o, "colorHex"_L1, colorHex);
    Json::put(o, "sortOrder"_L1, sortOrder);
    Json::put(o, "createdAt"_L1, createdAt);
    return o;
}

std::optional<TimeEntry> TimeEntry::fromJson(const QJsonObject& json, QString* error)
{
    Json::Reader r(json, error);
    TimeEntry e;
    e.id = r.uuid("id"_L1);
    e.taskId = r.uuid("taskId"_L1);
    e.startTime = r.date("startTime"_L1);
    e.endTime = r.date("endTime"_L1);
    e.note = r.optString("note"_L1);
    e.isManual = r.boolean("isManual"_L1);
    if (!r.ok())
        return std::nullopt;
    return e;
}

QJsonObject TimeEntry::toJson() const
{
    QJsonObject o;
    Json::put(o, "id"_L1, id);
    Json::put(o, "taskId"_L1, taskId);
    Json::put(o, "startTime"_L1, startTime);
    Json::put(o, "endTime"_L1, endTime);
    Json::put(o, "note"_L1, note);
    Json::put(o, "isManual"_L1, isManual);
    return o;
}

size_t qHash(const VQProject& p, size_t seed)
{
    return qHashMulti(seed, p.id, p.name, p.colorHex, p.sortOrder, p.createdAt);
}

size_t qHash(const TimeEntry& e, size_t seed)
{
    return qHashMulti(seed, e.id, e.taskId, e.startTime, e.endTime, e.note.value_or(QString()), e.isManual);
}
