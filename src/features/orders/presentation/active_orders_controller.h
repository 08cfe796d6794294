#pragma once

#include "core/feature_controller.h"
#include "features/orders/domain/order_preview.h"

#include <QList>

namespace velnora {

// What the dashboard uses of the active orders list: its load and the replacement of its list
// by the order automation's reconciled one.
class ActiveOrdersController : public FeatureController {
    Q_OBJECT
public:
    using FeatureController::FeatureController;

    virtual void replaceOrders(const QList<OrderPreview> &orders) = 0;
};

} // namespace velnora
