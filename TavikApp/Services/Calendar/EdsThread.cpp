#include "EdsThread.h"

#include "CalendarStore.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

struct EdsThread::Shared
{
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, false);
    std::function<void()> teardown;

    // A job goes to the thread through `jobs`, under `mutex`; the idle source
    // that wakes the thread carries nothing. GLib's queue orders the two
    // threads with a lock that ThreadSanitizer cannot see, so a job handed
    // over as the source's data would look unordered.
    struct Job
    {
        CancellablePtr cancellable;
        std::function<void(GCancellable*)> run;
    };

    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool stopping = false;
    std::deque<Job> jobs;
    std::set<GCancellable*> running;

    // Runs the oldest job, unless the thread is stopping.
    void runNext()
    {
        Job job;
        {
            std::lock_guard lock(mutex);
            if (stopping || jobs.empty())
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
            running.insert(job.cancellable.get());
        }
        job.run(job.cancellable.get());
        std::lock_guard lock(mutex);
        running.erase(job.cancellable.get());
    }

    ~Shared()
    {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

EdsThread::EdsThread(std::function<void()> teardown) : m_shared(std::make_shared<Shared>())
{
    m_shared->teardown = std::move(teardown);
    std::thread([shared = m_shared] {
        g_main_context_push_thread_default(shared->context);
        g_main_loop_run(shared->loop);
        if (shared->teardown)
            shared->teardown();
        // Let what the teardown released finish its own callbacks; jobs still
        // queued are dropped.
        while (g_main_context_iteration(shared->context, false)) {
        }
        g_main_context_pop_thread_default(shared->context);
        std::deque<Shared::Job> dropped;
        {
            std::lock_guard lock(shared->mutex);
            dropped.swap(shared->jobs);
        }
        dropped.clear(); // their dropped promises cancel the futures
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->ended.notify_all();
    }).detach();
}

EdsThread::~EdsThread()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        for (GCancellable* c : m_shared->running)
            g_cancellable_cancel(c);
    }
    GSource* quit = g_idle_source_new();
    g_source_set_callback(
        quit, [](gpointer loop) -> gboolean { g_main_loop_quit(static_cast<GMainLoop*>(loop)); return G_SOURCE_REMOVE; },
        m_shared->loop, nullptr);
    g_source_attach(quit, m_shared->context);
    g_source_unref(quit);

    std::unique_lock lock(m_shared->mutex);
    if (!m_shared->ended.wait_for(lock, std::chrono::seconds(2), [&] { return m_shared->finished; }))
        qCWarning(lcCalendar) << "calendar store thread still busy at shutdown; left running";
}

EdsThread::CancellablePtr EdsThread::newCancellable()
{
    return CancellablePtr(g_cancellable_new(), [](GCancellable* c) { g_object_unref(c); });
}

void EdsThread::post(CancellablePtr cancellable, std::function<void(GCancellable*)> job)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->jobs.push_back({std::move(cancellable), std::move(job)});
    }
    // One wake-up per job; each runs the oldest job still queued. The source
    // holds the thread's state, which the thread itself keeps alive until its
    // context has no source left.
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            static_cast<Shared*>(data)->runNext();
            return G_SOURCE_REMOVE;
        },
        m_shared.get(), nullptr);
    g_source_attach(source, m_shared->context);
    g_source_unref(source);
}
