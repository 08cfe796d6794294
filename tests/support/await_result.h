#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace velnora::test {

// What a task ended with: its value, or the exception it threw.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;

    // The exception as E, or none when the task did not throw one of that type.
    template <typename E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

struct Done {};

// QCoro 0.8's waitFor never returns when the task throws: the exception is caught inside a
// wrapper coroutine, which returns a struct (a bare exception_ptr would be taken as thrown).
template <typename T>
Outcome<T> awaitResult(QCoro::Task<T> task)
{
    auto wrapper = [](QCoro::Task<T> t) -> QCoro::Task<Outcome<T>> {
        Outcome<T> outcome;
        try {
            outcome.value = co_await std::move(t);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        co_return outcome;
    };
    return QCoro::waitFor(wrapper(std::move(task)));
}

inline Outcome<Done> awaitResult(QCoro::Task<void> task)
{
    auto wrapper = [](QCoro::Task<void> t) -> QCoro::Task<Outcome<Done>> {
        Outcome<Done> outcome;
        try {
            co_await std::move(t);
            outcome.value = Done{};
        } catch (...) {
            outcome.error = std::current_exception();
        }
        co_return outcome;
    };
    return QCoro::waitFor(wrapper(std::move(task)));
}

// The value of a task that must succeed; a failure ends the test with its message.
#define VELNORA_AWAIT(task)                                                                                 \
    ([&] {                                                                                                  \
        auto outcome__ = ::velnora::test::awaitResult(task);                                                \
        if (outcome__.error) {                                                                              \
            try {                                                                                           \
                std::rethrow_exception(outcome__.error);                                                    \
            } catch (const std::exception &e__) {                                                           \
                qFatal("awaited task failed: %s", e__.what());                                              \
            } catch (...) {                                                                                 \
                qFatal("awaited task failed");                                                              \
            }                                                                                               \
        }                                                                                                   \
        return std::move(*outcome__.value);                                                                 \
    }())

} // namespace velnora::test
