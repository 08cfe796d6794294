#pragma once

#include <QCoroTask>

#include <functional>

namespace velnora {

class PrinterController;

// The services around the dashboard state: the session, the connection monitor and the
// incident service it does not own, and the printer and account controllers it owns. The
// dashboard page implements it over the real objects; tests record the calls.
class DashboardHost {
public:
    virtual ~DashboardHost() = default;

    // Session.
    virtual QCoro::Task<void> refreshCurrentUser() = 0;

    // Connection monitor (not owned).
    virtual bool isConnected() const = 0;
    virtual void listenToConnection(std::function<void()> listener) = 0;
    virtual void stopListeningToConnection() = 0;
    virtual void startPeriodicProbe() = 0;
    virtual void stopPeriodicProbe() = 0;

    // Connectivity incident service (not owned).
    virtual QCoro::Task<void> startDiagnostics() = 0;
    virtual void stopDiagnostics() = 0;
    virtual QCoro::Task<void> refreshDiagnostics() = 0;

    // Printer controller (owned by the dashboard).
    virtual void createPrinterController() = 0;
    virtual PrinterController *printerController() = 0;
    virtual QCoro::Task<void> initializePrinter() = 0;
    virtual QCoro::Task<void> refreshPrinters() = 0;
    // Disposes the printer controller once `printInFlight` (the order automation's print already
    // handed to the printer, with its ledger entry, and the controller's own print in flight) has
    // ended; the controller stands until then.
    virtual void disposePrinterController(QCoro::Task<void> printInFlight) = 0;

    // Account controller (owned by the dashboard; loaded by its page, not at start).
    virtual void createAccountController() = 0;
    virtual QCoro::Task<void> reloadProfile() = 0;
    virtual void disposeAccountController() = 0;
};

} // namespace velnora
