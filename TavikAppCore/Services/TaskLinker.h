#pragma once

#include "TavikAppCore/Models/ActiveTaskContext.h"
#include "TavikAppCore/Models/ActivitySession.h"
#include "TavikAppCore/Models/Task.h"

#include <QList>
#include <QUuid>
#include <optional>

// The linker's proposal: a task and its total points.
struct LinkSuggestion
{
    QUuid taskId;
    qint64 score = 0;

    bool operator==(const LinkSuggestion&) const = default;
};

// Which task a finished session belongs to. Pure: reads only its arguments.
namespace TaskLinker {

inline constexpr qint64 domainMatchScore = 50;   // at most once per task
inline constexpr qint64 keywordMatchScore = 30;  // per keyword found
inline constexpr qint64 recentTaskBonus = 20;
inline constexpr qint64 suggestionThreshold = 50;

struct Result
{
    ActivitySession linked;
    std::optional<LinkSuggestion> suggestion;

    bool operator==(const Result&) const = default;
};

// A session that began at or after the active task's start is linked to it
// outright. Any other comes back unchanged, with the best candidate as a
// suggestion when it reaches the threshold.
Result link(const ActivitySession& session, const ActiveTaskContext& activeContext, const QList<VQTask>& candidates,
            const std::optional<QUuid>& recentTaskId);

// The best-scoring open candidate, without the threshold; ties keep the
// earlier one, and a score of 0 is never a candidate.
std::optional<LinkSuggestion> topCandidate(const ActivitySession& session, const QList<VQTask>& candidates,
                                           const std::optional<QUuid>& recentTaskId);

} // namespace TaskLinker
