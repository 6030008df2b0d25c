#pragma once

#include <QObject>
#include <QCoro/QCoroTask>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>

// Blocking work off the main thread, awaited by coroutines. Every hand-over
// between threads goes through a std::mutex of ours, never through Qt's
// futex-based locks alone (QThreadPool, QFuture), so ThreadSanitizer sees
// the order and checks the rest.
namespace PoolTask {

// Worker threads started as jobs arrive, up to a number; a job waits for a
// free one. Pools live for the process: a thread busy with a long job
// (a Whisper run) never holds up quitting longer than endAll()'s bound.
class WorkerPool
{
public:
    explicit WorkerPool(int maxThreads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

// At the end of the process, before its static destruction: the threads of
// every pool end once the jobs queued are done (a job posted later gets a
// thread that ends after it). Waits at most `bound` for them in all; false
// when a thread was still at work then (it is left running).
bool endAll(std::chrono::milliseconds bound);

// One value (or failure) handed from any thread to a coroutine, which
// resumes on its own thread, by that thread's event loop.
template <typename T>
class Handoff
{
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    // The first of set() and fail() counts; the others do nothing.
    void set(Value value) { settle(std::move(value), nullptr); }
    void fail(std::exception_ptr failure) { settle(std::nullopt, std::move(failure)); }

    struct Awaiter
    {
        std::shared_ptr<Handoff> handoff;

        bool await_ready() const
        {
            std::lock_guard guard(handoff->m_lock);
            return handoff->m_done;
        }

        bool await_suspend(std::coroutine_handle<> waiting)
        {
            // Deleted through the event loop of this thread when the value
            // is there; its end resumes the coroutine here.
            auto* waker = new QObject;
            QObject::connect(waker, &QObject::destroyed, [waiting] { waiting.resume(); });
            std::lock_guard guard(handoff->m_lock);
            if (handoff->m_done) {
                QObject::disconnect(waker, &QObject::destroyed, nullptr, nullptr);
                delete waker;
                return false;
            }
            handoff->m_waker = waker;
            return true;
        }

        T await_resume()
        {
            std::lock_guard guard(handoff->m_lock);
            if (handoff->m_failure)
                std::rethrow_exception(handoff->m_failure);
            if constexpr (!std::is_void_v<T>)
                return std::move(*handoff->m_value);
        }
    };

    // Awaited as `auto waiting = Handoff<T>::wait(h); co_await waiting;`.
    static Awaiter wait(std::shared_ptr<Handoff> handoff) { return Awaiter{std::move(handoff)}; }

private:
    void settle(std::optional<Value> value, std::exception_ptr failure)
    {
        QObject* waker = nullptr;
        {
            std::lock_guard guard(m_lock);
            if (m_done)
                return;
            m_value = std::move(value);
            m_failure = std::move(failure);
            m_done = true;
            waker = m_waker;
        }
        if (waker)
            QMetaObject::invokeMethod(waker, "deleteLater", Qt::QueuedConnection);
    }

    std::mutex m_lock;
    std::optional<Value> m_value;
    std::exception_ptr m_failure;
    bool m_done = false;
    QObject* m_waker = nullptr;
};

// Runs `work` on the pool; the coroutine resumes on its own thread with
// the result, or with the exception the work threw, whatever its type.
template <typename F>
QCoro::Task<std::invoke_result_t<F>> run(WorkerPool& pool, F work)
{
    using R = std::invoke_result_t<F>;
    auto handoff = std::make_shared<Handoff<R>>();
    pool.post([work = std::move(work), handoff]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                work();
                handoff->set({});
            } else {
                handoff->set(work());
            }
        } catch (...) {
            handoff->fail(std::current_exception());
        }
    });
    auto waiting = Handoff<R>::wait(handoff);
    co_return co_await waiting;
}

} // namespace PoolTask
