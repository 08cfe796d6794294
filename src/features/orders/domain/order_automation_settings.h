#pragma once

#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace velnora {

struct OrderAutomationSettingsChanges;

// The user's choices for the order automation and the two pieces of state it keeps between runs:
// the order-event cursor and the ledger of orders printed here whose print the server has not
// recorded yet. Immutable; the volume always lies in 0..1.
class OrderAutomationSettings {
public:
    static constexpr double defaultVolume = 0.5;

    // The defaults: toasts, sound and alarm on, acceptance and printing off, volume 0.5, no cursor.
    OrderAutomationSettings() = default;
    OrderAutomationSettings(bool notificationsEnabled, bool soundEnabled, bool alarmEnabled, bool autoAcceptEnabled,
                            bool autoPrintEnabled, double notificationVolume, qint64 lastSeenOrderId,
                            QList<qint64> locallyPrintedOrderIds);

    // Throws JsonFormatError when a boolean or the ledger holds a value of another type; the
    // volume and the cursor fall back to 0.5 and 0.
    static OrderAutomationSettings fromJson(const QJsonObject &json);
    QJsonObject toJson() const;
    // The JSON keys in their written order.
    static const QStringList &jsonKeys();

    // Given values replace fields; the sound flag is always carried over; the volume is clamped.
    OrderAutomationSettings copyWith(const OrderAutomationSettingsChanges &changes) const;

    bool notificationsEnabled() const { return notificationsEnabled_; }
    bool soundEnabled() const { return soundEnabled_; }
    bool alarmEnabled() const { return alarmEnabled_; }
    bool autoAcceptEnabled() const { return autoAcceptEnabled_; }
    bool autoPrintEnabled() const { return autoPrintEnabled_; }
    double notificationVolume() const { return notificationVolume_; }
    qint64 lastSeenOrderId() const { return lastSeenOrderId_; }
    const QList<qint64> &locallyPrintedOrderIds() const { return locallyPrintedOrderIds_; }

    bool operator==(const OrderAutomationSettings &) const = default;

    static double clampVolume(double volume);

private:
    bool notificationsEnabled_ = true;
    bool soundEnabled_ = true;
    bool alarmEnabled_ = true;
    bool autoAcceptEnabled_ = false;
    bool autoPrintEnabled_ = false;
    double notificationVolume_ = defaultVolume;
    qint64 lastSeenOrderId_ = 0;
    QList<qint64> locallyPrintedOrderIds_;
};

// The named arguments of OrderAutomationSettings::copyWith.
struct OrderAutomationSettingsChanges {
    std::optional<bool> alarmEnabled = std::nullopt;
    std::optional<bool> autoAcceptEnabled = std::nullopt;
    std::optional<bool> autoPrintEnabled = std::nullopt;
    std::optional<qint64> lastSeenOrderId = std::nullopt;
    std::optional<QList<qint64>> locallyPrintedOrderIds = std::nullopt;
    std::optional<double> notificationVolume = std::nullopt;
    std::optional<bool> notificationsEnabled = std::nullopt;
};

} // namespace velnora
