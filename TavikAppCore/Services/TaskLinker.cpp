#include "TaskLinker.h"

namespace {

// Exact and case-sensitive: the domain itself, or one ending in "." + related.
bool domainMatches(const QString& domain, const QString& related)
{
    if (domain == related)
        return true;
    const qsizetype cut = domain.size() - related.size() - 1;
    return cut >= 0 && domain.at(cut) == u'.' && QStringView(domain).sliced(cut + 1) == related;
}

qint64 score(const VQTask& task, const std::optional<QString>& domain, const QString& text,
             const std::optional<QUuid>& recentTaskId)
{
    qint64 points = 0;
    if (domain) {
        for (const QString& related : task.relatedDomains) {
            if (domainMatches(*domain, related)) {
                points = TaskLinker::domainMatchScore;
                break;
            }
        }
    }
    for (const QString& keyword : task.keywords) {
        const QString lowered = keyword.toLower();
        if (!lowered.isEmpty() && text.contains(lowered))
            points += TaskLinker::keywordMatchScore;
    }
    if (recentTaskId && *recentTaskId == task.id)
        points += TaskLinker::recentTaskBonus;
    return points;
}

} // namespace

namespace TaskLinker {

Result link(const ActivitySession& session, const ActiveTaskContext& activeContext, const QList<VQTask>& candidates,
            const std::optional<QUuid>& recentTaskId)
{
    if (activeContext.currentTaskId && activeContext.startedAt && session.startTime >= *activeContext.startedAt) {
        ActivitySession linked = session;
        linked.taskId = activeContext.currentTaskId;
        linked.linkSource = ActivitySession::LinkSource::activeTask;
        return {std::move(linked), std::nullopt};
    }
    auto best = topCandidate(session, candidates, recentTaskId);
    if (best && best->score >= suggestionThreshold)
        return {session, best};
    return {session, std::nullopt};
}

std::optional<LinkSuggestion> topCandidate(const ActivitySession& session, const QList<VQTask>& candidates,
                                           const std::optional<QUuid>& recentTaskId)
{
    const QString text = (session.url.value_or(QString()) + u' ' + session.title.value_or(QString())).toLower();
    std::optional<LinkSuggestion> best;
    for (const VQTask& task : candidates) {
        if (task.isCompleted)
            continue;
        const qint64 points = score(task, session.domain, text, recentTaskId);
        if (points > 0 && (!best || best->score < points))
            best = LinkSuggestion{task.id, points};
    }
    return best;
}

} // namespace TaskLinker
