#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>

// Waits for a coroutine in a nested event loop, so that servers of the
// test's own thread (TestBackend) can answer meanwhile, and keeps its value
// or its exception. QCoro::waitFor (0.8) loses an exception and then waits
// for ever, so tests use this instead.
namespace CoroWait {

template <typename T>
struct Settled
{
    std::optional<T> value;
    std::exception_ptr failure;
    bool done = false; // false: still running after the time limit
};

namespace detail {

// Shared with the coroutine, so that a call still running after the time
// limit writes into live memory when it ends at last.
template <typename T>
struct State
{
    Settled<T> settled;
    QEventLoop loop;
};

template <typename T>
QCoro::Task<> settle(QCoro::Task<T> task, std::shared_ptr<State<T>> state)
{
    try {
        state->settled.value = co_await std::move(task);
    } catch (...) {
        state->settled.failure = std::current_exception();
    }
    state->settled.done = true;
    state->loop.quit();
}

} // namespace detail

template <typename T>
Settled<T> settle(QCoro::Task<T>&& task, int timeoutMs = 30000)
{
    const auto state = std::make_shared<detail::State<T>>();
    QCoro::Task<> settling = detail::settle(std::move(task), state);
    if (!state->settled.done) {
        QTimer::singleShot(timeoutMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    return state->settled;
}

} // namespace CoroWait
