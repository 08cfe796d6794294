#pragma once

#include "core/async/clock.h"

#include <cstdint>
#include <map>
#include <memory>

namespace velnora::test {

// A clock that only moves when told: `advance` runs every due timer in time order (timers started
// or cancelled by a callback count), each with `now` set to its due time.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(12, 0)));
    ~ManualClock() override;

    QDateTime now() const override { return now_; }
    std::unique_ptr<ClockTimer> startOneShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
    std::unique_ptr<ClockTimer> startPeriodic(std::chrono::milliseconds interval, std::function<void()> callback) override;

    void advance(std::chrono::milliseconds step);
    // Timers that have not fired or been cancelled.
    int pendingTimers() const { return static_cast<int>(timers_.size()); }

    struct Entry;

private:
    friend class ManualClockTimer;
    std::unique_ptr<ClockTimer> add(std::chrono::milliseconds interval, bool periodic, std::function<void()> callback);

    QDateTime now_;
    std::uint64_t nextSequence_ = 0;
    std::map<std::uint64_t, std::shared_ptr<Entry>> timers_;
};

} // namespace velnora::test
