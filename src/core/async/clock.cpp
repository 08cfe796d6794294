/*
 * Backs the clock with Qt: the current local time, and handles that each own one running QTimer.
 * One-shot and periodic timers share the same class and differ only in the single-shot flag, and
 * destroying a handle stops its timer.
 */
#include "core/async/clock.h"

#include <QTimer>

namespace velnora {

namespace {

class QtClockTimer : public ClockTimer {
public:
    QtClockTimer(std::chrono::milliseconds interval, bool singleShot, std::function<void()> callback)
        : timer_(new QTimer)
    {
        timer_->setSingleShot(singleShot);
        // Qt's default coarse timer may be off by 5% of the interval, 50 ms on one second; a
        // precise one aims at the millisecond.
        timer_->setTimerType(Qt::PreciseTimer);
        // The callback may destroy this handle: it runs from a copy, and the QTimer is deleted later.
        QObject::connect(timer_, &QTimer::timeout, [callback = std::move(callback)] {
            auto copy = callback;
            copy();
        });
        timer_->start(interval);
    }
    ~QtClockTimer() override
    {
        timer_->stop();
        timer_->disconnect();
        timer_->deleteLater();
    }

    void cancel() override { timer_->stop(); }
    // A one-shot timer also turns inactive once it has fired, without cancel().
    bool isActive() const override { return timer_->isActive(); }

private:
    QTimer *timer_;
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

std::unique_ptr<ClockTimer> SystemClock::startOneShot(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return std::make_unique<QtClockTimer>(delay, true, std::move(callback));
}

std::unique_ptr<ClockTimer> SystemClock::startPeriodic(std::chrono::milliseconds interval, std::function<void()> callback)
{
    return std::make_unique<QtClockTimer>(interval, false, std::move(callback));
}

} // namespace velnora
