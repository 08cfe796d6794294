#pragma once

#include "core/change_notifier.h"

#include <QCoroTask>

namespace velnora {

// What the dashboard calls of a feature controller it owns: the load and the disposal.
// `load` never throws; the controller keeps its own error text.
class FeatureController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    virtual QCoro::Task<void> load(bool force = false) = 0;
    virtual void dispose() = 0;
};

} // namespace velnora
