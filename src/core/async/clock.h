#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>

namespace velnora {

// One started timer. Destroying the handle cancels it.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// The time source of the services with fixed delays: the current time and timers. The system
// clock runs on QDateTime and QTimer; tests drive a manual one.
class Clock {
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // Runs `callback` once after `delay` on the event loop, unless the handle is cancelled or gone.
    virtual std::unique_ptr<ClockTimer> startOneShot(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    // Runs `callback` every `interval` until the handle is cancelled or gone.
    virtual std::unique_ptr<ClockTimer> startPeriodic(std::chrono::milliseconds interval, std::function<void()> callback) = 0;

    // The process-wide system clock.
    static Clock &system();
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    std::unique_ptr<ClockTimer> startOneShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
    std::unique_ptr<ClockTimer> startPeriodic(std::chrono::milliseconds interval, std::function<void()> callback) override;
};

} // namespace velnora
