#pragma once

#include "core/diagnostics/connectivity_incident.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace velnora {

class ApiClient;

// The server's incident resource "diagnostics/connectivity".
class ConnectivityDiagnosticsApiService {
public:
    explicit ConnectivityDiagnosticsApiService(ApiClient &client) : client_(client) {}
    virtual ~ConnectivityDiagnosticsApiService() = default;

    // The server's latest incidents (marked synced); the offline read cache stays on.
    virtual QCoro::Task<QList<ConnectivityIncident>> recent(QString token);
    // Sends the incidents' upload forms in list order; sends nothing for an empty list.
    virtual QCoro::Task<void> submit(QString token, QList<ConnectivityIncident> incidents);

private:
    ApiClient &client_;
};

} // namespace velnora
