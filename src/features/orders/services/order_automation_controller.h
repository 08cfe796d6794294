#pragma once

#include "core/change_notifier.h"
#include "features/orders/domain/order_preview.h"

#include <QCoroTask>
#include <QList>

#include <functional>

namespace velnora {

// The dashboard's actions handed to the order automation when it is made.
struct OrderAutomationActions {
    std::function<void()> onNotificationActivated;
    std::function<void(const QList<OrderPreview> &)> onActiveOrdersChanged;
};

// What the dashboard uses of the order automation loop.
class OrderAutomationController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    virtual QCoro::Task<void> initialize() = 0;
    virtual QCoro::Task<void> checkNow() = 0;
    virtual void markOrdersSeen() = 0;
    virtual void markOrderAccepted(qint64 orderId) = 0;
    virtual bool canSilenceAlarm() const = 0;
    virtual void silenceAlarms() = 0;
    virtual void dispose() = 0;
};

} // namespace velnora
