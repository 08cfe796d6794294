/*
 * Declares an order notification service that combines an alarm sound, driven through textual MCI
 * commands, with desktop toasts. Callers start and stop alarms by order id, and the service keeps
 * the ringing ids, the stop timers and the open state of the alarm device together in its members.
 * Toasts go out as coroutines through one notification object bound to the application id. The
 * clock and the MCI interface are held by reference, so both must outlive the service.
 */
#pragma once

#include "features/orders/services/order_notification_service.h"

#include "desktop_notifications.h"

#include <QSet>

#include <map>

namespace velnora {

class ClockTimer;

class WindowsOrderNotificationService : public OrderNotificationService {
public:
    static inline const QString applicationId = QStringLiteral("Tresmont.VELNORA.Desktop");
    static inline const QString displayName = QStringLiteral("VELNORA");
    static inline const QString alarmAlias = QStringLiteral("velnoraOrderAlarm");
    static inline const QString alarmAsset = QStringLiteral(":/assets/audio/new-order-alert-v7.mp3");
    static inline const QString alarmFileName = QStringLiteral("new-order-alert-v7.mp3");
    static inline const QString toastGroup = QStringLiteral("velnora-orders");

    // The alarm copy goes into `alarmFolder` (the private local folder when empty).
    WindowsOrderNotificationService(Clock &clock, MciCommandInterface &mci, QString asset = alarmAsset,
                                    QString alarmFolder = {});
    // Defined out of line because stopTimers_ owns ClockTimer objects, and that class is only
    // forward-declared here; destroying them inline would need the complete type.
    ~WindowsOrderNotificationService() override;

    QCoro::Task<void> initialize(std::function<void()> onActivated = {}) override;
    void setAlarmVolume(double volume) override;
    void startAlarm(qint64 orderId, std::optional<std::chrono::milliseconds> length = std::nullopt) override;
    void stopAlarm(std::optional<qint64> orderId = std::nullopt) override;
    void playAlarmPreview() override;
    QCoro::Task<void> showOrder(OrderPreview order) override;
    QCoro::Task<void> showMessage(QString title, QString body, qint64 id) override;

    double alarmVolume() const { return volume_; }
    const std::optional<QString> &alarmFilePath() const { return alarmFilePath_; }
    bool isInitialized() const { return initialized_; }
    bool isRinging(qint64 orderId) const { return ringingIds_.contains(orderId); }

private:
    std::optional<QString> resolveAlarmPath() const;
    bool openAlarmDevice();
    void applyAlarmVolume();
    void playAlarm(bool repeat);
    int sendMci(const QString &command);
    QCoro::Task<void> showToast(NotificationMessage message);

    Clock &clock_;
    MciCommandInterface &mci_;
    QString asset_;
    QString alarmFolder_;
    WindowsNotification notifications_{applicationId};
    bool initialized_ = false;
    std::optional<QString> alarmFilePath_;
    QSet<qint64> ringingIds_;
    QSet<qint64> repeatingIds_;
    // Holds the timers by order id and owns them, so erasing an entry also destroys its timer. The
    // values are move-only, which std::map accepts without needing copies.
    std::map<qint64, std::unique_ptr<ClockTimer>> stopTimers_;
    // Starts at half volume, which alarmChannelVolumes turns into a device volume of 500.
    double volume_ = 0.5;
    bool deviceOpen_ = false;
    // Lets the plug-in callback, which outlives the service, see that the service is gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The device volume of a volume: clamped to 0..1, times 1000, halves away from zero; exactly 0
// gives none.
std::optional<int> alarmChannelVolumes(double volume);

} // namespace velnora
