#include "PoolTask.h"

#include <thread>
#include <vector>

namespace PoolTask {

struct WorkerPool::State
{
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable ended; // a thread has left work()
    std::deque<std::function<void()>> jobs;
    // Joined by endAll(); detached when the pool goes first.
    std::vector<std::thread> workers;
    int threads = 0;
    int idle = 0;
    int maxThreads = 1;
    bool stopping = false;
};

namespace {

void work(const std::shared_ptr<WorkerPool::State>& state);

std::mutex poolsLock;

std::vector<std::weak_ptr<WorkerPool::State>>& pools()
{
    static auto* all = new std::vector<std::weak_ptr<WorkerPool::State>>; // read at the very end
    return *all;
}

} // namespace

WorkerPool::WorkerPool(int maxThreads)
    : m_state(std::make_shared<State>())
{
    m_state->maxThreads = std::max(1, maxThreads);
    const std::lock_guard guard(poolsLock);
    std::erase_if(pools(), [](const std::weak_ptr<State>& pool) { return pool.expired(); });
    pools().push_back(m_state);
}

WorkerPool::~WorkerPool()
{
    // Threads still at work finish their jobs and then end; none is waited for.
    std::lock_guard guard(m_state->lock);
    m_state->stopping = true;
    for (std::thread& worker : m_state->workers)
        worker.detach();
    m_state->workers.clear();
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
        m_state->workers.emplace_back([state = m_state] { work(state); });
    }
}

bool endAll(std::chrono::milliseconds bound)
{
    std::vector<std::shared_ptr<WorkerPool::State>> states;
    {
        const std::lock_guard guard(poolsLock);
        for (const std::weak_ptr<WorkerPool::State>& pool : pools())
            if (std::shared_ptr<WorkerPool::State> state = pool.lock())
                states.push_back(std::move(state));
    }
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool ended = true;
    for (const std::shared_ptr<WorkerPool::State>& state : states) {
        std::vector<std::thread> workers;
        {
            std::unique_lock guard(state->lock);
            state->stopping = true;
            state->wake.notify_all();
            if (!state->ended.wait_until(guard, deadline, [&] { return state->threads == 0; })) {
                ended = false; // a long job: its thread is left to it
                continue;
            }
            workers.swap(state->workers);
        }
        // Each has left work(); joined, it has also run its thread's own clean-up.
        for (std::thread& worker : workers)
            worker.join();
    }
    return ended;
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
            state->ended.notify_all();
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
