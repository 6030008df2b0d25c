#include "ActivityReview.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

QString toRaw(ActivityReview::DateFilter filter)
{
    switch (filter) {
    case ActivityReview::DateFilter::today: return u"Today"_s;
    case ActivityReview::DateFilter::last7: return u"Last 7 days"_s;
    case ActivityReview::DateFilter::last30: return u"Last 30 days"_s;
    }
    return {};
}

std::optional<ActivityReview::DateFilter> dateFilterFromRaw(QStringView raw)
{
    for (const auto filter : allDateFilters()) {
        if (raw == toRaw(filter))
            return filter;
    }
    return std::nullopt;
}

const QList<ActivityReview::DateFilter>& allDateFilters()
{
    using F = ActivityReview::DateFilter;
    static const QList<F> all{F::today, F::last7, F::last30};
    return all;
}

ActivityReview::ActivityReview(RecordContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_domains(new DomainTotalsModel(this))
    , m_unlinked(new UnlinkedSessionsModel(this))
{
    connect(&m_context, &RecordContext::changed, this, &ActivityReview::onChanged);
}

void ActivityReview::setDateFilter(DateFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    if (m_active)
        recompute();
    else
        m_stale = true;
}

QDateTime ActivityReview::rangeStart(DateFilter filter, const QDateTime& now, const QTimeZone& zone)
{
    if (filter == DateFilter::today)
        return WorkDay::start(now, WorkDay::window(), WorkDay::usableZone(zone));
    // Calendar days, so the wall-clock time stays across a daylight-saving change.
    const QDateTime start = now.toTimeZone(WorkDay::usableZone(zone)).addDays(filter == DateFilter::last7 ? -7 : -30);
    return start.isValid() ? start.toUTC() : now;
}

QString ActivityReview::noDomain()
{
    return u"(none)"_s;
}

QString ActivityReview::label(const ActivitySessionModel& session)
{
    if (auto title = session.title())
        return *title;
    if (auto domain = session.domain())
        return *domain;
    return session.appName();
}

ActivityReview::Lists ActivityReview::lists(const QList<std::shared_ptr<ActivitySessionModel>>& rangeSessions)
{
    Lists out;
    out.filteredSessions = rangeSessions;
    QHash<QString, qsizetype> groupOf;
    QList<DomainTotal> groups;
    for (const auto& s : rangeSessions) {
        const QString domain = s->domain().value_or(noDomain());
        auto it = groupOf.constFind(domain);
        if (it == groupOf.constEnd()) {
            it = groupOf.insert(domain, groups.size());
            groups.append(DomainTotal{domain, 0});
        }
        groups[*it].seconds += s->duration();
        if (!s->taskId())
            out.unlinkedSessions.append(s);
    }
    // A stored duration may be NaN; it sorts last, so the order stays a strict one.
    const auto key = [](double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const DomainTotal& a, const DomainTotal& b) { return key(a.seconds) > key(b.seconds); });
    if (groups.size() > maxDomains)
        groups.resize(maxDomains);
    out.domainTotals = std::move(groups);
    return out;
}

void ActivityReview::recompute()
{
    ++m_recomputes;
    m_stale = false;
    const QDateTime start = rangeStart(m_filter, Clock::now(), QTimeZone::systemTimeZone());
    const FetchDescriptor range{Where::allOf({Where::ge(u"startTime"_s, start), Where::eq(u"isFiltered"_s, false)}),
                                {{u"startTime"_s, false}}};
    const Lists computed = lists(m_context.fetch<ActivitySessionModel>(range));
    m_domains->setTotals(computed.domainTotals);
    m_unlinked->setSessions(computed.unlinkedSessions);
    Q_EMIT recomputed();
}

void ActivityReview::setActive(bool active)
{
    m_active = active;
    if (m_active && m_stale)
        schedule();
}

void ActivityReview::onChanged(const StoreChange& change)
{
    if (change.recordClass != &ActivitySessionModel::description())
        return;
    m_stale = true;
    if (m_active)
        schedule();
}

void ActivityReview::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_scheduled = false;
            if (m_active && m_stale)
                recompute();
        },
        Qt::QueuedConnection);
}

void ActivityReview::link(const std::shared_ptr<ActivitySessionModel>& session, const std::shared_ptr<TaskModel>& task)
{
    session->setTaskId(task->id());
    session->setLinkSourceRaw(toRaw(ActivitySession::LinkSource::manual));
    // A failed save is dropped: the fields stay changed in the context.
    m_context.save();
    m_unlinked->remove(session.get());
}
