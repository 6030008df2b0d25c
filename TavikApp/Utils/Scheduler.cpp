#include "Scheduler.h"

#include <QTimer>
#include <atomic>
#include <coroutine>
#include <memory>

namespace {

// The program's scheduler: one QTimer per job, a child of the job.
class TimerScheduler final : public Scheduler
{
protected:
    void arm(ScheduledJob* job) override
    {
        auto* timer = new QTimer(job);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(!job->repeats());
        timer->setInterval(job->interval());
        QObject::connect(timer, &QTimer::timeout, job, &ScheduledJob::fire);
        QObject::connect(job, &ScheduledJob::cancelled, timer, &QTimer::stop);
        timer->start();
    }
};

TimerScheduler timerScheduler;
std::atomic<Scheduler*> installed{nullptr};

// Resumes a coroutine once: when the job fires (true) or when it goes
// without firing, with its owner or cancelled (false).
struct DelayAwaiter
{
    QPointer<ScheduledJob> job;
    bool result = false;

    bool await_ready() const noexcept { return !job; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto done = std::make_shared<bool>(false);
        QObject::connect(job, &ScheduledJob::fired, job, [this, waiting, done] {
            if (std::exchange(*done, true))
                return;
            result = true;
            waiting.resume();
        });
        QObject::connect(job, &QObject::destroyed, [waiting, done] {
            if (!std::exchange(*done, true))
                waiting.resume();
        });
    }

    bool await_resume() const noexcept { return result; }
};

} // namespace

ScheduledJob::ScheduledJob(QString name, std::chrono::milliseconds interval, bool repeats, QObject* context,
                           std::function<void()> job)
    : QObject(context)
    , m_name(std::move(name))
    , m_interval(interval)
    , m_repeats(repeats)
    , m_job(std::move(job))
{
}

void ScheduledJob::cancel()
{
    if (!m_active)
        return;
    m_active = false;
    Q_EMIT cancelled();
    deleteLater();
}

void ScheduledJob::fire()
{
    if (!m_active)
        return;
    const QPointer<ScheduledJob> self(this);
    std::function<void()> job = m_repeats ? m_job : std::move(m_job);
    if (!m_repeats)
        m_active = false;
    if (job)
        job();
    // The job may have taken its owner, and so this object, with it.
    if (!self)
        return;
    Q_EMIT fired();
    if (self && !m_repeats)
        deleteLater();
}

ScheduledJob* Scheduler::make(const QString& name, std::chrono::milliseconds interval, bool repeats,
                              QObject* context, std::function<void()> job)
{
    Q_ASSERT(context);
    auto* scheduled = new ScheduledJob(name, interval, repeats, context, std::move(job));
    arm(scheduled);
    return scheduled;
}

ScheduledJob* Scheduler::singleShot(const QString& name, std::chrono::milliseconds delay, QObject* context,
                                    std::function<void()> job)
{
    return make(name, delay, false, context, std::move(job));
}

ScheduledJob* Scheduler::repeating(const QString& name, std::chrono::milliseconds interval, QObject* context,
                                   std::function<void()> job)
{
    return make(name, interval, true, context, std::move(job));
}

QCoro::Task<bool> Scheduler::delay(QString name, std::chrono::milliseconds delay, QObject* context)
{
    if (!context)
        co_return false;
    DelayAwaiter awaiter{instance().singleShot(name, delay, context, {})};
    co_return co_await awaiter;
}

Scheduler& Scheduler::instance()
{
    Scheduler* scheduler = installed.load();
    return scheduler ? *scheduler : timerScheduler;
}

void Scheduler::setInstance(Scheduler* scheduler)
{
    installed.store(scheduler);
}
