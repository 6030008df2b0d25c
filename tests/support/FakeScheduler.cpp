#include "FakeScheduler.h"

#include "FakeClock.h"

#include <algorithm>

using std::chrono::milliseconds;

FakeScheduler::FakeScheduler(FakeClock* clock)
    : m_clock(clock)
{
    Scheduler::setInstance(this);
}

FakeScheduler::~FakeScheduler()
{
    Scheduler::setInstance(nullptr);
}

void FakeScheduler::arm(ScheduledJob* job)
{
    m_armed.append({job, m_now + job->interval(), m_nextOrder++});
}

void FakeScheduler::prune()
{
    m_armed.removeIf([](const Armed& a) { return !a.job || !a.job->isActive(); });
}

QList<FakeScheduler::Entry> FakeScheduler::jobs() const
{
    QList<Entry> out;
    for (const Armed& a : m_armed) {
        if (a.job && a.job->isActive())
            out.append({a.job->name(), a.job->interval(), a.job->repeats(), a.due});
    }
    return out;
}

QStringList FakeScheduler::names() const
{
    QStringList out;
    for (const Entry& e : jobs())
        out.append(e.name);
    return out;
}

qsizetype FakeScheduler::count(const QString& name) const
{
    return names().count(name);
}

bool FakeScheduler::fire(const QString& name)
{
    prune();
    auto it = std::find_if(m_armed.begin(), m_armed.end(), [&](const Armed& a) { return a.job->name() == name; });
    if (it == m_armed.end())
        return false;
    it->due = m_now + it->job->interval();
    const QPointer<ScheduledJob> job = it->job;
    job->fire();
    prune();
    return true;
}

void FakeScheduler::moveTo(milliseconds time)
{
    if (m_clock && time > m_now)
        m_clock->advance((time - m_now).count());
    m_now = std::max(m_now, time);
}

void FakeScheduler::advance(milliseconds step)
{
    const milliseconds target = m_now + step;
    for (;;) {
        prune();
        auto next = std::min_element(m_armed.begin(), m_armed.end(), [](const Armed& a, const Armed& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (next == m_armed.end() || next->due > target)
            break;
        moveTo(next->due);
        const QPointer<ScheduledJob> job = next->job;
        // A repeating job of interval 0 would never let time move on.
        next->due += std::max(job->interval(), milliseconds(1));
        job->fire();
    }
    moveTo(target);
}
