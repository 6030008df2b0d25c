#pragma once

#include "ActivityListModels.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimeZone>
#include <memory>
#include <optional>

class ActivitySessionModel;
class RecordContext;
struct StoreChange;
class TaskModel;

// What the activity review screen shows, without the widgets: the sessions
// of the chosen range totalled by domain, the ones without a task, and the
// manual link. The lists are computed afresh from the store: at once when
// the range changes, and once per event-loop turn after store changes or
// when the screen shows. While the screen is hidden, changes only mark the
// lists stale.
class ActivityReview : public QObject
{
    Q_OBJECT

public:
    enum class DateFilter { today, last7, last30 };

    // The derived lists of one computation.
    struct Lists
    {
        QList<std::shared_ptr<ActivitySessionModel>> filteredSessions;
        QList<DomainTotal> domainTotals;
        QList<std::shared_ptr<ActivitySessionModel>> unlinkedSessions;
    };

    static constexpr qsizetype maxDomains = 15;

    explicit ActivityReview(RecordContext& context, QObject* parent = nullptr);

    RecordContext& context() const { return m_context; }

    DateFilter dateFilter() const { return m_filter; }
    void setDateFilter(DateFilter filter);

    // Where a range starts for `now` in the calendar of `zone`.
    static QDateTime rangeStart(DateFilter filter, const QDateTime& now, const QTimeZone& zone);
    // The lists from the range's sessions: none filtered, latest start first.
    static Lists lists(const QList<std::shared_ptr<ActivitySessionModel>>& rangeSessions);
    // Groups ordered by total, largest first, and cut to `maxDomains`.
    static QList<DomainTotal> topDomains(QList<DomainTotal> groups);
    // The domain group of sessions without a domain.
    static QString noDomain();
    // A session's line-1 text: its title, else its domain, else its app name.
    static QString label(const ActivitySessionModel& session);

    // Fetches the range and computes the lists now; over a store file the
    // totals follow from a worker (`recomputed` once both stand).
    void recompute();
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // The totals of the last computation are still being read on a worker.
    bool totalsPending() const { return m_totalsPending; }
    // Computations so far (tests and benchmarks count them).
    int recomputeCount() const { return m_recomputes; }

    DomainTotalsModel* domainTotals() const { return m_domains; }
    UnlinkedSessionsModel* unlinkedSessions() const { return m_unlinked; }

    // Links the session to the task by hand and saves; the row leaves the
    // unlinked list at once, also when the save fails.
    void link(const std::shared_ptr<ActivitySessionModel>& session, const std::shared_ptr<TaskModel>& task);

Q_SIGNALS:
    void recomputed();

private:
    QCoro::Task<> fillTotals(quint64 generation, QDateTime start);
    void onChanged(const StoreChange& change);
    void schedule();

    RecordContext& m_context;
    DateFilter m_filter = DateFilter::today;
    DomainTotalsModel* m_domains;
    UnlinkedSessionsModel* m_unlinked;
    bool m_active = false;
    bool m_stale = true;
    bool m_scheduled = false;
    int m_recomputes = 0;
    quint64 m_generation = 0; // of the computation whose totals may still come
    bool m_totalsPending = false;
};

QString toRaw(ActivityReview::DateFilter filter);
// Exactly "Today", "Last 7 days" or "Last 30 days".
std::optional<ActivityReview::DateFilter> dateFilterFromRaw(QStringView raw);
const QList<ActivityReview::DateFilter>& allDateFilters();
