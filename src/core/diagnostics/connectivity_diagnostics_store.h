#pragma once

#include "core/diagnostics/connectivity_diagnostics_state.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

namespace velnora {

// Keeps the incident log in "connectivity_diagnostics.json" in the roaming "VELNORA" folder.
// Loading never fails: a missing, damaged or foreign file reads as the empty state. Saving
// replaces the file atomically, so an interrupted save leaves the old file or the new one.
class ConnectivityDiagnosticsStore {
public:
    static constexpr int maxListEntries = 500;
    static QString fileName() { return QStringLiteral("connectivity_diagnostics.json"); }

    // The file's path; creates the folder. Throws when there is no usable folder.
    QString filePath() const;

    QCoro::Task<ConnectivityDiagnosticsState> load() const;
    // Fails with the file system's failure (std::runtime_error).
    QCoro::Task<void> save(ConnectivityDiagnosticsState state) const;

    static QString newIncidentId();
    static QString newDeviceId();
    // A new device id, no open incident, two empty lists.
    static ConnectivityDiagnosticsState emptyState();

    // The file's text for a state (lists cut to maxListEntries), and its reading.
    static QByteArray serialise(const ConnectivityDiagnosticsState &state,
                                const QDateTime &now = QDateTime::currentDateTimeUtc());
    static ConnectivityDiagnosticsState parse(const QByteArray &text);
};

} // namespace velnora
