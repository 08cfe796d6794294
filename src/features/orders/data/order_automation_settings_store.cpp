/*
 * Keeps the order automation settings as a JSON file in the roaming folder. Loading and saving
 * both go through the SerialFileWriter obtained for that one path. Loading falls back to default
 * settings when there are no bytes, malformed JSON or a non-object root, while saving passes a
 * path error on to the awaiting caller.
 */
#include "features/orders/data/order_automation_settings_store.h"

#include "core/json/ordered_json.h"
#include "core/platform/app_paths.h"

#include <QDir>
#include <QJsonDocument>

#include <optional>
#include <stdexcept>

namespace velnora {

namespace {

OrderAutomationSettings parseSettings(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return {};
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {};
        return OrderAutomationSettings::fromJson(document.object());
    } catch (const std::exception &) {
        // An exception from fromJson() gives defaults for the whole object, not just for one
        // field.
        return {};
    }
}

} // namespace

QString OrderAutomationSettingsStore::file() const
{
    return QDir(AppPaths::roamingFolder()).filePath(fileName);
}

QByteArray OrderAutomationSettingsStore::fileText(const OrderAutomationSettings &settings)
{
    const QJsonObject json = settings.toJson();
    OrderedJson object = OrderedJson::object();
    // QJsonObject sorts its keys, so the file's order comes from jsonKeys(); a key that toJson()
    // writes but jsonKeys() lacks is left out.
    for (const QString &key : OrderAutomationSettings::jsonKeys())
        object.insert(key, OrderedJson(json.value(key)));
    return object.toJson(2) + '\n';
}

QCoro::Task<OrderAutomationSettings> OrderAutomationSettingsStore::load() const
{
    QString path;
    try {
        path = file();
    } catch (const std::exception &) {
        co_return OrderAutomationSettings();
    }
    const std::shared_ptr<SerialFileWriter> writer = SerialFileWriter::forFile(path);
    const std::optional<QByteArray> bytes = co_await writer->read();
    co_return parseSettings(bytes);
}

QCoro::Task<void> OrderAutomationSettingsStore::save(OrderAutomationSettings settings) const
{
    const QByteArray text = fileText(settings);
    const std::shared_ptr<SerialFileWriter> writer = SerialFileWriter::forFile(file());
    co_await writer->write(text);
}

SerialFileWriter::Reservation OrderAutomationSettingsStore::reserveWrite() const
{
    // Not a coroutine, so an exception from file() leaves this call directly.
    return SerialFileWriter::forFile(file())->reserve();
}

} // namespace velnora
