#pragma once

#include "core/diagnostics/connectivity_incident.h"

#include <QList>
#include <QString>

#include <optional>

namespace velnora {

// The incident log: the device id, the open incident, closed incidents waiting for upload and
// recent closed incidents (both newest first). A closed incident stands in both lists until it
// is uploaded; then it leaves `pending` and its copy in `recent` is marked synced.
struct ConnectivityDiagnosticsState {
    QString deviceId;
    std::optional<ConnectivityIncident> active;
    QList<ConnectivityIncident> pending;
    QList<ConnectivityIncident> recent;

    struct Changes {
        std::optional<ConnectivityIncident> active = std::nullopt;
        bool clearActive = false;
        std::optional<QList<ConnectivityIncident>> pending = std::nullopt;
        std::optional<QList<ConnectivityIncident>> recent = std::nullopt;
    };
    // `clearActive` removes the open incident; an absent value keeps the old one; the device id stays.
    ConnectivityDiagnosticsState copyWith(const Changes &changes) const
    {
        ConnectivityDiagnosticsState copy = *this;
        if (changes.clearActive)
            copy.active.reset();
        else if (changes.active)
            copy.active = changes.active;
        if (changes.pending)
            copy.pending = *changes.pending;
        if (changes.recent)
            copy.recent = *changes.recent;
        return copy;
    }
};

} // namespace velnora
