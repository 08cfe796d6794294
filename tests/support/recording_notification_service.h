#pragma once

#include "core/async/lifetime.h"
#include "features/orders/services/order_notification_service.h"

#include <QCoroTimer>
#include <QStringList>
#include <QTimer>

#include <stdexcept>

namespace velnora::test {

// An order notification service that records every call as one line ("toast 12", "message
// 2000005 <title> | <body>", "start 12 10000", "start 12", "stop 12", "stop all", "volume 0.5",
// "preview", "init") and, while `failToasts` is set, fails its toasts after a real suspension.
// Like the real service, it never resumes a call once it is destroyed.
class RecordingNotificationService : public OrderNotificationService {
public:
    QStringList calls;
    bool failToasts = false;
    bool failInitialize = false;
    std::function<void()> onActivated;

    QCoro::Task<void> initialize(std::function<void()> activated) override
    {
        calls.append(QStringLiteral("init"));
        onActivated = std::move(activated);
        co_await lifetime_.guard(pause());
        if (failInitialize)
            throw std::runtime_error("no notification server");
    }
    void setAlarmVolume(double volume) override { calls.append(QStringLiteral("volume %1").arg(volume)); }
    void startAlarm(qint64 orderId, std::optional<std::chrono::milliseconds> length) override
    {
        calls.append(length ? QStringLiteral("start %1 %2").arg(orderId).arg(length->count())
                            : QStringLiteral("start %1").arg(orderId));
    }
    void stopAlarm(std::optional<qint64> orderId) override
    {
        calls.append(orderId ? QStringLiteral("stop %1").arg(*orderId) : QStringLiteral("stop all"));
    }
    void playAlarmPreview() override { calls.append(QStringLiteral("preview")); }
    QCoro::Task<void> showOrder(OrderPreview order) override
    {
        calls.append(QStringLiteral("toast %1").arg(order.id));
        co_await lifetime_.guard(pause());
        if (failToasts)
            throw std::runtime_error("toast failed");
    }
    QCoro::Task<void> showMessage(QString title, QString body, qint64 id) override
    {
        calls.append(QStringLiteral("message %1 %2 | %3").arg(id).arg(title, body));
        co_await lifetime_.guard(pause());
        if (failToasts)
            throw std::runtime_error("toast failed");
    }

    // The calls whose line starts with `prefix`.
    QStringList callsStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &call : calls) {
            if (call.startsWith(prefix))
                found.append(call);
        }
        return found;
    }

private:
    static QCoro::Task<void> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
    }

    Lifetime lifetime_; // last: it goes first
};

} // namespace velnora::test
