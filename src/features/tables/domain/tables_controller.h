#pragma once

#include "core/change_notifier.h"
#include "features/tables/domain/restaurant_table.h"

#include <QCoroTask>
#include <QList>

namespace velnora {

// What the dashboard uses of the tables list controller: its load and its list.
// `load` never throws; without force it returns at once while loading or after a success.
class TablesController : public ChangeNotifier {
    Q_OBJECT
public:
    using ChangeNotifier::ChangeNotifier;

    virtual QCoro::Task<void> load(bool force = false) = 0;
    virtual QList<RestaurantTable> tables() const = 0;
    virtual void dispose() = 0;
};

} // namespace velnora
