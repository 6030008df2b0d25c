#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

// One timer or delayed job of the program. It is a child of the context
// object it was scheduled for, so it goes, and never fires again, when its
// owner goes. Hold it in a QPointer: a single shot deletes itself after
// firing, and cancel() deletes it too.
class ScheduledJob : public QObject
{
    Q_OBJECT

public:
    QString name() const { return m_name; }
    std::chrono::milliseconds interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    bool isActive() const { return m_active; }

    // Stops the job for good; it fires no more.
    void cancel();

    // Runs the job once, as its timer does. Schedulers call it; a job that
    // is no longer active does nothing.
    void fire();

Q_SIGNALS:
    void fired();
    void cancelled();

private:
    friend class Scheduler;
    ScheduledJob(QString name, std::chrono::milliseconds interval, bool repeats, QObject* context,
                 std::function<void()> job);

    QString m_name;
    std::chrono::milliseconds m_interval;
    bool m_repeats;
    bool m_active = true;
    std::function<void()> m_job;
};

// Every timer and delay of the program goes through here, so that tests
// list them and fire them at will (tests/support/FakeScheduler). Call it on
// the thread of the context object; the job runs on that thread.
class Scheduler
{
public:
    virtual ~Scheduler() = default;

    // `job` once, `delay` from now (0: at the next turn of the event loop).
    ScheduledJob* singleShot(const QString& name, std::chrono::milliseconds delay, QObject* context,
                             std::function<void()> job);
    // `job` every `interval`, the first time one interval from now.
    ScheduledJob* repeating(const QString& name, std::chrono::milliseconds interval, QObject* context,
                            std::function<void()> job);

    // Resumes the calling coroutine `delay` from now: true then, false when
    // `context` went first (return at once then: the owner is gone).
    static QCoro::Task<bool> delay(QString name, std::chrono::milliseconds delay, QObject* context);

    // The installed scheduler: QTimer on the context's thread unless a test
    // installed its own. nullptr restores the real one.
    static Scheduler& instance();
    static void setInstance(Scheduler* scheduler);

protected:
    // Starts whatever makes `job` fire: a QTimer, or an entry in a list.
    virtual void arm(ScheduledJob* job) = 0;

private:
    ScheduledJob* make(const QString& name, std::chrono::milliseconds interval, bool repeats, QObject* context,
                       std::function<void()> job);
};
