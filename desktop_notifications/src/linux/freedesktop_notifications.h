#pragma once

#include "method_channel.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class QDBusServiceWatcher;
class QWidget;

namespace velnora {

// The native half of the notification channel on a freedesktop Notifications server over D-Bus:
// "register_aumid", "init", "show_toast" and "bring_to_front" from the application; "activated"
// and the three dismissals back to it, for the notifications this object showed, as reported by
// the current owner of the server's name.
class FreedesktopNotifications : public QObject {
    Q_OBJECT
public:
    static constexpr int longDurationMs = 25000;

    explicit FreedesktopNotifications(QDBusConnection connection = QDBusConnection::sessionBus(),
                                      QObject *parent = nullptr);
    ~FreedesktopNotifications() override;

    // Becomes the native handler of the "windows_notification" channel.
    void install();
    // Answers one call of the application side.
    QCoro::Task<QVariant> handle(QString method, QVariant arguments);

    // The window "bring_to_front" restores; the default takes the active or first top-level window.
    void setWindowProvider(std::function<QWidget *()> provider) { windowProvider_ = std::move(provider); }

    // Notifications shown and not closed yet.
    int liveNotifications() const { return static_cast<int>(live_.size()); }

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Live {
        QString tag;
        std::optional<QString> group;
        QString payload;
        std::optional<QString> launch;
    };

    void init();
    QCoro::Task<QStringList> capabilities();
    QCoro::Task<QVariant> showToast(QVariantMap arguments);
    void bringToFront();
    void report(const QString &method, const Live &live);

    QDBusConnection connection_;
    QString applicationId_;
    QString displayName_;
    bool subscribed_ = false;
    QDBusServiceWatcher *watcher_ = nullptr;
    std::optional<QStringList> capabilities_;
    QHash<uint, Live> live_;
    std::function<QWidget *()> windowProvider_;
};

} // namespace velnora
