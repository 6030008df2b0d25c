#pragma once

#include "TavikApp/Utils/Scheduler.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <chrono>

class FakeClock;

// A scheduler whose time moves only when the test says so. It lists every
// job that is still to fire, with its name and interval, and fires jobs on
// demand; given a FakeClock, it moves the clock with its own time, so a job
// sees the "now" at which it fell due. Installed for the process while it
// lives; main thread only.
class FakeScheduler : public Scheduler
{
public:
    explicit FakeScheduler(FakeClock* clock = nullptr);
    ~FakeScheduler() override;
    FakeScheduler(const FakeScheduler&) = delete;
    FakeScheduler& operator=(const FakeScheduler&) = delete;

    struct Entry
    {
        QString name;
        std::chrono::milliseconds interval;
        bool repeats = false;
        std::chrono::milliseconds due; // on this scheduler's time line
    };

    // The jobs still to fire, in the order they were scheduled.
    QList<Entry> jobs() const;
    QStringList names() const;
    qsizetype count(const QString& name) const;

    // Fires the earliest scheduled job of that name once, whatever its time;
    // a repeating one falls due again one interval from now. False when
    // there is none.
    bool fire(const QString& name);

    // Moves time on by `step`, firing on the way every job that falls due,
    // in time order (a repeating job once per interval).
    void advance(std::chrono::milliseconds step);

    // Time since this scheduler was made.
    std::chrono::milliseconds now() const { return m_now; }

protected:
    void arm(ScheduledJob* job) override;

private:
    struct Armed
    {
        QPointer<ScheduledJob> job;
        std::chrono::milliseconds due;
        quint64 order;
    };

    void moveTo(std::chrono::milliseconds time);
    void prune();

    FakeClock* m_clock;
    QList<Armed> m_armed;
    std::chrono::milliseconds m_now{0};
    quint64 m_nextOrder = 0;
};
