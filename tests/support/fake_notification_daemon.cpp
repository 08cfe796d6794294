#include "fake_notification_daemon.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QUuid>

namespace velnora::test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
} // namespace

// The UUID keeps connectToBus() from handing back an existing connection of the same name.
// connectionName_ must stay declared before connection_, which is built from it.
FakeNotificationDaemon::FakeNotificationDaemon(QStringList capabilities, QObject *parent)
    : QObject(parent),
      connectionName_(QStringLiteral("fake-notification-daemon-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)),
      capabilities_(std::move(capabilities))
{
}

FakeNotificationDaemon::~FakeNotificationDaemon()
{
    stop();
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakeNotificationDaemon::start()
{
    if (!connection_.isConnected())
        return false;
    // The object goes up before the name is claimed, so a client that sees the name appear can
    // already call it.
    if (!connection_.registerObject(kPath, this, QDBusConnection::ExportAllSlots))
        return false;
    started_ = connection_.registerService(kService);
    return started_;
}

void FakeNotificationDaemon::stop()
{
    if (!started_)
        return;
    connection_.unregisterService(kService);
    connection_.unregisterObject(kPath);
    started_ = false;
}

void FakeNotificationDaemon::invokeAction(uint id, const QString &actionKey)
{
    // Neither the id nor started_ is checked, so a test may send this for an id that Notify never
    // gave out.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("ActionInvoked"));
    signal << id << actionKey;
    connection_.send(signal);
}

void FakeNotificationDaemon::close(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    connection_.send(signal);
}

QStringList FakeNotificationDaemon::GetCapabilities()
{
    return capabilities_;
}

uint FakeNotificationDaemon::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expireTimeout)
{
    // A replacement keeps its id and uses up no new one: calls with replacesId 0, 1, 0 answer 1,
    // 1, 2.
    const uint id = replacesId != 0 ? replacesId : nextId_++;
    notifyCalls_.append({appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout, id});
    // Emitted after the append, so a listener finds the call in notifyCalls(). A directly
    // connected one runs before the D-Bus caller gets its id.
    emit notified();
    return id;
}

void FakeNotificationDaemon::CloseNotification(uint id)
{
    close(id, 3);
}

QString FakeNotificationDaemon::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    // Qt D-Bus sends the return value first and then the reference parameters, so the reply is
    // name, vendor, version, specification version.
    vendor = QStringLiteral("Velnora tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake-notification-daemon");
}

void sendForgedNotificationSignal(const QString &member, const QVariantList &arguments)
{
    const QString name = QStringLiteral("forger-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The bus stamps each message with its sender's unique name, so a connection of its own
        // makes this signal differ from the server's.
        QDBusConnection forger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, member);
        signal.setArguments(arguments);
        forger.send(signal);
        // A round trip through the bus: the signal has been routed when the answer comes.
        forger.interface()->isServiceRegistered(kService);
    }
    QDBusConnection::disconnectFromBus(name);
}

} // namespace velnora::test
