/*
 * Keeps the printer settings in a JSON file, doing the disk work on a thread pool and handing the
 * result back to the awaiting coroutine. Loading answers failures with the defaults, while saving
 * reports them to the caller as an exception. Both work out the path inside the worker lambda,
 * which captures this, so the store must stay alive until the await has finished.
 */
#include "features/printing/data/printer_settings_store.h"

#include "core/platform/app_paths.h"
#include "core/storage/private_file.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stdexcept>

namespace velnora {

namespace {

PrinterSettings readSettings(const QString &path)
{
    try {
        QFile file(path);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            return PrinterSettings::defaults();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        // Valid JSON with an array at the top level is rejected as well, because fromJson needs an
        // object.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return PrinterSettings::defaults();
        return PrinterSettings::fromJson(document.object());
    } catch (const std::exception &) {
        // An exception during the conversion discards the whole file, not just the field that
        // caused it.
        return PrinterSettings::defaults();
    }
}

// The file system's error, or none when the file was replaced.
std::optional<QString> writeSettings(const QString &path, const QByteArray &text)
{
    // The folder has to exist before the file can be put into it, so this step comes first.
    AppPaths::ensurePrivateFolder(QFileInfo(path).absolutePath());
    return replacePrivateFile(path, text);
}

// One JSON value in compact form (strings escaped, UTF-8).
QByteArray valueText(const QJsonValue &value)
{
    // QJsonDocument holds only an array or an object at its top level, so the value is wrapped in
    // a one-element array and the two brackets are cut off again: "a" becomes ["a"] and then "a"
    // with its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

QString PrinterSettingsStore::file() const
{
    // Only saving creates the folder.
    return QDir(AppPaths::roamingFolderPath()).filePath(fileName);
}

QByteArray PrinterSettingsStore::fileText(const PrinterSettings &settings)
{
    // The object is written out by hand because QJsonObject sorts its keys, which would lose the
    // order of jsonKeys. A key that toJson supplies but jsonKeys does not list never reaches the
    // file.
    const QJsonObject json = settings.toJson();
    const QStringList &keys = PrinterSettings::jsonKeys();
    QByteArray text = "{\n";
    for (qsizetype i = 0; i < keys.size(); ++i) {
        text += "  " + valueText(keys.at(i)) + ": " + valueText(json.value(keys.at(i)));
        text += i + 1 < keys.size() ? ",\n" : "\n";
    }
    text += "}\n";
    return text;
}

QCoro::Task<PrinterSettings> PrinterSettingsStore::load() const
{
    // Named locals, not temporaries, in co_await: g++ 12 may destroy such temporaries twice.
    const auto read = [this] {
        QString path;
        // The path is guarded separately, since readSettings catches only what happens once it has
        // a path.
        try {
            path = file();
        } catch (const std::exception &) {
            return PrinterSettings::defaults();
        }
        return readSettings(path);
    };
    QFuture<PrinterSettings> future = QtConcurrent::run(read);
    const PrinterSettings settings = co_await future;
    co_return settings;
}

QCoro::Task<void> PrinterSettingsStore::save(PrinterSettings settings) const
{
    const QByteArray text = fileText(settings);
    // Exceptions become text inside the worker, so a folder failure and a failed replacement reach
    // the caller in the same way, as one runtime_error thrown after the await.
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
