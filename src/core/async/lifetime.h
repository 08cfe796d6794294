#pragma once

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace velnora {

// The life of an object whose coroutines may still be suspended when it is destroyed. Its
// coroutines await through `guard`: once the object is gone, the step never resumes them, so no
// code of a destroyed object runs. Their frames are left suspended (a teardown with work in
// flight costs those frames, never a use after free).
class Lifetime {
public:
    Lifetime() = default;
    ~Lifetime() { *alive_ = false; }
    Lifetime(const Lifetime &) = delete;
    Lifetime &operator=(const Lifetime &) = delete;

    bool alive() const { return *alive_; }
    std::shared_ptr<const bool> token() const { return alive_; }

    // Awaits the task; resumes the awaiting coroutine with its value or its failure only while
    // the object lives.
    template <typename T>
    QCoro::Task<T> guard(QCoro::Task<T> task) const
    {
        return guarded(alive_, std::move(task));
    }

private:
    struct Abandon {
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const noexcept {}
        void await_resume() const noexcept {}
    };

    template <typename T>
    static QCoro::Task<T> guarded(std::shared_ptr<const bool> alive, QCoro::Task<T> task)
    {
        std::exception_ptr failure;
        if constexpr (std::is_void_v<T>) {
            try {
                co_await std::move(task);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive)
                co_await Abandon{};
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<T> value;
            try {
                value.emplace(co_await std::move(task));
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive)
                co_await Abandon{};
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*value);
        }
    }

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace velnora
