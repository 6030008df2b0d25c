#include "ActivitySessionModel.h"

#include "TavikAppCore/Support/SecretRedaction.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

const RecordClass& ActivitySessionModel::description()
{
    static const RecordClass cls(
        u"ActivitySessionModel"_s,
        {
            Fields::uuid(u"id"_s).unique(),
            Fields::text(u"appName"_s),
            Fields::text(u"url"_s).optional(),
            Fields::text(u"domain"_s).optional(),
            Fields::text(u"title"_s).optional(),
            Fields::date(u"startTime"_s),
            Fields::date(u"endTime"_s),
            Fields::real(u"duration"_s),
            Fields::boolean(u"isFiltered"_s),
            Fields::uuid(u"taskId"_s).optional(),
            Fields::text(u"linkSourceRaw"_s).optional(),
        },
        [] { return RecordClass::make<ActivitySessionModel>(); },
        {{u"taskId"_s, u"startTime"_s}, {u"startTime"_s}});
    return cls;
}

std::shared_ptr<ActivitySessionModel> ActivitySessionModel::make(const ActivitySession& session)
{
    auto r = std::make_shared<ActivitySessionModel>();
    r->setId(session.id);
    r->setAppName(session.appName);
    // A page's tokens (an OAuth callback's code, a signed link) are not kept,
    // nor in a title that shows the address.
    r->setUrl(SecretRedaction::redactAddress(session.url));
    r->setDomain(session.domain);
    r->setTitle(SecretRedaction::redactTitle(session.title));
    r->setStartTime(session.startTime);
    r->setEndTime(session.endTime);
    r->setDuration(session.duration);
    r->setIsFiltered(session.isFiltered);
    r->setTaskId(session.taskId);
    if (session.linkSource)
        r->setLinkSourceRaw(toRaw(*session.linkSource));
    return r;
}


ActivitySession ActivitySessionModel::toCore() const
{
    const auto raw = linkSourceRaw();
    ActivitySession s = ActivitySession::make(appName(), url(), domain(), title(), startTime(), endTime(),
                                              isFiltered(), taskId(),
                                              raw ? linkSourceFromRaw(*raw) : std::nullopt, id());
    s.duration = duration();
    return s;
}

double ActivitySessionModel::mergedSeconds(const QList<std::shared_ptr<ActivitySessionModel>>& sessions)
{
    QList<QPair<double, double>> spans;
    spans.reserve(sessions.size());
    for (const auto& s : sessions) {
        const double start = static_cast<double>(s->startTime().toMSecsSinceEpoch()) / 1000.0;
        const double d = s->duration();
        // A server record may carry a negative or NaN length: it covers nothing.
        spans.append({start, start + (std::isfinite(d) && d > 0 ? d : 0.0)});
    }
    std::sort(spans.begin(), spans.end());
    double total = 0;
    qsizetype i = 0;
    while (i < spans.size()) {
        double start = spans[i].first, end = spans[i].second;
        for (++i; i < spans.size() && spans[i].first <= end; ++i)
            end = std::max(end, spans[i].second);
        total += end - start;
    }
    return total;
}
