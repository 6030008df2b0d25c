#include "EdsThread.h"

#include "CalendarStore.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

struct EdsThread::Shared
{
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, false);
    std::function<void()> teardown;

    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool stopping = false;
    std::set<GCancellable*> running;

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
    struct Work
    {
        std::shared_ptr<Shared> shared;
        CancellablePtr cancellable;
        std::function<void(GCancellable*)> job;
    };
    auto* work = new Work{m_shared, std::move(cancellable), std::move(job)};
    GSource* source = g_idle_source_new();
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            auto* w = static_cast<Work*>(data);
            {
                std::lock_guard lock(w->shared->mutex);
                // Skipped at shutdown: the dropped promise cancels its future.
                if (w->shared->stopping)
                    return G_SOURCE_REMOVE;
                w->shared->running.insert(w->cancellable.get());
            }
            w->job(w->cancellable.get());
            std::lock_guard lock(w->shared->mutex);
            w->shared->running.erase(w->cancellable.get());
            return G_SOURCE_REMOVE;
        },
        work, [](gpointer data) { delete static_cast<Work*>(data); });
    g_source_attach(source, m_shared->context);
    g_source_unref(source);
}
