/*
 * Shows order and message toasts through the Windows notification facade and drives one MCI device
 * that every ringing order shares. Initialisation copies the alarm sound to a file, opens the
 * device and registers the toast callback; `showToast` runs it on demand when that has not
 * completed. The sets of ringing and repeating ids decide whether ending one order's alarm
 * silences the device or restarts the loop. Since the service can be destroyed while a coroutine
 * is suspended, its coroutines work on copies and test a weak token before touching members again.
 */
#include "features/orders/services/windows_order_notification_service.h"

#include "core/async/clock.h"
#include "core/platform/app_paths.h"
#include "core/platform/mci_command_layer.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace velnora {

namespace {

const QString kOrderTitle = QStringLiteral("Yeni siparişiniz var!");

// Runs for every event the plug-in reports, also after the service is gone (then only the
// window comes to the front).
QCoro::Task<void> handleNotificationEvent(NotificationCallbackDetails details, WindowsNotification facade,
                                          std::weak_ptr<int> alive, std::function<void()> onActivated)
{
    // Events other than a click on the toast end here, without raising the window.
    if (details.event != NotificationEvent::activated)
        co_return;
    co_await facade.bringAppToForeground();
    // Tested after the await, because the service may have gone while the window was being raised.
    if (onActivated && !alive.expired())
        onActivated();
}

// Made outside a coroutine: g++ 12 loses the copies of a lambda's captures made in one.
NotificationCallback notificationCallback(WindowsNotification facade, std::weak_ptr<int> alive,
                                          std::function<void()> onActivated)
{
    // The lambda is no coroutine itself: it passes its captures by value, so the coroutine's frame
    // holds its own copies and does not depend on the lambda's lifetime.
    return [facade, alive, onActivated](NotificationCallbackDetails details) {
        return handleNotificationEvent(std::move(details), facade, alive, onActivated);
    };
}

// A service with the command layer it made itself.
class OwningOrderNotificationService : public WindowsOrderNotificationService {
public:
    // The base is initialised first, so `*layer` is read before the pointer is moved; the move
    // leaves the layer at the same address, and the base's reference stays valid.
    explicit OwningOrderNotificationService(std::unique_ptr<MultimediaCommandLayer> layer)
        : WindowsOrderNotificationService(Clock::system(), *layer), layer_(std::move(layer))
    {
    }
    // `layer_` is destroyed before the base part, so the sound has to be stopped here, while the
    // base's reference to the layer still holds.
    ~OwningOrderNotificationService() override { stopAlarm(); }

private:
    std::unique_ptr<MultimediaCommandLayer> layer_;
};

} // namespace

// Scales 0..1 to the 0..1000 of the MCI volume command: 0.35 gives 350, and 1.7 is clamped to
// 1000. Exactly 0 gives no value, while a tiny volume such as 0.0004 rounds to a present 0.
std::optional<int> alarmChannelVolumes(double volume)
{
    const double clamped = std::clamp(volume, 0.0, 1.0);
    if (clamped == 0.0)
        return std::nullopt;
    return static_cast<int>(std::round(clamped * 1000.0)); // std::round: halves away from zero
}

std::unique_ptr<OrderNotificationService> createOrderNotificationService()
{
    return std::make_unique<OwningOrderNotificationService>(std::make_unique<MultimediaCommandLayer>());
}

std::unique_ptr<OrderNotificationService> createOrderNotificationService(Clock &clock, MciCommandInterface &mci)
{
    return std::make_unique<WindowsOrderNotificationService>(clock, mci);
}

WindowsOrderNotificationService::WindowsOrderNotificationService(Clock &clock, MciCommandInterface &mci, QString asset,
                                                                 QString alarmFolder)
    : clock_(clock), mci_(mci), asset_(std::move(asset)), alarmFolder_(std::move(alarmFolder))
{
}

WindowsOrderNotificationService::~WindowsOrderNotificationService() = default;

QCoro::Task<void> WindowsOrderNotificationService::initialize(std::function<void()> onActivated)
{
    // A failed copy leaves the path empty, so a later call tries again; once set, the path is
    // kept.
    if (!alarmFilePath_)
        alarmFilePath_ = resolveAlarmPath();
    openAlarmDevice();
    if (initialized_)
        co_return;

    // Copies taken before the first suspension: from there on `this` may be destroyed, and only
    // the token can tell.
    std::weak_ptr<int> alive = alive_;
    WindowsNotification facade = notifications_;
    co_await facade.registerAumid(applicationId, displayName);
    if (alive.expired())
        co_return;
    co_await facade.init();
    if (alive.expired())
        co_return;
    co_await facade.setCallback(notificationCallback(facade, alive, onActivated));
    if (alive.expired())
        co_return;
    // Set only when all three steps have completed. If one throws, the flag stays false and the
    // next call or toast repeats them.
    initialized_ = true;
}

// Copies the sound asset into a real file, since MCI opens it by path. Yields no value when the
// asset is missing or empty, or when the copy fails; `startAlarm` then does nothing.
std::optional<QString> WindowsOrderNotificationService::resolveAlarmPath() const
{
    QFile source(asset_);
    if (!source.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = source.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    try {
        // Never a shared temporary folder: another user could put a file of their own there.
        QString folder = alarmFolder_;
        if (folder.isEmpty())
            folder = AppPaths::localFolder();
        else
            AppPaths::ensurePrivateFolder(folder);
        const QString path = QDir(folder).filePath(alarmFileName);
        // Writes to a temporary file that replaces the target only on commit, so a failed write
        // leaves an earlier copy intact.
        QSaveFile copy(path);
        if (!copy.open(QIODevice::WriteOnly))
            return std::nullopt;
        copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (copy.write(bytes) != bytes.size() || !copy.commit())
            return std::nullopt;
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    } catch (const std::exception &e) {
        qWarning("alarm sound not copied: %s", e.what());
        return std::nullopt;
    }
}

int WindowsOrderNotificationService::sendMci(const QString &command)
{
    return mci_.sendString(command);
}

bool WindowsOrderNotificationService::openAlarmDevice()
{
    if (deviceOpen_)
        return true;
    if (!alarmFilePath_)
        return false;
    // An alias can be open only once, so a leftover one is closed first. The result is ignored, as
    // an error here just means there was none.
    sendMci(QStringLiteral("close ") + alarmAlias);
    // MCI answers 0 on success. The quotes keep a path with spaces in one piece.
    deviceOpen_ = sendMci(QStringLiteral("open \"") + *alarmFilePath_ + QStringLiteral("\" type mpegvideo alias ")
                          + alarmAlias)
        == 0;
    if (deviceOpen_)
        applyAlarmVolume();
    return deviceOpen_;
}

void WindowsOrderNotificationService::applyAlarmVolume()
{
    if (!deviceOpen_)
        return;
    sendMci(QStringLiteral("setaudio ") + alarmAlias + QStringLiteral(" volume to ")
            + QString::number(alarmChannelVolumes(volume_).value_or(0)));
}

void WindowsOrderNotificationService::setAlarmVolume(double volume)
{
    volume_ = std::clamp(volume, 0.0, 1.0);
    applyAlarmVolume();
}

// Restarts the shared sound from the beginning. At volume 0 nothing is sent, yet the caller's
// ringing ids and timers stay in place.
void WindowsOrderNotificationService::playAlarm(bool repeat)
{
    if (volume_ <= 0.0)
        return; // 0 silences the alarm entirely
    if (!openAlarmDevice())
        return;
    applyAlarmVolume();
    // Play continues from the current position, so a sound that has already run to its end must be
    // rewound first.
    sendMci(QStringLiteral("seek ") + alarmAlias + QStringLiteral(" to start"));
    sendMci(QStringLiteral("play ") + alarmAlias + (repeat ? QStringLiteral(" repeat") : QString()));
}

void WindowsOrderNotificationService::startAlarm(qint64 orderId, std::optional<std::chrono::milliseconds> length)
{
    if (!alarmFilePath_)
        return;
    // A second start for a ringing order changes neither its length nor its timer.
    if (ringingIds_.contains(orderId))
        return;
    ringingIds_.insert(orderId);
    if (!length)
        repeatingIds_.insert(orderId);
    // This replaces whatever is playing: a timed alarm for order 2 ends the loop of order 1, which
    // `stopAlarm` resumes when order 2 ends.
    playAlarm(!length);
    if (length) {
        stopTimers_[orderId] = clock_.startOneShot(*length, [this, orderId] { stopAlarm(orderId); });
    }
}

void WindowsOrderNotificationService::stopAlarm(std::optional<qint64> orderId)
{
    if (!orderId) {
        ringingIds_.clear();
        repeatingIds_.clear();
        stopTimers_.clear(); // the handles cancel their timers
    } else {
        ringingIds_.remove(*orderId);
        repeatingIds_.remove(*orderId);
        // The timer may be the one running this call: keep it alive until the call returns.
        std::unique_ptr<ClockTimer> timer;
        if (auto it = stopTimers_.find(*orderId); it != stopTimers_.end()) {
            timer = std::move(it->second);
            stopTimers_.erase(it);
            timer->cancel();
        }
        // With order 1 repeating and timed order 2 ending, the loop starts again for order 1. If
        // only timed orders remain, nothing is sent and the current play runs on.
        if (ringingIds_.isEmpty())
            sendMci(QStringLiteral("stop ") + alarmAlias);
        else if (!repeatingIds_.isEmpty())
            playAlarm(true);
        return;
    }
    if (ringingIds_.isEmpty())
        sendMci(QStringLiteral("stop ") + alarmAlias);
}

void WindowsOrderNotificationService::playAlarmPreview()
{
    if (!alarmFilePath_)
        return;
    // Enters no ringing id, so no timer ends the preview; stopping all alarms does cut it off.
    playAlarm(false);
}

QCoro::Task<void> WindowsOrderNotificationService::showOrder(OrderPreview order)
{
    // A `masa_qr` order shows its table name; without one it falls back to the customer, as on
    // other platforms.
    const QString second = order.platformCode == u"masa_qr" && !order.tableName.isEmpty() ? order.tableName
                                                                                           : order.customer;
    NotificationMessage message;
    message.tag = QStringLiteral("velnora-order-") + QString::number(order.id);
    message.title = kOrderTitle;
    message.body = order.platform + QStringLiteral(" · ") + second;
    message.launch = QStringLiteral("orders:") + QString::number(order.id);
    co_await showToast(std::move(message));
}

QCoro::Task<void> WindowsOrderNotificationService::showMessage(QString title, QString body, qint64 id)
{
    NotificationMessage message;
    // The prefix differs from that of orders, so message 42 and order 42 do not share a tag within
    // the common group.
    message.tag = QStringLiteral("velnora-message-") + QString::number(id);
    message.title = std::move(title);
    message.body = std::move(body);
    message.launch = QStringLiteral("orders");
    co_await showToast(std::move(message));
}

QCoro::Task<void> WindowsOrderNotificationService::showToast(NotificationMessage message)
{
    message.group = toastGroup;
    message.templateType = TemplateType::plugin;
    message.audio = NotificationAudio{true}; // the alarm is the only sound of an order
    message.duration = NotificationDuration::longDuration;
    // Taken before the possible initialisation below, after which the members may no longer exist;
    // the toast is then shown through the copy.
    std::weak_ptr<int> alive = alive_;
    WindowsNotification facade = notifications_;
    if (!initialized_) {
        co_await initialize();
        if (alive.expired())
            co_return;
    }
    co_await facade.showNotificationPluginTemplate(std::move(message));
}

} // namespace velnora
