#pragma once

#include <QString>
#include <QtGlobal>

namespace velnora {

// One table of the tables list.
struct RestaurantTable {
    qint64 id = 0;
    QString name;
};

} // namespace velnora
