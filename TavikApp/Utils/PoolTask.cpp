#include "PoolTask.h"

#include <thread>

namespace PoolTask {

struct WorkerPool::State
{
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    int threads = 0;
    int idle = 0;
    int maxThreads = 1;
    bool stopping = false;
};

namespace {

void work(const std::shared_ptr<WorkerPool::State>& state);

} // namespace

WorkerPool::WorkerPool(int maxThreads)
    : m_state(std::make_shared<State>())
{
    m_state->maxThreads = std::max(1, maxThreads);
}

WorkerPool::~WorkerPool()
{
    // Threads still at work finish their jobs and then end; none is waited for.
    std::lock_guard guard(m_state->lock);
    m_state->stopping = true;
    m_state->wake.notify_all();
}

void WorkerPool::post(std::function<void()> job)
{
    std::lock_guard guard(m_state->lock);
    m_state->jobs.push_back(std::move(job));
    if (m_state->idle > 0) {
        m_state->wake.notify_one();
        return;
    }
    if (m_state->threads < m_state->maxThreads) {
        ++m_state->threads;
        std::thread([state = m_state] { work(state); }).detach();
    }
}

namespace {

void work(const std::shared_ptr<WorkerPool::State>& state)
{
    std::unique_lock guard(state->lock);
    for (;;) {
        while (state->jobs.empty() && !state->stopping) {
            ++state->idle;
            state->wake.wait(guard);
            --state->idle;
        }
        if (state->jobs.empty()) {
            --state->threads;
            return;
        }
        std::function<void()> job = std::move(state->jobs.front());
        state->jobs.pop_front();
        guard.unlock();
        job();
        job = nullptr;
        guard.lock();
    }
}

} // namespace

} // namespace PoolTask
