#pragma once

#include "TestWait.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QTest>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// Runs coroutines from a test while its event loop turns, so that the test
// servers of the same thread can answer:
//
//   auto outcome = RunTask::run(api.getTasks());        // start and wait
//   QVERIFY(outcome.finished);
//   auto error = outcome.failure<Api::ApiError>();      // the failure, if of that type
//
//   auto a = RunTask::start(api.getTasks());            // several at once
//   QVERIFY(RunTask::wait({a, b}));
namespace RunTask {

template <typename T>
using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct Outcome
{
    bool finished = false;
    std::optional<Value<T>> value; // set when it ended without failure
    std::exception_ptr error;

    // The failure as E, absent when it ended otherwise.
    template <typename E>
    std::optional<E> failure() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    // what() of a std::exception failure, for messages.
    QByteArray what() const
    {
        if (!error)
            return {};
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return e.what();
        } catch (...) {
        }
        return "not a std::exception";
    }
};

namespace detail {
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = std::monostate();
        } else {
            outcome->value = co_await std::move(task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->finished = true;
}
} // namespace detail

template <typename T>
std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    detail::capture(std::move(task), outcome);
    return outcome;
}

template <typename T>
bool wait(const std::shared_ptr<Outcome<T>>& outcome, int timeoutMs = TestWait::eventuallyMs)
{
    return TestWait::until([&] { return outcome->finished; }, timeoutMs);
}

template <typename T>
Outcome<T> run(QCoro::Task<T> task, int timeoutMs = TestWait::eventuallyMs)
{
    auto outcome = start(std::move(task));
    wait(outcome, timeoutMs);
    return *outcome;
}

} // namespace RunTask
