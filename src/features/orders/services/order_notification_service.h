#pragma once

#include "features/orders/domain/order_preview.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velnora {

// The order automation's voice: new-order and message toasts, and the one alarm sound shared by
// every ringing order (repeating while a ringing order has no length).
class OrderNotificationService {
public:
    virtual ~OrderNotificationService() = default;

    // Prepares the alarm sound and, once, the notification plug-in. `onActivated` runs after a
    // toast was clicked and the window brought to the front. Plug-in failures pass to the caller.
    virtual QCoro::Task<void> initialize(std::function<void()> onActivated = {}) = 0;
    // Clamped to 0..1; applied at once while the alarm device is open.
    virtual void setAlarmVolume(double volume) = 0;
    // Starts the order's alarm: repeating without a length, one play ending after `length` with one.
    virtual void startAlarm(qint64 orderId, std::optional<std::chrono::milliseconds> length = std::nullopt) = 0;
    // Ends one order's alarm, or every alarm without an id.
    virtual void stopAlarm(std::optional<qint64> orderId = std::nullopt) = 0;
    // Plays the sound once, outside the ringing orders.
    virtual void playAlarmPreview() = 0;
    virtual QCoro::Task<void> showOrder(OrderPreview order) = 0;
    virtual QCoro::Task<void> showMessage(QString title, QString body, qint64 id) = 0;
};

class Clock;
class MciCommandInterface;

// A service on the system clock with a command layer of its own.
std::unique_ptr<OrderNotificationService> createOrderNotificationService();
// A service on the given clock and command layer (both outlive it).
std::unique_ptr<OrderNotificationService> createOrderNotificationService(Clock &clock, MciCommandInterface &mci);

} // namespace velnora
