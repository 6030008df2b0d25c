#include "TaskLinker.h"

#include "TavikAppCore/Services/URLNormalizer.h"
#include "TavikAppCore/Support/TextCase.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The session's text with its UTF-16 units indexed, so that each keyword is
// compared only where its first unit occurs: a session is scored against
// every open task, tens of thousands of keywords. Same answers as
// QString::contains.
class SearchText
{
public:
    explicit SearchText(QString text)
        : m_text(std::move(text))
    {
        m_index.reserve(size_t(m_text.size()));
        for (qsizetype i = 0; i < m_text.size(); ++i)
            m_index.emplace_back(m_text.at(i).unicode(), i);
        std::sort(m_index.begin(), m_index.end());
    }

    // `needle` is not empty.
    bool contains(QStringView needle) const
    {
        const char16_t first = needle.front().unicode();
        auto it = std::lower_bound(m_index.begin(), m_index.end(), std::pair{first, qsizetype(0)});
        for (; it != m_index.end() && it->first == first; ++it) {
            if (it->second + needle.size() > m_text.size())
                return false; // positions ascend: every later one runs past the end too
            if (QStringView(m_text).sliced(it->second, needle.size()) == needle)
                return true;
        }
        return false;
    }

private:
    QString m_text;
    std::vector<std::pair<char16_t, qsizetype>> m_index;
};

// Exact and case-sensitive: the domain itself, or one ending in "." + related.
// Both in the ASCII host form: the session's domain already is.
bool domainMatches(const QString& domain, const QString& givenRelated)
{
    const QString related = URLNormalizer::asciiForm(givenRelated);
    if (domain == related)
        return true;
    const qsizetype cut = domain.size() - related.size() - 1;
    return cut >= 0 && domain.at(cut) == u'.' && QStringView(domain).sliced(cut + 1) == related;
}

qint64 score(const VQTask& task, const std::optional<QString>& domain, const SearchText& text,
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
        const QString lowered = TextCase::lower(keyword);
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
    const SearchText text(TextCase::lower(session.url.value_or(QString()) + u' ' + session.title.value_or(QString())));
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
