#pragma once

#include "core/change_notifier.h"
#include "core/network/api_connection_probe.h"
#include "core/network/internet_probe.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velnora {

// The delays of the connection monitor.
struct ApiConnectionTiming {
    std::chrono::milliseconds period{10000};         // periodic probe
    std::chrono::milliseconds attemptTimeout{5000};  // one health attempt, whole answer
    std::chrono::milliseconds retryPause{350};       // before the second attempt
    std::chrono::milliseconds lookupTimeout{3000};   // the internet probe
};

// The connection monitor: asks the health address whether the API and its database are ready,
// tells a missing internet connection from an unreachable server, and publishes the outcome.
// It is the only writer of ConnectionAvailability. Listeners are notified once per recorded probe.
class ApiConnectionController : public ChangeNotifier {
    Q_OBJECT
public:
    using Timing = ApiConnectionTiming;
    static constexpr int maxErrorLength = 500;

    // Sends nothing. The composition hands in hostLookupInternetProbe(AppConfig::internetProbeHost()).
    ApiConnectionController(QUrl healthUri, InternetProbe internetProbe, Timing timing = {},
                            QObject *parent = nullptr);
    ~ApiConnectionController() override;

    // Runs one probe and completes when it is recorded; returns at once while one runs.
    QCoro::Task<void> checkNow();
    // A probe now, then one every period; does nothing while started or after dispose.
    void start();
    // Cancels the periodic probe; a probe in flight is still recorded.
    void stop();
    // Stops, closes the HTTP client, resets ConnectionAvailability; later probes are dropped.
    void dispose();

    ApiConnectionStatus status() const { return status_; }
    const std::optional<ApiConnectionProbe> &lastProbe() const { return lastProbe_; }
    bool isProbing() const { return probing_; }
    bool isStarted() const { return timer_ != nullptr; }
    bool isDisposed() const { return disposed_; }
    const QUrl &healthUri() const { return healthUri_; }

    // White space runs become one blank, trimmed, at most maxErrorLength characters.
    static QString safeError(const QString &text);

private:
    struct HealthAnswer;
    struct Attempt;

    QCoro::Task<Attempt> fetchOnce();
    QCoro::Task<Attempt> fetchHealth();
    QCoro::Task<bool> probeInternet();
    void recordProbe(ApiConnectionStatus status, qint64 elapsedMs, bool internet, std::optional<QString> errorType,
                     std::optional<QString> errorMessage, std::optional<int> httpStatus, std::optional<QString> cfRay);

    QUrl healthUri_;
    InternetProbe internetProbe_;
    Timing timing_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> inFlight_;
    ApiConnectionStatus status_ = ApiConnectionStatus::checking;
    std::optional<ApiConnectionProbe> lastProbe_;
    QTimer *timer_ = nullptr;
    bool probing_ = false;
    bool disposed_ = false;
};

} // namespace velnora
