/*
 * Reads, normalises, copies and writes the automation settings. JSON and copies both end in the
 * one constructor that takes values, which clamps the volume and filters the ledger, so these
 * rules hold however an object came about. Reading is strict about booleans and the ledger's type
 * but lenient about numbers, and a type error surfaces before an object exists. The key constants
 * tie `fromJson`, `toJson` and `jsonKeys` together.
 */
#include "features/orders/domain/order_automation_settings.h"

#include "core/json/json_format_error.h"
#include "core/json/lenient_json.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velnora {

using namespace Qt::StringLiterals;

namespace {

// These keys are the stored format: after a renaming, a value saved under the old key is no longer
// found and its default applies.
const QString kNotificationsEnabled = u"notifications_enabled"_s;
const QString kSoundEnabled = u"sound_enabled"_s;
const QString kAlarmEnabled = u"alarm_enabled"_s;
const QString kAutoAcceptEnabled = u"auto_accept_enabled"_s;
const QString kAutoPrintEnabled = u"auto_print_enabled"_s;
const QString kNotificationVolume = u"notification_volume"_s;
const QString kLastSeenOrderId = u"last_seen_order_id"_s;
const QString kLocallyPrintedOrderIds = u"locally_printed_order_ids"_s;

// A JSON boolean as it is; missing or null: the fallback; any other type: a type error.
bool flag(const QJsonObject &json, const QString &key, bool fallback)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isBool())
        throw JsonFormatError("expected a boolean at " + key.toStdString());
    return value.toBool();
}

// A number, or text that parses as a finite number; anything else the default volume.
double doubleValue(const QJsonValue &value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        // Text such as "inf" parses successfully; without the finite check it would be clamped to
        // full volume.
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return OrderAutomationSettings::defaultVolume;
}

// Ids above 0, each once, in their first places.
QList<qint64> positiveUniqueIds(const QList<qint64> &ids)
{
    QList<qint64> kept;
    QSet<qint64> seen;
    for (qint64 id : ids) {
        // The set answers the duplicate test, the list keeps the order: 5, 0, 3, 5, -2 becomes 5,
        // 3.
        if (id > 0 && !seen.contains(id)) {
            seen.insert(id);
            kept.append(id);
        }
    }
    return kept;
}

// Only the container's type is strict. Elements are read leniently, and one that reads as 0 is
// then dropped by the filter instead of failing the whole load.
QList<qint64> idList(const QJsonObject &json)
{
    const QJsonValue value = json.value(kLocallyPrintedOrderIds);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw JsonFormatError("expected a list at " + kLocallyPrintedOrderIds.toStdString());
    QList<qint64> ids;
    for (const QJsonValue &element : value.toArray())
        ids.append(intValue(element));
    return positiveUniqueIds(ids);
}

} // namespace

// The volume and the ledger are normalised here, so callers may pass raw values; the cursor and
// the flags are stored as given.
OrderAutomationSettings::OrderAutomationSettings(bool notificationsEnabled, bool soundEnabled, bool alarmEnabled,
                                                 bool autoAcceptEnabled, bool autoPrintEnabled,
                                                 double notificationVolume, qint64 lastSeenOrderId,
                                                 QList<qint64> locallyPrintedOrderIds)
    : notificationsEnabled_(notificationsEnabled), soundEnabled_(soundEnabled), alarmEnabled_(alarmEnabled),
      autoAcceptEnabled_(autoAcceptEnabled), autoPrintEnabled_(autoPrintEnabled),
      notificationVolume_(clampVolume(notificationVolume)), lastSeenOrderId_(lastSeenOrderId),
      locallyPrintedOrderIds_(positiveUniqueIds(locallyPrintedOrderIds))
{
}

double OrderAutomationSettings::clampVolume(double volume)
{
    // NaN compares false with both bounds, so `std::clamp` would hand it back unchanged, and an
    // object holding it would not even equal itself. Other values are limited: 1.7 becomes 1 and
    // -0.2 becomes 0.
    if (std::isnan(volume))
        return defaultVolume;
    return std::clamp(volume, 0.0, 1.0);
}

OrderAutomationSettings OrderAutomationSettings::fromJson(const QJsonObject &json)
{
    // A default-constructed object supplies the fallbacks, which keeps the member initialisers the
    // single place where the flags' defaults are defined.
    const OrderAutomationSettings defaults;
    return OrderAutomationSettings(flag(json, kNotificationsEnabled, defaults.notificationsEnabled_),
                                   flag(json, kSoundEnabled, defaults.soundEnabled_),
                                   flag(json, kAlarmEnabled, defaults.alarmEnabled_),
                                   flag(json, kAutoAcceptEnabled, defaults.autoAcceptEnabled_),
                                   flag(json, kAutoPrintEnabled, defaults.autoPrintEnabled_),
                                   doubleValue(json.value(kNotificationVolume)), intValue(json.value(kLastSeenOrderId)),
                                   idList(json));
}

QJsonObject OrderAutomationSettings::toJson() const
{
    QJsonArray ids;
    for (qint64 id : locallyPrintedOrderIds_)
        ids.append(id);
    // QJsonObject sorts by key, so the sequence of these entries does not survive; the written
    // order comes from `jsonKeys`.
    return {
        {kNotificationsEnabled, notificationsEnabled_},
        {kSoundEnabled, soundEnabled_},
        {kAlarmEnabled, alarmEnabled_},
        {kAutoAcceptEnabled, autoAcceptEnabled_},
        {kAutoPrintEnabled, autoPrintEnabled_},
        {kNotificationVolume, notificationVolume_},
        {kLastSeenOrderId, lastSeenOrderId_},
        {kLocallyPrintedOrderIds, ids},
    };
}

// A new setting needs its key here as well as in `fromJson` and `toJson`. The list is built once
// on first use, and the returned reference stays valid for the rest of the run.
const QStringList &OrderAutomationSettings::jsonKeys()
{
    static const QStringList keys{kNotificationsEnabled, kSoundEnabled,       kAlarmEnabled,    kAutoAcceptEnabled,
                                  kAutoPrintEnabled,     kNotificationVolume, kLastSeenOrderId, kLocallyPrintedOrderIds};
    return keys;
}

OrderAutomationSettings OrderAutomationSettings::copyWith(const OrderAutomationSettingsChanges &changes) const
{
    // `value_or` tests for presence, not truth: a given false, 0 or empty list does replace the
    // field, and only an absent change keeps the current value.
    return OrderAutomationSettings(changes.notificationsEnabled.value_or(notificationsEnabled_), soundEnabled_,
                                   changes.alarmEnabled.value_or(alarmEnabled_),
                                   changes.autoAcceptEnabled.value_or(autoAcceptEnabled_),
                                   changes.autoPrintEnabled.value_or(autoPrintEnabled_),
                                   changes.notificationVolume.value_or(notificationVolume_),
                                   changes.lastSeenOrderId.value_or(lastSeenOrderId_),
                                   changes.locallyPrintedOrderIds.value_or(locallyPrintedOrderIds_));
}

} // namespace velnora
