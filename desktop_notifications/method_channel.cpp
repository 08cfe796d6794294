/*
 * Connects two sides of one process through a registry keyed by channel name. Setting a handler
 * stores it under the channel's own side, and a call looks up the opposite one. Channel objects
 * hold no handlers, so equal names reach the same entry.
 */
#include "method_channel.h"

#include <QCoroTimer>
#include <QHash>
#include <QTimer>

#include <memory>

namespace velnora {

namespace {

struct ChannelEnds {
    std::shared_ptr<MethodCallHandler> application;
    std::shared_ptr<MethodCallHandler> native;
};

QHash<QString, ChannelEnds> &channels()
{
    static QHash<QString, ChannelEnds> registry;
    return registry;
}

} // namespace

MethodChannel::MethodChannel(QString name, Side side) : name_(std::move(name)), side_(side) {}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // Copied because the channel object may be gone once the coroutine has been suspended.
    const QString name = name_;
    const Side side = side_;
    // Answers are never synchronous: the call leaves the caller's stack first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Looked up after the wait, so a handler set meanwhile is used. The copy keeps it alive if it
    // is replaced while running.
    const ChannelEnds ends = channels().value(name);
    const std::shared_ptr<MethodCallHandler> handler = side == Side::application ? ends.native : ends.application;
    if (!handler || !*handler)
        throw MethodChannelError(QStringLiteral("unimplemented"), QStringLiteral("no handler for %1 on %2").arg(method, name));
    try {
        co_return co_await (*handler)(std::move(method), std::move(arguments));
    } catch (const MethodChannelError &) {
        // Passed on unchanged to keep the handler's own error code.
        throw;
    } catch (const std::exception &e) {
        throw MethodChannelError(QStringLiteral("error"), QString::fromUtf8(e.what()));
    }
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    ChannelEnds &ends = channels()[name_];
    auto shared = handler ? std::make_shared<MethodCallHandler>(std::move(handler)) : nullptr;
    if (side_ == Side::application)
        ends.application = std::move(shared);
    else
        ends.native = std::move(shared);
}

} // namespace velnora
