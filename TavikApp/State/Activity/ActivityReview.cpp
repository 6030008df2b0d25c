#include "ActivityReview.h"

#include "TavikApp/Models/ActivitySessionModel.h"
#include "TavikApp/Models/Store/RecordContext.h"
#include "TavikApp/Models/Store/StoreReader.h"
#include "TavikApp/Models/TaskModel.h"
#include "TavikAppCore/Services/WorkDay.h"
#include "TavikAppCore/Support/Clock.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcActivity, "tavik.activity", QtInfoMsg)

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
    , m_unlinked(new UnlinkedSessionsModel(context, this))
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

namespace {

// Totals by domain in the order the domains first come.
class DomainGroups
{
public:
    void add(const std::optional<QString>& domain, double seconds)
    {
        const QString name = domain.value_or(ActivityReview::noDomain());
        auto it = m_groupOf.constFind(name);
        if (it == m_groupOf.constEnd()) {
            it = m_groupOf.insert(name, m_groups.size());
            m_groups.append(DomainTotal{name, 0});
        }
        m_groups[*it].seconds += seconds;
    }
    QList<DomainTotal> top() { return ActivityReview::topDomains(std::move(m_groups)); }

private:
    QHash<QString, qsizetype> m_groupOf;
    QList<DomainTotal> m_groups;
};

FetchDescriptor rangeFetch(const QDateTime& start, bool unlinkedOnly)
{
    QList<Predicate> all{Where::ge(u"startTime"_s, start), Where::eq(u"isFiltered"_s, false)};
    if (unlinkedOnly)
        all.append(Where::isNull(u"taskId"_s));
    return FetchDescriptor{Where::allOf(std::move(all)), {{u"startTime"_s, false}}};
}

// The range's totals from what is stored, without a record per session.
std::optional<QList<DomainTotal>> storedTotals(RecordStore& store, const QDateTime& start)
{
    enum : int { domain, duration };
    QList<RecordStore::Values> rows;
    QString error;
    if (!store.selectValues(ActivitySessionModel::description(), rangeFetch(start, false), {u"domain"_s, u"duration"_s},
                            rows, &error)) {
        qCWarning(lcActivity) << "reading the range's totals failed:" << error;
        return std::nullopt;
    }
    DomainGroups groups;
    for (const RecordStore::Values& row : std::as_const(rows)) {
        const QVariant& d = row.values.at(domain);
        groups.add(d.isValid() ? std::optional(d.toString()) : std::nullopt, row.values.at(duration).toDouble());
    }
    return groups.top();
}

} // namespace

ActivityReview::Lists ActivityReview::lists(const QList<std::shared_ptr<ActivitySessionModel>>& rangeSessions)
{
    Lists out;
    out.filteredSessions = rangeSessions;
    DomainGroups groups;
    for (const auto& s : rangeSessions) {
        groups.add(s->domain(), s->duration());
        if (!s->taskId())
            out.unlinkedSessions.append(s);
    }
    out.domainTotals = groups.top();
    return out;
}

QList<DomainTotal> ActivityReview::topDomains(QList<DomainTotal> groups)
{
    // A duration in memory may be NaN; it sorts last, so the order stays a strict one.
    const auto key = [](double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const DomainTotal& a, const DomainTotal& b) { return key(a.seconds) > key(b.seconds); });
    if (groups.size() > maxDomains)
        groups.resize(maxDomains);
    return groups;
}

void ActivityReview::recompute()
{
    ++m_recomputes;
    ++m_generation;
    m_stale = false;
    const QDateTime start = rangeStart(m_filter, Clock::now(), QTimeZone::systemTimeZone());
    RecordStore& store = m_context.store();
    if (!store.isInMemory() && !m_context.hasChanges(ActivitySessionModel::description())) {
        // A month of sessions is read as the unlinked rows' pks alone (the
        // list reads the rows it shows), and the totals on a worker over a
        // second connection, so neither makes a record of every session.
        QList<RecordStore::Values> unlinked;
        QString error;
        if (store.selectValues(ActivitySessionModel::description(), rangeFetch(start, true), {}, unlinked, &error)) {
            QList<qint64> pks;
            pks.reserve(unlinked.size());
            for (const RecordStore::Values& row : std::as_const(unlinked))
                pks.append(row.pk);
            m_unlinked->setStoredSessions(pks);
            m_totalsPending = true;
            fillTotals(m_generation, start);
            return;
        }
        qCWarning(lcActivity) << "reading the range's unlinked sessions failed:" << error;
    }
    const Lists computed = lists(m_context.fetch<ActivitySessionModel>(rangeFetch(start, false)));
    m_totalsPending = false;
    m_domains->setTotals(computed.domainTotals);
    m_unlinked->setSessions(computed.unlinkedSessions);
    Q_EMIT recomputed();
}

QCoro::Task<> ActivityReview::fillTotals(quint64 generation, QDateTime start)
{
    const QPointer<ActivityReview> self(this);
    std::function<std::optional<QList<DomainTotal>>(RecordContext&)> read = [start](RecordContext& c) {
        return storedTotals(c.store(), start);
    };
    const auto totals =
        co_await StoreReader::read<std::optional<QList<DomainTotal>>>(m_context.store(), std::move(read));
    if (!self || generation != m_generation)
        co_return; // a later computation stands
    m_totalsPending = false;
    if (totals && *totals) {
        m_domains->setTotals(**totals);
    } else {
        // No second connection: the totals are read here after all.
        m_domains->setTotals(lists(m_context.fetch<ActivitySessionModel>(rangeFetch(start, false))).domainTotals);
    }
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
