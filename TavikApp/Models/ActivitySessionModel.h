#pragma once

#include "TavikApp/Models/Store/Record.h"
#include "TavikAppCore/Models/ActivitySession.h"

// A stored activity session: time on one page, or a focus period of a task.
class ActivitySessionModel : public Record
{
public:
    struct F
    {
        enum : int { id, appName, url, domain, title, startTime, endTime, duration, isFiltered, taskId, linkSourceRaw };
    };
    static const RecordClass& description();
    ActivitySessionModel() : Record(description()) {}

    static std::shared_ptr<ActivitySessionModel> make(const ActivitySession& session);

    TAVIK_FIELD(QUuid, id, setId, F::id)
    TAVIK_FIELD(QString, appName, setAppName, F::appName)
    TAVIK_FIELD(std::optional<QString>, url, setUrl, F::url)
    TAVIK_FIELD(std::optional<QString>, domain, setDomain, F::domain)
    TAVIK_FIELD(std::optional<QString>, title, setTitle, F::title)
    TAVIK_FIELD(QDateTime, startTime, setStartTime, F::startTime)
    TAVIK_FIELD(QDateTime, endTime, setEndTime, F::endTime)
    TAVIK_FIELD(double, duration, setDuration, F::duration)
    TAVIK_FIELD(bool, isFiltered, setIsFiltered, F::isFiltered)
    TAVIK_FIELD(std::optional<QUuid>, taskId, setTaskId, F::taskId)
    TAVIK_FIELD(std::optional<QString>, linkSourceRaw, setLinkSourceRaw, F::linkSourceRaw)

    // The stored duration, not the two times, is the length.
    ActivitySession toCore() const;

    // Seconds covered by the sessions, overlaps counted once; each spans
    // startTime plus its duration. A negative or non-finite duration counts as 0.
    static double mergedSeconds(const QList<std::shared_ptr<ActivitySessionModel>>& sessions);
};
