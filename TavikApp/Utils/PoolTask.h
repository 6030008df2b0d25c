#pragma once

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

// Runs blocking work on a thread pool and lets a coroutine await it: the
// coroutine resumes on its own thread with the result, or with the
// exception the work threw, whatever its type (QtConcurrent alone keeps
// only QException).
namespace PoolTask {

namespace detail {

template <typename R>
struct Outcome
{
    std::optional<R> value;
    std::exception_ptr failure;
};

template <>
struct Outcome<void>
{
    std::exception_ptr failure;
};

} // namespace detail

template <typename F>
QCoro::Task<std::invoke_result_t<F>> run(QThreadPool& pool, F work)
{
    using R = std::invoke_result_t<F>;
    auto future = QtConcurrent::run(&pool, [work = std::move(work)]() mutable {
        detail::Outcome<R> outcome;
        try {
            if constexpr (std::is_void_v<R>)
                work();
            else
                outcome.value.emplace(work());
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    detail::Outcome<R> outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*outcome.value);
}

} // namespace PoolTask
