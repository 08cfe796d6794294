#pragma once

#include "core/change_notifier.h"
#include "core/diagnostics/connectivity_diagnostics_api_service.h"
#include "core/diagnostics/connectivity_diagnostics_store.h"
#include "core/network/api_connection_controller.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace velnora {

// The bearer token, or none when signed out (RemoteAuthRepository::accessToken).
using AccessTokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;
// The application's version text: version, "+" and build number.
using VersionProvider = std::function<QString()>;

// Turns the connection monitor's probes into connectivity incidents, keeps them in the incident
// file, uploads closed ones and publishes the list the connectivity log page shows. Every change
// of the state runs as one step of a single chain, one step at a time.
class ConnectivityDiagnosticsService : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr int uploadBatchSize = 50;

    ConnectivityDiagnosticsService(std::unique_ptr<ConnectivityDiagnosticsApiService> api,
                                   AccessTokenProvider accessToken, ConnectivityDiagnosticsStore store = {},
                                   VersionProvider version = &ConnectivityDiagnosticsService::packageVersion,
                                   QObject *parent = nullptr);
    ~ConnectivityDiagnosticsService() override;

    // Loads the state, listens to the monitor, handles its last probe and uploads what is
    // pending. Does nothing while a monitor is attached. A save or version failure passes on.
    QCoro::Task<void> start(ApiConnectionController &monitor);
    // Stops listening; the state stays in memory.
    void stop();
    // Stops; nothing notifies afterwards.
    void dispose();
    // Uploads what is pending and shows the server's list merged with the local one; does
    // nothing while a refresh runs.
    QCoro::Task<void> refresh();

    const QList<ConnectivityIncident> &entries() const { return entries_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString> &errorMessage() const { return errorMessage_; }

    // Completes once every step appended before it has run (probe steps, uploads, start).
    QCoro::Task<void> whenIdle();

    const std::optional<ConnectivityDiagnosticsState> &state() const { return state_; }
    const QString &versionText() const { return versionText_; }
    bool isAttached() const { return monitor_ != nullptr; }

    // The version of this build: version, "+" and build number.
    static QString packageVersion();

private:
    struct StepDone;
    struct Step {
        std::function<QCoro::Task<void>()> work;
        std::shared_ptr<StepDone> done; // none for probe steps, whose failures are swallowed
    };

    QCoro::Task<void> runInChain(std::function<QCoro::Task<void>()> work);
    void appendStep(Step step);
    QCoro::Task<void> drain();

    QCoro::Task<void> startStep(ApiConnectionController *target, quint64 generation);
    void onProbe();
    QCoro::Task<void> processProbe(ApiConnectionProbe probe);
    QCoro::Task<void> flushPending();
    QList<ConnectivityIncident> localEntries() const;
    // The local entries, merged into the server's list while one stands.
    QList<ConnectivityIncident> shownEntries() const;
    void publishLocalEntries(bool notify = true);
    void notify();

    std::unique_ptr<ConnectivityDiagnosticsApiService> api_;
    AccessTokenProvider accessToken_;
    ConnectivityDiagnosticsStore store_;
    VersionProvider version_;
    std::optional<ConnectivityDiagnosticsState> state_;
    std::deque<Step> steps_;
    bool draining_ = false;
    QString versionText_ = QStringLiteral("unknown");
    QString osVersion_;
    QPointer<ApiConnectionController> monitor_;
    QMetaObject::Connection probeConnection_;
    quint64 generation_ = 0;
    bool disposed_ = false;
    QList<ConnectivityIncident> entries_;
    // The server's list of the last refresh and what was uploaded since; until a refresh
    // without it or a stop (a sign-out).
    std::optional<QList<ConnectivityIncident>> serverEntries_;
    bool isLoading_ = false;
    std::optional<QString> errorMessage_;
};

} // namespace velnora
