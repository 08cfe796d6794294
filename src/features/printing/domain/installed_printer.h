#pragma once

#include <QString>

namespace velnora {

// A printer as the printing service lists it; `url` is the key of every printer choice.
struct InstalledPrinter {
    QString url;
    QString name;
    bool isDefault = false;
    bool isAvailable = false;
    // Descriptive fields the service also reports; not used for any choice.
    QString location;
    QString model;

    bool operator==(const InstalledPrinter &) const = default;
};

} // namespace velnora
