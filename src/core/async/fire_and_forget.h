#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace velnora {

// Reports a failure of a task that nobody awaits.
void reportDetachedFailure(const char *what, std::exception_ptr error);

// Starts a task without awaiting it; a failure is caught and reported instead of vanishing.
template <typename T>
void fireAndForget(QCoro::Task<T> task, const char *what = "task")
{
    auto runner = [](QCoro::Task<T> t, const char *label) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            reportDetachedFailure(label, std::current_exception());
        }
    };
    runner(std::move(task), what);
}

} // namespace velnora
