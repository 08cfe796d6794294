#pragma once

#include "features/printing/domain/printer_settings.h"

#include <QCoroTask>
#include <QString>

namespace velnora {

// Keeps the printer settings in "printer_settings.json" in the panel's roaming folder.
class PrinterSettingsStore {
public:
    static inline const QString fileName = QStringLiteral("printer_settings.json");

    // The settings file's path, worked out anew on every call; creates nothing.
    QString file() const;
    // The stored settings; a missing, unreadable or malformed file gives the defaults. Never fails
    // and creates no folder.
    QCoro::Task<PrinterSettings> load() const;
    // Creates the folder (private) when missing, then replaces the file atomically with pretty-printed JSON (two spaces an indent level).
    // Throws std::runtime_error with the file system's error.
    QCoro::Task<void> save(PrinterSettings settings) const;

    // The file text of `settings`: the keys in their order, two spaces an indent level, UTF-8.
    static QByteArray fileText(const PrinterSettings &settings);
};

} // namespace velnora
