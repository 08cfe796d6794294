#pragma once

#include "features/orders/domain/order_automation_settings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace velnora {

// Keeps the order automation settings in "order_automation_settings.json" in the panel's
// roaming folder.
class OrderAutomationSettingsStore {
public:
    static inline const QString fileName = QStringLiteral("order_automation_settings.json");

    // The settings file's path, worked out anew on every call. Throws when the folder cannot be made.
    QString file() const;
    // The stored settings; a missing, unreadable or malformed file gives the defaults. Never fails.
    QCoro::Task<OrderAutomationSettings> load() const;
    // Replaces the file atomically (the old or the new file, never none), private to the user.
    // Throws std::runtime_error with the file system's error.
    QCoro::Task<void> save(OrderAutomationSettings settings) const;

    // The file text of `settings`: the keys in their order, two spaces an indent level, UTF-8.
    static QByteArray fileText(const OrderAutomationSettings &settings);
};

} // namespace velnora
