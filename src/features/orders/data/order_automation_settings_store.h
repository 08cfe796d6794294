#pragma once

#include "core/storage/serial_file_writer.h"
#include "features/orders/domain/order_automation_settings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace velnora {

// Keeps the order automation settings in "order_automation_settings.json" in the panel's
// roaming folder. Every store of the process goes through the file's one writer: writes commit
// in order with the newest state, and a load waits for the writes queued before it.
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
    // A write promised before its settings are known: loads queued later wait for it. Throws
    // like `file`.
    SerialFileWriter::Reservation reserveWrite() const;

    // The file text of `settings`: the keys in their order, two spaces an indent level, UTF-8.
    static QByteArray fileText(const OrderAutomationSettings &settings);
};

} // namespace velnora
