/*
 * Turns the incident log into JSON text and back, and keeps that text in one file. Saving runs the
 * state through serialise into a QSaveFile; loading hands the file's bytes to parse. Whatever goes
 * wrong on the reading side ends in emptyState, while the writing side throws. The functions share
 * no state, so the caller decides the order of loads and saves. An empty state carries a newly
 * made device id, which lasts beyond the process only once the caller saves it.
 */
#include "core/diagnostics/connectivity_diagnostics_store.h"

#include "core/platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>

#include <chrono>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velnora {

namespace {

// The prefix, "-", microseconds since the epoch, "-" and twelve hexadecimal digits of secure randomness.
QString newId(const QString &prefix)
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // Ids made within the same microsecond are told apart by these 48 random bits.
    QByteArray random(6, Qt::Uninitialized);
    for (char &byte : random)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return prefix + u'-' + QString::number(micros) + u'-' + QString::fromLatin1(random.toHex());
}

// Cuts from the end. The state keeps its lists newest first, so the oldest incidents go: of 510
// entries the first 500 are written. The list in memory keeps its length.
OrderedJson incidentArray(const QList<ConnectivityIncident> &incidents, const QDateTime &now)
{
    OrderedJson array = OrderedJson::array();
    const qsizetype count = std::min<qsizetype>(incidents.size(), ConnectivityDiagnosticsStore::maxListEntries);
    for (qsizetype i = 0; i < count; ++i)
        array.append(incidents.at(i).toLocalJson(now));
    return array;
}

// Anything but an array reads as an empty list, and elements that are no objects or have no
// incident id are skipped. A field of the wrong kind throws instead, which parse answers with the
// empty state.
QList<ConnectivityIncident> readIncidents(const QJsonValue &value)
{
    QList<ConnectivityIncident> incidents;
    if (!value.isArray())
        return incidents;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isObject())
            continue;
        ConnectivityIncident incident = ConnectivityIncident::fromLocalJson(element.toObject());
        if (!incident.incidentId.isEmpty())
            incidents.append(std::move(incident));
    }
    return incidents;
}

} // namespace

QString ConnectivityDiagnosticsStore::filePath() const
{
    return QDir(AppPaths::roamingFolder()).filePath(fileName());
}

QString ConnectivityDiagnosticsStore::newIncidentId()
{
    return newId(u"incident"_s);
}

QString ConnectivityDiagnosticsStore::newDeviceId()
{
    return newId(u"device"_s);
}

ConnectivityDiagnosticsState ConnectivityDiagnosticsStore::emptyState()
{
    ConnectivityDiagnosticsState state;
    state.deviceId = newDeviceId();
    return state;
}

// The time given as now only affects the duration of incidents without an end; closed ones are
// measured to their own end.
QByteArray ConnectivityDiagnosticsStore::serialise(const ConnectivityDiagnosticsState &state, const QDateTime &now)
{
    OrderedJson file = OrderedJson::object();
    file.insert(u"schema"_s, QJsonValue(1));
    file.insert(u"device_id"_s, QJsonValue(state.deviceId));
    file.insert(u"active"_s, state.active ? state.active->toLocalJson(now) : OrderedJson());
    file.insert(u"pending"_s, incidentArray(state.pending, now));
    file.insert(u"recent"_s, incidentArray(state.recent, now));
    return file.toJson(2);
}

ConnectivityDiagnosticsState ConnectivityDiagnosticsStore::parse(const QByteArray &text)
{
    try {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return emptyState();
        const QJsonObject root = document.object();
        ConnectivityDiagnosticsState state;
        const QJsonValue deviceId = root.value(u"device_id"_s);
        // A missing or null id passes this test, becomes empty text below and is replaced by a new
        // id, with the incidents kept. An id of another kind, such as a number, discards the whole
        // file.
        if (!deviceId.isUndefined() && !deviceId.isNull() && !deviceId.isString())
            return emptyState();
        state.deviceId = deviceId.toString().trimmed();
        if (state.deviceId.isEmpty())
            state.deviceId = newDeviceId();
        const QJsonValue active = root.value(u"active"_s);
        if (active.isObject())
            state.active = ConnectivityIncident::fromLocalJson(active.toObject());
        state.pending = readIncidents(root.value(u"pending"_s));
        state.recent = readIncidents(root.value(u"recent"_s));
        return state;
    } catch (...) {
        // Reached, for example, when fromLocalJson throws over a text field that holds a number.
        return emptyState();
    }
}

QCoro::Task<ConnectivityDiagnosticsState> ConnectivityDiagnosticsStore::load() const
{
    try {
        QFile file(filePath());
        if (!file.exists())
            co_return emptyState();
        if (!file.open(QIODevice::ReadOnly))
            co_return emptyState();
        co_return parse(file.readAll());
    } catch (...) {
        // Also covers filePath, which throws when there is no usable folder.
        co_return emptyState();
    }
}

// Takes the state by value, so the coroutine works on its own copy.
QCoro::Task<void> ConnectivityDiagnosticsStore::save(ConnectivityDiagnosticsState state) const
{
    const QString path = filePath();
    const QByteArray text = serialise(state);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    // Set before the first write, while the target file is still untouched. A refusal here does
    // not fail the save.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write counts as a failure. Throwing before commit makes QSaveFile drop its temporary
    // file, so the previous log stays in place.
    if (file.write(text) != text.size() || !file.flush())
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + file.errorString().toStdString());
    if (!file.commit())
        throw std::runtime_error("cannot replace " + path.toStdString() + ": " + file.errorString().toStdString());
    co_return;
}

} // namespace velnora
