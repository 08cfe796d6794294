/*
 * Keeps time by hand, so timer code runs without waiting. Starting a timer stores an entry in the
 * clock's map, keyed by a rising sequence number, and gives the caller a handle with only a weak
 * reference to it. advance() fires the entries as they fall due, and cancelling or destroying a
 * handle takes its entry out of the map.
 */
#include "manual_clock.h"

namespace velnora::test {

struct ManualClock::Entry {
    QDateTime due;
    std::chrono::milliseconds interval;
    bool periodic = false;
    std::function<void()> callback;
    std::uint64_t sequence = 0;
    ManualClock *clock = nullptr;
};

class ManualClockTimer : public ClockTimer {
public:
    explicit ManualClockTimer(std::weak_ptr<ManualClock::Entry> entry) : entry_(std::move(entry)) {}
    // Dropping the handle cancels the timer, so a caller must keep it for as long as the callback
    // should fire.
    ~ManualClockTimer() override { cancel(); }

    void cancel() override
    {
        if (auto entry = entry_.lock(); entry && entry->clock)
            entry->clock->timers_.erase(entry->sequence);
    }
    bool isActive() const override
    {
        auto entry = entry_.lock();
        return entry && entry->clock && entry->clock->timers_.count(entry->sequence);
    }

private:
    std::weak_ptr<ManualClock::Entry> entry_;
};

ManualClock::ManualClock(QDateTime start) : now_(std::move(start)) {}

ManualClock::~ManualClock()
{
    // An entry can outlive the map while someone holds a shared pointer to it; the null tells its
    // handle that the clock is gone.
    for (auto &[sequence, entry] : timers_)
        entry->clock = nullptr;
}

std::unique_ptr<ClockTimer> ManualClock::startOneShot(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return add(delay, false, std::move(callback));
}

std::unique_ptr<ClockTimer> ManualClock::startPeriodic(std::chrono::milliseconds interval, std::function<void()> callback)
{
    return add(interval, true, std::move(callback));
}

std::unique_ptr<ClockTimer> ManualClock::add(std::chrono::milliseconds interval, bool periodic, std::function<void()> callback)
{
    auto entry = std::make_shared<Entry>();
    entry->due = now_.addMSecs(interval.count());
    entry->interval = interval;
    entry->periodic = periodic;
    entry->callback = std::move(callback);
    entry->sequence = nextSequence_++;
    entry->clock = this;
    timers_[entry->sequence] = entry;
    return std::make_unique<ManualClockTimer>(entry);
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    const QDateTime end = now_.addMSecs(step.count());
    for (;;) {
        // The earliest due timer; among equal times the one started first.
        std::shared_ptr<Entry> next;
        for (const auto &[sequence, entry] : timers_) {
            // The map iterates in sequence order, so the strict < leaves a tie with the timer
            // started first.
            if (entry->due <= end && (!next || entry->due < next->due))
                next = entry;
        }
        if (!next)
            break;
        now_ = next->due;
        if (next->periodic) {
            // Rescheduled before the callback runs, so the callback can cancel its own timer. The
            // 1 ms minimum lets the loop end: with interval 0, advancing 5 ms fires at 0, 1, 2, 3,
            // 4 and 5.
            next->due = next->due.addMSecs(std::max<qint64>(1, next->interval.count()));
        } else {
            timers_.erase(next->sequence);
        }
        auto callback = next->callback;
        callback();
    }
    // Covers the time left after the last timer, or the whole step when none was due.
    now_ = end;
}

} // namespace velnora::test
