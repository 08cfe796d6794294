#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace velnora::test {

// A freedesktop notification server for tests, on a session-bus connection of its own: it owns
// "org.freedesktop.Notifications" while started, records every Notify and sends the signals a
// real server sends when a notification is clicked or closed.
class FakeNotificationDaemon : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct NotifyCall {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        uint id = 0; // the id answered
    };

    explicit FakeNotificationDaemon(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")},
                                    QObject *parent = nullptr);
    ~FakeNotificationDaemon() override;

    // Takes the server's name on the session bus; false when that failed.
    bool start();
    void stop();

    const QList<NotifyCall> &notifyCalls() const { return notifyCalls_; }
    void setCapabilities(QStringList capabilities) { capabilities_ = std::move(capabilities); }

    // The click on a notification's action, and its closing with a reason (1 expired, 2 dismissed
    // by the user, 3 closed by a call).
    void invokeAction(uint id, const QString &actionKey);
    void close(uint id, uint reason);

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

signals:
    void notified();

private:
    QString connectionName_;
    QDBusConnection connection_;
    QStringList capabilities_;
    QList<NotifyCall> notifyCalls_;
    uint nextId_ = 1;
    bool started_ = false;
};

// Sends a signal as a notification server would, from a connection that does not own its name.
void sendForgedNotificationSignal(const QString &member, const QVariantList &arguments);

} // namespace velnora::test
