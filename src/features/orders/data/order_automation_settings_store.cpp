#include "features/orders/data/order_automation_settings_store.h"

#include "core/json/ordered_json.h"
#include "core/platform/app_paths.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stdexcept>

namespace velnora {

namespace {

OrderAutomationSettings readSettings(const QString &path)
{
    try {
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return {};
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {};
        return OrderAutomationSettings::fromJson(document.object());
    } catch (const std::exception &) {
        return {};
    }
}

// The file system's error, or none when the file was replaced.
std::optional<QString> writeSettings(const QString &path, const QByteArray &text)
{
    QSaveFile file(path);
    // Unbuffered: a short write (full disk, size limit) shows in write()'s count; a buffered
    // flush would drop the error and commit the cut text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(text) != text.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) // flushes, syncs and renames over the old file in one step
        return file.errorString();
    return std::nullopt;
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
    for (const QString &key : OrderAutomationSettings::jsonKeys())
        object.insert(key, OrderedJson(json.value(key)));
    return object.toJson(2) + '\n';
}

QCoro::Task<OrderAutomationSettings> OrderAutomationSettingsStore::load() const
{
    // Named locals, not temporaries, in co_await: g++ 12 may destroy such temporaries twice.
    const auto read = [this] {
        QString path;
        try {
            path = file();
        } catch (const std::exception &) {
            return OrderAutomationSettings();
        }
        return readSettings(path);
    };
    QFuture<OrderAutomationSettings> future = QtConcurrent::run(read);
    const OrderAutomationSettings settings = co_await future;
    co_return settings;
}

QCoro::Task<void> OrderAutomationSettingsStore::save(OrderAutomationSettings settings) const
{
    const QByteArray text = fileText(settings);
    const auto write = [this, text]() -> std::optional<QString> {
        try {
            return writeSettings(file(), text);
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    };
    QFuture<std::optional<QString>> future = QtConcurrent::run(write);
    const std::optional<QString> error = co_await future;
    if (error)
        throw std::runtime_error(error->toStdString());
}

} // namespace velnora
